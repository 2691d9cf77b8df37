#include "os/localtime.h"

#include <climits>
#include <ctime>

#ifdef _WIN32
#include "os/systemcalls_windows.h"
#else
#include "os/systemcalls_linux.h"
#endif

namespace cr {

std::int64_t CurrentTime() {
#ifdef _WIN32
  return static_cast<std::int64_t>(sys._time64(nullptr));
#else
  return static_cast<std::int64_t>(sys.time(nullptr));
#endif
}

bool ToLocalTime(std::int64_t time, LocalTime& out) {
  std::tm tm{};
#ifdef _WIN32
  __time64_t t = time;
  if (sys._localtime64_s(&tm, &t) != 0) return false;
#else
  std::time_t t = static_cast<std::time_t>(time);
  if (static_cast<std::int64_t>(t) != time) return false;
  static const bool zone_read = (tzset(), true);  // localtime_r need not read TZ itself
  (void)zone_read;
  if (sys.localtime_r(&t, &tm) == nullptr) return false;
#endif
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
