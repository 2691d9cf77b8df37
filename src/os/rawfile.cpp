#include "os/rawfile.h"

#include "os/replacefile_system.h"

namespace cr {

// The failure of a file that grew past kWholeFileLimit while it was read
// (rawfile_linux.cpp, rawfile_windows.cpp).
Failure TooLarge();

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
  // Runs that write the file take turns by its turn file's lock (sysfile::
  // TakeTurn); a turn under way (its file is there) may be writing it in
  // place, and is waited for, and a file read without one is read again
  // when it changed meanwhile, so that a run writing it is never read half
  // way. Only an account that may write the file can hold a turn: a
  // reader's lock of the file itself counts for nothing. Where there are no
  // turns (no place, a file system without locks) the file is read as it is.
  sysfile::Location place;
  sysfile::FileStatus facts;
  const bool in_turns = lock_busy != nullptr && page != nullptr &&
                        !sysfile::FindLocation(file.file_, path, *page, place) && !sysfile::Describe(file.file_, facts);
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
  sysfile::CloseLocation(place);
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
  error = TooLarge();
  return ReadWholeResult::TooLarge;
}

}  // namespace cr
