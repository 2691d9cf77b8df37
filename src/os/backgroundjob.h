// A job run again and again on a thread of its own, each time it is asked,
// while the caller goes on: flushing a long file to disk in stretches while
// the rest of it is still being made.
//
//   BackgroundJob flush([&] { return FlushFile(); });  // a SystemError
//   flush.Ask();                        // starts a run now, or after the one running
//   ...
//   if (SystemError error = flush.Finish()) ...  // waits for the runs asked for
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "os/systemerror.h"

namespace cr {

class BackgroundJob {
 public:
  // `job` returns the error it met, none when it succeeded.
  explicit BackgroundJob(std::function<SystemError()> job) : job_(std::move(job)) {}
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  // Finishes first.
  ~BackgroundJob();

  // Has the job run on the thread: now, or once more after the run under
  // way (asks while one is waiting add nothing). Where no thread can be
  // started, nothing is run.
  void Ask();
  // Waits until every run asked for has ended, and ends the thread: the
  // first error any run returned, else none. Nothing runs after.
  SystemError Finish();

 private:
  void Work();

  std::function<SystemError()> job_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asked_ = false;
  bool stopping_ = false;
  bool no_thread_ = false;
  SystemError error_;
  std::thread thread_;
};

}  // namespace cr
