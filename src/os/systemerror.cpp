#include "os/systemerror.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace cr {

#ifdef _WIN32

SystemError LastSystemError() { return SystemError{static_cast<int>(GetLastError())}; }

bool IsMissing(SystemError error) { return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND; }

bool IsDenial(SystemError error) {
  return error.code == ERROR_ACCESS_DENIED || error.code == ERROR_SHARING_VIOLATION ||
         error.code == ERROR_WRITE_PROTECT;
}

bool IsTaken(SystemError error) { return error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS; }

// ReplaceFileA fails, with both files left, for a reader that holds the old
// file without sharing its deletion, for another volume and for a file in
// use, each in words of its own: any failure of it is a refusal.
bool IsRefused(SystemError error) { return static_cast<bool>(error); }

// A lock taken without waiting may also say it is still pending.
bool IsBusy(SystemError error) { return error.code == ERROR_LOCK_VIOLATION || error.code == ERROR_IO_PENDING; }

bool IsUnsupported(SystemError error) { return error.code == ERROR_NOT_SUPPORTED; }

SystemError Unsupported() { return SystemError{ERROR_NOT_SUPPORTED}; }

std::string TextOf(SystemError error) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(error.code), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.' || text[n - 1] == ' ')) --n;
  return n > 0 ? std::string(text, n) : "error " + std::to_string(error.code);
}

#else

SystemError LastSystemError() { return SystemError{errno}; }

bool IsMissing(SystemError error) { return error.code == ENOENT || error.code == ENOTDIR; }

// A read-only file system denies as surely as a mode does.
bool IsDenial(SystemError error) { return error.code == EACCES || error.code == EPERM || error.code == EROFS; }

bool IsTaken(SystemError error) { return error.code == EEXIST; }

// Another volume; a bind-mounted file or a mount point; a folder that lets
// only owners rename (sticky) or an immutable file; a running program.
bool IsRefused(SystemError error) {
  return error.code == EXDEV || error.code == EBUSY || error.code == EPERM || error.code == ETXTBSY;
}

bool IsBusy(SystemError error) { return error.code == EWOULDBLOCK; }

// Linux says a feature is missing three ways, by file system and kernel.
bool IsUnsupported(SystemError error) {
  return error.code == EOPNOTSUPP || error.code == ENOSYS || error.code == EINVAL;
}

SystemError Unsupported() { return SystemError{EOPNOTSUPP}; }

std::string TextOf(SystemError error) { return std::strerror(error.code); }

#endif

}  // namespace cr
