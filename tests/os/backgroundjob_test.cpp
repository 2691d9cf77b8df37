#include "os/backgroundjob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace cr {
namespace {

// Runs asked for happen on another thread, never two at once, and have all
// ended when Finish returns, which gives the first error.
TEST(BackgroundJob, RunsAskedForEndByFinishWithTheFirstError) {
  std::atomic<int> runs{0}, running{0}, overlapped{0};
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> elsewhere{true};
  BackgroundJob job([&] {
    if (++running > 1) ++overlapped;
    if (std::this_thread::get_id() == caller) elsewhere = false;
    std::this_thread::yield();
    const int n = ++runs;
    --running;
    return SystemError{n == 2 ? 5 : n == 3 ? 7 : 0};
  });
  for (int i = 0; i < 50; ++i) job.Ask();
  job.Ask();
  const int error = job.Finish().code;
  EXPECT_GE(runs, 1);
  EXPECT_EQ(overlapped, 0);
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(error, runs >= 2 ? 5 : 0);
  const int after = runs;
  job.Ask();
  EXPECT_EQ(job.Finish().code, error);
  EXPECT_EQ(runs, after) << "nothing runs after Finish";
}

}  // namespace
}  // namespace cr
