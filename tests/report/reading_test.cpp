#include <gtest/gtest.h>

#include <random>

#include "closure_line.h"
#include "codepages.h"
#include "report/report.h"
#include "text/codepage.h"

namespace cr {
namespace {

struct Fields {
  bool usable = false;
  std::string category, org, status;
  bool operator==(const Fields& o) const {
    return usable == o.usable && category == o.category && org == o.org && status == o.status;
  }
};
void PrintTo(const Fields& f, std::ostream* os) {
  if (!f.usable) {
    *os << "not usable";
    return;
  }
  *os << testing::PrintToString(f.category) << " / " << testing::PrintToString(f.org) << " / "
      << testing::PrintToString(f.status);
}

// The cut by position that earlier versions made, as a plain formula: the
// first two commas c1 and c2 (characters of their own), Category from 1 for
// c1-2 bytes, Org from c1+2 for c2-c1-3, Status from c2+2 for L-c2-3, each
// clamped to the line.
const CodePage kSingleByte = CodePage::SingleByte();
const CodePage kEastAsian = crtest::EastAsianCodePage();

Fields OldCut(std::string_view line, const CodePage& page = kSingleByte) {
  const std::size_t c1 = page.Find(line, ',');
  if (c1 == CodePage::npos || c1 + 1 >= line.size()) return {};
  const std::size_t c2 = page.Find(line, ',', c1 + 1);
  if (c2 == CodePage::npos) return {};
  auto piece = [&line](long long start, long long count) {
    if (count <= 0 || start >= static_cast<long long>(line.size())) return std::string();
    return std::string(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
  };
  const long long a = static_cast<long long>(c1), b = static_cast<long long>(c2),
                  length = static_cast<long long>(line.size());
  return {true, piece(1, a - 2), piece(a + 2, b - a - 3), piece(b + 2, length - b - 3)};
}

Fields NewReading(std::string_view line, const CodePage& page = kSingleByte) {
  const std::optional<ClosureRecord> r = ParseClosureLine(line, page);
  if (!r) return {};
  return {true, r->Category, r->Org, r->Status};
}

struct ReadingCase {
  std::string line;
  Fields old_cut, reading;
  std::string note;  // what the log says of the line
};
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class Reading : public testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, OldCutAndNewReading) {
  const ReadingCase& c = GetParam();
  EXPECT_EQ(OldCut(c.line), c.old_cut);
  EXPECT_EQ(NewReading(c.line), c.reading);
  std::string text;
  LineReading reading;
  ReadClosureLine(c.line, false, kSingleByte, text, reading);
  EXPECT_EQ(DescribeIrregularities(reading, text, kSingleByte), c.note);
  EXPECT_EQ(reading.Irregular(), !c.note.empty());
}

const Fields kSkipped{};
const std::string kRegular;

// The worked examples of the cut by position first, then the lines the
// exporters write. Where the two readings differ, the old cut was wrong.
INSTANTIATE_TEST_SUITE_P(
    Report, Reading,
    testing::Values(
        ReadingCase{R"("Schools","Oak Hill School","Closed")",
                    {true, "Schools", "Oak Hill School", "Closed"},
                    {true, "Schools", "Oak Hill School", "Closed"},
                    kRegular},
        ReadingCase{R"("Schools","Riverside","Closed, buses delayed")",
                    {true, "Schools", "Riverside", "Closed, buses delayed"},
                    {true, "Schools", "Riverside", "Closed, buses delayed"},
                    kRegular},
        ReadingCase{R"("Schools","Parks, Trails","Closed")",
                    {true, "Schools", "Park", R"(Trails","Closed)"},
                    {true, "Schools", "Parks, Trails", "Closed"},
                    kRegular},
        ReadingCase{R"("Schools", "Riverside", "Closed")",
                    {true, "Schools", R"("Riverside)", R"("Closed)"},
                    {true, "Schools", "Riverside", "Closed"},
                    kRegular},
        ReadingCase{"Schools,Riverside,Closed",
                    {true, "chool", "iversid", "lose"},
                    {true, "Schools", "Riverside", "Closed"},
                    kRegular},
        // An empty row is skipped like a blank line, with nothing to say.
        ReadingCase{R"("","","")", {true, "", "", ""}, kSkipped, kRegular},
        ReadingCase{"a,b,c", {true, "", "", ""}, {true, "a", "b", "c"}, kRegular},
        ReadingCase{",,", {true, "", "", ""}, kSkipped, kRegular},
        ReadingCase{R"("S","O",)", {true, "S", "O", ""}, {true, "S", "O", ""}, kRegular},
        ReadingCase{
            R"("Schools",,"Closed")", {true, "Schools", "", "Closed"}, {true, "Schools", "", "Closed"}, kRegular},
        ReadingCase{R"("The ""Corner"" Cafe","x","Open")",
                    {true, R"(The ""Corner"" Cafe)", "x", "Open"},
                    {true, R"(The "Corner" Cafe)", "x", "Open"},
                    kRegular},
        ReadingCase{R"("Schools","Riverside","Closed","Extra")",
                    {true, "Schools", "Riverside", R"(Closed","Extra)"},
                    {true, "Schools", "Riverside", "Closed, Extra"},
                    R"(the line has 4 fields; the status and the fields after it read as "Closed, Extra")"},
        ReadingCase{R"("Schools","Riverside")", kSkipped, kSkipped, "fewer than two separating commas; skipped"},
        ReadingCase{"\"Schools\",\"Riverside\",\"Closed\"\r",
                    {true, "Schools", "Riverside", "Closed\""},
                    {true, "Schools", "Riverside", "Closed"},
                    "a carriage return ends the line; read without it"},
        ReadingCase{std::string("\"A\0\",\"B\",\"C\x1A\"", 13),
                    {true, std::string("A\0", 2), "B", "C\x1A"},
                    {true, std::string("A\0", 2), "B", "C\x1A"},
                    kRegular},
        // The exporters' lines.
        ReadingCase{R"("Day Care","Smith, Jones Daycare","Closed")",
                    {true, "Day Care", "Smit", R"(Jones Daycare","Closed)"},
                    {true, "Day Care", "Smith, Jones Daycare", "Closed"},
                    kRegular},
        ReadingCase{"Schools,Adams Elementary,\"Closed\"",
                    {true, "chool", "dams Elementar", "Closed"},
                    {true, "Schools", "Adams Elementary", "Closed"},
                    kRegular},
        ReadingCase{R"("Schools",Adams Elementary,"Closed")",
                    {true, "Schools", "dams Elementar", "Closed"},
                    {true, "Schools", "Adams Elementary", "Closed"},
                    kRegular},
        ReadingCase{"\t\"Schools\" ,  \"Riverside\"\t, \"Closed\"  ",
                    {true, "\"Schools\"", " \"Riverside\"", "\"Closed\" "},
                    {true, "Schools", "Riverside", "Closed"},
                    kRegular},
        ReadingCase{R"("Schools","Riverside","Closed","until noon")",
                    {true, "Schools", "Riverside", R"(Closed","until noon)"},
                    {true, "Schools", "Riverside", "Closed, until noon"},
                    R"(the line has 4 fields; the status and the fields after it read as "Closed, until noon")"},
        ReadingCase{R"("Schools","Riverside",Closed,until noon)",
                    {true, "Schools", "Riverside", "losed,until noo"},
                    {true, "Schools", "Riverside", "Closed, until noon"},
                    R"(the line has 4 fields; the status and the fields after it read as "Closed, until noon")"},
        // A stray column: empty fields after the status add nothing to it.
        ReadingCase{"Schools,Oak Hill Elementary,Closed,",
                    {true, "chool", "ak Hill Elementar", "losed"},
                    {true, "Schools", "Oak Hill Elementary", "Closed"},
                    kRegular},
        ReadingCase{R"("Schools","Riverside","Closed","","")",
                    {true, "Schools", "Riverside", R"(Closed","",")"},
                    {true, "Schools", "Riverside", "Closed"},
                    kRegular},
        ReadingCase{"a,b,c,,d,",
                    {true, "", "", ",,d"},
                    {true, "a", "b", "c, d"},
                    R"(the line has 6 fields; the status and the fields after it read as "c, d")"},
        // A quote that is not doubled stays, as the cut by position kept it.
        ReadingCase{R"("Schools","Riverside","5" of snow")",
                    {true, "Schools", "Riverside", R"(5" of snow)"},
                    {true, "Schools", "Riverside", R"(5" of snow)"},
                    R"(the status holds a double quote that is not doubled; read as "5" of snow")"},
        ReadingCase{R"("Schools","Riverside","Closed)",
                    {true, "Schools", "Riverside", "Close"},
                    {true, "Schools", "Riverside", "Closed"},
                    R"(the status has no closing double quote; read to the end of the line as "Closed")"},
        ReadingCase{R"("Schools",5" Club,"Closed")",
                    {true, "Schools",
                     ""
                     R"(" Clu)",
                     "Closed"},
                    {true, "Schools", R"(5" Club)", "Closed"},
                    R"(the organisation holds a double quote but is not in double quotes; read as "5" Club")"},
        ReadingCase{R"("Schools","Riverside,"Closed")",
                    {true, "Schools", "Riversid", "Closed"},
                    kSkipped,
                    "fewer than two separating commas; skipped"},
        ReadingCase{R"("Schools,"Riverside","Closed")",
                    {true, "School", "Riverside", "Closed"},
                    kSkipped,
                    "fewer than two separating commas; skipped"},
        ReadingCase{R"("Schools","Riverside,Closed)",
                    {true, "Schools", "Riversid", "lose"},
                    kSkipped,
                    "fewer than two separating commas (a double quote is never closed); skipped"},
        ReadingCase{"\"a\tb\",\"x\",\"y\"\r\r",
                    {true, "a\tb", "x", "y\"\r"},
                    {true, "a\tb", "x", "y"},
                    "a carriage return ends the line; read without it"},
        ReadingCase{"one,", kSkipped, kSkipped, "fewer than two separating commas; skipped"},
        // Blank lines, and lines of only blanks and carriage returns, are
        // skipped with nothing to say.
        ReadingCase{"", kSkipped, kSkipped, kRegular}, ReadingCase{" \t \r\r", kSkipped, kSkipped, kRegular},
        ReadingCase{R"("",  "")", kSkipped, kSkipped, kRegular},
        ReadingCase{R"(")", kSkipped, kSkipped,
                    "fewer than two separating commas (a double quote is never closed); skipped"}));

TEST(Reading, TrailBytesAreNeverCommasAndQuotesAlwaysQuotes) {
  const auto read = [](std::string_view line) { return NewReading(line, kEastAsian); };
  // 0x82 0x2C is a character of two bytes; its second byte has the code of
  // the comma.
  EXPECT_EQ(read("\"A\x82,\",\"B\",\"C\""), (Fields{true, "A\x82,", "B", "C"}));
  // A quote is never a trail byte: a lead byte before one stands alone, as
  // in a list exported with lead bytes the host's code page lacks. The cut
  // by position read such lines so too.
  for (const std::string line : {"\"A\x82\",\"B\x82\",\"C\x82\"", "\"\xEC\xE3\",\"\xE3\",\"\x82\"\""}) {
    EXPECT_EQ(read(line), OldCut(line, kEastAsian)) << testing::PrintToString(line);
  }
  EXPECT_EQ(read("\"A\x82\"\"\",\"B\",\"C\""), (Fields{true, "A\x82\"", "B", "C"}));
  EXPECT_EQ(read("A\x82,B,C\x82\"D"), Fields{}) << "one separating comma";
  EXPECT_EQ(read("A\x82,,B,C"), (Fields{true, "A\x82,", "B", "C"}));
  // Nor blanks or carriage returns to drop.
  EXPECT_EQ(read("A\x82 ,B,C\x82\r"), (Fields{true, "A\x82 ", "B", "C\x82\r"}));
  // The single-byte reading of the same line splits at the byte.
  EXPECT_EQ(NewReading("A\x82,,B,C"), (Fields{true, "A\x82", "", "B, C"}));
}

TEST(Reading, OnlyTheListsFirstLineLosesAByteOrderMark) {
  std::string text;
  LineReading reading;
  ReadClosureLine("\xEF\xBB\xBF\"S\",\"O\",\"C\"", true, kSingleByte, text, reading);
  EXPECT_EQ(text, "SOC");
  EXPECT_EQ(reading.category_size, 1u);
  EXPECT_TRUE(reading.byte_order_mark);
  EXPECT_EQ(DescribeIrregularities(reading, text, kSingleByte), "") << "the mark of a CSV export is nothing to mend";
  ReadClosureLine("\xEF\xBB\xBF\"S\",\"O\",\"C\"", false, kSingleByte, text, reading);
  EXPECT_EQ(DescribeIrregularities(reading, text, kSingleByte),
            "the category holds a double quote but is not in double quotes; read as \"\xEF\xBB\xBF\"S\"\"");
}

// A note is cut between characters, and a control byte is shown as \xHH
// whatever stands before it: a log line stays valid text, one line long,
// with nothing in it a terminal would act on.
TEST(Reading, TheLogCutsBetweenCharactersAndShowsEveryControlByte) {
  std::string text;
  LineReading reading;
  const auto note = [&](const std::string& status, const CodePage& page) {
    ReadClosureLine("\"S\",\"O\",\"" + status, false, page, text, reading);
    const std::string prefix = "the status has no closing double quote; read to the end of the line as ";
    const std::string described = DescribeIrregularities(reading, text, page);
    EXPECT_EQ(described.rfind(prefix, 0), 0u) << described;
    return described.substr(prefix.size());
  };
  // At most 100 bytes of the field: a character that would cross the
  // 100th byte is left out whole, one that ends on it is shown.
  struct Cut {
    std::size_t ds;         // bytes 'd' before the character
    std::string character;  // then this, then " more"
    const CodePage& page;
    std::string shown;  // after the d's, before "..."
  };
  const Cut cuts[] = {
      {99, "\xC3\xA0", kSingleByte, ""},                  // UTF-8 across the 100th byte
      {98, "\xC3\xA0", kSingleByte, "\xC3\xA0"},          // ends on it
      {99, "\xE2\x80\x94", kSingleByte, ""},              // three bytes
      {98, "\xE2\x80\x94", kSingleByte, ""},              // likewise
      {97, "\xE2\x80\x94", kSingleByte, "\xE2\x80\x94"},  // ends on it
      {99, "\xC3", kSingleByte, "\xC3"},                  // a byte that starts no UTF-8 character is one
      {99, "\x82\x41", kEastAsian, ""},                   // double-byte: the lead byte takes its trail byte along
      {98, "\x82\x41", kEastAsian, "\x82\x41"},
  };
  for (const Cut& c : cuts) {
    const std::string ds(c.ds, 'd');
    const std::string shown = note(ds + c.character + " more", c.page);
    EXPECT_EQ(shown, "\"" + ds + c.shown + "...\"") << c.ds << " d's";
    EXPECT_LE(shown.size(), 100u + 5u) << "100 bytes, the quotes and the dots";
  }
  // A field of exactly 100 bytes is shown whole, without dots.
  EXPECT_EQ(note(std::string(98, 'd') + "\xC3\xA0", kSingleByte), "\"" + std::string(98, 'd') + "\xC3\xA0\"");
  // Double-byte: a lead byte never takes a control byte along; a lead byte
  // with no character to make shows as a byte.
  EXPECT_EQ(note("Red\x81\x1b[31mALERT\x81\r\x81", kEastAsian), "\"Red\\x81\\x1B[31mALERT\\x81\\x0D\\x81\"");
  EXPECT_EQ(note(std::string("a\x81\0b", 4), kEastAsian), "\"a\\x81\\x00b\"");
}

TEST(Reading, TheLogShowsAFieldShortAndOnOneLine) {
  std::string text;
  LineReading reading;
  ReadClosureLine("\"S\",\"O\",\"" + std::string(300, 'x'), false, kSingleByte, text, reading);
  EXPECT_EQ(
      DescribeIrregularities(reading, text, kSingleByte),
      "the status has no closing double quote; read to the end of the line as \"" + std::string(100, 'x') + "...\"");
  ReadClosureLine(std::string("a\"\tb,c\"\0d,e\"\x7F", 13), false, kSingleByte, text, reading);
  EXPECT_EQ(DescribeIrregularities(reading, text, kSingleByte),
            "the category holds a double quote but is not in double quotes; read as \"a\"\\x09b\"; "
            "the organisation holds a double quote but is not in double quotes; read as \"c\"\\x00d\"; "
            "the status holds a double quote but is not in double quotes; read as \"e\"\\x7F\"");
}

// Lines in the layout the cut by position was made for: three fields in
// double quotes, the category and the organisation without commas, no field
// holding a doubled quote or a quote at its ends, and a quote inside a field
// only before a letter. Each reads the same both ways, in a single-byte and
// in a double-byte code page.
std::string RandomField(std::mt19937& gen, bool commas, bool double_byte) {
  static const std::string kPlain = "abcXYZ 09.-&<>%';:/\\[]()!?#";
  std::string field;
  for (int n = static_cast<int>(gen() % 24); n > 0; --n) {
    const unsigned pick = gen() % 20;
    if (pick == 0 && commas) {
      field += ", ";
    } else if (pick == 1 && !field.empty() && field.back() != '"') {
      field += "\"x";  // a quote inside, never doubled, never at an end
    } else if (pick == 2 && double_byte) {
      field.push_back(static_cast<char>(0x81 + gen() % 0x7E));
      field.push_back(static_cast<char>(0x40 + gen() % 0xBF));  // any trail byte, [ and \ among them
    } else {
      field.push_back(kPlain[gen() % kPlain.size()]);
    }
  }
  return field;
}

TEST(Reading, EveryLineTheOldCutReadRightReadsTheSame) {
  for (bool double_byte : {false, true}) {
    const CodePage& page = double_byte ? kEastAsian : kSingleByte;
    std::mt19937 gen(20261216);
    for (int i = 0; i < 20000; ++i) {
      const std::string line = "\"" + RandomField(gen, false, double_byte) + "\",\"" +
                               RandomField(gen, false, double_byte) + "\",\"" + RandomField(gen, true, double_byte) +
                               "\"";
      // But for an empty row, now skipped like a blank line.
      const Fields old = OldCut(line, page);
      const bool empty_row = old.category.empty() && old.org.empty() && old.status.empty();
      ASSERT_EQ(NewReading(line, page), empty_row ? Fields{} : old) << testing::PrintToString(line);
    }
  }
}

}  // namespace
}  // namespace cr
