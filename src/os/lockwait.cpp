#include "os/lockwait.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace cr {

namespace {

void Nap(int milliseconds) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(milliseconds));
#else
  struct timespec pause = {0, milliseconds * 1000000L};
  // A signal that cuts the nap short only makes it shorter: the naps are
  // counted, not the time.
  ::nanosleep(&pause, nullptr);
#endif
}

}  // namespace

SystemError WaitForLock(const std::function<SystemError()>& try_lock) {
  // Counted in naps rather than read from a clock, which a test may have
  // stopped.
  constexpr int kNapMs = 5;
  for (int naps = 0;; ++naps) {
    const SystemError error = try_lock();
    if (!IsBusy(error) || naps >= kLockWaitMs / kNapMs) return error;
    Nap(kNapMs);
  }
}

}  // namespace cr
