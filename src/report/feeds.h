// The feeds: outputs made of a reading of the list (report/closures.h), one
// renderer each, each in a file of its own (rss.cpp, jsonfeed.cpp,
// crawl.cpp). A renderer receives the reading's events, writes as they come
// and finishes the document in Finish(); it opens no file and reads no
// clock: the writer, the run's time and the converter are handed to it.
//
// The list's fields are text in a feed, not HTML: escaped as the document's
// syntax needs, never stamped, converted through the Transcoder given (from
// the program's code page to UTF-8, or to the crawl's character set); what
// it lacked is counted in Lacking(), never written raw.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/closures.h"
#include "report/feedtext.h"
#include "text/lines.h"
#include "text/transcoder.h"

namespace cr {

// What a feed says of itself: texts in the program's code page, stamped
// already where the settings stamp them.
struct FeedChannel {
  std::string title;
  std::string link;  // the station's page the feed belongs to
  std::string description;
  int ttl_minutes = 5;  // how long a reader may keep the feed before it fetches it again
};

// RSS 2.0, UTF-8: the channel's title, link, description, the time of the
// run as lastBuildDate (left out without one) and ttl, then one item per
// closure: title "Organisation: Status", category the category (left out
// when empty), guid (isPermaLink="false") from ClosureGuids.
class RssFeed final : public ClosureReceiver {
 public:
  // Writes the channel's head to `out` at once. With `shared_guids`, each
  // item's guid is its Last(): it must receive each closure before this feed.
  RssFeed(TextWriter& out, const FeedChannel& channel, const std::optional<FeedTime>& built, Transcoder& to_utf8,
          const ClosureGuids* shared_guids = nullptr);
  void Category(std::string_view) override {}  // each item names its own
  void Closure(const cr::Closure& closure) override;
  void Note(std::uint64_t, std::string_view) override {}
  // Closes the document and flushes `out`; false when a write failed.
  bool Finish();
  const Unconvertible& Lacking() const { return text_.Lacking(); }

 private:
  void Element(std::string_view name, std::string_view text, std::uint64_t line);

  TextWriter& out_;
  FeedText text_;
  ClosureGuids guids_;  // unless shared
  const ClosureGuids* shared_guids_;
  std::string xml_;
};

// JSON Feed 1.1 (https://jsonfeed.org/version/1.1), UTF-8: version, title,
// home_page_url (left out when empty), description, and the extension
// object "_closure_report" with the run's time ("updated", RFC 3339, left out
// without one); then "items", one per closure: id (the RSS guid), title and
// content_text "Organisation: Status", tags [category] (left out when empty),
// and "_closure_report" with the category, organisation and status as
// separate texts for widgets that lay them out themselves.
class JsonFeed final : public ClosureReceiver {
 public:
  // Writes the document's head to `out` at once; `shared_guids` as RssFeed's.
  JsonFeed(TextWriter& out, const FeedChannel& channel, const std::optional<FeedTime>& built, Transcoder& to_utf8,
           const ClosureGuids* shared_guids = nullptr);
  void Category(std::string_view) override {}
  void Closure(const cr::Closure& closure) override;
  void Note(std::uint64_t, std::string_view) override {}
  // Closes the document and flushes `out`; false when a write failed.
  bool Finish();
  const Unconvertible& Lacking() const { return text_.Lacking(); }

 private:
  void Member(std::string_view name, std::string_view text, std::uint64_t line);

  TextWriter& out_;
  FeedText text_;
  ClosureGuids guids_;  // unless shared
  const ClosureGuids* shared_guids_;
  std::string json_;
  std::string category_, organisation_, status_;  // each as a JSON string
  bool first_item_ = true;
};

// The texts of the on-air crawl, in the program's code page.
struct CrawlTexts {
  std::string opening;    // before the first closure
  std::string separator;  // between two closures
  std::string closing;    // after the last closure
  std::string empty;      // the whole crawl when the list has no closure
};

// The on-air crawl: one text, no line end of its own and no byte-order
// mark, in the character set of the Transcoder given (any, UTF-16LE too): the opening, each closure as "Organisation:
// Status" with the separator between them, the closing; or, with no closure,
// the empty text alone. A line break, a tab or any other control byte in a
// field becomes one space: a crawl is one line.
class CrawlText final : public ClosureReceiver {
 public:
  CrawlText(TextWriter& out, const CrawlTexts& texts, Transcoder& to_charset);
  void Category(std::string_view) override {}
  void Closure(const cr::Closure& closure) override;
  void Note(std::uint64_t, std::string_view) override {}
  // Writes the closing (or the empty text) and flushes `out`; false when a
  // write failed.
  bool Finish();
  const Unconvertible& Lacking() const { return text_.Lacking(); }

 private:
  void WriteField(std::string_view field, std::uint64_t line);

  TextWriter& out_;
  FeedText text_;
  // The texts converted once, at the start.
  std::string opening_, separator_, closing_, empty_, colon_;
  std::string item_;
  bool any_ = false;
};

}  // namespace cr
