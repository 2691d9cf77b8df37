/*
 * Sets the process's time zone, converts seconds since 1970 with ToLocalTime and compares the six
 * calendar fields with the expected ones.
 */
#include "os/localtime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include "expected.h"
#include "support.h"

namespace cr {
namespace {

// The fields in order, to compare and print as one.
std::tuple<int, int, int, int, int, int> Fields(const LocalTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

struct ZoneCase {
  const char* tz;
  std::int64_t time;
  LocalTime local;
};

TEST(LocalTime, FollowsTheProcessTimeZone) {
  for (const ZoneCase& c : {
           ZoneCase{"UTC0", crtest::kMarch5, crtest::kMarch5Utc},
           ZoneCase{"UTC0", crtest::kNov30, crtest::kNov30Utc},
           ZoneCase{"UTC0", 1709596800, {2024, 3, 5, 0, 0, 0}},
           ZoneCase{"UTC0", 0, {1970, 1, 1, 0, 0, 0}},
           ZoneCase{"ACS-9:30", crtest::kMarch5, {2024, 3, 5, 18, 37, 2}},
           ZoneCase{"EST5", 1709596800, {2024, 3, 4, 19, 0, 0}},
       }) {
    // The zone must be set first, since the conversion reads it from the process. POSIX zone
    // strings count west as positive: EST5 takes 1709596800, midnight UTC on March 5, back to
    // 19:00 on March 4, while ACS-9:30 runs ahead of UTC.
    crtest::SetTimeZone(c.tz);
    LocalTime local{};
    ASSERT_TRUE(ToLocalTime(c.time, local)) << c.tz << " " << c.time;
    EXPECT_EQ(Fields(local), Fields(c.local)) << c.tz << " " << c.time;
  }
}

TEST(LocalTime, AnInstantTheSystemCannotConvertIsRefused) {
  crtest::SetTimeZone("UTC0");
  LocalTime local{};
  // In seconds this is some 292 billion years ahead, a year too large for an int.
  EXPECT_FALSE(ToLocalTime(INT64_MAX, local));
}

}  // namespace
}  // namespace cr
