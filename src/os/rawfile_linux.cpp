// Reading a file on Linux (os/rawfile.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "os/rawfile.h"
#include "os/retry.h"
#include "os/systemcalls_linux.h"

namespace cr {

namespace {
int Fd(NativeFile file) { return static_cast<int>(file); }
}  // namespace

RawFile::~RawFile() { Close(); }

SystemError RawFile::OpenForReading(const std::string& path) {
  Close();
  const int fd = Retrying([&] { return sys.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (fd < 0) return LastSystemError("open");
  struct stat st;
  // A folder opens for reading here, but it holds no lines.
  const int code = sys.fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (code != 0) {
    sys.close(fd);
    return Failure{code, "fstat"};
  }
  file_ = fd;
  return SystemError();
}

std::int64_t RawFile::Read(char* data, std::size_t size) {
  const ssize_t n = Retrying([&] { return sys.read(Fd(file_), data, size); });
  if (n < 0) read_error_ = LastSystemError("read");
  return n;
}

FileVersion VersionOf(const RawFile& file) {
  FileVersion version;
  struct stat st;
  if (file.file_ == kNoFile || sys.fstat(Fd(file.file_), &st) != 0) return version;
  version.known = true;
  version.regular = S_ISREG(st.st_mode);
  version.size = static_cast<std::uint64_t>(st.st_size);
  version.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  version.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return version;
}

void WaitBeforeRereading(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool RawFile::Rewind() { return sys.lseek(Fd(file_), 0, SEEK_SET) == 0; }

bool RawFile::Close() {
  if (file_ == kNoFile) return true;
  // close() may report a deferred write error (NFS, a full quota); it counts.
  // The descriptor is released whatever it returns, so it is never retried.
  int rc = sys.close(Fd(file_));
  file_ = kNoFile;
  return rc == 0 || errno == EINTR;
}

ReadWholeResult RawFile::OpenWhole(const std::string& path, SystemError& error) {
  // What the system says of `st`: Read for a regular file within the limit.
  const auto judge = [&](const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
      error = Failure{S_ISDIR(st.st_mode) ? EISDIR : ENODEV, "stat"};
      return ReadWholeResult::NotRegular;
    }
    if (static_cast<unsigned long long>(st.st_size) > kWholeFileLimit) {
      error = Failure{EFBIG, "stat"};
      return ReadWholeResult::TooLarge;
    }
    return ReadWholeResult::Read;
  };
  const auto failed = [&](const char* step) {
    error = LastSystemError(step);
    return IsMissing(error) ? ReadWholeResult::Missing : ReadWholeResult::Unreadable;
  };
  // Looked at before it is opened: opening a device can have effects of its
  // own (a tape rewinds, a modem line rises), and a FIFO would wait for a
  // writer.
  struct stat st;
  if (sys.stat(path.c_str(), &st) != 0) return failed("stat");
  if (!S_ISREG(st.st_mode)) return judge(st);
  // The path may name something else by the time it is opened: no blocking,
  // and the checks are made again on what did open.
  const int fd = Retrying([&] { return sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0); });
  if (fd < 0) return failed("open");
  file_ = fd;
  if (sys.fstat(fd, &st) != 0) {
    error = LastSystemError("fstat");
    return ReadWholeResult::Unreadable;
  }
  return judge(st);
}

Failure TooLarge() { return Failure{EFBIG, "read"}; }

}  // namespace cr
