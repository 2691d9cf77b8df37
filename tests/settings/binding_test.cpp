/*
 * Checks the key table, the expansion of line markers and the binding of settings to report texts,
 * all in memory. BindReportFragments adds the keys an IniFile lacks and returns the texts stamped
 * with the given time, while the stored values keep their placeholders. Its output is therefore
 * fed back in under a later date, to show that nothing more is added and the new date appears.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codepages.h"
#include "expected.h"
#include "settings/settings.h"
#include "text/codepage.h"
#include "text/inifile.h"

namespace cr {
namespace {

const CodePage kSingleByte = CodePage::SingleByte();
const std::string kBuiltInHeader = "<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>";

TEST(Fragments, TheKeyTableHoldsTheBuiltInTextsInTheirOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"HtmlOpen", "<html>"},
      {"HtmlClose", "</html>"},
      {"BodyOpen", "<body bgcolor=\"#C0C0C0\">"},
      {"BodyClose", "</body>"},
      {"Header", kBuiltInHeader},
      {"NoClosureHeader", ""},
      {"CategoryOpen", "<h4><font color=\"#FF0000\"><u>"},
      {"CategoryClose", "</u></font></h4>"},
      {"OrgStatusOpen", "<p><font color=\"#0000FF\">"},
      {"OrgStatusClose", "</font></p>"},
      {"OrgStatusSeparator", " is "},
  };
  // Copied into pairs so that one comparison covers keys, values, order and count.
  std::vector<std::pair<std::string, std::string>> table;
  for (const FragmentKey& k : kFragmentKeys) table.emplace_back(k.key, k.builtin);
  EXPECT_EQ(table, expected);
}

TEST(Fragments, BuiltInNoticeIsTheHeadingFollowedByTheExpandedSuffix) {
  const std::string notice = ExpandLineMarkers(ComposeNoClosureDefault(kBuiltInHeader), kSingleByte);
  EXPECT_EQ(notice, kBuiltInHeader + crtest::kNoticeAfterHeading);
  // An empty heading leaves the suffix alone, which begins with a line feed.
  EXPECT_EQ(ExpandLineMarkers(ComposeNoClosureDefault(""), kSingleByte), crtest::kNoticeAfterHeading);
}

// The binding alone, on a file's text in memory.
TEST(Fragments, BindingFillsAnEmptyFileAndFindsNothingToWriteInWhatItWrote) {
  const std::string stamped_first = crtest::Heading();
  const std::string stamped_second = crtest::Heading("November 30, 2024 at 03:45:00 PM");

  IniFile ini;
  const ReportFragments first = BindReportFragments(ini, crtest::kMarch5Utc, kSingleByte);
  EXPECT_EQ(ini.Bytes(), crtest::FirstRunSettings());
  EXPECT_EQ(first.Header, stamped_first);
  EXPECT_EQ(first.NoClosureHeader, stamped_first + crtest::kNoticeAfterHeading);

  // Starts from the bytes the first binding produced, as a second run of the program would.
  IniFile again(ini.Bytes());
  const ReportFragments second = BindReportFragments(again, crtest::kNov30Utc, kSingleByte);
  EXPECT_FALSE(again.Changed());
  EXPECT_EQ(second.Header, stamped_second);
  EXPECT_EQ(second.NoClosureHeader, stamped_second + crtest::kNoticeAfterHeading) << "the notice shows each run's date";
}

struct MarkerCase {
  std::string text, expanded;
};

TEST(Fragments, LineMarkersExpandLeftToRightWithoutOverlap) {
  // Scanning goes on behind each replaced marker, so text already passed never joins what follows:
  // "[n]n]" becomes a line feed and "n]", and the leftover "n]" stays as it is.
  for (const MarkerCase& c : {MarkerCase{"", ""}, MarkerCase{"plain", "plain"}, MarkerCase{"[n][n]", "\n\n"},
                              MarkerCase{"[[n]]", "[\n]"}, MarkerCase{"[N]", "[N]"}, MarkerCase{"a[n", "a[n"},
                              MarkerCase{"[n]n]", "\nn]"}, MarkerCase{"*DATE*[n]", "*DATE*\n"}}) {
    EXPECT_EQ(ExpandLineMarkers(c.text, kSingleByte), c.expanded) << c.text;
  }
}

TEST(Fragments, ABracketThatIsATrailByteStartsNoMarker) {
  const CodePage double_byte = crtest::EastAsianCodePage();
  // Here 0x81 is a lead byte and takes the bracket as its trail byte, which leaves "n]" with no
  // opening. In the next line the two 0x81 bytes pair up, so the bracket stands alone and the
  // marker counts.
  EXPECT_EQ(ExpandLineMarkers("\x81[n]", double_byte), "\x81[n]");
  EXPECT_EQ(ExpandLineMarkers("\x81\x81[n]", double_byte), "\x81\x81\n");
  EXPECT_EQ(ExpandLineMarkers("\x81[n]", kSingleByte), "\x81\n");
}

}  // namespace
}  // namespace cr
