#include "os/localtime.h"

#include <climits>
#include <ctime>

namespace cr {

// The calendar time of `time` in the local time zone, as the system's C
// library tells it (localtime_linux.cpp, localtime_windows.cpp); false when
// it can't.
bool SystemLocalTime(std::int64_t time, std::tm& tm);

bool ToLocalTime(std::int64_t time, LocalTime& out) {
  std::tm tm{};
  if (!SystemLocalTime(time, tm)) return false;
  if (tm.tm_year > INT_MAX - 1900) return false;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  return true;
}

}  // namespace cr
