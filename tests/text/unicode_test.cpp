#include "text/unicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// What is and is not UTF-8, before, across and after the whole blocks that
// are looked at in one step.
TEST(Unicode, FindsTheFirstByteThatIsNoUtf8Character) {
  struct Case {
    std::string bytes;
    std::size_t bad;  // npos: all UTF-8
  };
  const std::size_t kNone = std::string::npos;
  const std::vector<Case> cases = {
      {"plain ASCII", kNone},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", kNone},
      {"caf\xE9", 3},             // windows-1252
      {"\xC0\xAF", 0},            // overlong
      {"x\xED\xA0\x80", 1},       // a surrogate
      {"ab\xF4\x90\x80\x80", 2},  // past 0x10FFFF
      {"\x80", 0},                // a stray continuation byte
      {"\xC3\xA9\xC3", 2},        // cut off by the end
  };
  for (const std::size_t offset : {std::size_t{0}, std::size_t{5}, std::size_t{509}, std::size_t{1500}}) {
    for (const Case& c : cases) {
      const std::string bytes = std::string(offset, 'a') + c.bytes + std::string(700, 'z');
      const bool cut_at_end = c.bytes == "\xC3\xA9\xC3";
      const std::string text = cut_at_end ? std::string(offset, 'a') + c.bytes : bytes;
      std::vector<TextChunk> chunks(text.size() / 16 + 1);
      std::memcpy(chunks.data(), text.data(), text.size());
      std::size_t checked = 0;
      const std::size_t found = FindNonUtf8(chunks.data(), 0, text.size(), true, checked);
      EXPECT_EQ(found, c.bad == kNone ? kNone : offset + c.bad) << testing::PrintToString(c.bytes) << " at " << offset;
      if (cut_at_end) {
        // With more to come, the cut character waits for its last byte.
        EXPECT_EQ(FindNonUtf8(chunks.data(), 0, text.size(), false, checked), kNone);
        EXPECT_EQ(checked, offset + 2);
      }
    }
  }
}

}  // namespace
}  // namespace cr
