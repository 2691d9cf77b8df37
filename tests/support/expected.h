// Texts several test suites expect: the two fixed instants, the stamped
// built-in heading and the settings file a first run leaves behind.
#pragma once

#include <cstdint>
#include <string>

#include "os/localtime.h"

namespace crtest {

constexpr std::int64_t kMarch5 = 1709629622;  // 2024-03-05 09:07:02 UTC
constexpr std::int64_t kNov30 = 1732981500;   // 2024-11-30 15:45:00 UTC
// The same instants as calendar time in UTC.
constexpr cr::LocalTime kMarch5Utc{2024, 3, 5, 9, 7, 2};
constexpr cr::LocalTime kNov30Utc{2024, 11, 30, 15, 45, 0};

inline std::string Heading(const std::string& when = "March 05, 2024 at 09:07:02 AM") {
  return "<h2><font color=\"#FF0000\">On-Air report for " + when + " </font></h2>";
}

// The settings file a first run at `when` leaves behind.
inline std::string FirstRunSettings(const std::string& when = "March 05, 2024 at 09:07:02 AM") {
  const std::string nl = "\r\n";
  return "[HTML]" + nl + "HtmlOpen=<html>" + nl + "HtmlClose=</html>" + nl + "BodyOpen=<body bgcolor=\"#C0C0C0\">" +
         nl + "BodyClose=</body>" + nl +
         "Header=<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>" + nl +
         "NoClosureHeader=" + Heading(when) +
         "[n]<BR>[n]<BR>[n]There are no closures or delays currently being reported.[n]<BR>[n]<BR>[n]" + nl +
         "CategoryOpen=<h4><font color=\"#FF0000\"><u>" + nl + "CategoryClose=</u></font></h4>" + nl +
         "OrgStatusOpen=<p><font color=\"#0000FF\">" + nl + "OrgStatusClose=</font></p>" + nl +
         "OrgStatusSeparator=\" is \"" + nl;
}

}  // namespace crtest
