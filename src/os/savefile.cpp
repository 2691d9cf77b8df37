/*
 * Stores a byte string as a file's whole contents, with one implementation for Windows and one for
 * POSIX systems behind the same entry point. Both write and flush a temporary file in the target's
 * own folder, close it, and only then move it over the target, so a failure before the move leaves
 * the old bytes untouched. If the temporary file can't be opened, they overwrite the existing file
 * instead, which gives up that protection. Later failures don't take that fallback: the temporary
 * file is deleted and the result is false.
 */
#include "os/savefile.h"

#include <algorithm>
#include <cerrno>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cr {

namespace {

#ifdef _WIN32

bool WriteAll(HANDLE h, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile counts in 32 bits, so long data goes out in pieces of at most 1 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return FlushFileBuffers(h) != 0;
}

std::string FolderOf(const std::string& path) {
  // The separator stays on the folder: "a\b.txt" gives "a\", and a bare "b.txt" gives an empty
  // string, which the caller turns into ".".
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool RewriteInPlace(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Opening did not truncate the file; SetEndOfFile cuts at the position the writes reached, so 10
  // bytes over an old 25 leave 10.
  bool ok = WriteAll(h, bytes) && SetEndOfFile(h) != 0;
  ok = CloseHandle(h) != 0 && ok;
  return ok;
}

#else

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal came before any byte was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: a file that cannot be synced
}

// The file a chain of symbolic links ends at; the path itself when it is none.
std::string FollowLinks(std::string path) {
  // The bound stops links that form a loop.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), &target[0], target.size());
    if (n <= 0) return path;
    target.resize(static_cast<std::size_t>(n));
    // A relative target counts from the link's folder: "/a/link" pointing to "b" becomes "/a/b".
    if (target[0] != '/') {
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

bool RewriteInPlace(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Write over the old bytes before cutting the length, so that an
  // interruption leaves as much of a whole file as possible.
  bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  // Close comes first in the expression so that it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  return ok;
}

#endif

}  // namespace

#ifdef _WIN32

bool SaveFileSafely(const std::string& path, const std::string& bytes) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  const std::string folder = FolderOf(path);
  char temp[MAX_PATH + 1];
  // Passing 0 makes the call create the file as well as name it, so later failures must delete it.
  if (GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "cri", 0, temp) == 0) {
    return RewriteInPlace(path, bytes);
  }
  HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileA(temp);
    return RewriteInPlace(path, bytes);
  }
  bool ok = WriteAll(h, bytes);
  ok = CloseHandle(h) != 0 && ok;
  if (ok) {
    // ReplaceFileA keeps the old file's attributes; a file that does not
    // exist yet is simply moved into place.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      ok = ReplaceFileA(path.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
      if (!ok) ok = MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    } else {
      ok = MoveFileExA(temp, path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    }
  }
  if (!ok) DeleteFileA(temp);
  return ok;
}

#else

bool SaveFileSafely(const std::string& path, const std::string& bytes) {
  // Renaming over a symbolic link would replace the link, not its target.
  const std::string target = FollowLinks(path);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return false;  // never replace a folder or a device

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = folder + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL refuses a name already taken; only that error moves on to the next number.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return exists && RewriteInPlace(target, bytes);

  bool ok = true;
  // The umask may have narrowed the mode given to open; fchmod sets the old bits exactly.
  if (exists) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new contents are already in place, so a failure here does not change the result.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

#endif

}  // namespace cr
