// The feeds a station turned on in [Feeds]: each made from the page's one
// reading of the list and published after the page, by the page's own
// replacement (whole or not at all; a failed run keeps the last one).
//
//   FeedOutputs feeds(settings, time, ...);   // nothing opened yet
//   feeds.Open();  ConvertClosureList(..., feeds.Receiver());  feeds.Publish();
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/closures.h"
#include "report/feedtext.h"
#include "settings/feeds.h"
#include "text/codepage.h"

namespace cr {

class FeedOutputs {
 public:
  // The feeds of `settings` whose file is named, each path resolved as the
  // page's is (behind `argument_dir` when relative); `built` is the run's
  // time; paths are text in `page`. Opens nothing.
  FeedOutputs(const FeedSettings& settings, const std::optional<FeedTime>& built, const std::string& argument_dir,
              const CodePage& page, const std::string& program_name);
  ~FeedOutputs();
  FeedOutputs(const FeedOutputs&) = delete;
  FeedOutputs& operator=(const FeedOutputs&) = delete;

  // True when a feed is turned on.
  bool Any() const { return !feeds_.empty(); }
  // Opens each feed (a new file beside the old one) and writes its head; a
  // feed that can't be opened, or is one of `refused` (the list, the settings
  // file, the page), is said on standard error and left out of this run.
  void Open(const std::vector<std::string>& refused);
  // Every feed open, as one receiver of the reading's events; null when none.
  ClosureReceiver* Receiver();
  // Drops what was made; every feed's last file stays.
  void Abandon();
  // Finishes each feed open and puts it in its old one's place, saying once
  // per feed what its character set lacked. False when a feed turned on
  // could not be opened, written or put in place this run (each said on
  // standard error with its reason; its last file stays).
  bool Publish();

 private:
  struct Feed;
  void Fail(Feed& feed, const std::string& what);

  std::vector<std::unique_ptr<Feed>> feeds_;
  ClosureFanOut fan_out_;
  ClosureGuids guids_;  // computed once for the RSS and the JSON feed alike
  FeedChannel channel_;
  CrawlTexts crawl_;
  std::optional<FeedTime> built_;
  CodePage page_;
  std::string program_name_;
  bool failed_ = false;
};

}  // namespace cr
