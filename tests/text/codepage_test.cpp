#include "text/codepage.h"

#include <gtest/gtest.h>

#include "codepage_scope.h"

#include <cstdlib>
#include <string>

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
    testing::Values(
        DoubleByteCase{"plain_ascii", "a\\b,[n]", 3, 1, 4},
        // 0x95 0x5C is one character whose trail byte has the backslash's code.
        DoubleByteCase{"trail_backslash", "D:\\\x95\\x", npos, 2, npos},
        DoubleByteCase{"trail_comma", "\x81,a,b", 3, npos, npos},
        DoubleByteCase{"trail_bracket", "\x81[n]", npos, npos, npos},
        DoubleByteCase{"marker_after_two_lead_bytes", "\x81\x81[n]", npos, npos, 2},
        DoubleByteCase{"lead_byte_at_end", "a,\x81", 1, npos, npos}),
    [](const testing::TestParamInfo<DoubleByteCase>& info) { return std::string(info.param.name); });

TEST(CodePage, ActivePageIsSingleByteUntilSet) {
  EXPECT_FALSE(ActiveCodePage().IsDoubleByte());
  {
    crtest::DoubleByteScope double_byte;
    EXPECT_TRUE(ActiveCodePage().IsLeadByte(0x81));
  }
  EXPECT_FALSE(ActiveCodePage().IsDoubleByte());
}


}  // namespace
}  // namespace cr
