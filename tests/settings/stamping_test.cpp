#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "settings/settings.h"
#include "support.h"

namespace cr {
namespace {

constexpr std::int64_t kMarch5 = 1709629622;  // 2024-03-05 09:07:02 UTC

class Stamping : public testing::Test {
 protected:
  void SetUp() override { crtest::SetTimeZone("UTC0"); }
};

struct TimeCase {
  std::int64_t time;
  const char* date;
  const char* clock;
};

TEST_F(Stamping, DateAndTimeTexts) {
  for (const TimeCase& c : {
           TimeCase{kMarch5, "March 05, 2024", "09:07:02 AM"},
           TimeCase{1732981500, "November 30, 2024", "03:45:00 PM"},
           TimeCase{1709596800, "March 05, 2024", "12:00:00 AM"},  // midnight
           TimeCase{1709640000, "March 05, 2024", "12:00:00 PM"},  // noon
           TimeCase{1709641805, "March 05, 2024", "12:30:05 PM"},
           TimeCase{1709643609, "March 05, 2024", "01:00:09 PM"},
           TimeCase{1709683199, "March 05, 2024", "11:59:59 PM"},
           TimeCase{1725868800, "September 09, 2024", "08:00:00 AM"},
           TimeCase{1735689601, "January 01, 2025", "12:00:01 AM"},
       }) {
    EXPECT_EQ(FormatTimeText(c.time, "%B %d, %Y"), c.date) << c.time;
    EXPECT_EQ(FormatTimeText(c.time, "%I:%M:%S %p"), c.clock) << c.time;
  }
}

TEST_F(Stamping, FormatCopiesPlainCharactersAndLimitsTheLength) {
  EXPECT_EQ(FormatTimeText(kMarch5, "100%% at %H %"), "100% at %H %");
  EXPECT_EQ(FormatTimeText(kMarch5, std::string(127, 'x')), std::string(127, 'x'));
  EXPECT_EQ(FormatTimeText(kMarch5, std::string(128, 'x')), "");
  EXPECT_EQ(FormatTimeText(kMarch5, ""), "");
}

TEST_F(Stamping, EnglishNamesWhateverTheLocale) {
  // Locales that may or may not exist here; the names stay English either way.
  for (const char* locale : {"de_DE.UTF-8", "fr_FR", "German_Germany.1252", ""}) {
    std::setlocale(LC_ALL, locale);
    EXPECT_EQ(FormatTimeText(1709643609, "%B %p"), "March PM") << locale;
  }
  std::setlocale(LC_ALL, "C");
}

TEST_F(Stamping, FollowsTheProcessTimeZone) {
  crtest::SetTimeZone("ACS-9:30");
  EXPECT_EQ(FormatTimeText(kMarch5, "%B %d, %Y %I:%M:%S %p"), "March 05, 2024 06:37:02 PM");
}

TEST_F(Stamping, AnInstantTheSystemCannotConvertGivesEmptyTexts) {
  const std::int64_t far = INT64_MAX;
  EXPECT_EQ(FormatTimeText(far, "%B"), "");
  std::string heading = "a*DATE*b*TIME*c";
  StampHeader(heading, far);
  EXPECT_EQ(heading, "abc");
}

struct StampCase {
  const char* name;
  std::string heading;
  std::string after_one_pass;
  std::string after_two_passes;
};
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class StampPasses : public Stamping, public testing::WithParamInterface<StampCase> {};

TEST_P(StampPasses, ReplaceFirstOccurrencesAfterPositionZero) {
  const StampCase& c = GetParam();
  std::string heading = c.heading;
  StampHeader(heading, kMarch5);
  EXPECT_EQ(heading, c.after_one_pass);
  StampHeader(heading, kMarch5);
  EXPECT_EQ(heading, c.after_two_passes);
}

const std::string D = "March 05, 2024", T = "09:07:02 AM";
INSTANTIATE_TEST_SUITE_P(
    Stamping, StampPasses,
    testing::Values(
        StampCase{"built_in", "<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>",
                  "<h2><font color=\"#FF0000\">On-Air report for March 05, 2024 at 09:07:02 AM </font></h2>",
                  "<h2><font color=\"#FF0000\">On-Air report for March 05, 2024 at 09:07:02 AM </font></h2>"},
        StampCase{"two_of_each", "x*DATE* *TIME* *DATE* *TIME*", "x" + D + " " + T + " *DATE* *TIME*",
                  "x" + D + " " + T + " " + D + " " + T},
        StampCase{"three_dates", "x*DATE**DATE**DATE*", "x" + D + "*DATE**DATE*", "x" + D + D + "*DATE*"},
        StampCase{"date_at_start_stays", "*DATE* *TIME* *DATE*", "*DATE* " + T + " *DATE*", "*DATE* " + T + " *DATE*"},
        StampCase{"time_at_start_then_date", "*TIME**DATE*", "*TIME*" + D, "*TIME*" + D},
        StampCase{"at_position_one", "x*DATE*", "x" + D, "x" + D},
        StampCase{"date_then_time", "x*DATE**TIME*", "x" + D + T, "x" + D + T},
        StampCase{"upper_case_only", "x*date* *Time* * DATE *", "x*date* *Time* * DATE *",
                  "x*date* *Time* * DATE *"},
        StampCase{"percent_and_markers_copied", "x%B [n] *TIME*", "x%B [n] " + T, "x%B [n] " + T},
        StampCase{"none", "plain", "plain", "plain"}, StampCase{"empty", "", "", ""}),
    [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr
