// Waiting a bounded while for a file's advisory lock: the one wait loop, for
// the settings file read under its shared lock and for files replaced under
// their exclusive one.
//
//   if (IsBusy(WaitForLock([&] { return TryLock(file, true); }))) ...  // held too long: left alone
#pragma once

#include <functional>

#include "os/systemerror.h"

namespace cr {

// How long a run waits for another run's lock before it goes on without it:
// a run of its own takes a few milliseconds; one that holds the lock longer
// has hung.
inline constexpr int kLockWaitMs = 3000;

// Calls `try_lock`, which takes a lock without waiting, until it takes it or
// kLockWaitMs have passed while it said another held it (IsBusy). Returns
// its last error: none once the lock is held, a busy one after the wait, any
// other at once (a file system without locks).
SystemError WaitForLock(const std::function<SystemError()>& try_lock);

}  // namespace cr
