#include "text/inifile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "codepages.h"

namespace cr {
namespace {

struct ReadCase {
  const char* name;
  std::string file;
  const char* key;
  std::optional<std::string> value;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReading : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReading, FindsTheValue) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(IniFile(c.file).Get("HTML", c.key), c.value);
}

using O = std::optional<std::string>;
INSTANTIATE_TEST_SUITE_P(
    IniFile, IniReading,
    testing::Values(ReadCase{"plain", "[HTML]\r\nKey=value\r\n", "Key", O("value")},
                    ReadCase{"lf_line_ends", "[HTML]\nKey=value\n", "Key", O("value")},
                    ReadCase{"lone_cr_line_ends", "[HTML]\rKey=value\rOther=x", "Key", O("value")},
                    ReadCase{"no_final_line_end", "[HTML]\nKey=value", "Key", O("value")},
                    ReadCase{"blanks_trimmed", " [ HTML ] \n \tKey \v= \t some value \t\n", "Key", O("some value")},
                    ReadCase{"names_ignore_case", "[html]\nKEY=v\n", "Key", O("v")},
                    ReadCase{"empty_value", "[HTML]\nKey=\n", "Key", O("")},
                    ReadCase{"blank_value", "[HTML]\nKey=   \n", "Key", O("")},
                    ReadCase{"double_quotes_lose_one_pair", "[HTML]\nKey=\" is \"\n", "Key", O(" is ")},
                    ReadCase{"single_quotes_lose_one_pair", "[HTML]\nKey='x'\n", "Key", O("x")},
                    ReadCase{"doubled_quotes_keep_inner_pair", "[HTML]\nKey=\"\"q\"\"\n", "Key", O("\"q\"")},
                    ReadCase{"mismatched_quotes_stay", "[HTML]\nKey=\"x'\n", "Key", O("\"x'")},
                    ReadCase{"one_quote_stays", "[HTML]\nKey=\"\n", "Key", O("\"")},
                    ReadCase{"inner_quotes_stay", "[HTML]\nKey=<b bgcolor=\"#C0C0C0\">\n", "Key",
                             O("<b bgcolor=\"#C0C0C0\">")},
                    ReadCase{"semicolon_and_hash_inside_value", "[HTML]\nKey=a;b #c\n", "Key", O("a;b #c")},
                    ReadCase{"comment_line_is_no_key", "[HTML]\n;Key=commented\nKey=real\n", "Key", O("real")},
                    ReadCase{"hash_line_is_a_key", "[HTML]\n#Key=x\n", "#Key", O("x")},
                    ReadCase{"value_with_equals", "[HTML]\nKey=a=b\n", "Key", O("a=b")},
                    ReadCase{"first_key_wins", "[HTML]\nKey=first\nKey=second\n", "Key", O("first")},
                    ReadCase{"first_section_wins", "[HTML]\nA=1\n[HTML]\nKey=second\n", "Key", O()},
                    ReadCase{"other_section_ignored", "[Other]\nKey=x\n[HTML]\nA=1\n", "Key", O()},
                    ReadCase{"key_before_any_section", "Key=x\n[HTML]\n", "Key", O()},
                    ReadCase{"header_without_bracket", "[HTML\nKey=v\n", "Key", O("v")},
                    ReadCase{"text_after_header", "[HTML] trailing\nKey=v\n", "Key", O("v")},
                    // The corners where the Windows functions read differently from a
                    // plain reading.
                    ReadCase{"name_only_line_reads_as_missing", "[HTML]\nKey\n", "Key", O()},
                    ReadCase{"name_only_line_hides_a_later_value", "[HTML]\n Key \nKey=v\n", "Key", O()},
                    ReadCase{"name_only_line_of_another_key", "[HTML]\nOther\nKey=v\n", "Key", O("v")},
                    ReadCase{"nul_ends_a_value", std::string("[HTML]\nKey=ab\0cd\n", 17), "Key", O("ab")},
                    ReadCase{"blanks_before_a_nul_stay", std::string("[HTML]\nKey= a \0x \n", 18), "Key", O("a ")},
                    ReadCase{"nul_ends_a_name", std::string("[HTML]\nKey\0x=v\n", 15), "Key", O("v")},
                    ReadCase{"nul_ends_a_quoted_value", std::string("[HTML]\nKey='a'\0'\n", 17), "Key", O("a")},
                    ReadCase{"form_feed_vtab_ctrl_z_are_blanks", "[HTML]\n\fKey\x1A=\v v \f\x1A\n", "Key", O("v")},
                    ReadCase{"header_runs_to_its_last_bracket", "[HTML] ; see [notes]\nKey=v\n", "Key", O()},
                    ReadCase{"header_with_two_brackets", "[HTML]]\nKey=v\n", "Key", O()},
                    ReadCase{"utf8_mark_is_not_the_readers_business", "\xEF\xBB\xBF[HTML]\nKey=v\n", "Key", O()},
                    ReadCase{"missing_section", "", "Key", O()}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  std::string before;
  const char* key;
  std::string value;
  std::string after;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWriting : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriting, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  IniFile ini(c.before);
  ASSERT_TRUE(ini.Set("HTML", c.key, c.value));
  EXPECT_EQ(ini.Bytes(), c.after);
  EXPECT_EQ(ini.Changed(), c.before != c.after);
  EXPECT_EQ(IniFile(ini.Bytes()).Get("HTML", c.key), c.value) << "reads back as written";
  std::string replayed = c.before;
  for (const IniFile::Edit& e : ini.Edits()) replayed.replace(e.at, e.removed, e.inserted);
  EXPECT_EQ(replayed, c.after) << "the edits replayed give the same text";
}

INSTANTIATE_TEST_SUITE_P(
    IniFile, IniWriting,
    testing::Values(
        WriteCase{"new_file", "", "Key", "v", "[HTML]\r\nKey=v\r\n"},
        WriteCase{"same_value_leaves_file_alone", "[HTML]\nKey = 'v'\n", "Key", "v", "[HTML]\nKey = 'v'\n"},
        WriteCase{"value_bytes_only", "[HTML]\r\n  kEY = old  \n;c\r\n", "Key", "new",
                  "[HTML]\r\n  kEY = new  \n;c\r\n"},
        WriteCase{"empty_stored_value", "[HTML]\nKey=\nB=1\n", "Key", "v", "[HTML]\nKey=v\nB=1\n"},
        WriteCase{"blanks_quoted", "", "Sep", " is ", "[HTML]\r\nSep=\" is \"\r\n"},
        WriteCase{"leading_quote_quoted", "", "Q", "\"q\"", "[HTML]\r\nQ=\"\"q\"\"\r\n"},
        WriteCase{"single_quote_quoted", "", "Q", "'a", "[HTML]\r\nQ=\"'a\"\r\n"},
        WriteCase{"control_byte_quoted", "", "C", "a\x01", "[HTML]\r\nC=\"a\x01\"\r\n"},
        WriteCase{"new_key_after_last_key", "[HTML]\nA=1\n\n;note\n[Other]\nX=y\n", "Key", "v",
                  "[HTML]\nA=1\nKey=v\n\n;note\n[Other]\nX=y\n"},
        WriteCase{"new_key_after_header", "[HTML]\n;note\n", "Key", "v", "[HTML]\nKey=v\n;note\n"},
        WriteCase{"new_key_after_unterminated_last_line", "[HTML]\nA=1", "Key", "v", "[HTML]\nA=1\nKey=v"},
        WriteCase{"new_section_at_end", ";top\r\n[Other]\r\nX=y", "Key", "v",
                  ";top\r\n[Other]\r\nX=y\r\n[HTML]\r\nKey=v\r\n"},
        WriteCase{"line_end_of_first_line", "[Other]\n", "Key", "v", "[Other]\n[HTML]\nKey=v\n"},
        WriteCase{"name_only_line_gets_its_value", "[HTML]\n  Key  \nB=1\n", "Key", "v", "[HTML]\n  Key=v  \nB=1\n"},
        WriteCase{"new_key_after_a_name_only_line", "[HTML]\nOther\n;c\n", "Key", "v", "[HTML]\nOther\nKey=v\n;c\n"},
        WriteCase{"bytes_after_a_nul_stay", std::string("[HTML]\nKey=old\0junk\n", 20), "Key", "new",
                  std::string("[HTML]\nKey=new\0junk\n", 20)},
        WriteCase{"header_with_two_brackets_is_another_section", "[HTML] ; see [notes]\nKey=old\n", "Key", "v",
                  "[HTML] ; see [notes]\nKey=old\n[HTML]\nKey=v\n"},
        WriteCase{"writes_go_to_first_section", "[HTML]\nA=1\n[HTML]\nKey=old\n", "Key", "v",
                  "[HTML]\nA=1\nKey=v\n[HTML]\nKey=old\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// In GBK, Big5 and Shift_JIS the trail byte of a character may have the code
// of ']' (0x81 0x5D here): such a byte closes no header, so the section is
// found, a write goes into it, and no second [HTML] is added.
TEST(IniFile, TrailBytesCloseNoHeader) {
  struct Case {
    std::string file;
    std::optional<std::string> value;  // of Key in section HTML
  };
  for (const Case& c : {
           Case{"[HTML] ; \x81]\nKey=v\n", O("v")}, Case{"[HTML]\x81]\nKey=v\n", O("v")},
           Case{"[\x81]HTML]\nKey=v\n", O()},         // the name is the character and "HTML"
           Case{"[HTML] ; \x81] [x]\nKey=v\n", O()},  // a ']' of its own after the character still counts
           Case{"[HTML\x81]\nKey=v\n", O()},          // no ']' of its own: the name runs to the line's end
       }) {
    EXPECT_EQ(IniFile(c.file, crtest::EastAsianCodePage()).Get("HTML", "Key"), c.value) << c.file;
  }
  IniFile ini("[HTML] ; \x81]\nA=1\n", crtest::EastAsianCodePage());
  ASSERT_TRUE(ini.Set("HTML", "Key", "v"));
  EXPECT_EQ(ini.Bytes(), "[HTML] ; \x81]\nA=1\nKey=v\n");
  // A single-byte code page has no trail bytes: the same bytes end the name there.
  EXPECT_EQ(IniFile("[HTML] ; \x81]\nKey=v\n").Get("HTML", "Key"), O());
}

// HasSection's byte search must find every header the reading of the lines
// finds, and only those: blanks before '[' or inside it, any case, a CR line
// end, a '[' inside a value, a name that only begins like the section.
TEST(IniFile, HasSectionAgreesWithTheReading) {
  struct Case {
    const char* file;
    bool has;
  };
  for (const Case& c :
       {Case{"[HTML]\nA=1\n[Feeds]\nRssFile=a\n", true}, Case{"[HTML]\nA=[Feeds]\n", false},
        Case{"[HTML]\r \t[ fEEDS ] ; on\r", true}, Case{"[Feeds", true}, Case{"[FeedsX]\n", false},
        Case{"x[Feeds]\n", false}, Case{"", false}, Case{"[HTML]\nNoClosureHeader=x[n][Feeds]\n", false}}) {
    const IniFile ini(c.file);
    EXPECT_EQ(ini.HasSection("Feeds"), c.has) << c.file;
    EXPECT_EQ(ini.HasSection("Feeds"), IniFile(std::string(c.file) + "\nKey=v\n").Get("Feeds", "Key").has_value())
        << c.file;
  }
}

TEST(IniFile, RefusesLineBreaksAndNul) {
  IniFile ini("[HTML]\nKey=v\n");
  EXPECT_FALSE(ini.Set("HTML", "Key", "a\nb"));
  EXPECT_FALSE(ini.Set("HTML", "Key", "a\rb"));
  EXPECT_FALSE(ini.Set("HTML", "Key", std::string("a\0b", 3)));
  EXPECT_FALSE(ini.Changed());
  EXPECT_TRUE(ini.Edits().empty());
}

// Reads and writes of one file in turn, each key read and then written back
// as a run does: every read sees the writes before it, and a write lands
// where the file stands after the writes before it moved its bytes.
TEST(IniFile, ReadsAndWritesInTurnSeeEachOther) {
  IniFile ini("[HTML]\nA=1\nB=2\n");
  EXPECT_EQ(ini.Get("HTML", "A"), O("1"));
  ASSERT_TRUE(ini.Set("HTML", "A", "longer"));
  EXPECT_EQ(ini.Get("HTML", "A"), O("longer"));
  EXPECT_EQ(ini.Get("HTML", "B"), O("2"));
  ASSERT_TRUE(ini.Set("HTML", "B", "3"));
  ASSERT_TRUE(ini.Set("HTML", "C", "new"));  // added after B
  EXPECT_EQ(ini.Get("HTML", "C"), O("new"));
  ASSERT_TRUE(ini.Set("HTML", "A", "x"));  // shortens the line before B and C
  ASSERT_TRUE(ini.Set("HTML", "C", "again"));
  EXPECT_EQ(ini.Get("HTML", "B"), O("3"));
  EXPECT_EQ(ini.Bytes(), "[HTML]\nA=x\nB=3\nC=again\n");
  EXPECT_EQ(ini.Get("html", "a"), O("x"));  // names still match in any case
}

TEST(IniFile, EveryValueRoundTrips) {
  // Values that need quoting, and values that only look as if they might.
  for (std::string v : {"", " ", " is ", "\"", "\"\"", "'", "a\"", "\"a", "'a'", "\t x", "x\v", "a;b", "[n]", "=",
                        "\xC3\xA9t\xC3\xA9"}) {
    IniFile ini;
    ASSERT_TRUE(ini.Set("HTML", "K", v));
    EXPECT_EQ(IniFile(ini.Bytes()).Get("HTML", "K"), v) << ini.Bytes();
  }
}

}  // namespace
}  // namespace cr
