/*
 * Pauses the calling thread between WaitForLock's tries, through Sleep, which counts in
 * milliseconds too.
 */
#include "os/systemcalls_windows.h"

namespace cr {

void Nap(int milliseconds);

void Nap(int milliseconds) { sys.Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace cr
