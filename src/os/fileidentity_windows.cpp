#include "os/fileidentity.h"
#include "os/systemcalls_windows.h"

namespace cr {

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

}  // namespace cr
