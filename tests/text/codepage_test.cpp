#include "text/codepage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "codepages.h"

namespace cr {
namespace {

constexpr std::size_t npos = CodePage::npos;

const CodePage EastAsian = crtest::EastAsianCodePage();

TEST(CodePage, SingleByteSearchesAreByteSearches) {
  const CodePage page = CodePage::SingleByte();
  EXPECT_FALSE(page.IsDoubleByte());
  EXPECT_EQ(page.Find("a,b,c", ','), 1u);
  EXPECT_EQ(page.Find("a,b,c", ',', 2), 3u);
  EXPECT_EQ(page.Find("a,b,c", ',', 5), npos);
  EXPECT_EQ(page.FindLast("D:\\tools\\conv.exe", '\\'), 8u);
  EXPECT_EQ(page.FindLastOf("D:\\tools/conv.exe", "\\/:"), 8u);
  EXPECT_EQ(page.FindLastOf("conv.exe", "\\/:"), npos);
  EXPECT_EQ(page.Find("x*DATE**DATE*", "*DATE*"), 1u);
  EXPECT_EQ(page.Find("x*DATE**DATE*", "*DATE*", 2), 7u);
  // A trail byte of a double-byte character is just a byte here.
  EXPECT_EQ(page.Find("\x81\\", '\\'), 1u);
}

struct DoubleByteCase {
  const char* name;
  std::string text;
  std::size_t comma, last_backslash, marker;
};
void PrintTo(const DoubleByteCase& c, std::ostream* os) { *os << c.name; }

class DoubleByte : public testing::TestWithParam<DoubleByteCase> {};

TEST_P(DoubleByte, TrailBytesNeverMatch) {
  const CodePage page = EastAsian;
  const DoubleByteCase& c = GetParam();
  EXPECT_EQ(page.Find(c.text, ','), c.comma);
  EXPECT_EQ(page.FindLast(c.text, '\\'), c.last_backslash);
  EXPECT_EQ(page.Find(c.text, "[n]"), c.marker);
}

INSTANTIATE_TEST_SUITE_P(
    CodePage, DoubleByte,
    testing::Values(DoubleByteCase{"plain_ascii", "a\\b,[n]", 3, 1, 4},
                    // 0x95 0x5C is one character whose trail byte has the backslash's code.
                    DoubleByteCase{"trail_backslash", "D:\\\x95\\x", npos, 2, npos},
                    DoubleByteCase{"trail_comma", "\x81,a,b", 3, npos, npos},
                    DoubleByteCase{"trail_bracket", "\x81[n]", npos, npos, npos},
                    DoubleByteCase{"marker_after_two_lead_bytes", "\x81\x81[n]", npos, npos, 2},
                    DoubleByteCase{"lead_byte_at_end", "a,\x81", 1, npos, npos},
                    // Lead-range bytes pair up from the last byte outside that range: an
                    // odd run before a comma makes it a trail byte, an even run does not.
                    DoubleByteCase{"odd_lead_run", "\x81\x81\x81,a,", 5, npos, npos},
                    DoubleByteCase{"even_lead_run", "\x81\x81\x81\x81,", 4, npos, npos},
                    DoubleByteCase{"lead_run_after_plain_byte", "a\x81,b,", 4, npos, npos},
                    // After a rejected comma the run is counted from just past it.
                    DoubleByteCase{"run_after_rejected_comma", "\x81,\x81\x81\x81,x,", 7, npos, npos}),
    [](const testing::TestParamInfo<DoubleByteCase>& info) { return std::string(info.param.name); });

TEST(CodePage, SearchStartsAtTheGivenBoundary) {
  // From 1, the second 0x81 starts a character and the comma is its trail byte.
  EXPECT_EQ(EastAsian.Find("\x81\x81,", ',', 0), 2u);
  EXPECT_EQ(EastAsian.Find("\x81\x81,", ',', 1), npos);
  EXPECT_EQ(EastAsian.Find("\x81\x81,", ',', 3), npos);
  // A lead byte's code is never a character of its own.
  EXPECT_EQ(EastAsian.Find("\x81\x81\x81", '\x81'), npos);
}

// Lead tables shaped like GBK, Shift_JIS (single bytes between two lead
// ranges) and Big5; the searches agree with a walk character by character
// over many short texts of commas, backslashes and bytes of every kind.
TEST(CodePage, SearchesAgreeWithACharacterWalk) {
  const std::vector<std::vector<std::pair<int, int>>> tables = {
      {{0x81, 0xFE}}, {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0xA1, 0xF9}}};
  const char alphabet[] = {',', '\\', '[', 'n', ']', 'a', '\x81', '\x9F', '\xA1', '\xC0', '\xE0', '\xFD'};
  std::uint32_t state = 12345;
  const auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (const auto& ranges : tables) {
    std::array<bool, 256> lead{};
    for (const auto& [first, last] : ranges)
      for (int b = first; b <= last; ++b) lead[b] = true;
    const CodePage page = CodePage::WithLeadBytes(lead);
    for (int round = 0; round < 3000; ++round) {
      std::string text(next() % 24, ' ');
      for (char& c : text) c = alphabet[next() % sizeof alphabet];
      std::vector<std::size_t> starts;  // where each character starts
      for (std::size_t i = 0; i < text.size(); i += lead[static_cast<unsigned char>(text[i])] ? 2 : 1)
        starts.push_back(i);
      for (char ch : {',', '\\'}) {
        std::size_t next_one = npos;  // the first `ch` at or after `from`
        for (std::size_t k = starts.size(); k-- > 0;) {
          const std::size_t from = starts[k];
          if (!lead[static_cast<unsigned char>(text[from])] && text[from] == ch) next_one = from;
          EXPECT_EQ(page.Find(text, ch, from), next_one) << text << " from " << from;
        }
        EXPECT_EQ(page.Find(text, ch), next_one) << text;
        std::size_t final_one = npos;
        for (std::size_t from : starts)
          if (!lead[static_cast<unsigned char>(text[from])] && text[from] == ch) final_one = from;
        EXPECT_EQ(page.FindLast(text, ch), final_one) << text;
      }
      std::size_t last_of = npos;
      for (std::size_t from : starts)
        if (!lead[static_cast<unsigned char>(text[from])] && (text[from] == ',' || text[from] == '\\')) last_of = from;
      EXPECT_EQ(page.FindLastOf(text, ",\\"), last_of) << text;
      std::size_t marker = npos;
      for (std::size_t from : starts)
        if (marker == npos && text.compare(from, 3, "[n]") == 0) marker = from;
      EXPECT_EQ(page.Find(text, "[n]"), marker) << text;
    }
  }
}

}  // namespace
}  // namespace cr
