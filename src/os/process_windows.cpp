#include <fcntl.h>

#include <cerrno>

#include "os/fileidentity.h"
#include "os/process.h"
#include "os/systemcalls_windows.h"

namespace cr {

namespace {
// The system's error behind the C library call `step` that just failed.
Failure CrtFailure(const char* step) {
  const int code = static_cast<int>(_doserrno);
  return Failure{code != 0 ? code : ERROR_INVALID_HANDLE, step};
}
}  // namespace

Failure OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    // -1: closed; -2: the process was started without this stream (a
    // service, a program started with no console and no handles).
    if (sys._get_osfhandle(fd) >= 0) continue;
    const int opened = sys._open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0) return CrtFailure("_open");
    // Opened as another descriptor, it is moved into place; the reason is
    // the move's, not the close's.
    if (opened != fd) {
      const Failure moved = sys._dup2(opened, fd) == 0 ? Failure() : CrtFailure("_dup2");
      sys._close(opened);
      if (moved) return moved;
    }
  }
  return Failure();
}

const char* NullDevice() { return "NUL"; }

std::string RunningExecutable(std::string_view) {
  // The name may be longer than MAX_PATH (a \\?\ path): grow until it fits.
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = sys.GetModuleFileNameA(nullptr, &name[0], static_cast<DWORD>(name.size()));
    if (n == 0) return std::string();
    if (n < name.size()) return name.substr(0, n);
    if (name.size() >= 32768) return std::string();
    name.resize(name.size() * 2);
  }
}

bool IsLinkToRunningExecutable(const std::string& path, const std::string& executable) {
  const DWORD attributes = sys.GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  if (executable.empty()) return false;
  return SameFile(IdentityOf(path), IdentityOf(executable));
}

bool IsStandardOutput(const std::string& path) {
  HANDLE out = sys.GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || sys.GetFileType(out) == FILE_TYPE_CHAR) return false;
  return SameFile(IdentityOf(reinterpret_cast<NativeFile>(out)), IdentityOf(path));
}

void IgnoreWriteSignals() {}  // Windows reports such writes as errors anyway

}  // namespace cr
