#include "os/rawfile.h"

#include <cerrno>
#include <cstring>

#include "os/replacefile_system.h"
#include "os/retry.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace cr {

#ifdef _WIN32

RawFile::~RawFile() { Close(); }

namespace {
HANDLE H(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
}  // namespace

SystemError RawFile::OpenForReading(const std::string& path) {
  Close();
  // CreateFileA refuses a folder unless asked for backup semantics, so a
  // folder comes back as a failed open.
  // Deletion is shared as well: a run that publishes the settings file puts
  // a new file in its place while another run may be reading the old one,
  // which that reader then finishes reading whole. Without it the
  // replacement is refused, and the file is written over in place instead,
  // under the reader's eyes.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemError{static_cast<int>(GetLastError())};
  file_ = reinterpret_cast<NativeFile>(h);
  return SystemError();
}

std::int64_t RawFile::Read(char* data, std::size_t size) {
  DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(H(file_), data, chunk, &got, nullptr)) {
    // A pipe whose writer went away is the end of the input, not an error.
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE) return 0;
    read_error_ = SystemError{static_cast<int>(code)};
    return -1;
  }
  return got;
}

FileVersion VersionOf(const RawFile& file) {
  FileVersion version;
  FILE_BASIC_INFO basic;
  LARGE_INTEGER size;
  const HANDLE h = H(file.file_);
  if (file.file_ == kNoFile || !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileSizeEx(h, &size)) {
    return version;
  }
  version.known = true;
  version.regular = GetFileType(h) == FILE_TYPE_DISK && (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  version.size = static_cast<std::uint64_t>(size.QuadPart);
  version.modified = basic.LastWriteTime.QuadPart;
  version.changed = basic.ChangeTime.QuadPart;
  return version;
}

void WaitBeforeRereading(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

bool RawFile::Rewind() {
  LARGE_INTEGER start{};
  return SetFilePointerEx(H(file_), start, nullptr, FILE_BEGIN) != 0;
}

bool RawFile::Close() {
  if (file_ == kNoFile) return true;
  bool ok = CloseHandle(H(file_)) != 0;
  file_ = kNoFile;
  return ok;
}

ReadWholeResult RawFile::OpenWhole(const std::string& path, SystemError& error) {
  // A folder would only open with backup semantics; tell it apart first.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = SystemError{ERROR_DIRECTORY};
    return ReadWholeResult::NotRegular;
  }
  error = OpenForReading(path);
  if (error) return IsMissing(error) ? ReadWholeResult::Missing : ReadWholeResult::Unreadable;
  const HANDLE h = H(file_);
  if (GetFileType(h) != FILE_TYPE_DISK) {
    error = SystemError{ERROR_BAD_FILE_TYPE};
    return ReadWholeResult::NotRegular;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) {
    error = LastSystemError();
    return ReadWholeResult::Unreadable;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > kWholeFileLimit) {
    error = SystemError{ERROR_FILE_TOO_LARGE};
    return ReadWholeResult::TooLarge;
  }
  return ReadWholeResult::Read;
}

#else  // POSIX

namespace {
int Fd(NativeFile file) { return static_cast<int>(file); }
}  // namespace

RawFile::~RawFile() { Close(); }

SystemError RawFile::OpenForReading(const std::string& path) {
  Close();
  const int fd = Retrying([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return SystemError{errno};
  struct stat st;
  // A folder opens for reading here, but it holds no lines.
  const int code = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (code != 0) {
    ::close(fd);
    return SystemError{code};
  }
  file_ = fd;
  return SystemError();
}

std::int64_t RawFile::Read(char* data, std::size_t size) {
  const ssize_t n = Retrying([&] { return ::read(Fd(file_), data, size); });
  if (n < 0) read_error_ = LastSystemError();
  return n;
}

FileVersion VersionOf(const RawFile& file) {
  FileVersion version;
  struct stat st;
  if (file.file_ == kNoFile || ::fstat(Fd(file.file_), &st) != 0) return version;
  version.known = true;
  version.regular = S_ISREG(st.st_mode);
  version.size = static_cast<std::uint64_t>(st.st_size);
  version.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  version.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return version;
}

void WaitBeforeRereading(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool RawFile::Rewind() { return ::lseek(Fd(file_), 0, SEEK_SET) == 0; }

bool RawFile::Close() {
  if (file_ == kNoFile) return true;
  // close() may report a deferred write error (NFS, a full quota); it counts.
  // The descriptor is released whatever it returns, so it is never retried.
  int rc = ::close(Fd(file_));
  file_ = kNoFile;
  return rc == 0 || errno == EINTR;
}

ReadWholeResult RawFile::OpenWhole(const std::string& path, SystemError& error) {
  // What the system says of `st`: Read for a regular file within the limit.
  const auto judge = [&](const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
      error = SystemError{S_ISDIR(st.st_mode) ? EISDIR : ENODEV};
      return ReadWholeResult::NotRegular;
    }
    if (static_cast<unsigned long long>(st.st_size) > kWholeFileLimit) {
      error = SystemError{EFBIG};
      return ReadWholeResult::TooLarge;
    }
    return ReadWholeResult::Read;
  };
  const auto failed = [&] {
    error = LastSystemError();
    return IsMissing(error) ? ReadWholeResult::Missing : ReadWholeResult::Unreadable;
  };
  // Looked at before it is opened: opening a device can have effects of its
  // own (a tape rewinds, a modem line rises), and a FIFO would wait for a
  // writer.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return failed();
  if (!S_ISREG(st.st_mode)) return judge(st);
  // The path may name something else by the time it is opened: no blocking,
  // and the checks are made again on what did open.
  const int fd = Retrying([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); });
  if (fd < 0) return failed();
  file_ = fd;
  if (::fstat(fd, &st) != 0) {
    error = LastSystemError();
    return ReadWholeResult::Unreadable;
  }
  return judge(st);
}

#endif

ReadWholeResult ReadWholeFile(const std::string& path, std::string& contents, SystemError* error,
                              FileIdentity* identity, bool* lock_busy, const CodePage* page) {
  contents.clear();
  if (identity != nullptr) *identity = FileIdentity();
  if (lock_busy != nullptr) *lock_busy = false;
  RawFile file;
  SystemError failure;
  const ReadWholeResult opened = file.OpenWhole(path, failure);
  if (opened != ReadWholeResult::Read) {
    if (error != nullptr && opened != ReadWholeResult::Missing) *error = failure;
    return opened;
  }
  // Runs that write the file take turns by its turn file's lock; a turn
  // under way (its file is there) may be writing it in place, and is waited
  // for. Only an account that may write the file can hold a turn: a
  // reader's lock of the file itself counts for nothing. Where there are no
  // turns (no place, a file system without locks) the file is read as it is.
  sysfile::Place place;
  sysfile::Facts facts;
  const bool in_turns = lock_busy != nullptr && page != nullptr &&
                        !sysfile::FindPlace(file.file_, path, *page, place) && !sysfile::Describe(file.file_, facts);
  NativeFile turn = kNoFile;
  ReadWholeResult read = ReadWholeResult::Read;
  for (int attempt = 0;; ++attempt) {
    if (in_turns && turn == kNoFile) {
      *lock_busy = IsBusy(sysfile::TakeTurn(place, facts.owner, false, false, true, turn));
    }
    // Taken before reading: a writer at work meanwhile changes what a later
    // look finds.
    if (identity != nullptr) *identity = IdentityOf(file.file_);
    const FileVersion before = VersionOf(file);
    read = file.ReadAll(contents, failure);
    // Read outside any turn, while a turn that began meanwhile wrote it in
    // place: read again, in the wake of that turn. (Such a write only ever
    // adds to the file, so it shows in the file's size.)
    if (!in_turns || turn != kNoFile || *lock_busy || attempt == 2 || read != ReadWholeResult::Read ||
        VersionOf(file) == before || !file.Rewind()) {
      break;
    }
    contents.clear();
  }
  sysfile::EndTurn(place, turn, false);
  sysfile::ClosePlace(place);
  if (error != nullptr && read != ReadWholeResult::Read) *error = failure;
  return read;
}

FileIdentity IdentityOf(const RawFile& file) { return IdentityOf(file.file_); }

ReadWholeResult RawFile::ReadAll(std::string& contents, SystemError& error) {
  // The size was checked at the open, but the file may grow while it is
  // read: one byte past the limit is enough to know.
  contents.reserve(4096);
  char block[65536];
  while (contents.size() <= kWholeFileLimit) {
    const std::size_t room = kWholeFileLimit + 1 - contents.size();
    std::int64_t n = Read(block, room < sizeof block ? room : sizeof block);
    if (n < 0) {
      error = read_error_;
      contents.clear();
      return ReadWholeResult::Unreadable;
    }
    if (n == 0) return ReadWholeResult::Read;
    contents.append(block, static_cast<std::size_t>(n));
  }
  contents.clear();
#ifdef _WIN32
  error = SystemError{ERROR_FILE_TOO_LARGE};
#else
  error = SystemError{EFBIG};
#endif
  return ReadWholeResult::TooLarge;
}

}  // namespace cr
