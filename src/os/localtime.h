// The clock and the conversion to local calendar time.
#pragma once

#include <cstdint>

namespace cr {

struct LocalTime {
  int year;    // e.g. 2024
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60
};

// The current calendar time in whole seconds since 1970-01-01 00:00 UTC.
std::int64_t CurrentTime();

// Converts `time` to local time under the time-zone rules in force for the
// process (TZ on POSIX). False when the system cannot represent the instant.
bool ToLocalTime(std::int64_t time, LocalTime& out);

}  // namespace cr
