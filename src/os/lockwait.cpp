#include "os/lockwait.h"

namespace cr {

// Pauses for `milliseconds` (lockwait_linux.cpp, lockwait_windows.cpp).
void Nap(int milliseconds);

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
