// Texts several test suites expect: the two fixed instants, the stamped
// built-in heading, the rest of the built-in notice and the settings file a
// first run leaves behind.
#pragma once

#include <cstdint>
#include <string>

#include "os/localtime.h"
#include "support.h"

namespace crtest {

constexpr std::int64_t kMarch5 = 1709629622;  // 2024-03-05 09:07:02 UTC
constexpr std::int64_t kNov30 = 1732981500;   // 2024-11-30 15:45:00 UTC
// The same instants as calendar time in UTC.
constexpr cr::LocalTime kMarch5Utc{2024, 3, 5, 9, 7, 2};
constexpr cr::LocalTime kNov30Utc{2024, 11, 30, 15, 45, 0};

inline std::string Heading(const std::string& when = "March 05, 2024 at 09:07:02 AM") {
  return "<h2><font color=\"#FF0000\">On-Air report for " + when + " </font></h2>";
}

// What follows the heading in the built-in notice, its line markers expanded.
inline const std::string kNoticeAfterHeading =
    "\n<BR>\n<BR>\nThere are no closures or delays currently being reported.\n<BR>\n<BR>\n";

// The settings file a first run at kMarch5 leaves behind: the golden case of
// the worked list starts without one.
inline std::string FirstRunSettings() { return ReadFile(CaseFile("worked_list", "settings.after.ini")); }

}  // namespace crtest
