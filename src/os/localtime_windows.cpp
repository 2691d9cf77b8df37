/*
 * Reads the clock and converts to local time with the C library's 64-bit calls, so no narrowing
 * check is needed.
 */
#include <ctime>

#include "os/localtime.h"
#include "os/systemcalls_windows.h"

namespace cr {

bool SystemLocalTime(std::int64_t time, std::tm& tm);

std::int64_t CurrentTime() { return static_cast<std::int64_t>(sys._time64(nullptr)); }

bool SystemLocalTime(std::int64_t time, std::tm& tm) {
  __time64_t t = time;
  // Unlike localtime_r, this takes the result first and returns zero for success.
  return sys._localtime64_s(&tm, &t) == 0;
}

}  // namespace cr
