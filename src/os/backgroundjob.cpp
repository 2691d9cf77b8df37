/*
 * Runs the job on a thread started by the first Ask; Ask and Finish each set a flag under the
 * mutex and wake the loop, and Finish then joins it.
 */
#include "os/backgroundjob.h"

#include <system_error>

namespace cr {

BackgroundJob::~BackgroundJob() { Finish(); }

void BackgroundJob::Ask() {
  if (no_thread_ || stopping_) return;
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&BackgroundJob::Work, this);
    } catch (const std::system_error&) {
      // A process limit: the work is left for the caller's own last run.
      no_thread_ = true;
      return;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_ = true;
  }
  changed_.notify_one();
}

void BackgroundJob::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return asked_ || stopping_; });
    // A pending ask outranks stopping, so Finish still gets its last run.
    if (!asked_) return;
    asked_ = false;
    // Unlocked while the job runs, so Ask needn't wait and can set the flag for one more run.
    lock.unlock();
    const SystemError error = job_();
    lock.lock();
    if (error && !error_) error_ = error;
  }
}

SystemError BackgroundJob::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
  return error_;
}

}  // namespace cr
