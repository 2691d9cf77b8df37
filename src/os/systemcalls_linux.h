// The table of the system calls src/os makes on Linux (os/systemcalls.h), as
// the code of src/os calls them: `sys.fsync(fd)`. Each entry returns and
// sets errno as the call it stands for.
#pragma once

#include <dirent.h>
#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

namespace cr {

// A pointer to a function of type F.
template <typename F>
using Fn = F*;
// X(name, type, the system's call): every entry of the table, its type the
// call's plain signature (without the C library's attributes and noexcept,
// as a test names it). A call whose system function takes a variable number
// of arguments (open, fcntl, ioctl) or that the C library may lack
// (renameat2) has a fixed form of its own.
#define CR_LINUX_SYSTEM_CALLS(X)                                                          \
  X(open, Fn<int(const char*, int, mode_t)>, OpenCall)                                    \
  X(openat, Fn<int(int, const char*, int, mode_t)>, OpenAtCall)                           \
  X(close, Fn<int(int)>, ::close)                                                         \
  X(read, Fn<ssize_t(int, void*, std::size_t)>, ::read)                                   \
  X(write, Fn<ssize_t(int, const void*, std::size_t)>, ::write)                           \
  X(pread, Fn<ssize_t(int, void*, std::size_t, off_t)>, ::pread)                          \
  X(pwrite, Fn<ssize_t(int, const void*, std::size_t, off_t)>, ::pwrite)                  \
  X(lseek, Fn<off_t(int, off_t, int)>, ::lseek)                                           \
  X(fsync, Fn<int(int)>, ::fsync)                                                         \
  X(fallocate, Fn<int(int, int, off_t, off_t)>, ::fallocate)                              \
  X(ftruncate, Fn<int(int, off_t)>, ::ftruncate)                                          \
  X(sync_file_range, Fn<int(int, off_t, off_t, unsigned)>, ::sync_file_range)             \
  X(fstat, Fn<int(int, struct stat*)>, ::fstat)                                           \
  X(fstatat, Fn<int(int, const char*, struct stat*, int)>, ::fstatat)                     \
  X(stat, Fn<int(const char*, struct stat*)>, ::stat)                                     \
  X(lstat, Fn<int(const char*, struct stat*)>, ::lstat)                                   \
  X(readlink, Fn<ssize_t(const char*, char*, std::size_t)>, ::readlink)                   \
  X(realpath, Fn<char*(const char*, char*)>, ::realpath)                                  \
  X(access, Fn<int(const char*, int)>, ::access)                                          \
  X(fchown, Fn<int(int, uid_t, gid_t)>, ::fchown)                                         \
  X(fchmod, Fn<int(int, mode_t)>, ::fchmod)                                               \
  X(flistxattr, Fn<ssize_t(int, char*, std::size_t)>, ::flistxattr)                       \
  X(fgetxattr, Fn<ssize_t(int, const char*, void*, std::size_t)>, ::fgetxattr)            \
  X(fsetxattr, Fn<int(int, const char*, const void*, std::size_t, int)>, ::fsetxattr)     \
  X(linkat, Fn<int(int, const char*, int, const char*, int)>, ::linkat)                   \
  X(unlinkat, Fn<int(int, const char*, int)>, ::unlinkat)                                 \
  X(renameat2, Fn<int(int, const char*, int, const char*, unsigned)>, RenameAt2Call)      \
  X(flock, Fn<int(int, int)>, ::flock)                                                    \
  X(fcntl, Fn<int(int, int, int)>, FcntlCall)                                             \
  X(ioctl, Fn<int(int, unsigned long, void*)>, IoctlCall)                                 \
  X(fpathconf, Fn<long(int, int)>, ::fpathconf)                                           \
  X(fdopendir, Fn<DIR*(int)>, ::fdopendir)                                                \
  X(readdir, Fn<struct dirent*(DIR*)>, ::readdir)                                         \
  X(closedir, Fn<int(DIR*)>, ::closedir)                                                  \
  X(geteuid, Fn<uid_t()>, ::geteuid)                                                      \
  X(getauxval, Fn<unsigned long(unsigned long)>, ::getauxval)                             \
  X(signal, Fn<sighandler_t(int, sighandler_t)>, ::signal)                                \
  X(nanosleep, Fn<int(const struct timespec*, struct timespec*)>, ::nanosleep)            \
  X(time, Fn<time_t(time_t*)>, ::time)                                                    \
  X(localtime_r, Fn<struct tm*(const time_t*, struct tm*)>, ::localtime_r)                \
  X(iconv_open, Fn<iconv_t(const char*, const char*)>, ::iconv_open)                      \
  X(iconv, Fn<std::size_t(iconv_t, char**, std::size_t*, char**, std::size_t*)>, ::iconv) \
  X(iconv_close, Fn<int(iconv_t)>, ::iconv_close)

// The calls in use, one member per entry.
struct SystemCalls {
#define CR_MEMBER(name, type, system) type name;
  CR_LINUX_SYSTEM_CALLS(CR_MEMBER)
#undef CR_MEMBER
};
extern SystemCalls sys;

}  // namespace cr
