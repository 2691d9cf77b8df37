// Failures of the system put in place of its calls, by name, through the
// table of os/systemcalls.h (Linux only): a test names the call and its
// plain signature, the error, and optionally when it fails.
//
//   systemcalls::Restorer restore;
//   Failing<kFsync, FsyncCall>(EIO);
//   Failing<kOpenAt, OpenAtCall>(EOPNOTSUPP, Unnamed);
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <type_traits>

#include "os/systemcalls.h"

namespace crtest {

// The entries' names and plain signatures the tests use.
inline constexpr char kOpen[] = "open";
inline constexpr char kOpenAt[] = "openat";
inline constexpr char kWrite[] = "write";
inline constexpr char kRead[] = "read";
inline constexpr char kPread[] = "pread";
inline constexpr char kPwrite[] = "pwrite";
inline constexpr char kFsync[] = "fsync";
inline constexpr char kFallocate[] = "fallocate";
inline constexpr char kFtruncate[] = "ftruncate";
inline constexpr char kRenameAt2[] = "renameat2";
inline constexpr char kLinkAt[] = "linkat";
inline constexpr char kUnlinkAt[] = "unlinkat";
inline constexpr char kFlock[] = "flock";
inline constexpr char kFstatAt[] = "fstatat";
inline constexpr char kFchown[] = "fchown";
inline constexpr char kFchmod[] = "fchmod";
using OpenCall = int(const char*, int, mode_t);
using OpenAtCall = int(int, const char*, int, mode_t);
using WriteCall = ssize_t(int, const void*, std::size_t);
using ReadCall = ssize_t(int, void*, std::size_t);
using PreadCall = ssize_t(int, void*, std::size_t, off_t);
using PwriteCall = ssize_t(int, const void*, std::size_t, off_t);
using FsyncCall = int(int);
using FallocateCall = int(int, int, off_t, off_t);
using FtruncateCall = int(int, off_t);
using RenameAt2Call = int(int, const char*, int, const char*, unsigned);
using LinkAtCall = int(int, const char*, int, const char*, int);
using UnlinkAtCall = int(int, const char*, int);
using FlockCall = int(int, int);
using FstatAtCall = int(int, const char*, struct stat*, int);
using FchownCall = int(int, uid_t, gid_t);
using FchmodCall = int(int, mode_t);

// The system's own call `name`, of type F; stops the test program when the
// table has no such entry of that type.
template <typename F>
F* SystemCall(const char* name) {
  F* call = cr::systemcalls::System<F>(name);
  if (call == nullptr) std::abort();
  return call;
}

// Puts `call`, of type F, in the place of the entry `name`; stops the test
// program when the table has no such entry of that type.
template <typename F>
void ReplaceCall(const char* name, F* call) {
  if (!cr::systemcalls::Replace(name, call)) std::abort();
}

// What Failing puts in the place of the entry Name.
template <const char* Name, typename F>
struct Injected;
template <const char* Name, typename R, typename... A>
struct Injected<Name, R(A...)> {
  static inline int error = 0;
  static inline std::function<bool(A...)> when;
  static R Call(A... args) {
    if (when && !when(args...)) return SystemCall<R(A...)>(Name)(args...);
    errno = error;
    if constexpr (std::is_pointer_v<R>) {
      return nullptr;
    } else {
      return static_cast<R>(-1);
    }
  }
};

// Makes the entry Name (of plain signature F) fail with `error`, as the
// system's calls do, whenever `when` holds for its arguments, always without
// it; otherwise the system's own call runs.
template <const char* Name, typename F, typename When = std::nullptr_t>
void Failing(int error, When when = nullptr) {
  using I = Injected<Name, F>;
  I::error = error;
  I::when = when;
  ReplaceCall<F>(Name, &I::Call);
}

// For Failing's `when`: an openat asking for an unnamed file.
inline bool Unnamed(int, const char*, int flags, mode_t) { return (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace crtest
