// The feeds' settings: the section [Feeds] of the settings file, one table
// of its keys, bound by a pure function over the file's text in memory.
// Runs only read it: no key is ever written back, so a station's file stays
// as the station wrote it, and a feed is on only when its file is named.
//
//   [Feeds]
//   RssFile=/var/www/html/closures/closures.rss
//   FeedTitle=WXYZ closings for *DATE*               stamped each run
//   CrawlFile=/srv/graphics/crawl.txt
//   CrawlSeparator=" +++ "                           quoted: blanks at its ends kept
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/localtime.h"
#include "report/feeds.h"
#include "text/codepage.h"
#include "text/inifile.h"

namespace cr {

inline constexpr std::string_view kFeedsSection = "Feeds";

// Everything the feeds take from the settings file; texts in the program's
// code page. An empty path leaves that feed off.
struct FeedSettings {
  std::string rss_path;
  std::string json_path;
  std::string crawl_path;
  FeedChannel channel;  // of the RSS feed and the JSON feed alike
  CrawlTexts crawl;
  std::string crawl_charset;  // as the system's converter names it: "UTF-8", "windows-1252"...
};

// What the binding does with a key's text.
enum class FeedKeyRole {
  Plain,    // taken as read
  Stamped,  // *DATE* and *TIME* replaced with the run's, as in the page's heading
  Minutes,  // a whole number of minutes, 1 to 1440
};

// One key of the section: its name, its built-in value (the value when the
// key is missing), the longest text taken (a longer one is cut) and where the
// value goes. `text` is set for a text, `minutes` for a number.
struct FeedKey {
  std::string_view key;
  std::string_view builtin;
  std::size_t max_bytes;
  FeedKeyRole role;
  std::string* (*text)(FeedSettings&);
  int* (*minutes)(FeedSettings&);
};

inline constexpr FeedKey kFeedKeys[] = {
    {"RssFile", "", 4096, FeedKeyRole::Plain, [](FeedSettings& s) { return &s.rss_path; }, nullptr},
    {"JsonFile", "", 4096, FeedKeyRole::Plain, [](FeedSettings& s) { return &s.json_path; }, nullptr},
    {"CrawlFile", "", 4096, FeedKeyRole::Plain, [](FeedSettings& s) { return &s.crawl_path; }, nullptr},
    {"FeedTitle", "Closures and delays", 2999, FeedKeyRole::Stamped, [](FeedSettings& s) { return &s.channel.title; },
     nullptr},
    {"FeedLink", "", 2999, FeedKeyRole::Plain, [](FeedSettings& s) { return &s.channel.link; }, nullptr},
    {"FeedDescription", "Closures and delays currently being reported", 2999, FeedKeyRole::Stamped,
     [](FeedSettings& s) { return &s.channel.description; }, nullptr},
    {"FeedTtl", "5", 16, FeedKeyRole::Minutes, nullptr, [](FeedSettings& s) { return &s.channel.ttl_minutes; }},
    {"CrawlOpening", "", 2999, FeedKeyRole::Stamped, [](FeedSettings& s) { return &s.crawl.opening; }, nullptr},
    {"CrawlSeparator", " * ", 2999, FeedKeyRole::Plain, [](FeedSettings& s) { return &s.crawl.separator; }, nullptr},
    {"CrawlClosing", "", 2999, FeedKeyRole::Stamped, [](FeedSettings& s) { return &s.crawl.closing; }, nullptr},
    {"CrawlEmpty", "", 2999, FeedKeyRole::Stamped, [](FeedSettings& s) { return &s.crawl.empty; }, nullptr},
    {"CrawlCharset", "UTF-8", 64, FeedKeyRole::Plain, [](FeedSettings& s) { return &s.crawl_charset; }, nullptr},
};

// Binds the feeds' settings to `ini`, which it only reads: each key of
// kFeedKeys from section [Feeds], or its built-in value; the stamped texts
// stamped from `start`; texts in `page`. A value that is not understood
// (minutes that are not a whole number from 1 to 1440) gives the built-in
// value, and a sentence saying so, naming the key and the value, is appended
// to `notes`, without the program's name or a line end.
FeedSettings BindFeedSettings(const IniFile& ini, const std::optional<LocalTime>& start, const CodePage& page,
                              std::vector<std::string>* notes);

// The feeds' time of `instant` (seconds since 1970-01-01 UTC), whose local
// calendar time the system gave as `local`: the offset from UTC is their
// difference, in whole minutes.
FeedTime FeedTimeFor(std::int64_t instant, const LocalTime& local);

}  // namespace cr
