#include "os/fileidentity.h"

#ifdef _WIN32
#include "os/systemcalls_windows.h"
#else
#include "os/systemcalls_linux.h"
#endif

namespace cr {

#ifdef _WIN32

FileIdentity IdentityOf(NativeFile file) {
  FileIdentity id;
  BY_HANDLE_FILE_INFORMATION info;
  if (file == kNoFile || !sys.GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &info)) return id;
  id.exists = true;
  id.device = info.dwVolumeSerialNumber;
  id.number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  id.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                          info.ftLastWriteTime.dwLowDateTime);
  return id;
}

FileIdentity IdentityOf(const std::string& path) {
  // Opening with no access rights still identifies the file, also one that
  // another process holds open, and a folder (backup semantics).
  HANDLE h = sys.CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FileIdentity();
  FileIdentity id = IdentityOf(reinterpret_cast<NativeFile>(h));
  sys.CloseHandle(h);
  return id;
}

#else

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.number = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

FileIdentity IdentityOf(NativeFile file) {
  struct stat st;
  return file != kNoFile && sys.fstat(static_cast<int>(file), &st) == 0 ? IdentityOf(st) : FileIdentity();
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  return sys.stat(path.c_str(), &st) == 0 ? IdentityOf(st) : FileIdentity();
}

#endif

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.device == b.device && a.number == b.number;
}

bool SameFile(const std::string& a, const std::string& b) { return SameFile(IdentityOf(a), IdentityOf(b)); }

}  // namespace cr
