#include <cerrno>
#include <cstring>

#include "os/systemerror.h"

namespace cr {

std::string SystemText(int code);

Failure LastSystemError(const char* step) { return Failure{errno, step}; }

bool IsMissing(Failure error) { return error.code == ENOENT || error.code == ENOTDIR; }

// A read-only file system denies as surely as a mode does.
bool IsDenial(Failure error) { return error.code == EACCES || error.code == EPERM || error.code == EROFS; }

bool IsTaken(Failure error) { return error.code == EEXIST; }

// Another volume; a bind-mounted file or a mount point; a folder that lets
// only owners rename (sticky) or an immutable file; a running program.
bool IsRefused(Failure error) {
  return error.code == EXDEV || error.code == EBUSY || error.code == EPERM || error.code == ETXTBSY;
}

bool IsBusy(Failure error) { return error.code == EWOULDBLOCK; }

std::string SystemText(int code) { return std::strerror(code); }

}  // namespace cr
