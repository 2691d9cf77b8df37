/*
 * Fills a FeedSettings by walking kFeedKeys once, and derives the UTC offset that goes with a
 * run's local time. Each value, stored or built-in, is cut to its limit first; its role then
 * decides whether it is moved in, stamped or parsed as minutes.
 */
#include "settings/feeds.h"

#include "settings/settings.h"

namespace cr {

namespace {

// The minutes of FeedTtl: digits only, 1 to 1440 (a day; a reader that
// waits longer misses a storm's morning).
bool ParseMinutes(std::string_view text, int& minutes) {
  // Four digits at most also keeps value from overflowing; leading zeros count, so "0005" gives 5
  // but "00005" is refused.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 1440) return false;
  minutes = value;
  return true;
}

}  // namespace

FeedSettings BindFeedSettings(const IniFile& ini, const std::optional<LocalTime>& start, const CodePage& page,
                              std::vector<std::string>* notes) {
  FeedSettings s;
  for (const FeedKey& k : kFeedKeys) {
    std::optional<std::string> stored = ini.Get(kFeedsSection, k.key);
    std::string text = stored ? std::move(*stored) : std::string(k.builtin);
    if (text.size() > k.max_bytes) text.resize(k.max_bytes);
    switch (k.role) {
      case FeedKeyRole::Plain: *k.text(s) = std::move(text); break;
      case FeedKeyRole::Stamped:
        StampHeader(text, start, page);
        *k.text(s) = std::move(text);
        break;
      case FeedKeyRole::Minutes:
        if (!ParseMinutes(text, *k.minutes(s))) {
          // The failed parse left the field untouched, so the built-in text is parsed into it
          // instead.
          ParseMinutes(k.builtin, *k.minutes(s));
          if (notes != nullptr) {
            notes->push_back("[" + std::string(kFeedsSection) + "] " + std::string(k.key) + "=" + text +
                             " is not a whole number of minutes from 1 to 1440; " + std::string(k.builtin) +
                             " is used");
          }
        }
        break;
    }
  }
  return s;
}

FeedTime FeedTimeFor(std::int64_t instant, const LocalTime& local) {
  const std::int64_t local_seconds =
      DaysFromCivil(local.year, local.month, local.day) * 86400 + local.hour * 3600 + local.minute * 60 + local.second;
  // Local time is counted as if it were UTC, so the difference is the zone: five hours behind
  // gives -18000, then -18030 / 60 = -300 minutes, as division drops the fraction.
  const std::int64_t offset = local_seconds - instant;
  // Rounded to the nearest minute: a leap second's 60 must not shift the zone.
  const std::int64_t minutes = (offset >= 0 ? offset + 30 : offset - 30) / 60;
  return FeedTime{
      local.year, local.month, local.day, local.hour, local.minute, local.second, static_cast<int>(minutes)};
}

}  // namespace cr
