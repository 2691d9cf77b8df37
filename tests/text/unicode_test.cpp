#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace cr {
namespace {

using namespace std::string_literals;

struct Utf8Case {
  std::string bytes;
  char32_t c;
  std::size_t length;
};

TEST(Unicode, Utf8ReadsOneCharacterOrOneByteThatIsNone) {
  for (const Utf8Case& u : {
           Utf8Case{"A", U'A', 1}, Utf8Case{"\0x"s, 0, 1}, Utf8Case{"\xC3\xA9x", 0xE9, 2},
           Utf8Case{"\xE2\x82\xAC", 0x20AC, 3}, Utf8Case{"\xF0\x9F\x98\x80", 0x1F600, 4},
           Utf8Case{"\xF4\x8F\xBF\xBF", 0x10FFFF, 4}, Utf8Case{"\xEF\xBF\xBF", 0xFFFF, 3},
           // No character: each reads as one byte with no equivalent.
           Utf8Case{"\x80", kNoEquivalent, 1},              // a continuation byte alone
           Utf8Case{"\xC0\xAF", kNoEquivalent, 1},          // overlong, as bytes that can never be
           Utf8Case{"\xE0\x80\xAF", kNoEquivalent, 1},      // overlong, three bytes for one
           Utf8Case{"\xF0\x80\x80\xAF", kNoEquivalent, 1},  // overlong, four bytes for one
           Utf8Case{"\xED\xA0\x80", kNoEquivalent, 1},      // a surrogate
           Utf8Case{"\xF4\x90\x80\x80", kNoEquivalent, 1},  // past 0x10FFFF
           Utf8Case{"\xF5\x80\x80\x80", kNoEquivalent, 1}, Utf8Case{"\xFF", kNoEquivalent, 1},
           Utf8Case{"\xE2\x82", kNoEquivalent, 1},   // cut short by the end
           Utf8Case{"\xE2\x82x", kNoEquivalent, 1},  // cut short by a byte that continues nothing
       }) {
    std::size_t length = 0;
    EXPECT_EQ(NextUtf8(u.bytes, length), u.c) << testing::PrintToString(u.bytes);
    EXPECT_EQ(length, u.length) << testing::PrintToString(u.bytes);
  }
}

struct Utf16Case {
  std::string little_endian;
  char32_t c;
  std::size_t length;
};

TEST(Unicode, Utf16ReadsPairsAndAnUnpairedSurrogateAsNone) {
  for (const Utf16Case& u : {
           Utf16Case{"A\0"s, U'A', 2},
           Utf16Case{"\xAC\x20"s, 0x20AC, 2},
           Utf16Case{"\x3D\xD8\x00\xDE"s, 0x1F600, 4},
           Utf16Case{"\xFF\xDB\xFF\xDF"s, 0x10FFFF, 4},
           Utf16Case{"\x00\xDC\x00\xDC"s, kNoEquivalent, 2},  // a low surrogate first
           Utf16Case{"\x00\xD8"s, kNoEquivalent, 2},          // a high surrogate at the end
           Utf16Case{"\x00\xD8\x41\x00"s, kNoEquivalent, 2},  // followed by no low one
           Utf16Case{"\x00\xD8\x00\xD8"s, kNoEquivalent, 2},
       }) {
    std::string big_endian = u.little_endian;
    for (std::size_t i = 0; i + 1 < big_endian.size(); i += 2) std::swap(big_endian[i], big_endian[i + 1]);
    for (const bool big : {false, true}) {
      std::size_t length = 0;
      EXPECT_EQ(NextUtf16(big ? big_endian : u.little_endian, big, length), u.c) << u.c << " big " << big;
      EXPECT_EQ(length, u.length) << u.c << " big " << big;
    }
  }
}

// Every character written and read back, in both encodings, around each
// boundary where the number of bytes changes.
TEST(Unicode, EachCharacterWrittenReadsBackWhole) {
  for (const char32_t c :
       {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string utf8;
    AppendUtf8(utf8, c);
    std::size_t length = 0;
    EXPECT_EQ(NextUtf8(utf8, length), c);
    EXPECT_EQ(length, utf8.size()) << c;
    EXPECT_EQ(utf8.size(), c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u) << c;
    for (const bool big : {false, true}) {
      std::string utf16;
      AppendUtf16(utf16, c, big);
      EXPECT_EQ(NextUtf16(utf16, big, length), c);
      EXPECT_EQ(length, utf16.size()) << c;
      EXPECT_EQ(utf16.size(), c < 0x10000 ? 2u : 4u) << c;
    }
  }
  std::string bytes;
  AppendUtf16(bytes, 0x1F600, true);
  EXPECT_EQ(bytes, "\xD8\x3D\xDE\x00"s);
}

}  // namespace
}  // namespace cr
