/*
 * Checks the built-in heading and notice texts by size and position, and the expansion of [n]
 * markers into line feeds. ExpandLineMarkers takes only the text here and follows the active code
 * page, which is state shared by the tests in the process.
 */
#include <gtest/gtest.h>

#include "codepage.h"
#include "settings.h"

namespace cr {
namespace {

TEST(Fragments, BuiltInTextsHaveTheirDocumentedShape) {
  // Sizes and offsets pin the text: 44 bytes come before the date placeholder, and its 6 bytes
  // plus " at " put the time placeholder at 54.
  EXPECT_EQ(builtin::kHeader.size(), 73u);
  EXPECT_EQ(builtin::kHeader.find("*DATE*"), 44u);
  EXPECT_EQ(builtin::kHeader.find("*TIME*"), 54u);
  EXPECT_EQ(builtin::kNoClosureSuffix.size(), 91u);
  EXPECT_EQ(builtin::kOrgStatusSeparator, " is ");
}

TEST(Fragments, BuiltInNoticeIsTheHeadingFollowedByTheExpandedSuffix) {
  const std::string notice = ExpandLineMarkers(ComposeNoClosureDefault(builtin::kHeader));
  // The suffix holds six markers, each shrinking from three bytes to one: 91 - 12 = 79, and 73 +
  // 79 = 152.
  EXPECT_EQ(notice.size(), 152u);
  EXPECT_EQ(notice, std::string(builtin::kHeader) +
                        "\n<BR>\n<BR>\nThere are no closures or delays currently being reported.\n<BR>\n<BR>\n");
  // An empty heading leaves the suffix alone, which begins with a line feed.
  EXPECT_EQ(ExpandLineMarkers(ComposeNoClosureDefault("")).size(), 79u);
  EXPECT_EQ(ExpandLineMarkers(ComposeNoClosureDefault("")).front(), '\n');
}

struct MarkerCase {
  std::string text, expanded;
};

TEST(Fragments, LineMarkersExpandLeftToRightWithoutOverlap) {
  for (const MarkerCase& c : {MarkerCase{"", ""}, MarkerCase{"plain", "plain"}, MarkerCase{"[n][n]", "\n\n"},
                              MarkerCase{"[[n]]", "[\n]"}, MarkerCase{"[N]", "[N]"}, MarkerCase{"a[n", "a[n"},
                              MarkerCase{"[n]n]", "\nn]"}, MarkerCase{"*DATE*[n]", "*DATE*\n"}}) {
    EXPECT_EQ(ExpandLineMarkers(c.text), c.expanded) << c.text;
  }
}

TEST(Fragments, ABracketThatIsATrailByteStartsNoMarker) {
  std::array<bool, 256> lead{};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  SetActiveCodePage(CodePage::WithLeadBytes(lead));
  EXPECT_EQ(ExpandLineMarkers("\x81[n]"), "\x81[n]");
  EXPECT_EQ(ExpandLineMarkers("\x81\x81[n]"), "\x81\x81\n");
  // Also puts the single-byte page back for whatever test runs next.
  SetActiveCodePage(CodePage::SingleByte());
  EXPECT_EQ(ExpandLineMarkers("\x81[n]"), "\x81\n");
}

}  // namespace
}  // namespace cr
