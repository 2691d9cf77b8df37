// The replacement's primitives on Windows. The open itself refuses what
// Windows refuses (a read-only file, a running program, a file another
// process holds without sharing); ReplaceFileA keeps the old file's
// attributes, security and streams.
#include <algorithm>
#include <new>
#include <vector>

#include "os/lockwait.h"
#include "os/replacefile_system.h"
#include "os/systemcalls_windows.h"

namespace cr {
namespace sysfile {

namespace {

HANDLE H(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
NativeFile N(HANDLE h) { return h == INVALID_HANDLE_VALUE || h == nullptr ? kNoFile : reinterpret_cast<NativeFile>(h); }

// None when the call succeeded, else its error.
Failure ErrorUnless(bool succeeded, const char* step) { return succeeded ? Failure() : LastSystemError(step); }

// Marks or unmarks a file for deletion when its last handle closes: a new
// file marked so vanishes with a killed run.
bool DeleteOnClose(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO info;
  info.DeleteFile = on ? TRUE : FALSE;
  return sys.SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// The lock is taken on one byte far past any settings file's end: Windows
// locks are mandatory for the bytes they cover, and these are never read.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

SystemError WriteAll(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD put = 0;
    if (!sys.WriteFile(h, data, chunk, &put, nullptr)) return LastSystemError("WriteFile");
    if (put == 0) return Failure{ERROR_WRITE_FAULT, "WriteFile"};
    data += put;
    size -= put;
  }
  return SystemError();
}

bool Seek(HANDLE h, std::uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  return sys.SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

const std::int64_t kModifiedPerSecond = 10000000;
// The calls on one synchronous handle take turns: a WriteFile waits for a
// FlushFileBuffers under way on another thread.
const bool kFlushBesideWrites = false;

SystemError OpenTarget(const std::string& path, bool create, bool fifo_waits, NativeFile& file, bool& created) {
  (void)fifo_waits;  // Windows pipes are not opened by path here
  // Shared for deletion too, so that ReplaceFileA can later put the new file
  // in its place while this handle holds the lock.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h =
      sys.CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  created = false;
  if (h == INVALID_HANDLE_VALUE && create && GetLastError() == ERROR_FILE_NOT_FOUND) {
    h = sys.CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    created = true;
  }
  if (h == INVALID_HANDLE_VALUE) {
    created = false;
    // Windows says "access denied" for a folder too; a folder is no file
    // anyone has protected.
    const SystemError error = LastSystemError("CreateFileA");
    const DWORD attributes = sys.GetFileAttributesA(path.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return error.code == ERROR_ACCESS_DENIED && folder ? Failure{ERROR_DIRECTORY, "CreateFileA"} : error;
  }
  file = N(h);
  return SystemError();
}

SystemError Describe(NativeFile file, FileStatus& facts) {
  const DWORD type = sys.GetFileType(H(file));
  const SystemError typed = type == FILE_TYPE_UNKNOWN ? LastSystemError("GetFileType") : SystemError();
  BY_HANDLE_FILE_INFORMATION info;
  if (type != FILE_TYPE_DISK || !sys.GetFileInformationByHandle(H(file), &info)) {
    facts = FileStatus();
    // A pipe or a device is described as no regular file; a handle of no
    // known type is an error when the system says so.
    return typed;
  }
  facts.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  facts.frozen = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.links = info.nNumberOfLinks;
  facts.identity = IdentityOf(file);
  return SystemError();
}

SystemError TryLock(NativeFile file, bool exclusive) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return ErrorUnless(sys.LockFileEx(H(file), flags, 0, 1, 0, &at) != 0, "LockFileEx");
}

SystemError TakeTurn(const Location& place, std::uint64_t owner, bool exclusive, bool create, bool wait,
                     NativeFile& turn) {
  (void)owner;  // the security the file is made with says who may open it
  Close(turn);
  const std::string path = place.folder_path + TurnFileName(place.name, NameMax(place));
  // Made with access for its owner, the system and administrators alone (a
  // protected list, nothing inherited from the folder): no reader of the
  // page can open it, so no reader can hold its lock. Where the system can't
  // make that list, the folder's rules apply.
  PSECURITY_DESCRIPTOR owner_only = nullptr;
  sys.ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1,
                                                           &owner_only, nullptr);
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = owner_only;
  // A turn file is removed at the end of each turn: one found without its
  // name once locked was removed by the turn that ended, and is opened anew.
  SystemError error{ERROR_BUSY};
  for (int attempt = 0; attempt < 16; ++attempt) {
    HANDLE h = sys.CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, owner_only ? &security : nullptr,
                               create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = LastSystemError("CreateFileA");
      break;
    }
    const NativeFile file = N(h);
    const auto try_lock = [&] { return TryLock(file, exclusive); };
    error = wait ? WaitForLock(try_lock) : try_lock();
    if (!error && SameFile(IdentityOf(path), IdentityOf(file))) {
      turn = file;
      break;
    }
    sys.CloseHandle(h);
    if (error) break;
    error = Failure{ERROR_BUSY, "LockFileEx"};
  }
  if (owner_only != nullptr) sys.LocalFree(owner_only);
  return error;
}

void EndTurn(const Location& place, NativeFile& turn, bool remove) {
  (void)place;
  // Marked, the file goes with the last handle; a run that opened it
  // meanwhile finds it without its name once it holds the lock.
  if (remove && turn != kNoFile) DeleteOnClose(H(turn), true);
  Close(turn);
}

SystemError FindLocation(NativeFile file, const std::string& path, const CodePage& page, Location& place) {
  (void)file;
  // Windows opens no link on its own behalf here: the path names the file.
  const std::size_t start = WindowsNameStart(path, page);
  place.folder = kNoFile;
  place.folder_path = path.substr(0, start);
  place.name = path.substr(start);
  return place.name.empty() ? Failure{ERROR_INVALID_NAME, "FindLocation"} : SystemError();
}

SystemError TempLocation(Location& place) {
  char temp[MAX_PATH + 1];
  const DWORD n = sys.GetTempPathA(sizeof temp, temp);
  if (n == 0) return LastSystemError("GetTempPathA");
  if (n > MAX_PATH) return Failure{ERROR_FILENAME_EXCED_RANGE, "GetTempPathA"};
  place = Location();
  place.folder_path.assign(temp, n);
  place.name = "closure-report";
  return SystemError();
}

void CloseLocation(Location& place) { place = Location(); }

SystemError HeldIdentity(NativeFile file, FileIdentity& identity) {
  identity = IdentityOf(file);
  return identity.exists ? SystemError() : LastSystemError("GetFileInformationByHandle");
}

FileIdentity IdentityAt(const Location& place, const std::string& name) { return IdentityOf(place.folder_path + name); }

void SweepLeftovers(const Location& place, const FileStatus& old, std::vector<std::string>& left_alone) {
  // A new file is marked for deletion on close from its making to the
  // moment it is whole and takes the old file's place: a killed run leaves
  // nothing to sweep.
  (void)place, (void)old, (void)left_alone;
}

std::size_t NameMax(const Location& place) {
  // The whole path must stay under MAX_PATH, and a name within 255.
  const std::size_t used = place.folder_path.size();
  return std::min<std::size_t>(used < MAX_PATH - 1 ? MAX_PATH - 1 - used : 0, 255);
}

bool IsAppendOnly(const Location& place) {
  (void)place;
  return false;
}

SystemError CreateUnnamed(const Location& place, bool linkable, NewFile& fresh) {
  (void)place, (void)linkable, (void)fresh;  // every file has a name
  return Unsupported("CreateUnnamed");
}

SystemError CreateNamed(const Location& place, const std::string& name, NewFile& fresh) {
  // DELETE access, to mark the file for deletion with a killed run.
  HANDLE h = sys.CreateFileA((place.folder_path + name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastSystemError("CreateFileA");
  DeleteOnClose(h, true);
  fresh.file = N(h);
  fresh.name = name;
  return SystemError();
}

void DropName(const Location& place, NewFile& fresh) {
  (void)place;  // an open file keeps its name; marked, it goes with its handle
  fresh.name.clear();
}

SystemError LinkIn(const Location& place, const std::string& name, NewFile& fresh) {
  (void)place, (void)name, (void)fresh;  // no unnamed files to link in
  return Unsupported("LinkIn");
}

SystemError CarryOver(NativeFile old_file, const FileStatus& old, NativeFile fresh) {
  (void)old_file, (void)old, (void)fresh;  // ReplaceFileA carries everything over
  return SystemError();
}

SystemError GiveOldMode(NativeFile fresh, const FileStatus& old) {
  (void)fresh, (void)old;  // writes clear nothing that ReplaceFileA keeps
  return SystemError();
}

SystemError Write(NativeFile file, const char* data, std::size_t size) { return WriteAll(H(file), data, size); }

void StartWriteOut(NativeFile file, std::uint64_t at, std::uint64_t size) { (void)file, (void)at, (void)size; }

SystemError Sync(NativeFile file) {
  // A pipe or a device has nothing to flush.
  return ErrorUnless(sys.GetFileType(H(file)) != FILE_TYPE_DISK || sys.FlushFileBuffers(H(file)) != 0,
                     "FlushFileBuffers");
}

SystemError MakeLasting(const NewFile& fresh) {
  return ErrorUnless(DeleteOnClose(H(fresh.file), false), "SetFileInformationByHandle");
}

SystemError Exchange(const Location& place, const std::string& name) {
  (void)place, (void)name;  // Windows has no exchange of names
  return Unsupported("Exchange");
}

// ReplaceFileA wants both files to itself.
bool RenamesOpenFiles() { return false; }

SystemError Rename(const Location& place, const std::string& name) {
  const std::string target = place.folder_path + place.name;
  const std::string temp = place.folder_path + name;
  return ErrorUnless(
      sys.ReplaceFileA(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0,
      "ReplaceFileA");
}

SystemError Reopen(const Location& place, NewFile& fresh) {
  HANDLE h =
      sys.CreateFileA((place.folder_path + fresh.name).c_str(), GENERIC_READ | DELETE,
                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastSystemError("CreateFileA");
  DeleteOnClose(h, true);
  fresh.file = N(h);
  return SystemError();
}

void SyncFolder(const Location& place) { (void)place; }  // ReplaceFileA's names last as they are

SystemError Reserve(NativeFile file, std::uint64_t size) {
  // Only room past the end is reserved: an allocation below the file's size
  // would cut the old file before a new byte is written.
  LARGE_INTEGER now;
  if (!sys.GetFileSizeEx(H(file), &now)) return LastSystemError("GetFileSizeEx");
  if (size <= static_cast<std::uint64_t>(now.QuadPart)) return SystemError();
  FILE_ALLOCATION_INFO info;
  info.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (sys.SetFileInformationByHandle(H(file), FileAllocationInfo, &info, sizeof info)) return SystemError();
  // Only a full disk is known to be one; anything else, the file system
  // does not reserve.
  const SystemError error = LastSystemError("SetFileInformationByHandle");
  return error.code == ERROR_DISK_FULL || error.code == ERROR_HANDLE_DISK_FULL ? error
                                                                               : Unsupported(error.step, error.code);
}

namespace {

// Copies bytes [begin, end) of `from` to the same place in `to`: all read
// first, then written in one go where memory allows.
SystemError CopyRange(HANDLE from, HANDLE to, std::uint64_t begin, std::uint64_t end) {
  constexpr std::uint64_t kOneWrite = std::uint64_t{64} << 20;
  std::size_t piece = static_cast<std::size_t>(std::min(end - begin, kOneWrite));
  std::vector<char> block;
  while (piece > 0) {
    try {
      block.resize(piece);
      break;
    } catch (const std::bad_alloc&) {
      piece /= 2;
    }
  }
  if (begin < end && block.empty()) return Failure{ERROR_NOT_ENOUGH_MEMORY, "new"};
  for (std::uint64_t at = begin; at < end;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - at));
    if (!Seek(from, at) || !Seek(to, at)) return LastSystemError("SetFilePointerEx");
    for (std::size_t got = 0; got < size;) {
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
      if (!sys.ReadFile(from, block.data() + got, want, &n, nullptr)) return LastSystemError("ReadFile");
      if (n == 0) return Failure{ERROR_HANDLE_EOF, "ReadFile"};
      got += n;
    }
    if (const SystemError error = WriteAll(to, block.data(), size)) return error;
    at += size;
  }
  return SystemError();
}

}  // namespace

SystemError CopyOver(NativeFile from, NativeFile to, std::uint64_t size, bool cut, bool tail_first) {
  LARGE_INTEGER was;
  if (!sys.GetFileSizeEx(H(to), &was)) return LastSystemError("GetFileSizeEx");
  const std::uint64_t old_size = static_cast<std::uint64_t>(was.QuadPart);
  std::uint64_t head = size;
  if (tail_first && size > old_size) {
    // Only what lies past the old end needs new room: written first, a full
    // disk is found while every old byte is still as it was.
    if (const SystemError error = CopyRange(H(from), H(to), old_size, size)) {
      if (Seek(H(to), old_size)) sys.SetEndOfFile(H(to));
      return error;
    }
    head = old_size;
  }
  if (const SystemError error = CopyRange(H(from), H(to), 0, head)) return error;
  if (!cut || old_size <= size) return SystemError();
  return ErrorUnless(Seek(H(to), size) && sys.SetEndOfFile(H(to)) != 0, "SetEndOfFile");
}

void Discard(const Location* place, NewFile& fresh) {
  // Marked for deletion on close: closing removes it. One already closed,
  // whole (a replacement that failed), is removed by its name.
  if (fresh.file != kNoFile) {
    DeleteOnClose(H(fresh.file), true);
  } else if (!fresh.name.empty() && place != nullptr) {
    sys.DeleteFileA((place->folder_path + fresh.name).c_str());
  }
  fresh.name.clear();
  Close(fresh.file);
}

void Unlink(const Location& place, const std::string& name, NativeFile file) {
  const std::string path = place.folder_path + name;
  if (SameFile(IdentityOf(path), IdentityOf(file))) sys.DeleteFileA(path.c_str());
}

void Close(NativeFile& file) {
  if (file != kNoFile) sys.CloseHandle(H(file));
  file = kNoFile;
}

}  // namespace sysfile

}  // namespace cr
