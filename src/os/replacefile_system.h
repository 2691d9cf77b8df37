// What the file replacement (publish/replacefile.cpp) asks of the system:
// primitives of one step each, one implementation per system
// (replacefile_linux.cpp, replacefile_windows.cpp), gathered in a set,
// Primitives, that the policy is given. The policy, which road a file takes
// and what is refused, is written once over them. A primitive returns the
// failure of the call that failed (its step and the system's error, taken
// where it returned); none when it succeeded.
//
//   FileIdentity held;
//   if (const SystemError error = system.HeldIdentity(file, held)) return Fail(error);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/nativefile.h"
#include "os/rawfile.h"
#include "os/systemerror.h"
#include "text/codepage.h"

namespace cr {
namespace sysfile {

// What the open file is.
struct FileStatus {
  bool regular = false;
  bool frozen = false;      // no one may write it: no write permission bit at all, or the read-only attribute
  unsigned mode = 0;        // POSIX permission bits
  std::uint64_t owner = 0;  // POSIX user id
  std::uint64_t links = 1;
  FileIdentity identity;
};

// Opens the file at `path` for writing as a plain open by the running user
// would (links and their protections the system's; nothing truncated; only a
// FIFO without a reader waits, with `fifo_waits`); with `create`, a missing
// file is made empty and `created` set.
SystemError OpenTarget(const std::string& path, bool create, bool fifo_waits, NativeFile& file, bool& created);
SystemError Describe(NativeFile file, FileStatus& facts);

// Takes the advisory lock of the open `file`, shared or exclusive, without
// waiting: an error that IsBusy while another holds it.
SystemError TryLock(NativeFile file, bool exclusive);

// Where an open file lives: its folder (opened, on POSIX) and its name there.
struct Location {
  NativeFile folder = kNoFile;
  std::string folder_path;  // with its separator; empty for the current folder
  std::string name;
};
// The place of the open `file`, which was opened by `path` (text in `page`,
// which decides where a Windows path's folder ends): the folder of the file
// actually opened, as the system names it (a link followed). The name there
// is not checked to hold the file: IdentityAt tells.
SystemError FindLocation(NativeFile file, const std::string& path, const CodePage& page, Location& place);
// The folder where the system keeps temporary files, its `name` the one new
// files there are named after.
SystemError TempLocation(Location& place);
void CloseLocation(Location& place);

// Runs that write the file named `place.name` take turns by the lock of its
// turn file beside it, named by TurnFileName: made there by a run for its
// turn, readable and writable by its owner alone, and removed when the turn
// ends, so that only an account that may write the file can hold a turn and
// a lock any reader can take (of the file itself) counts for nothing.
//
// Takes a turn, shared or exclusive, making the turn file with `create` and
// waiting up to kLockWaitMs with `wait`: none with `turn` open; IsBusy when
// another held it too long; any other failure: no turns here (no turn file
// only its owner or `owner` can open, a file system without locks).
SystemError TakeTurn(const Location& place, std::uint64_t owner, bool exclusive, bool create, bool wait,
                     NativeFile& turn);
// Ends the turn held in `turn`; with `remove`, the turn file's name goes
// first, where it still names it.
void EndTurn(const Location& place, NativeFile& turn, bool remove);

// The identity of the open `file` as the call that reads a name's
// (IdentityAt) tells it, so that the two compare like with like; none when
// the system can't tell.
SystemError HeldIdentity(NativeFile file, FileIdentity& identity);
// The identity of what `name` in `place`'s folder is, itself (a link is not
// followed); exists == false when nothing is there.
FileIdentity IdentityAt(const Location& place, const std::string& name);

// Removes from `place`'s folder the new files that killed runs left of the
// file there, `old`: only what a run provably made, a regular file with one
// link, of the running user's or of `old`'s owner (whose a new file becomes),
// named by NewFileName and no longer locked by a live run. Files named so
// that are anything else are left, their paths added to `left_alone`.
void SweepLeftovers(const Location& place, const FileStatus& old, std::vector<std::string>& left_alone);

// A new file for the new contents.
struct NewFile {
  NativeFile file = kNoFile;
  std::string name;  // its name in the place's folder; empty while it has none
};
// The longest name a file in `place`'s folder may have.
std::size_t NameMax(const Location& place);
// True when a name made in `place`'s folder could not be removed again (an
// append-only folder takes new names but lets none go).
bool IsAppendOnly(const Location& place);
// A new file without a name in `place`'s folder, locked, read and write:
// nothing is left of it if the run dies. With `linkable`, one that LinkIn can
// give a name later. Unsupported where the file system or the system has no
// such file.
SystemError CreateUnnamed(const Location& place, bool linkable, NewFile& fresh);
// A new file named `name` in `place`'s folder, made there and by this call
// alone, read and write, that only its owner may open, locked while it lives
// where killed runs' files are swept, else marked to vanish with its last
// handle. IsTaken when the name is
// already someone's (or was swept away before the file was locked).
SystemError CreateNamed(const Location& place, const std::string& name, NewFile& fresh);
// Removes the staged `fresh` file's name, where an open file can lose it, so
// that nothing of it outlives the run; elsewhere it is already marked to go.
void DropName(const Location& place, NewFile& fresh);
// Gives the unnamed `fresh` file the name `name` in `place`'s folder.
SystemError LinkIn(const Location& place, const std::string& name, NewFile& fresh);
// Gives `fresh` the old file's owner and group (where allowed) and extended
// attributes, and of its permission bits the owner's alone: until it takes
// the old file's place no one else may open it (nor hold its lock).
SystemError CarryOver(NativeFile old_file, const FileStatus& old, NativeFile fresh);
// Gives `fresh` the old file's permission bits `old.mode`, just before it
// takes the old file's place (this also sets again what writing it may have
// cleared: an ordinary user's writes clear set-user-ID bits).
SystemError GiveOldMode(NativeFile fresh, const FileStatus& old);

SystemError Write(NativeFile file, const char* data, std::size_t size);
// A hint to start writing `size` bytes at `at` out to disk now.
void StartWriteOut(NativeFile file, std::uint64_t at, std::uint64_t size);
// Flushes to disk; a file of a kind that can't be flushed counts as flushed.
SystemError Sync(NativeFile file);

// Makes the whole `fresh` file outlive the run from here on (a file marked to
// vanish with its last handle no longer is).
SystemError MakeLasting(const NewFile& fresh);
// Swaps the names `name` and `place.name` in `place`'s folder in one step.
// Unsupported where the file system can't.
SystemError Exchange(const Location& place, const std::string& name);
// True where a file's name can be given to another while both files are
// open; where it can't, Rename wants them closed.
bool RenamesOpenFiles();
// Puts the file named `name` in `place`'s folder in the place of the file
// named `place.name`, keeping what the system keeps of the old one (Windows:
// its attributes, security and streams). IsRefused where the system won't
// replace that file by name (another volume, a bind mount, a reader holding
// it without sharing), both files left as they were.
SystemError Rename(const Location& place, const std::string& name);
// Opens the closed `fresh` file again by its name, to be read, and marked to
// vanish with its last handle.
SystemError Reopen(const Location& place, NewFile& fresh);
// Makes the names in `place`'s folder last (where a folder can be flushed).
void SyncFolder(const Location& place);

// Reserves room for `size` bytes of `file` without changing its size, so that
// a full disk is found before a byte changes; an error that IsUnsupported
// where the file system can't reserve.
SystemError Reserve(NativeFile file, std::uint64_t size);
// Copies the first `size` bytes of `from` over the start of `to`, with as few
// writes as memory allows (one for any page of a usual size); with `cut`,
// `to` then ends there. With `tail_first`, the bytes past `to`'s old end are
// written first, and a failure there (a full disk) cuts `to` back to its old
// length with none of its old bytes changed.
SystemError CopyOver(NativeFile from, NativeFile to, std::uint64_t size, bool cut, bool tail_first);

// Closes `fresh` and removes its name, if it has one and it still names it.
void Discard(const Location* place, NewFile& fresh);
// Removes `name` from `place`'s folder when it still names the open `file`.
void Unlink(const Location& place, const std::string& name, NativeFile file);
void Close(NativeFile& file);

// True where one thread can flush a file to disk while another goes on
// writing it, without the writes waiting for the flush.
extern const bool kFlushBesideWrites;

// The primitives as one set, which the policy is given and calls through: by
// default each member is the running system's primitive of the same name; a
// set of its own (a test's) replaces some, to behave as another system does
// or to fail where a test wants it to.
class Primitives {
 public:
  virtual ~Primitives() = default;
  virtual SystemError OpenTarget(const std::string& path, bool create, bool fifo_waits, NativeFile& file,
                                 bool& created) const {
    return sysfile::OpenTarget(path, create, fifo_waits, file, created);
  }
  virtual SystemError Describe(NativeFile file, FileStatus& facts) const { return sysfile::Describe(file, facts); }
  virtual SystemError TryLock(NativeFile file, bool exclusive) const { return sysfile::TryLock(file, exclusive); }
  virtual SystemError FindLocation(NativeFile file, const std::string& path, const CodePage& page,
                                   Location& place) const {
    return sysfile::FindLocation(file, path, page, place);
  }
  virtual SystemError TempLocation(Location& place) const { return sysfile::TempLocation(place); }
  virtual void CloseLocation(Location& place) const { sysfile::CloseLocation(place); }
  virtual SystemError TakeTurn(const Location& place, std::uint64_t owner, bool exclusive, bool create, bool wait,
                               NativeFile& turn) const {
    return sysfile::TakeTurn(place, owner, exclusive, create, wait, turn);
  }
  virtual void EndTurn(const Location& place, NativeFile& turn, bool remove) const {
    sysfile::EndTurn(place, turn, remove);
  }
  virtual SystemError HeldIdentity(NativeFile file, FileIdentity& identity) const {
    return sysfile::HeldIdentity(file, identity);
  }
  virtual FileIdentity IdentityAt(const Location& place, const std::string& name) const {
    return sysfile::IdentityAt(place, name);
  }
  virtual void SweepLeftovers(const Location& place, const FileStatus& old,
                              std::vector<std::string>& left_alone) const {
    sysfile::SweepLeftovers(place, old, left_alone);
  }
  virtual std::size_t NameMax(const Location& place) const { return sysfile::NameMax(place); }
  virtual bool IsAppendOnly(const Location& place) const { return sysfile::IsAppendOnly(place); }
  virtual SystemError CreateUnnamed(const Location& place, bool linkable, NewFile& fresh) const {
    return sysfile::CreateUnnamed(place, linkable, fresh);
  }
  virtual SystemError CreateNamed(const Location& place, const std::string& name, NewFile& fresh) const {
    return sysfile::CreateNamed(place, name, fresh);
  }
  virtual void DropName(const Location& place, NewFile& fresh) const { sysfile::DropName(place, fresh); }
  virtual SystemError LinkIn(const Location& place, const std::string& name, NewFile& fresh) const {
    return sysfile::LinkIn(place, name, fresh);
  }
  virtual SystemError CarryOver(NativeFile old_file, const FileStatus& old, NativeFile fresh) const {
    return sysfile::CarryOver(old_file, old, fresh);
  }
  virtual SystemError GiveOldMode(NativeFile fresh, const FileStatus& old) const {
    return sysfile::GiveOldMode(fresh, old);
  }
  virtual SystemError Write(NativeFile file, const char* data, std::size_t size) const {
    return sysfile::Write(file, data, size);
  }
  virtual void StartWriteOut(NativeFile file, std::uint64_t at, std::uint64_t size) const {
    sysfile::StartWriteOut(file, at, size);
  }
  virtual SystemError Sync(NativeFile file) const { return sysfile::Sync(file); }
  // True where one thread can Sync a file while another goes on writing it,
  // without the writes waiting for the flush.
  virtual bool FlushesBesideWrites() const { return kFlushBesideWrites; }
  virtual SystemError MakeLasting(const NewFile& fresh) const { return sysfile::MakeLasting(fresh); }
  virtual SystemError Exchange(const Location& place, const std::string& name) const {
    return sysfile::Exchange(place, name);
  }
  virtual bool RenamesOpenFiles() const { return sysfile::RenamesOpenFiles(); }
  // True when `error`, of Exchange or Rename, says the system won't replace
  // the file by name (IsRefused).
  virtual bool Refuses(SystemError error) const { return IsRefused(error); }
  virtual SystemError Rename(const Location& place, const std::string& name) const {
    return sysfile::Rename(place, name);
  }
  virtual SystemError Reopen(const Location& place, NewFile& fresh) const { return sysfile::Reopen(place, fresh); }
  virtual void SyncFolder(const Location& place) const { sysfile::SyncFolder(place); }
  virtual SystemError Reserve(NativeFile file, std::uint64_t size) const { return sysfile::Reserve(file, size); }
  virtual SystemError CopyOver(NativeFile from, NativeFile to, std::uint64_t size, bool cut, bool tail_first) const {
    return sysfile::CopyOver(from, to, size, cut, tail_first);
  }
  virtual void Discard(const Location* place, NewFile& fresh) const { sysfile::Discard(place, fresh); }
  virtual void Unlink(const Location& place, const std::string& name, NativeFile file) const {
    sysfile::Unlink(place, name, file);
  }
  virtual void Close(NativeFile& file) const { sysfile::Close(file); }
};
// The running system's set.
const Primitives& SystemPrimitives();

// Units of FileIdentity::modified in one second.
extern const std::int64_t kModifiedPerSecond;

// The new file's name for a file named `base`: the old name behind a dot
// (hidden, and plainly the page's or the settings file's to an operator),
// the program's own tag, which no person would choose for a file of theirs,
// and eight random letters and digits; `base` is cut to fit within
// `name_max` bytes.
std::string NewFileName(const std::string& base, std::size_t name_max);
// What every NewFileName(base, name_max) begins with.
std::string NewFilePrefix(const std::string& base, std::size_t name_max);
// True when `name` could be a new file's name that begins with `prefix`
// (a NewFilePrefix).
bool IsNewFileName(std::string_view name, std::string_view prefix);
// The turn file's name for a file named `base`: the old name behind a dot
// and the program's tag, `base` cut to fit within `name_max` bytes. Never a
// NewFileName.
std::string TurnFileName(const std::string& base, std::size_t name_max);

}  // namespace sysfile
}  // namespace cr
