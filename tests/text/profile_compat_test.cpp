// On Windows: our settings-file reader against the system's own
// GetPrivateProfileStringA, over small fixture files (plain, UTF-16 in both
// byte orders and UTF-8 with a byte-order mark), and files written by our
// layer read back through the system.
//
// Where our reading agrees with the system's in a corner one might not
// expect: a NUL ends a value; form feed, vertical tab and Ctrl-Z are blanks; a
// header's name runs to its last ']'; a line holding only a key's name is that
// key without a value (the fallback is used, and later lines of the key are
// hidden); UTF-16 and marked UTF-8 files are converted to the ANSI code page,
// '?' standing for a character it lacks.
//
// Where it differs on purpose (the fixtures below that carry a reason):
// - blanks at either end of a value survive: we write such a value in quotes,
//   which a read removes, where the system drops leading blanks on writing;
// - a fallback is used as passed, where the system drops its trailing blanks
//   (the built-in separator " is " needs both of its blanks);
// - a header that lost its ']' still names its section.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "os/fileencoding.h"
#include "support.h"
#include "text/inifile.h"

namespace cr {
namespace {

using crtest::Utf16;

constexpr const char* kMissing = "\x01missing";

std::optional<std::string> SystemValue(const std::string& path, const char* key) {
  std::vector<char> buffer(8192);
  GetPrivateProfileStringA("HTML", key, kMissing, buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  std::string value(buffer.data());
  if (value == kMissing) return std::nullopt;
  return value;
}

struct Fixture {
  const char* name;
  std::string bytes;
  std::vector<const char*> keys;
  // Where our rules differ from the system's on purpose: why, and what we read.
  const char* difference = nullptr;
  std::optional<std::string> ours = std::nullopt;
};
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

class ProfileCompat : public testing::TestWithParam<Fixture> {};

TEST_P(ProfileCompat, OurReaderAgreesWithTheSystem) {
  crtest::TempDir dir;
  const std::string path = dir / "fixture.ini";
  crtest::WriteFile(path, GetParam().bytes);
  FileText text;
  ASSERT_TRUE(text.Decode(GetParam().bytes));
  const IniFile ours(text.Text());
  for (const char* key : GetParam().keys) {
    if (GetParam().difference != nullptr) {
      EXPECT_EQ(ours.Get("HTML", key), GetParam().ours) << key;
    } else {
      EXPECT_EQ(ours.Get("HTML", key), SystemValue(path, key)) << key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProfileCompat,
    testing::Values(
        Fixture{"comments", "; top\r\n[HTML]\r\n;Key=no\r\nKey=yes\r\nOther=a;b #c\r\n", {"Key", "Other"}},
        Fixture{"quotes",
                "[HTML]\r\nA=\" is \"\r\nB='x'\r\nC=\"\"q\"\"\r\nD=\"x'\r\nE=\"\r\nF=a\"b\"\r\n",
                {"A", "B", "C", "D", "E", "F"}},
        Fixture{"blanks",
                "[HTML]\r\n  Key  =   spaced value  \r\nTab=\tx\t\r\nEmpty=\r\nBlank=   \r\n",
                {"Key", "Tab", "Empty", "Blank"}},
        Fixture{"case", "[html]\r\nKEY=upper\r\nmixedCase=m\r\n", {"Key", "MixedCase"}},
        Fixture{"duplicate_keys", "[HTML]\r\nKey=first\r\nKey=second\r\n", {"Key"}},
        Fixture{"other_sections", "[Other]\r\nKey=no\r\n[HTML]\r\nA=1\r\n[Third]\r\nKey=no\r\n", {"Key", "A"}},
        Fixture{"utf8_mark", "\xEF\xBB\xBF[HTML]\r\nKey=v\r\n", {"Key"}},
        Fixture{"lf_line_ends", "[HTML]\nKey=v\nNext=w\n", {"Key", "Next"}},
        Fixture{"long_value", "[HTML]\r\nKey=" + std::string(5000, 'x') + "\r\n", {"Key"}},
        Fixture{"equals_in_value", "[HTML]\r\nKey=a=b\r\n", {"Key"}},
        Fixture{"duplicate_sections", "[HTML]\r\nA=1\r\n[HTML]\r\nA=2\r\nB=3\r\n", {"A", "B"}},
        Fixture{"lone_cr_line_ends", "[HTML]\rKey=v\rNext=w\r", {"Key", "Next"}},
        Fixture{"header_with_trailing_text", "[HTML] ; note\r\nKey=v\r\n", {"Key"}},
        // The system takes a header that lost its ']' for no header at all, so
        // the keys under it would drop out of the section and be written back
        // as built-in values; here the header still names its section.
        Fixture{"header_without_bracket", "[HTML\r\nKey=v\r\n", {"Key"}, "unterminated header", "v"},
        Fixture{"line_without_equals", "[HTML]\r\nKey\r\nNext=w\r\n", {"Key", "Next"}},
        Fixture{"name_only_line_ahead_of_the_key", "[HTML]\r\n Key \r\nKey=v\r\n", {"Key"}},
        Fixture{"nul_ends_a_value", std::string("[HTML]\r\nKey=ab \0cd\r\nQ='q'\0x\r\n", 29), {"Key", "Q"}},
        Fixture{"more_blanks", "[HTML]\r\n\fKey\x1A=\v\fv\x1A\f\r\n\x1AOther\v=\tw\r\n", {"Key", "Other"}},
        Fixture{
            "header_to_its_last_bracket", "[HTML] ; see [notes]\r\nKey=v\r\n[HTML]]\r\nOther=w\r\n", {"Key", "Other"}},
        Fixture{"blanks_inside_brackets", "[ HTML ]\r\nKey=v\r\n", {"Key"}},
        Fixture{"utf16le", Utf16(u"[HTML]\r\nKey=caf\xE9\r\nZh=\x416!\r\n", false), {"Key", "Zh"}},
        Fixture{"utf16be_lf", Utf16(u"\xD800[HTML]\n[HTML]\nKey=v\xE9\n", true), {"Key"}},
        Fixture{"utf8_marked_converted",
                "\xEF\xBB\xBF[HTML]\r\nKey=caf\xC3\xA9\r\nZh=\xD0\x96!\r\nBad=\xFF\r\n",
                {"Key", "Zh", "Bad"}}),
    [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

TEST(ProfileCompat, WhatWeWriteTheSystemReadsBack) {
  const std::vector<std::pair<const char*, std::string>> values{{"Separator", " is "},
                                                                {"Quoted", "\"q\""},
                                                                {"Single", "'a'"},
                                                                {"Empty", ""},
                                                                {"Html", "<body bgcolor=\"#C0C0C0\">"},
                                                                {"Notice", "x[n]<BR>[n]"},
                                                                {"Tab", "\tx"},
                                                                {"Named", "n"}};
  for (const std::string& before :
       {std::string("; kept\r\n[Other]\r\nKey=v\r\n[HTML]\r\nNamed\r\n"),
        Utf16(u"; \x416\r\n[Other]\r\nKey=v\r\n[HTML]\r\nNamed\r\n", false), Utf16(u"[HTML]\nNamed\n", true)}) {
    crtest::TempDir dir;
    const std::string path = dir / "written.ini";
    FileText file;
    ASSERT_TRUE(file.Decode(before));
    IniFile ini(file.Text());
    for (const auto& [key, value] : values) ASSERT_TRUE(ini.Set("HTML", key, value));
    for (const IniFile::Edit& e : ini.Edits()) file.Replace(e.at, e.removed, e.inserted);
    crtest::WriteFile(path, file.Bytes());
    for (const auto& [key, value] : values) EXPECT_EQ(SystemValue(path, key), value) << key;
  }
}

TEST(ProfileCompat, TheSystemDropsTheTrailingBlanksOfAFallback) {
  // Why our fallbacks do not go through the system: the built-in separator
  // would lose its last blank.
  crtest::TempDir dir;
  std::vector<char> buffer(64);
  GetPrivateProfileStringA("HTML", "Missing", " is ", buffer.data(), 64, (dir / "none.ini").c_str());
  EXPECT_STREQ(buffer.data(), " is");
}

}  // namespace
}  // namespace cr

#endif  // _WIN32
