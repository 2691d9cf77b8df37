#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "os/fileidentity.h"
#include "os/linkname.h"
#include "os/process.h"
#include "os/systemcalls_linux.h"
#include "text/codepage.h"

namespace cr {

namespace {
// /proc/self/exe names the running file even when its path has since been
// removed or replaced: a stat through it reaches the file itself.
constexpr const char* kSelf = "/proc/self/exe";
// What the kernel appends to the link's text once the name is gone.
constexpr std::string_view kDeleted = " (deleted)";

// The name execve was given, as the kernel put it on the new stack, with
// every link resolved; empty unless it was absolute and ends in `base`, as a
// search of PATH leaves it. A loader started by hand ("ld.so program") or
// fexecve ("/dev/fd/3") leaves a name that is not the program's, and a
// relative one would be looked up in the current folder, the very place a
// bare-name start must not trust.
std::string ExecutedName(std::string_view base) {
  const char* executed = reinterpret_cast<const char*>(sys.getauxval(AT_EXECFN));
  if (executed == nullptr || executed[0] != '/' || base.empty()) return std::string();
  const std::string_view name(executed);
  if (name.substr(PosixNameStart(name)) != base) return std::string();
  char* resolved = sys.realpath(executed, nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  std::free(resolved);
  struct stat st;
  if (sys.stat(result.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  return result;
}
}  // namespace

Failure OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (sys.fcntl(fd, F_GETFD, 0) != -1 || errno != EBADF) continue;
    // Every descriptor below this one is open by now, so the lowest free one,
    // which open returns, is this one.
    const int opened = sys.open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY, 0);
    if (opened < 0) return LastSystemError("open");
    // A /dev/null that is a plain file (a bare chroot) would take the messages
    // and grow; better to stop.
    struct stat st;
    if (opened != fd || sys.fstat(opened, &st) != 0 || !S_ISCHR(st.st_mode)) {
      sys.close(opened);
      return Refusal(Cause::NotADevice, "fstat");
    }
  }
  return Failure();
}

const char* NullDevice() { return "/dev/null"; }

std::string RunningExecutable(std::string_view typed) {
  std::string name = LinkText(kSelf);
  if (name.empty()) return ExecutedName(typed.substr(PosixNameStart(typed)));
  if (name.size() > kDeleted.size() && name.compare(name.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    // A file may truly end in " (deleted)": the mark is the kernel's only
    // when the text names something else than the running file.
    if (!SameFile(name, kSelf)) name.resize(name.size() - kDeleted.size());
  }
  return name;
}

bool IsLinkToRunningExecutable(const std::string& path, const std::string& executable) {
  struct stat own;
  if (sys.lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return false;
  // Without /proc the name found for the executable stands for it.
  FileIdentity self = IdentityOf(kSelf);
  if (!self.exists && !executable.empty()) self = IdentityOf(executable);
  return SameFile(IdentityOf(path), self);
}

bool IsStandardOutput(const std::string& path) {
  struct stat out;
  if (sys.fstat(1, &out) != 0 || S_ISCHR(out.st_mode)) return false;
  return SameFile(IdentityOf(out), IdentityOf(path));
}

void IgnoreWriteSignals() {
  sys.signal(SIGPIPE, SIG_IGN);
  sys.signal(SIGXFSZ, SIG_IGN);
}

}  // namespace cr
