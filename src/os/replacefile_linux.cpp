// The replacement's primitives on Linux. They use what Linux alone has
// (O_PATH, O_TMPFILE, AT_EMPTY_PATH, renameat2 with RENAME_EXCHANGE,
// fallocate, /proc/self/fd), so this file builds for Linux and no other
// POSIX system; where a Linux file system lacks one (an unnamed file, an
// exchange, a reservation) the primitive says so and the policy takes
// another road.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "os/lockwait.h"
#include "os/replacefile_system.h"
#include "os/retry.h"
#include "os/systemcalls_linux.h"

namespace cr {
namespace sysfile {

namespace {

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif
#ifndef FALLOC_FL_KEEP_SIZE
#define FALLOC_FL_KEEP_SIZE 0x01
#endif

int Fd(NativeFile file) { return static_cast<int>(file); }

// None when the call succeeded, else its error.
Failure ErrorUnless(bool succeeded, const char* step) { return succeeded ? Failure() : LastSystemError(step); }

// `error`, or, where it is one of the three ways Linux says a feature is
// missing (by file system and kernel), the failure that says so.
Failure UnsupportedOr(Failure error) {
  const int code = error.code;
  return code == EOPNOTSUPP || code == ENOSYS || code == EINVAL ? Unsupported(error.step, code) : error;
}

std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::size_t FolderNameMax(int folder) {
  const long n = sys.fpathconf(folder, _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : NAME_MAX;
}

// True when `name` in `folder` is the open file `fd`.
bool Names(int folder, const std::string& name, int fd) {
  struct stat at, open;
  return sys.fstatat(folder, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 && sys.fstat(fd, &open) == 0 &&
         SameFile(IdentityOf(at), IdentityOf(open));
}

// The folder of `path`, with its separator (empty for none), and its name.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t start = PosixNameStart(path);
  folder = path.substr(0, start);
  name = path.substr(start);
}

// The name the system gives the open file, split into folder and name; false
// for a file without a name (removed meanwhile) or without /proc.
bool NameOf(int fd, std::string& folder, std::string& name) {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = sys.readlink(SelfPath(fd).c_str(), &path[0], path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') return false;
  path.resize(static_cast<std::size_t>(n));
  SplitPath(path, folder, name);
  return !name.empty();
}

}  // namespace

const std::int64_t kModifiedPerSecond = 1000000000;
// fsync waits for the pages under writeback; write() goes on filling others.
const bool kFlushBesideWrites = true;

SystemError OpenTarget(const std::string& path, bool create, bool fifo_waits, NativeFile& file, bool& created) {
  // The system follows links with its own protections and refuses what it
  // refuses; a FIFO waits for a reader only with `fifo_waits`, as any writer
  // of one waits.
  // No O_TRUNC: nothing of the old file changes until the new one is whole.
  // O_NONBLOCK: neither a device nor a FIFO without a reader holds the open.
  // O_CREAT as a plain open has it, so that the system's protections of
  // sticky folders (a planted link, another user's file) apply as they would.
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
  created = false;
  int fd = -1;
  SystemError error;
  bool dangling = false;
  if (create) {
    fd = Retrying([&] { return sys.open(path.c_str(), flags | O_EXCL, 0666); });
    if (fd >= 0) created = true;
    if (fd < 0) error = LastSystemError("open");
    if (error.code == EEXIST) {
      // O_EXCL never follows a link; a link that names no file yet has the
      // plain open below create that file, which a failed run then removes.
      struct stat st;
      dangling = sys.lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && sys.stat(path.c_str(), &st) != 0 &&
                 errno == ENOENT;
    }
  }
  if (fd < 0 && (!create || error.code == EEXIST)) {
    fd = Retrying([&] { return sys.open(path.c_str(), flags, 0666); });
    if (fd < 0) error = LastSystemError("open");
    struct stat st;
    if (fd >= 0 && dangling && sys.fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
      created = true;
    }
  }
  if (fd < 0 && error.code == ENXIO && fifo_waits) {
    // A FIFO with no reader yet: wait for one, as any writer of one does.
    fd = Retrying([&] { return sys.open(path.c_str(), flags & ~O_NONBLOCK, 0666); });
    if (fd < 0) error = LastSystemError("open");
  }
  if (fd < 0) return error;
  const int status = sys.fcntl(fd, F_GETFL, 0);
  if (status != -1) sys.fcntl(fd, F_SETFL, status & ~O_NONBLOCK);  // writes wait as usual
  file = fd;
  return SystemError();
}

SystemError Describe(NativeFile file, FileStatus& facts) {
  struct stat st;
  if (sys.fstat(Fd(file), &st) != 0) return LastSystemError("fstat");
  facts.regular = S_ISREG(st.st_mode);
  facts.frozen = (st.st_mode & 0222) == 0;
  facts.mode = st.st_mode & 07777;
  facts.owner = static_cast<std::uint64_t>(st.st_uid);
  facts.links = static_cast<std::uint64_t>(st.st_nlink);
  facts.identity = IdentityOf(st);
  return SystemError();
}

SystemError TryLock(NativeFile file, bool exclusive) {
  // flock rather than fcntl locks: it locks the open file, whatever it was
  // opened for (a read lock of fcntl needs a descriptor open for reading),
  // a lock is never dropped because another descriptor of the same file
  // closes, and on NFS Linux carries it to the server as a whole-file lock.
  return ErrorUnless(Retrying([&] { return sys.flock(Fd(file), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }) == 0,
                     "flock");
}

SystemError TakeTurn(const Location& place, std::uint64_t owner, bool exclusive, bool create, bool wait,
                     NativeFile& turn) {
  // The turn file is opened (made where `create` and the system allow),
  // locked, and its name checked to still hold it; one that is not such a
  // file (a link, another user's, one others may open) means no turns here.
  Close(turn);
  const int folder = Fd(place.folder);
  const std::string name = TurnFileName(place.name, FolderNameMax(folder));
  // Made readable and writable by its owner alone: no one else can open it,
  // so no one else can hold its lock. Opened as a plain open would, so that
  // the system's protections of sticky folders (another user's file there
  // under fs.protected_regular) refuse what they refuse: no turns then.
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
  // A turn file is removed at the end of each turn: one found without its
  // name once locked was removed by the turn that ended, and is opened anew.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = Retrying([&] { return sys.openat(folder, name.c_str(), flags, 0600); });
    if (fd < 0) return LastSystemError("openat");
    struct stat st;
    if (sys.fstat(fd, &st) != 0) {
      const SystemError error = LastSystemError("fstat");
      sys.close(fd);
      return error;
    }
    // What a run makes, given over to the file's owner where the run may
    // (as root over the web server's page), so that runs as either take
    // turns by it. Anything else under its name (planted, or opened to
    // others since) is not a turn file, and is left as it is.
    const uid_t self = sys.geteuid();
    if (S_ISREG(st.st_mode) && st.st_uid == self && static_cast<std::uint64_t>(st.st_uid) != owner && self == 0 &&
        sys.fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(-1)) == 0) {
      st.st_uid = static_cast<uid_t>(owner);
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & 077) != 0 ||
        (st.st_uid != self && static_cast<std::uint64_t>(st.st_uid) != owner)) {
      sys.close(fd);
      return Failure{EPERM, "fstat"};
    }
    const auto try_lock = [&] {
      return ErrorUnless(Retrying([&] { return sys.flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }) == 0,
                         "flock");
    };
    const SystemError locked = wait ? WaitForLock(try_lock) : try_lock();
    if (locked) {
      sys.close(fd);
      return locked;
    }
    if (Names(folder, name, fd)) {
      turn = fd;
      return SystemError();
    }
    sys.close(fd);
  }
  return Failure{ENOLCK, "flock"};  // never taken for one held too long
}

void EndTurn(const Location& place, NativeFile& turn, bool remove) {
  if (turn == kNoFile) return;
  if (remove && place.folder != kNoFile) {
    const int folder = Fd(place.folder);
    const std::string name = TurnFileName(place.name, FolderNameMax(folder));
    if (Names(folder, name, Fd(turn))) sys.unlinkat(folder, name.c_str(), 0);
  }
  Close(turn);
}

SystemError FindLocation(NativeFile file, const std::string& path, const CodePage& /*page*/, Location& place) {
  CloseLocation(place);
  // The folder of the file the system opened, by the name the system keeps
  // for it (a link followed, the real folder); without /proc, the path given.
  std::string folder, name;
  if (!NameOf(Fd(file), folder, name)) SplitPath(path, folder, name);
  if (name.empty()) return Failure{ENOENT, "readlink"};
  const std::string open_as = folder.empty() ? "." : folder;
  int dir = Retrying([&] { return sys.open(open_as.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (dir < 0) dir = Retrying([&] { return sys.open(open_as.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  if (dir < 0) return LastSystemError("open");
  place.folder = dir;
  place.folder_path = folder;
  place.name = name;
  return SystemError();
}

SystemError TempLocation(Location& place) {
  CloseLocation(place);
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  const int dir = Retrying([&] { return sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (dir < 0) return LastSystemError("open");
  place.folder = dir;
  place.folder_path = folder + "/";
  place.name = "closure-report";
  return SystemError();
}

void CloseLocation(Location& place) {
  if (place.folder != kNoFile) sys.close(Fd(place.folder));
  place = Location();
}

SystemError HeldIdentity(NativeFile file, FileIdentity& identity) {
  struct stat st;
  if (sys.fstatat(Fd(file), "", &st, AT_EMPTY_PATH) != 0) return LastSystemError("fstatat");
  identity = IdentityOf(st);
  return SystemError();
}

FileIdentity IdentityAt(const Location& place, const std::string& name) {
  struct stat st;
  return sys.fstatat(Fd(place.folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? IdentityOf(st) : FileIdentity();
}

void SweepLeftovers(const Location& place, const FileStatus& old, std::vector<std::string>& left_alone) {
  const int folder = Fd(place.folder);
  const int list_fd = Retrying([&] { return sys.openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (list_fd < 0) return;
  DIR* list = sys.fdopendir(list_fd);
  if (list == nullptr) {
    sys.close(list_fd);
    return;
  }
  // What a run makes: a regular file of its own with one name, or, made by
  // root over another user's file, of that user's. Anything else under such
  // a name (a FIFO, a link, another user's file, an operator's copy linked to
  // the page) was put there by someone else, and is theirs.
  const uid_t self = sys.geteuid();
  const auto made_by_a_run = [&](const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 &&
           (st.st_uid == self || static_cast<std::uint64_t>(st.st_uid) == old.owner);
  };
  // The folder may be a web server's, with thousands of files: each entry
  // costs a comparison with the prefix, built once.
  const std::string prefix = NewFilePrefix(place.name, FolderNameMax(folder));
  while (const struct dirent* entry = sys.readdir(list)) {
    if (!IsNewFileName(entry->d_name, prefix)) continue;
    const std::string name = entry->d_name;
    struct stat seen;
    if (sys.fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (!made_by_a_run(seen)) {
      left_alone.push_back(place.folder_path + name);
      continue;
    }
    const int fd = Retrying(
        [&] { return sys.openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0); });
    if (fd < 0) continue;
    // A live run holds its new file's lock, and, while an old file is out of
    // its place under such a name, that file's: a lock that can be taken is a
    // dead run's.
    struct stat st;
    if (sys.fstat(fd, &st) == 0 && SameFile(IdentityOf(st), IdentityOf(seen)) && made_by_a_run(st) &&
        Retrying([&] { return sys.flock(fd, LOCK_EX | LOCK_NB); }) == 0 && Names(folder, name, fd)) {
      sys.unlinkat(folder, name.c_str(), 0);
    }
    sys.close(fd);
  }
  sys.closedir(list);
}

std::size_t NameMax(const Location& place) { return FolderNameMax(Fd(place.folder)); }

bool IsAppendOnly(const Location& place) {
  int flags = 0;
  return sys.ioctl(Fd(place.folder), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

SystemError CreateUnnamed(const Location& place, bool linkable, NewFile& fresh) {
  const int fd = Retrying([&] { return sys.openat(Fd(place.folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  if (fd < 0) {
    // Each says there are no unnamed files here: a file system without them,
    // a kernel from before them (EISDIR), one that doesn't know the flag.
    const SystemError error = LastSystemError("openat");
    const int code = error.code;
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL || code == ENOENT ? Unsupported("openat", code)
                                                                                    : error;
  }
  // An unnamed file is linked in by its name under /proc.
  if (linkable && sys.access(SelfPath(fd).c_str(), F_OK) != 0) {
    sys.close(fd);
    return Unsupported("access");
  }
  // Locked already, for the moment it has a name.
  Retrying([&] { return sys.flock(fd, LOCK_EX); });
  fresh.file = fd;
  return SystemError();
}

SystemError CreateNamed(const Location& place, const std::string& name, NewFile& fresh) {
  const int folder = Fd(place.folder);
  const int fd = Retrying(
      [&] { return sys.openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
  if (fd < 0) return LastSystemError("openat");
  Retrying([&] { return sys.flock(fd, LOCK_EX); });
  struct stat st;
  if (sys.fstat(fd, &st) != 0 || st.st_nlink == 0) {
    // Taken for a leftover between its making and its lock.
    sys.close(fd);
    return Failure{EEXIST, "fstat"};
  }
  fresh.file = fd;
  fresh.name = name;
  return SystemError();
}

void DropName(const Location& place, NewFile& fresh) {
  if (!fresh.name.empty()) sys.unlinkat(Fd(place.folder), fresh.name.c_str(), 0);
  fresh.name.clear();
}

SystemError LinkIn(const Location& place, const std::string& name, NewFile& fresh) {
  const std::string self = SelfPath(Fd(fresh.file));
  if (Retrying([&] { return sys.linkat(AT_FDCWD, self.c_str(), Fd(place.folder), name.c_str(), AT_SYMLINK_FOLLOW); }) !=
      0) {
    return LastSystemError("linkat");
  }
  fresh.name = name;
  return SystemError();
}

namespace {
// The extended attributes of the open file `from` (which carry access
// control lists too) set on `to`; an error when one of them can't be.
SystemError CopyAttributes(int from, int to) {
  std::vector<char> names(1024);
  ssize_t n;
  for (;;) {
    n = sys.flistxattr(from, names.data(), names.size());
    if (n >= 0) break;
    if (errno == ENOTSUP) return SystemError();  // a file system without any
    if (errno != ERANGE || names.size() > (1u << 20)) return LastSystemError("flistxattr");
    names.resize(names.size() * 4);
  }
  std::vector<char> value(1024);
  for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    const char* name = names.data() + at;
    ssize_t size;
    for (;;) {
      size = sys.fgetxattr(from, name, value.data(), value.size());
      if (size >= 0) break;
      if (errno == ENODATA) break;  // removed meanwhile
      if (errno != ERANGE || value.size() > (1u << 20)) return LastSystemError("fgetxattr");
      value.resize(value.size() * 4);
    }
    if (size < 0) continue;
    if (sys.fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0)
      return LastSystemError("fsetxattr");
  }
  return SystemError();
}
}  // namespace

SystemError CarryOver(NativeFile old_file, const FileStatus& old, NativeFile fresh) {
  struct stat was, made;
  if (sys.fstat(Fd(old_file), &was) != 0 || sys.fstat(Fd(fresh), &made) != 0) return LastSystemError("fstat");
  // Owner and group first: changing them clears set-user-ID bits.
  if ((made.st_uid != was.st_uid || made.st_gid != was.st_gid) && sys.fchown(Fd(fresh), was.st_uid, was.st_gid) != 0) {
    return LastSystemError("fchown");
  }
  if (const SystemError error = CopyAttributes(Fd(old_file), Fd(fresh))) return error;
  // The owner's bits alone until GiveOldMode: an access control list copied
  // above is masked too (its mask is the group bits), and comes back whole
  // with the old mode.
  return ErrorUnless(sys.fchmod(Fd(fresh), old.mode & S_IRWXU) == 0, "fchmod");
}

SystemError GiveOldMode(NativeFile fresh, const FileStatus& old) {
  return ErrorUnless(sys.fchmod(Fd(fresh), old.mode) == 0, "fchmod");
}

SystemError Write(NativeFile file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = Retrying([&] { return sys.write(Fd(file), data, size); });
    if (n <= 0) return n == 0 ? Failure{EIO, "write"} : LastSystemError("write");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return SystemError();
}

void StartWriteOut(NativeFile file, std::uint64_t at, std::uint64_t size) {
#ifdef SYNC_FILE_RANGE_WRITE
  // A hint: errors are reported by the final fsync.
  sys.sync_file_range(Fd(file), static_cast<off_t>(at), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
  (void)file, (void)at, (void)size;
#endif
}

SystemError Sync(NativeFile file) {
  if (Retrying([&] { return sys.fsync(Fd(file)); }) == 0 || errno == EINVAL || errno == EROFS) return SystemError();
  return LastSystemError("fsync");
}

SystemError MakeLasting(const NewFile& fresh) {
  (void)fresh;  // a named file lasts as it is
  return SystemError();
}

SystemError Exchange(const Location& place, const std::string& name) {
  const int dir = Fd(place.folder);
  if (Retrying([&] { return sys.renameat2(dir, name.c_str(), dir, place.name.c_str(), RENAME_EXCHANGE); }) == 0) {
    return Failure();
  }
  return UnsupportedOr(LastSystemError("renameat2"));
}

bool RenamesOpenFiles() { return true; }

SystemError Rename(const Location& place, const std::string& name) {
  const int dir = Fd(place.folder);
  return ErrorUnless(Retrying([&] { return sys.renameat2(dir, name.c_str(), dir, place.name.c_str(), 0); }) == 0,
                     "renameat2");
}

SystemError Reopen(const Location& place, NewFile& fresh) {
  const int fd = Retrying([&] {
    return sys.openat(Fd(place.folder), fresh.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                      0);
  });
  if (fd < 0) return LastSystemError("openat");
  fresh.file = fd;
  return SystemError();
}

void SyncFolder(const Location& place) { sys.fsync(Fd(place.folder)); }  // an O_PATH folder can't be: no matter

SystemError Reserve(NativeFile file, std::uint64_t size) {
  if (size == 0) return SystemError();
  if (Retrying([&] { return sys.fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)); }) == 0) {
    return Failure();
  }
  return UnsupportedOr(LastSystemError("fallocate"));
}

namespace {

SystemError ReadAt(int fd, char* data, std::size_t size, std::uint64_t at) {
  while (size > 0) {
    const ssize_t got = Retrying([&] { return sys.pread(fd, data, size, static_cast<off_t>(at)); });
    // The staged file shorter than written: never so.
    if (got <= 0) return got == 0 ? Failure{EIO, "pread"} : LastSystemError("pread");
    data += got;
    size -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return SystemError();
}

SystemError WriteAt(int fd, const char* data, std::size_t size, std::uint64_t at) {
  while (size > 0) {
    const ssize_t put = Retrying([&] { return sys.pwrite(fd, data, size, static_cast<off_t>(at)); });
    if (put <= 0) return put == 0 ? Failure{EIO, "pwrite"} : LastSystemError("pwrite");
    data += put;
    size -= static_cast<std::size_t>(put);
    at += static_cast<std::uint64_t>(put);
  }
  return SystemError();
}

// Copies bytes [begin, end) of `from` to the same place in `to`: all read
// first, then written with one call, so that a page of any usual size is
// mixed only for the moment of that one call. A page larger than memory
// allows goes in the largest pieces it does.
SystemError CopyRange(int from, int to, std::uint64_t begin, std::uint64_t end) {
  constexpr std::uint64_t kOneWrite = std::uint64_t{64} << 20;
  std::size_t piece = static_cast<std::size_t>(std::min(end - begin, kOneWrite));
  std::unique_ptr<char[]> buffer;
  while (piece > 0 && !(buffer = std::unique_ptr<char[]>(new (std::nothrow) char[piece]))) piece /= 2;
  for (std::uint64_t at = begin; at < end;) {
    if (!buffer) return Failure{ENOMEM, "new"};
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(piece, end - at));
    if (const SystemError error = ReadAt(from, buffer.get(), size, at)) return error;
    if (const SystemError error = WriteAt(to, buffer.get(), size, at)) return error;
    at += size;
  }
  return SystemError();
}

}  // namespace

SystemError CopyOver(NativeFile from, NativeFile to, std::uint64_t size, bool cut, bool tail_first) {
  struct stat st;
  if (sys.fstat(Fd(to), &st) != 0) return LastSystemError("fstat");
  const std::uint64_t old_size = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t head = size;
  if (tail_first && size > old_size) {
    // Only what lies past the old end needs new room: written first, a full
    // disk is found while every old byte is still as it was.
    if (const SystemError error = CopyRange(Fd(from), Fd(to), old_size, size)) {
      Retrying([&] { return sys.ftruncate(Fd(to), static_cast<off_t>(old_size)); });
      return error;
    }
    head = old_size;
  }
  if (const SystemError error = CopyRange(Fd(from), Fd(to), 0, head)) return error;
  if (!cut || old_size <= size) return SystemError();
  return ErrorUnless(Retrying([&] { return sys.ftruncate(Fd(to), static_cast<off_t>(size)); }) == 0, "ftruncate");
}

void Discard(const Location* place, NewFile& fresh) {
  if (!fresh.name.empty() && place != nullptr && fresh.file != kNoFile) Unlink(*place, fresh.name, fresh.file);
  fresh.name.clear();
  Close(fresh.file);
}

void Unlink(const Location& place, const std::string& name, NativeFile file) {
  if (place.folder != kNoFile && Names(Fd(place.folder), name, Fd(file))) {
    sys.unlinkat(Fd(place.folder), name.c_str(), 0);
  }
}

void Close(NativeFile& file) {
  if (file != kNoFile) sys.close(Fd(file));
  file = kNoFile;
}

}  // namespace sysfile

}  // namespace cr
