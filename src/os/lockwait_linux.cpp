#include <time.h>

#include "os/systemcalls_linux.h"

namespace cr {

void Nap(int milliseconds);

void Nap(int milliseconds) {
  struct timespec pause = {0, milliseconds * 1000000L};
  // A signal that cuts the nap short only makes it shorter: the naps are
  // counted, not the time.
  sys.nanosleep(&pause, nullptr);
}

}  // namespace cr
