/*
 * Checks how a calendar time becomes report text and how the placeholders *DATE* and *TIME* in a
 * heading are replaced. The first tests call FormatTimeText with fixed times and compare whole
 * strings. The later ones let StampHeader change a string in place, where the code page passed in
 * decides which asterisks start a character and can open a placeholder. The table at the end feeds
 * its rows to one parameterized test, which stamps each text twice.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <optional>

#include "codepages.h"
#include "expected.h"
#include "settings/settings.h"

namespace cr {
namespace {

using crtest::kMarch5Utc;
const CodePage kSingleByte = CodePage::SingleByte();

struct TimeCase {
  LocalTime time;
  const char* date;
  const char* clock;
};

TEST(Stamping, DateAndTimeTexts) {
  for (const TimeCase& c : {
           TimeCase{kMarch5Utc, "March 05, 2024", "09:07:02 AM"},
           TimeCase{crtest::kNov30Utc, "November 30, 2024", "03:45:00 PM"},
           TimeCase{{2024, 3, 5, 0, 0, 0}, "March 05, 2024", "12:00:00 AM"},   // midnight
           TimeCase{{2024, 3, 5, 12, 0, 0}, "March 05, 2024", "12:00:00 PM"},  // noon
           TimeCase{{2024, 3, 5, 12, 30, 5}, "March 05, 2024", "12:30:05 PM"},
           TimeCase{{2024, 3, 5, 13, 0, 9}, "March 05, 2024", "01:00:09 PM"},
           TimeCase{{2024, 3, 5, 23, 59, 59}, "March 05, 2024", "11:59:59 PM"},
           TimeCase{{2024, 9, 9, 8, 0, 0}, "September 09, 2024", "08:00:00 AM"},
           TimeCase{{2025, 1, 1, 0, 0, 1}, "January 01, 2025", "12:00:01 AM"},
           TimeCase{{2016, 12, 31, 23, 59, 60}, "December 31, 2016", "11:59:60 PM"},  // a leap second
       }) {
    EXPECT_EQ(FormatTimeText(c.time, "%B %d, %Y"), c.date) << c.date << " " << c.clock;
    // On the twelve-hour clock hours 0 and 12 both read 12 and differ only in AM or PM; hour 13
    // reads 01. Second 60 is printed as it stands, with no carry into the next minute.
    EXPECT_EQ(FormatTimeText(c.time, "%I:%M:%S %p"), c.clock) << c.date << " " << c.clock;
  }
}

TEST(Stamping, FormatCopiesPlainCharactersAndLimitsTheLength) {
  // %% gives one percent sign and %H gives 09; the last %, with no letter after it, is copied.
  EXPECT_EQ(FormatTimeText(kMarch5Utc, "100%% at %H %"), "100% at %H %");
  // 127 characters is the longest result; at 128 the text comes back empty, not cut short.
  EXPECT_EQ(FormatTimeText(kMarch5Utc, std::string(127, 'x')), std::string(127, 'x'));
  EXPECT_EQ(FormatTimeText(kMarch5Utc, std::string(128, 'x')), "");
  EXPECT_EQ(FormatTimeText(kMarch5Utc, ""), "");
}

TEST(Stamping, EnglishNamesWhateverTheLocale) {
  // Locales that may or may not exist here; the names stay English either way.
  for (const char* locale : {"de_DE.UTF-8", "fr_FR", "German_Germany.1252", ""}) {
    // For a locale the system lacks, setlocale returns null and changes nothing, so that round
    // runs under the locale set before it.
    std::setlocale(LC_ALL, locale);
    EXPECT_EQ(FormatTimeText({2024, 3, 5, 13, 0, 9}, "%B %p"), "March PM") << locale;
  }
  // The locale belongs to the whole process, so it must go back before other tests run.
  std::setlocale(LC_ALL, "C");
}

TEST(Stamping, WithoutATimeThePlaceholdersGo) {
  std::string heading = "*DATE*a*DATE*b*TIME*c*TIME*";
  StampHeader(heading, std::nullopt, kSingleByte);
  EXPECT_EQ(heading, "abc");
}

TEST(Stamping, APlaceholderBehindALeadByteIsPartOfItsCharacter) {
  // In a double-byte code page 0x81 0x2A is one character: no "*DATE*" starts there.
  std::string heading = "\x81*DATE*";
  StampHeader(heading, kMarch5Utc, crtest::EastAsianCodePage());
  EXPECT_EQ(heading, "\x81*DATE*");
  StampHeader(heading, kMarch5Utc, kSingleByte);
  // The hex escape ends at M, which is no hex digit, so the literal is byte 0x81 and then the
  // date.
  EXPECT_EQ(heading, "\x81March 05, 2024");
}

struct StampCase {
  const char* name;
  std::string text;
  std::string stamped;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// StampCase; failures then show the row's name.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class Stamp : public testing::TestWithParam<StampCase> {};

TEST_P(Stamp, ReplacesEveryPlaceholderWhereverItStands) {
  const StampCase& c = GetParam();
  std::string text = c.text;
  StampHeader(text, kMarch5Utc, kSingleByte);
  EXPECT_EQ(text, c.stamped);
  // What a stamp puts in is never a placeholder itself.
  StampHeader(text, kMarch5Utc, kSingleByte);
  // In the row sharing_an_asterisk the date takes the middle asterisk, which leaves "*TIME"
  // unclosed, so the second pass finds nothing to replace.
  EXPECT_EQ(text, c.stamped);
}

const std::string D = "March 05, 2024", T = "09:07:02 AM";
INSTANTIATE_TEST_SUITE_P(
    Stamping, Stamp,
    testing::Values(
        StampCase{"built_in", "<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>",
                  "<h2><font color=\"#FF0000\">On-Air report for March 05, 2024 at 09:07:02 AM </font></h2>"},
        StampCase{"two_of_each", "x*DATE* *TIME* *DATE* *TIME*", "x" + D + " " + T + " " + D + " " + T},
        StampCase{"three_dates", "x*DATE**DATE**DATE*", "x" + D + D + D},
        StampCase{"date_at_start", "*DATE* *TIME* *DATE*", D + " " + T + " " + D},
        StampCase{"time_at_start_then_date", "*TIME**DATE*", T + D}, StampCase{"whole_text", "*TIME*", T},
        StampCase{"at_position_one", "x*DATE*", "x" + D},
        StampCase{"sharing_an_asterisk", "*TIME*DATE*", "*TIME" + D},  // dates go first
        StampCase{"upper_case_only", "x*date* *Time* * DATE *", "x*date* *Time* * DATE *"},
        StampCase{"percent_and_markers_copied", "x%B [n] *TIME*", "x%B [n] " + T}, StampCase{"none", "plain", "plain"},
        StampCase{"empty", "", ""}),
    [](const testing::TestParamInfo<StampCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr
