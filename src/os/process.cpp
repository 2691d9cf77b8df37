#include "os/process.h"

#include "os/rawfile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace cr {

#ifdef _WIN32

std::string RunningExecutable() {
  // The name may be longer than MAX_PATH (a \\?\ path): grow until it fits.
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, &name[0], static_cast<DWORD>(name.size()));
    if (n == 0) return std::string();
    if (n < name.size()) return name.substr(0, n);
    if (name.size() >= 32768) return std::string();
    name.resize(name.size() * 2);
  }
}

bool IsLinkToRunningExecutable(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  const std::string self = RunningExecutable();
  if (self.empty()) return false;
  const FileIdentity link = IdentityOf(path);
  const FileIdentity target = IdentityOf(self);
  return link.exists && target.exists && link.device == target.device && link.number == target.number;
}

bool IsStandardOutput(const std::string& path) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_CHAR) return false;
  const FileIdentity a = IdentityOf(reinterpret_cast<NativeFile>(out)), b = IdentityOf(path);
  return a.exists && b.exists && a.device == b.device && a.number == b.number;
}

void IgnoreWriteSignals() {}  // Windows reports such writes as errors anyway

#else

namespace {
// /proc/self/exe names the running file even when its path has since been
// removed or replaced: a stat through it reaches the file itself.
constexpr const char* kSelf = "/proc/self/exe";
}  // namespace

std::string RunningExecutable() {
  std::string name(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(kSelf, &name[0], name.size());
    if (n <= 0) return std::string();
    if (static_cast<std::size_t>(n) < name.size()) return name.substr(0, static_cast<std::size_t>(n));
    // readlink cuts a long name without saying so: a full buffer may be cut.
    if (name.size() >= (std::size_t{1} << 20)) return std::string();
    name.resize(name.size() * 2);
  }
}

bool IsLinkToRunningExecutable(const std::string& path) {
  struct stat own;
  if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return false;
  struct stat target, self;
  if (::stat(path.c_str(), &target) != 0 || ::stat(kSelf, &self) != 0) return false;
  return target.st_dev == self.st_dev && target.st_ino == self.st_ino;
}

bool IsStandardOutput(const std::string& path) {
  struct stat out, st;
  if (::fstat(1, &out) != 0 || S_ISCHR(out.st_mode) || ::stat(path.c_str(), &st) != 0) return false;
  return out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

void IgnoreWriteSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace cr
