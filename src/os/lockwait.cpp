#include "os/lockwait.h"

#ifdef _WIN32
#include "os/systemcalls_windows.h"
#else
#include "os/systemcalls_linux.h"
#endif

namespace cr {

namespace {

void Nap(int milliseconds) {
#ifdef _WIN32
  sys.Sleep(static_cast<DWORD>(milliseconds));
#else
  struct timespec pause = {0, milliseconds * 1000000L};
  // A signal that cuts the nap short only makes it shorter: the naps are
  // counted, not the time.
  sys.nanosleep(&pause, nullptr);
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
