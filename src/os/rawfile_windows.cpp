// Reading a file on Windows (os/rawfile.h).
#include <windows.h>

#include "os/rawfile.h"
#include "os/systemcalls_windows.h"

namespace cr {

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
  const HANDLE h = sys.CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastSystemError("CreateFileA");
  file_ = reinterpret_cast<NativeFile>(h);
  return SystemError();
}

std::int64_t RawFile::Read(char* data, std::size_t size) {
  DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!sys.ReadFile(H(file_), data, chunk, &got, nullptr)) {
    // A pipe whose writer went away is the end of the input, not an error.
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE) return 0;
    read_error_ = Failure{static_cast<int>(code), "ReadFile"};
    return -1;
  }
  return got;
}

FileVersion VersionOf(const RawFile& file) {
  FileVersion version;
  FILE_BASIC_INFO basic;
  LARGE_INTEGER size;
  const HANDLE h = H(file.file_);
  if (file.file_ == kNoFile || !sys.GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      !sys.GetFileSizeEx(h, &size)) {
    return version;
  }
  version.known = true;
  version.regular = sys.GetFileType(h) == FILE_TYPE_DISK && (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  version.size = static_cast<std::uint64_t>(size.QuadPart);
  version.modified = basic.LastWriteTime.QuadPart;
  version.changed = basic.ChangeTime.QuadPart;
  return version;
}

void WaitBeforeRereading(int milliseconds) { sys.Sleep(static_cast<DWORD>(milliseconds)); }

bool RawFile::Rewind() {
  LARGE_INTEGER start{};
  return sys.SetFilePointerEx(H(file_), start, nullptr, FILE_BEGIN) != 0;
}

bool RawFile::Close() {
  if (file_ == kNoFile) return true;
  bool ok = sys.CloseHandle(H(file_)) != 0;
  file_ = kNoFile;
  return ok;
}

ReadWholeResult RawFile::OpenWhole(const std::string& path, SystemError& error) {
  // A folder would only open with backup semantics; tell it apart first.
  const DWORD attributes = sys.GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = Failure{ERROR_DIRECTORY, "GetFileAttributesA"};
    return ReadWholeResult::NotRegular;
  }
  error = OpenForReading(path);
  if (error) return IsMissing(error) ? ReadWholeResult::Missing : ReadWholeResult::Unreadable;
  const HANDLE h = H(file_);
  if (sys.GetFileType(h) != FILE_TYPE_DISK) {
    error = Failure{ERROR_BAD_FILE_TYPE, "GetFileType"};
    return ReadWholeResult::NotRegular;
  }
  LARGE_INTEGER size;
  if (!sys.GetFileSizeEx(h, &size)) {
    error = LastSystemError("GetFileSizeEx");
    return ReadWholeResult::Unreadable;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > kWholeFileLimit) {
    error = Failure{ERROR_FILE_TOO_LARGE, "GetFileSizeEx"};
    return ReadWholeResult::TooLarge;
  }
  return ReadWholeResult::Read;
}

Failure TooLarge() { return Failure{ERROR_FILE_TOO_LARGE, "ReadFile"}; }

}  // namespace cr
