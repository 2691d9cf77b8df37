#include "os/fileencoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "memorybytes.h"
#include "support.h"

namespace cr {
namespace {

using crtest::Utf16;

using namespace std::string_literals;

struct Case {
  const char* name;
  std::string file;     // holds "old" once
  std::string text;     // what it reads as
  std::string changed;  // the file once "old" became "new"
  FileEncoding encoding;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FileTexts : public testing::TestWithParam<Case> {
 protected:
  // The conversions below are those of a UTF-8 host, Linux's usual one.
  void SetUp() override {
#ifndef _WIN32
    ::setenv("LC_ALL", "C.UTF-8", 1);
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    ::unsetenv("LC_ALL");
#endif
  }
};

TEST_P(FileTexts, ReadAsTextAndChangedInTheirOwnEncodingOnly) {
  const Case& c = GetParam();
  FileText file;
  ASSERT_TRUE(file.Decode(c.file));
  EXPECT_EQ(file.Encoding(), c.encoding);
  EXPECT_EQ(file.Text(), c.text);
  EXPECT_EQ(file.Bytes(), c.file);
  const std::size_t at = file.Text().find("old");
  ASSERT_NE(at, std::string::npos);
  file.Replace(at, 3, "new");
  EXPECT_EQ(file.Bytes(), c.changed);
  EXPECT_EQ(file.Text().substr(at, 3), "new");
}

// A comment holds a character that no code page has (an unpaired surrogate,
// a byte that is no UTF-8): it reads as '?', and its bytes stay.
#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    FileText, FileTexts,
    testing::Values(Case{"utf16le_crlf", Utf16(u";\xD800 \x416\r\n[HTML]\r\nKey=old\r\nB=\xE9\xD83D\xDE00\r\n", false),
                         ";? \xD0\x96\r\n[HTML]\r\nKey=old\r\nB=\xC3\xA9\xF0\x9F\x98\x80\r\n",
                         Utf16(u";\xD800 \x416\r\n[HTML]\r\nKey=new\r\nB=\xE9\xD83D\xDE00\r\n", false),
                         FileEncoding::Utf16Le},
                    Case{"utf16be_lf", Utf16(u";\xDC00\n[HTML]\nKey=old\xE9\n", true), ";?\n[HTML]\nKey=old\xC3\xA9\n",
                         Utf16(u";\xDC00\n[HTML]\nKey=new\xE9\n", true), FileEncoding::Utf16Be},
                    Case{"utf8_mark", "\xEF\xBB\xBF;\xFF\xC3\r\n[HTML]\r\nKey=old \xE2\x82\xAC\r\n",
                         ";??\r\n[HTML]\r\nKey=old \xE2\x82\xAC\r\n",
                         "\xEF\xBB\xBF;\xFF\xC3\r\n[HTML]\r\nKey=new \xE2\x82\xAC\r\n", FileEncoding::Utf8Mark},
                    Case{"code_page_bytes_as_they_are", ";\xFF\n[HTML]\nKey=old\n", ";\xFF\n[HTML]\nKey=old\n",
                         ";\xFF\n[HTML]\nKey=new\n", FileEncoding::CodePage}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
#else
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FileTexts);
#endif

TEST(FileText, ChangesNextToAndInsideEarlierOnesAreEncodedWhole) {
  FileText file;
  ASSERT_TRUE(file.Decode(Utf16(u"[HTML]\r\nA=1\r\n", false)));
  const std::size_t end = file.Text().size();
  file.Replace(end, 0, "B=2\r\n");
  file.Replace(end + 2, 1, "two");                   // inside the text just added
  file.Replace(0, 0, "; top\r\n");                   // before everything but the mark
  file.Replace(file.Text().find("A=1") + 2, 1, "");  // a removal
  EXPECT_EQ(file.Text(), "; top\r\n[HTML]\r\nA=\r\nB=two\r\n");
  EXPECT_EQ(file.Bytes(), Utf16(u"; top\r\n[HTML]\r\nA=\r\nB=two\r\n", false));
}

TEST(FileText, MarksWithoutTextAndFilesItDoesNotUnderstand) {
  FileText file;
  ASSERT_TRUE(file.Decode("\xFE\xFF"));
  file.Replace(0, 0, "[HTML]\n");
  EXPECT_EQ(file.Bytes(), Utf16(u"[HTML]\n", true));
  std::string reason;
  for (const std::string& bytes : {"\xFF\xFE\0\0"s, "\0\0\xFE\xFF"s, "\xFF\xFE[\0H"s}) {
    EXPECT_FALSE(file.Decode(bytes, &reason)) << reason;
    EXPECT_FALSE(reason.empty());
  }
}

// Reads all of `source` in pieces of `piece` bytes.
std::string ReadAll(ByteSource& source, std::size_t piece) {
  std::string all, buffer(piece, '\0');
  for (std::int64_t n; (n = source.Read(&buffer[0], piece)) > 0;) all.append(buffer, 0, static_cast<std::size_t>(n));
  return all;
}

// A list is converted as it is read: UTF-16 of either byte order to the code
// page, in blocks that may split a character; any other file byte for byte.
TEST_F(FileTexts, AListSourceConvertsUtf16AndPassesAnythingElse) {
  std::u16string units = u"\"Schools\",\"Caf\xE9 \x2014 \xD83D\xDE00\",\"Closed\"\r\n";
  std::string utf8 = "\"Schools\",\"Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\",\"Closed\"\r\n";
  // Long enough that a block edge falls inside a surrogate pair somewhere.
  std::u16string many_units;
  std::string many_utf8;
#ifdef _WIN32
  // Windows (and Wine) run the tests in code page 1252, which has the é and
  // the dash but not the emoji: each of its two UTF-16 units reads as '?'.
  const std::string converted = "\"Schools\",\"Caf\xE9 \x97 ??\",\"Closed\"\r\n";
  const std::uint64_t lacking = 1;
#else
  const std::string converted = utf8;
  const std::uint64_t lacking = 0;
#endif
  std::string many_converted;
  for (int i = 0; i < 5000; ++i) many_units += units, many_utf8 += utf8, many_converted += converted;
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
    for (const bool big_endian : {false, true}) {
      const std::string bytes = Utf16(many_units, big_endian);
      MemorySource file(bytes);
      CodePageSource source(file);
      EXPECT_EQ(ReadAll(source, piece), many_converted) << piece;
      EXPECT_TRUE(source.Converted());
      EXPECT_EQ(source.FirstLackingLine(), lacking);
    }
    for (const std::string& plain : {utf8, "\xFF"s, "\xFF\xFF\xFE"s, ""s, "\xEF\xBB\xBFx"s}) {
      MemorySource file(plain);
      CodePageSource source(file);
      EXPECT_EQ(ReadAll(source, piece), plain) << piece;
      EXPECT_FALSE(source.Converted());
    }
  }
  // What is no character reads as '?', and the line it is on is known.
  const std::string broken_bytes = Utf16(u"a\r\nb\r\nc\xD800\r\n?", false) + "x";
  MemorySource broken(broken_bytes);
  CodePageSource source(broken);
  EXPECT_EQ(ReadAll(source, 7), "a\r\nb\r\nc?\r\n??");
  EXPECT_EQ(source.FirstLackingLine(), 3u);
}

// A list in UTF-32 is refused, as the settings file is, whatever pieces the
// file comes in; UTF-16 whose first character follows its mark is not.
TEST(FileText, AListSourceRefusesUtf32) {
  // A file that gives one byte a read, as a slow pipe may.
  struct Trickle : ByteSource {
    explicit Trickle(std::string bytes) : rest(std::move(bytes)) {}
    std::int64_t Read(char* data, std::size_t size) override {
      if (rest.empty() || size == 0) return 0;
      data[0] = rest[0];
      rest.erase(0, 1);
      return 1;
    }
    std::string rest;
  };
  for (const std::string& bytes : {"\xFF\xFE\0\0\"\0\0\0"s, "\0\0\xFE\xFF\0\0\0\""s, "\xFF\xFE\0\0"s}) {
    Trickle file(bytes);
    CodePageSource source(file);
    char buffer[16];
    EXPECT_EQ(source.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(source.Reason(), "it is UTF-32 text");
  }
  Trickle utf16(Utf16(u"\"S\",\"O\",\"C\"", false));
  CodePageSource source(utf16);
  EXPECT_EQ(ReadAll(source, 2), "\"S\",\"O\",\"C\"");
  EXPECT_TRUE(source.Converted());
}

#ifndef _WIN32
// A single-byte legacy locale, built into a temporary folder: the code page
// lacks most characters, which read as '?' and keep their bytes.
TEST(FileText, ALegacyLocaleReadsWhatItLacksAsQuestionMarks) {
  crtest::TempDir dir;
  const std::string locale = "en_US.ISO-8859-1";
  const std::string build = "localedef -c -i en_US -f ISO-8859-1 '" + (dir / locale) + "' >/dev/null 2>&1";
  if (std::system(build.c_str()) == -1 || !std::filesystem::exists(dir / locale)) {
    GTEST_SKIP() << "localedef (Debian package locales) could not build " << locale;
  }
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  ::setenv("LC_ALL", locale.c_str(), 1);
  FileText file;
  const bool decoded = file.Decode(Utf16(u";\x416\x416\r\n[HTML]\r\nKey=caf\xE9 \x416\r\n", false));
  ::unsetenv("LC_ALL");
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(file.Text(), ";??\r\n[HTML]\r\nKey=caf\xE9 ?\r\n");
  const std::size_t at = file.Text().find("caf");
  file.Replace(at, 6, "th\xE9");
  EXPECT_EQ(file.Bytes(), Utf16(u";\x416\x416\r\n[HTML]\r\nKey=th\xE9\r\n", false));

  // A list, likewise, with the first line that lost a character known.
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  ::setenv("LC_ALL", locale.c_str(), 1);
  const std::string list_bytes = Utf16(u"caf\xE9\r\n\xE9t\xE9\r\n\x416\r\nx\x416\r\n", false);
  MemorySource list(list_bytes);
  CodePageSource source(list);
  const std::string text = ReadAll(source, 4096);
  ::unsetenv("LC_ALL");
  ::unsetenv("LOCPATH");
  EXPECT_EQ(text, "caf\xE9\r\n\xE9t\xE9\r\n?\r\nx?\r\n");
  EXPECT_EQ(source.FirstLackingLine(), 3u);
}
#endif

}  // namespace
}  // namespace cr
