// The Linux side of the file replacement (replacefile_linux.cpp), for its
// tests. The types are those of the system on the systems we build for
// (mode_t, ssize_t, off_t) spelled without a system header; the defaults, the
// system's own functions, would not compile otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cr {
namespace sysfile {

// The system calls the POSIX primitives make through, so that tests can put
// failures (EXDEV, EIO, ENOSPC, EINTR, a refused O_TMPFILE) in their place.
// Each returns -1 and sets errno on failure, like the call it stands for.
struct SystemCalls {
  int (*open)(const char* path, int flags, unsigned mode);
  int (*openat)(int dir, const char* path, int flags, unsigned mode);
  std::ptrdiff_t (*write)(int fd, const void* data, std::size_t size);
  std::ptrdiff_t (*pwrite)(int fd, const void* data, std::size_t size, std::int64_t at);
  int (*fsync)(int fd);
  int (*fallocate)(int fd, int mode, std::int64_t at, std::int64_t size);
  int (*renameat2)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
  int (*linkat)(int from_dir, const char* from, int to_dir, const char* to, int flags);
  int (*flock)(int fd, int operation);
};
// The calls in use; tests change entries and put the defaults back.
SystemCalls& Calls();
const SystemCalls& DefaultCalls();

}  // namespace sysfile
}  // namespace cr
