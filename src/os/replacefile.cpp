#include "os/replacefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace cr {

namespace {

// The new file's name: the old one's behind a dot (hidden, and plainly the
// page's or the settings file's to an operator) and a random suffix nobody
// can guess, cut so that the whole stays within `name_max` bytes however
// long the old name is.
std::string NewFileName(const std::string& base, std::size_t name_max) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  std::string suffix = ".";
  for (int i = 0; i < 8; ++i) suffix.push_back(kLetters[random() % (sizeof kLetters - 1)]);
  const std::size_t room = name_max > suffix.size() + 1 ? name_max - suffix.size() - 1 : 0;
  return "." + base.substr(0, room) + suffix;
}

}  // namespace

FileReplacement::~FileReplacement() { Abandon(); }

#ifdef _WIN32

namespace {

std::string ErrorTextOf(DWORD code) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
  return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

bool WriteAll(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(h, data, chunk, &put, nullptr) || put == 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

// Marks or unmarks a file for deletion when its last handle closes: a new
// file marked so vanishes with a killed run.
bool DeleteOnClose(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO info;
  info.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace

ReplaceOutcome FileReplacement::Fail() {
  error_ = ErrorTextOf(GetLastError());
  Abandon();
  return ReplaceOutcome::Failed;
}

ReplaceOutcome FileReplacement::Open(const std::string& path, ReplacePurpose purpose, const FileIdentity* expected) {
  Abandon();
  purpose_ = purpose;
  target_ = path;
  error_.clear();
  check_ = expected != nullptr;
  if (expected) expected_ = *expected;
  const std::size_t slash = path.find_last_of("\\/:");
  folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  // What is there, without opening it for anything: a pipe or a device is
  // written straight, as is.
  BY_HANDLE_FILE_INFORMATION info{};
  existed_ = false;
  HANDLE probe = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(probe);
    const bool known = GetFileInformationByHandle(probe, &info) != 0;
    CloseHandle(probe);
    if (type != FILE_TYPE_DISK || !known) {
      if (purpose_ == ReplacePurpose::Settings) {
        SetLastError(ERROR_ACCESS_DENIED);
        return Fail();
      }
      handle_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE) {
        handle_ = nullptr;
        return Fail();
      }
      way_ = ReplaceWay::Straight;
      return ReplaceOutcome::Done;
    }
    existed_ = true;
  }
  if (existed_ && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return Fail();
  }
  if (existed_ && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    if (purpose_ == ReplacePurpose::Settings) return ReplaceOutcome::WriteProtected;
    SetLastError(ERROR_ACCESS_DENIED);
    return Fail();
  }
  if (check_ && !StillExpected()) return ReplaceOutcome::Changed;
  // Every name of a hard-linked file must keep showing the same contents.
  if (existed_ && info.nNumberOfLinks > 1) return OpenInPlace();

  for (int attempt = 0; attempt < 16; ++attempt) {
    // The whole path must stay under MAX_PATH, and a name within 255.
    const std::size_t room = folder_.size() < MAX_PATH - 1 ? MAX_PATH - 1 - folder_.size() : 0;
    temp_ = folder_ + NewFileName(base, std::min<std::size_t>(room, 255));
    // DELETE access, to mark the file for deletion with a killed run.
    handle_ = CreateFileA(temp_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle_ == INVALID_HANDLE_VALUE) {
    handle_ = nullptr;
    temp_.clear();
    if (existed_) return OpenInPlace();
    return Fail();
  }
  DeleteOnClose(static_cast<HANDLE>(handle_), true);
  way_ = ReplaceWay::Replace;
  return ReplaceOutcome::Done;
}

ReplaceOutcome FileReplacement::OpenInPlace() {
  if (check_ && !StillExpected()) return ReplaceOutcome::Changed;
  handle_ = CreateFileA(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    handle_ = nullptr;
    return Fail();
  }
  way_ = ReplaceWay::InPlace;
  return ReplaceOutcome::Done;
}

bool FileReplacement::StillExpected() { return IdentifyFile(target_) == expected_; }

bool FileReplacement::Write(const char* data, std::size_t size) {
  if (handle_ != nullptr && WriteAll(static_cast<HANDLE>(handle_), data, size)) return true;
  error_ = ErrorTextOf(GetLastError());
  return false;
}

bool FileReplacement::CopyInPlace() {
  HANDLE from = CreateFileA(temp_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (from == INVALID_HANDLE_VALUE) return false;
  HANDLE to = CreateFileA(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(from);
    SetLastError(error);
    return false;
  }
  bool ok = true;
  std::vector<char> block(1 << 17);
  for (DWORD got = 0; ok;) {
    ok = ReadFile(from, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) != 0;
    if (!ok || got == 0) break;
    ok = WriteAll(to, block.data(), got);
  }
  ok = ok && FlushFileBuffers(to) != 0;
  const DWORD error = GetLastError();
  ok = CloseHandle(to) != 0 && ok;
  CloseHandle(from);
  if (!ok) SetLastError(error);
  return ok;
}

ReplaceOutcome FileReplacement::Commit() {
  if (way_ == ReplaceWay::None) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Fail();
  }
  HANDLE h = static_cast<HANDLE>(handle_);
  if (way_ != ReplaceWay::Replace) {
    // A pipe or device has nothing to flush.
    const bool ok = way_ == ReplaceWay::Straight || FlushFileBuffers(h) != 0;
    if (!ok) return Fail();
    handle_ = nullptr;
    way_ = ReplaceWay::None;
    if (!CloseHandle(h)) return Fail();
    return ReplaceOutcome::Done;
  }
  if (!FlushFileBuffers(h)) return Fail();
  if (check_ && !StillExpected()) {
    Abandon();
    return ReplaceOutcome::Changed;
  }
  // From here on the new file keeps its name if the run dies: it is whole.
  if (!DeleteOnClose(h, false)) return Fail();
  handle_ = nullptr;
  if (!CloseHandle(h)) return Fail();
  bool ok;
  if (existed_) {
    // Keeps the old file's attributes, security and streams. A reader that
    // holds the old file open without sharing its deletion stops it: the
    // file itself is written instead.
    ok = ReplaceFileA(target_.c_str(), temp_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    if (!ok) ok = CopyInPlace();
  } else {
    // A settings file that appeared meanwhile is someone else's: no replacing.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (purpose_ == ReplacePurpose::Page ? MOVEFILE_REPLACE_EXISTING : 0);
    ok = MoveFileExA(temp_.c_str(), target_.c_str(), flags) != 0;
    if (!ok && (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)) {
      Abandon();
      return ReplaceOutcome::Changed;
    }
  }
  if (!ok) return Fail();
  DeleteFileA(temp_.c_str());  // gone already unless the file was written in place
  temp_.clear();
  way_ = ReplaceWay::None;
  return ReplaceOutcome::Done;
}

void FileReplacement::Release() { Abandon(); }

void FileReplacement::Abandon() {
  if (handle_ != nullptr) {
    if (way_ == ReplaceWay::Replace) DeleteOnClose(static_cast<HANDLE>(handle_), true);
    CloseHandle(static_cast<HANDLE>(handle_));
  }
  handle_ = nullptr;
  if (!temp_.empty()) DeleteFileA(temp_.c_str());
  temp_.clear();
  way_ = ReplaceWay::None;
}

bool IsStandardOutput(const std::string& path) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_CHAR) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!GetFileInformationByHandle(out, &a)) return false;
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(h, &b) != 0;
  CloseHandle(h);
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

void IgnoreWriteSignals() {}  // Windows reports such writes as errors anyway

#else  // POSIX

namespace {

// The file a chain of symbolic links ends at; the path itself when it is none.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), &target[0], target.size());
    if (n <= 0) return path;
    target.resize(static_cast<std::size_t>(n));
    if (target[0] != '/') {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// fsync, where the file is of a kind that can be synced at all.
bool Sync(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

// The extended attributes of `from` (which carry access control lists too)
// set on `to`; false when one of them can't be.
bool CopyAttributes(const std::string& from, int to) {
  std::vector<char> names(1024);
  ssize_t n;
  for (;;) {
    n = ::listxattr(from.c_str(), names.data(), names.size());
    if (n >= 0) break;
    if (errno == ENOTSUP) return true;  // a file system without any
    if (errno != ERANGE) return false;
    names.resize(names.size() * 4);
    if (names.size() > (1u << 20)) return false;
  }
  std::vector<char> value(1024);
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    const char* name = names.data() + at;
    ssize_t size;
    for (;;) {
      size = ::getxattr(from.c_str(), name, value.data(), value.size());
      if (size >= 0) break;
      if (errno == ENODATA) break;  // removed meanwhile
      if (errno != ERANGE || value.size() > (1u << 20)) return false;
      value.resize(value.size() * 4);
    }
    if (size < 0) continue;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0) return false;
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

ReplaceOutcome FileReplacement::Fail() {
  error_ = std::strerror(errno);
  const int saved = errno;
  Abandon();
  errno = saved;
  return ReplaceOutcome::Failed;
}

ReplaceOutcome FileReplacement::Open(const std::string& path, ReplacePurpose purpose, const FileIdentity* expected) {
  Abandon();
  purpose_ = purpose;
  error_.clear();
  check_ = expected != nullptr;
  if (expected) expected_ = *expected;
  target_ = FollowLinks(path);
  const std::size_t slash = target_.rfind('/');
  folder_ = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);

  struct stat old;
  existed_ = ::stat(target_.c_str(), &old) == 0;
  if (!existed_ && errno != ENOENT) return Fail();
  if (existed_ && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return Fail();
  }
  if (existed_ && !S_ISREG(old.st_mode)) {
    if (purpose_ == ReplacePurpose::Settings) {
      errno = EINVAL;
      return Fail();
    }
    // A FIFO, a terminal, /dev/null: there is nothing to replace. The open
    // waits for a FIFO's reader, as any writer of one does.
    do fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return Fail();
    way_ = ReplaceWay::Straight;
    return ReplaceOutcome::Done;
  }
  if (existed_) {
    // A file the process could not open for writing is not replaced either:
    // the folder's permission is not the file's. A settings file that no one
    // may write (0444) is the operator's way to freeze it, also for root.
    const bool writable = ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) == 0;
    if (purpose_ == ReplacePurpose::Settings && (!writable || (old.st_mode & 0222) == 0)) {
      return ReplaceOutcome::WriteProtected;
    }
    if (!writable) return Fail();
    mode_ = old.st_mode & 07777;
  }
  if (check_ && !StillExpected()) return ReplaceOutcome::Changed;
  // Every name of a hard-linked file must keep showing the same contents.
  if (existed_ && old.st_nlink > 1) return OpenInPlace();

  // An unnamed file first: nothing is left of it when the run dies before
  // it is linked in, whole.
  const std::string folder = folder_.empty() ? "." : folder_;
  do fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  while (fd_ < 0 && errno == EINTR);
  unnamed_ = fd_ >= 0 && ::access(DescriptorPath(fd_).c_str(), F_OK) == 0;
  if (fd_ >= 0 && !unnamed_) {
    ::close(fd_);  // no /proc to link it in by
    fd_ = -1;
  }
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
    long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (name_max <= 0) name_max = NAME_MAX;
    for (int attempt = 0; attempt < 16; ++attempt) {
      temp_ = folder_ + NewFileName(base, static_cast<std::size_t>(name_max));
      do fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      while (fd_ < 0 && errno == EINTR);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) temp_.clear();
  }
  if (fd_ < 0) {
    // No new file in this folder: the file itself, if it may be written.
    if (existed_) return OpenInPlace();
    return Fail();
  }
  way_ = ReplaceWay::Replace;
  if (existed_) {
    // Owner and group first (changing them clears set-user-ID bits), then
    // the attributes; what can't be carried over makes the old file be
    // rewritten instead.
    struct stat made;
    bool kept = ::fstat(fd_, &made) == 0;
    if (kept && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
      kept = ::fchown(fd_, old.st_uid, old.st_gid) == 0;
    }
    kept = kept && CopyAttributes(target_, fd_) && ::fchmod(fd_, mode_) == 0;
    if (!kept) {
      Release();
      return OpenInPlace();
    }
  }
  return ReplaceOutcome::Done;
}

ReplaceOutcome FileReplacement::OpenInPlace() {
  if (check_ && !StillExpected()) return ReplaceOutcome::Changed;
  // Emptied first: a reader meanwhile sees a short file, never the new
  // beginning followed by the old end.
  do fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return Fail();
  way_ = ReplaceWay::InPlace;
  return ReplaceOutcome::Done;
}

bool FileReplacement::StillExpected() { return IdentifyFile(target_) == expected_; }

bool FileReplacement::Write(const char* data, std::size_t size) {
  if (fd_ < 0 || !WriteAll(fd_, data, size)) {
    error_ = std::strerror(fd_ >= 0 ? errno : EBADF);
    return false;
  }
  written_ += size;
#ifdef SYNC_FILE_RANGE_WRITE
  // Start writing each stretch out to disk as soon as it is complete, so
  // that the disk works while the page is still being made and the final
  // fsync has only the last stretch left to wait for. A hint: errors are
  // reported by that fsync.
  constexpr std::uint64_t kStretch = 8u << 20;
  if (way_ != ReplaceWay::Straight && written_ - started_ >= kStretch) {
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = written_;
  }
#endif
  return true;
}

bool FileReplacement::CopyInPlace() {
  int to;
  do to = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  while (to < 0 && errno == EINTR);
  if (to < 0) return false;
  std::vector<char> block(1 << 17);
  bool ok = true;
  for (off_t at = 0; ok;) {
    ssize_t n = ::pread(fd_, block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(to, block.data(), static_cast<std::size_t>(n));
    at += n;
  }
  ok = ok && Sync(to);
  const int saved = errno;
  ok = ::close(to) == 0 && ok;
  if (!ok && errno == 0) errno = saved;
  return ok;
}

ReplaceOutcome FileReplacement::Commit() {
  if (way_ == ReplaceWay::None) {
    errno = EBADF;
    return Fail();
  }
  if (way_ != ReplaceWay::Replace) {
    // close() may report a deferred write error (NFS, a quota); it counts.
    bool ok = way_ == ReplaceWay::Straight || Sync(fd_);
    int saved = errno;
    const int fd = fd_;
    fd_ = -1;
    way_ = ReplaceWay::None;
    if (::close(fd) != 0 && errno != EINTR) {
      ok = false;
      saved = errno;
    }
    if (!ok) {
      errno = saved;
      error_ = std::strerror(errno);
      return ReplaceOutcome::Failed;
    }
    return ReplaceOutcome::Done;
  }
  // Set again: writes by an ordinary user clear set-user-ID bits.
  if (existed_ && (mode_ & (S_ISUID | S_ISGID)) && ::fchmod(fd_, mode_) != 0) return Fail();
  if (!Sync(fd_)) return Fail();
  if (check_ && !StillExpected()) {
    Abandon();
    return ReplaceOutcome::Changed;
  }
  if (unnamed_) {
    // A file that did not exist is linked in under its own name: that fails,
    // rather than replacing anything, should one have appeared meanwhile.
    const std::string self = DescriptorPath(fd_);
    if (!existed_) {
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        SyncFolder(folder_);
        Release();
        return ReplaceOutcome::Done;
      }
      if (errno == EEXIST && purpose_ == ReplacePurpose::Settings) {
        Abandon();
        return ReplaceOutcome::Changed;
      }
      if (errno != EEXIST) return Fail();
    }
    long name_max = ::pathconf(folder_.empty() ? "." : folder_.c_str(), _PC_NAME_MAX);
    if (name_max <= 0) name_max = NAME_MAX;
    const std::size_t slash = target_.rfind('/');
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    for (int attempt = 0; attempt < 16 && temp_.empty(); ++attempt) {
      const std::string name = folder_ + NewFileName(base, static_cast<std::size_t>(name_max));
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_ = name;
      } else if (errno != EEXIST) {
        return Fail();
      }
    }
    if (temp_.empty()) return Fail();
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    // A bind-mounted file (EBUSY), a file on another mount than its folder
    // (EXDEV) or one the system otherwise won't replace by name: write the
    // file itself instead, from the new file.
    if (errno != EBUSY && errno != EXDEV && errno != EPERM && errno != ETXTBSY) return Fail();
    if (!existed_ || !CopyInPlace()) return Fail();
    Abandon();  // removes the new file; the old one holds the contents now
    return ReplaceOutcome::Done;
  }
  temp_.clear();
  SyncFolder(folder_);
  const int fd = fd_;
  fd_ = -1;
  way_ = ReplaceWay::None;
  ::close(fd);  // synced and in place: nothing left to fail
  return ReplaceOutcome::Done;
}

void FileReplacement::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  unnamed_ = false;
  written_ = started_ = 0;
  way_ = ReplaceWay::None;
}

void FileReplacement::Abandon() { Release(); }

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
