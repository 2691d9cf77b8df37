/*
 * Writes up to three extra outputs from the same pass over the closure list that makes the page.
 * The constructor only records which outputs have a path. Open builds a chain for each one, from
 * file replacement through text writer to a report object, and joins the report objects in one
 * fan-out that Receiver hands to the reading. A list that changes while read leads to Abandon and
 * a fresh Open, so both must leave the object reusable. Publish then commits each output by
 * itself, and one that fails does not stop the others.
 */
#include "run/feedoutputs.h"

#include <cstdio>

#include "os/fileidentity.h"
#include "os/process.h"
#include "os/transcoding.h"
#include "publish/replacefile.h"
#include "report/feeds.h"
#include "run/run.h"
#include "text/lines.h"

namespace cr {

// Kind, path, character set and converter last for the whole run; the writer, the report object
// and `receiver` are made anew by each Open. A null `receiver` marks a feed that failed, was
// dropped or is already published.
struct FeedOutputs::Feed {
  enum class Kind { Rss, Json, Crawl } kind;
  const char* name;     // in messages: "the RSS feed"
  std::string path;     // resolved
  std::string charset;  // the feed's character set, as the system names it
  SystemTranscoder converter;
  bool converter_open = false;
  FileReplacement file;
  std::unique_ptr<TextWriter> writer;
  std::optional<RssFeed> rss;
  std::optional<JsonFeed> json;
  std::optional<CrawlText> crawl;
  ClosureReceiver* receiver = nullptr;  // the one of the three made, while open

  // The report objects go before the writer because they were built on a reference to it. The file
  // is left alone: the caller commits or abandons it.
  void Drop() {
    receiver = nullptr;
    rss.reset();
    json.reset();
    crawl.reset();
    writer.reset();
  }
};

FeedOutputs::FeedOutputs(const FeedSettings& settings, const std::optional<FeedTime>& built,
                         const std::string& argument_dir, const CodePage& page, const std::string& program_name)
    : channel_(settings.channel), crawl_(settings.crawl), built_(built), page_(page), program_name_(program_name) {
  const auto add = [&](Feed::Kind kind, const char* name, const std::string& path, const std::string& charset) {
    // An empty path means the feed is off; with all three empty, Any() is false and the run never
    // calls Open.
    if (path.empty()) return;
    auto feed = std::make_unique<Feed>();
    feed->kind = kind;
    feed->name = name;
    feed->path = ResolveArgument(argument_dir, path, page);
    feed->charset = charset;
    feeds_.push_back(std::move(feed));
  };
  add(Feed::Kind::Rss, "the RSS feed", settings.rss_path, "UTF-8");
  add(Feed::Kind::Json, "the JSON feed", settings.json_path, "UTF-8");
  add(Feed::Kind::Crawl, "the crawl", settings.crawl_path, settings.crawl_charset);
}

// Covers early returns and exceptions. After Publish no receiver is left, so this touches no
// published file.
FeedOutputs::~FeedOutputs() { Abandon(); }

void FeedOutputs::Fail(Feed& feed, const std::string& what) {
  std::fprintf(stderr, "%s: %s; the last one is kept\n", program_name_.c_str(), what.c_str());
  std::printf("Can't write output file: %s\n", feed.path.c_str());
  feed.file.Abandon();
  feed.Drop();
  // Never cleared, so a failure at an earlier reading still makes Publish return false.
  failed_ = true;
}

void FeedOutputs::Open(const std::vector<std::string>& refused) {
  // The old fan-out refers to report objects that Drop destroys below.
  fan_out_ = ClosureFanOut();
  // The guids first, so that each closure's is ready for both feeds that
  // carry it: one hash and one count of its kind per closure, not two.
  guids_ = ClosureGuids();
  for (const std::unique_ptr<Feed>& feed : feeds_) {
    if (feed->kind != Feed::Kind::Crawl) {
      fan_out_.Add(guids_);
      // Added once even when both feeds are on; a run with the crawl alone skips the guids.
      break;
    }
  }
  for (const std::unique_ptr<Feed>& owned : feeds_) {
    Feed& feed = *owned;
    feed.Drop();
    const char* clash = nullptr;
    for (const std::string& other : refused) {
      if (SameFile(feed.path, other)) clash = "it is the closure list, the settings file or the page";
    }
    if (IsStandardOutput(feed.path)) clash = "it is where standard output goes";
    if (clash != nullptr) {
      Fail(feed, std::string("can't open ") + feed.name + " " + feed.path + ": " + clash);
      continue;
    }
    // The list's bytes are in the host's character set; a feed's is UTF-8,
    // or the crawl's own.
    if (!feed.converter_open) {
      std::string reason;
      if (!feed.converter.Open("", feed.charset, &reason)) {
        Fail(feed, "can't convert " + std::string(feed.name) + " " + feed.path + " to " + feed.charset + ": " + reason);
        continue;
      }
      // A second reading reuses the converter, as Drop leaves it open.
      feed.converter_open = true;
    }
    if (feed.file.Open(feed.path, ReplacePurpose::Page, page_) != ReplaceOutcome::Done) {
      Fail(feed, std::string("can't open ") + feed.name + " " + feed.path + ": " + feed.file.ErrorText());
      continue;
    }
    for (const std::string& note : feed.file.Notes())
      std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), note.c_str());
    feed.writer = std::make_unique<TextWriter>(feed.file, TextBlocksFor(0).write);
    switch (feed.kind) {
      case Feed::Kind::Rss:
        feed.receiver = &feed.rss.emplace(*feed.writer, channel_, built_, feed.converter, &guids_);
        break;
      case Feed::Kind::Json:
        feed.receiver = &feed.json.emplace(*feed.writer, channel_, built_, feed.converter, &guids_);
        break;
      case Feed::Kind::Crawl: feed.receiver = &feed.crawl.emplace(*feed.writer, crawl_, feed.converter); break;
    }
    fan_out_.Add(*feed.receiver);
  }
}

ClosureReceiver* FeedOutputs::Receiver() {
  // The guids alone don't count: if every feed failed to open, the reading gets no receiver.
  for (const std::unique_ptr<Feed>& feed : feeds_) {
    if (feed->receiver != nullptr) return &fan_out_;
  }
  return nullptr;
}

void FeedOutputs::Abandon() {
  for (const std::unique_ptr<Feed>& feed : feeds_) {
    // Fail has already abandoned the file of a feed without a receiver.
    if (feed->receiver != nullptr) feed->file.Abandon();
    feed->Drop();
  }
  fan_out_ = ClosureFanOut();
}

bool FeedOutputs::Publish() {
  for (const std::unique_ptr<Feed>& owned : feeds_) {
    Feed& feed = *owned;
    if (feed.receiver == nullptr) continue;
    const bool written = feed.rss ? feed.rss->Finish() : feed.json ? feed.json->Finish() : feed.crawl->Finish();
    // Taken now, since Fail and Drop destroy the report object that holds it.
    const Unconvertible lacking = feed.rss    ? feed.rss->Lacking()
                                  : feed.json ? feed.json->Lacking()
                                              : feed.crawl->Lacking();
    // A feed that did not finish is never committed, so a partial file can't replace the last one.
    const ReplaceOutcome committed = written ? feed.file.Commit() : ReplaceOutcome::Failed;
    if (committed != ReplaceOutcome::Done) {
      const std::string reason = committed == ReplaceOutcome::Changed  ? "replaced by another run meanwhile"
                                 : committed == ReplaceOutcome::Locked ? "kept locked by another process"
                                                                       : feed.file.ErrorText();
      Fail(feed, std::string("can't write ") + feed.name + " " + feed.path + ": " + reason);
      continue;
    }
    if (lacking.count > 0) {
      const std::string where = lacking.first_line > 0
                                    ? "the first on line " + std::to_string(lacking.first_line) + " of the closure list"
                                    : "the first in a text of the settings file";
      const std::string count =
          lacking.count == 1 ? "1 byte or character" : std::to_string(lacking.count) + " bytes or characters";
      std::fprintf(stderr, "%s: %s %s: %s with no equivalent in %s, %s; each written as a replacement character\n",
                   program_name_.c_str(), feed.name, feed.path.c_str(), count.c_str(), feed.charset.c_str(),
                   where.c_str());
    }
    // Clears the receiver, so a later Abandon passes over the committed file.
    feed.Drop();
  }
  fan_out_ = ClosureFanOut();
  guids_ = ClosureGuids();
  return !failed_;
}

}  // namespace cr
