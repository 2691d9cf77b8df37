// Preloaded into a run of the program: an exporter that appends to the list
// just as the run has read it to its end, so that the run is caught reading
// a list that is still being written, every time, with no race to win.
// GROW_LIST names the list; GROW_TIMES says how many readings find it grown.
// Or an exporter that emptied the list and writes it while the run pauses:
// FILL_LIST names the list, written at the run's first pause.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
void FillAtTheFirstPause() {
  static bool filled = false;
  const char* const list = std::getenv("FILL_LIST");
  if (filled || list == nullptr) return;
  filled = true;
  const std::string line = "\"Schools\",\"Written during the pause\",\"Closed\"\r\n";
  const int out = ::open(list, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (out < 0 || ::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
  ::close(out);
}
}  // namespace

extern "C" int nanosleep(const struct timespec* wait, struct timespec* left) {
  using Sleep = int (*)(const struct timespec*, struct timespec*);
  static const Sleep real = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "nanosleep"));
  FillAtTheFirstPause();
  return real(wait, left);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const struct timespec* wait, struct timespec* left) {
  using Sleep = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
  static const Sleep real = reinterpret_cast<Sleep>(dlsym(RTLD_NEXT, "clock_nanosleep"));
  FillAtTheFirstPause();
  return real(clock, flags, wait, left);
}

extern "C" ssize_t read(int fd, void* data, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  static int grown = 0;
  const ssize_t n = real(fd, data, size);
  const char* const list = std::getenv("GROW_LIST");
  const char* const times = std::getenv("GROW_TIMES");
  if (n != 0 || list == nullptr || times == nullptr || grown >= std::atoi(times)) return n;
  struct stat read_from, named;
  if (::fstat(fd, &read_from) != 0 || ::stat(list, &named) != 0 || read_from.st_dev != named.st_dev ||
      read_from.st_ino != named.st_ino) {
    return n;
  }
  ++grown;
  const std::string line = "\"Schools\",\"Late addition " + std::to_string(grown) + "\",\"Closed\"\r\n";
  const int out = ::open(list, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (out >= 0) {
    if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
    ::close(out);
  }
  return n;
}
