// On Windows: our settings-file reader against the system's own
// GetPrivateProfileStringA, over small fixture files, and files written by
// our layer read back through the system.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/inifile.h"
#include "support.h"

namespace cr {
namespace {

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
  const IniFile ours(GetParam().bytes);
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
        Fixture{"quotes", "[HTML]\r\nA=\" is \"\r\nB='x'\r\nC=\"\"q\"\"\r\nD=\"x'\r\nE=\"\r\nF=a\"b\"\r\n",
                {"A", "B", "C", "D", "E", "F"}},
        Fixture{"blanks", "[HTML]\r\n  Key  =   spaced value  \r\nTab=\tx\t\r\nEmpty=\r\nBlank=   \r\n",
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
        Fixture{"line_without_equals", "[HTML]\r\nKey\r\nNext=w\r\n", {"Key", "Next"}}),
    [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

TEST(ProfileCompat, WhatWeWriteTheSystemReadsBack) {
  crtest::TempDir dir;
  const std::string path = dir / "written.ini";
  const std::vector<std::pair<const char*, std::string>> values{
      {"Separator", " is "}, {"Quoted", "\"q\""}, {"Single", "'a'"}, {"Empty", ""},
      {"Html", "<body bgcolor=\"#C0C0C0\">"}, {"Notice", "x[n]<BR>[n]"}, {"Tab", "\tx"}};
  IniFile ini("; kept\r\n[Other]\r\nKey=v\r\n");
  for (const auto& [key, value] : values) ASSERT_TRUE(ini.Set("HTML", key, value));
  crtest::WriteFile(path, ini.Bytes());
  for (const auto& [key, value] : values) EXPECT_EQ(SystemValue(path, key), value) << key;
}

}  // namespace
}  // namespace cr

#endif  // _WIN32
