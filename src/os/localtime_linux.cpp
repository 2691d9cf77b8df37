/*
 * Reads the clock and converts instants to local calendar time through the C library.
 */
#include <ctime>

#include "os/localtime.h"
#include "os/systemcalls_linux.h"

namespace cr {

bool SystemLocalTime(std::int64_t time, std::tm& tm);

std::int64_t CurrentTime() { return static_cast<std::int64_t>(sys.time(nullptr)); }

bool SystemLocalTime(std::int64_t time, std::tm& tm) {
  std::time_t t = static_cast<std::time_t>(time);
  // Where time_t has 32 bits, 2147483648 doesn't survive the cast and is refused, not converted as
  // another instant.
  if (static_cast<std::int64_t>(t) != time) return false;
  static const bool zone_read = (tzset(), true);  // localtime_r need not read TZ itself
  (void)zone_read;
  return sys.localtime_r(&t, &tm) != nullptr;
}

}  // namespace cr
