// Which file a name or an open file is: the one identity of a file on every
// system, and the one test of whether two are the same file.
#pragma once

#include <cstdint>
#include <string>

#include "os/nativefile.h"

struct stat;

namespace cr {

// One version of one file: which file it is (volume and number), its size and
// when it was last written. Two readings compare equal only when nothing
// wrote the file, or put another in its place, in between.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds on POSIX, 100 ns ticks on Windows
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && device == o.device && number == o.number && size == o.size && modified == o.modified;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// The identity of the file at `path`, links followed; exists == false when
// nothing is there (or it can't be looked at).
FileIdentity IdentityOf(const std::string& path);
// The identity of the open `file`; exists == false when the system can't
// tell it.
FileIdentity IdentityOf(NativeFile file);
// The identity a stat call gave (on POSIX systems only).
FileIdentity IdentityOf(const struct stat& st);

// True when both exist and are the same file (same volume and number),
// whatever their names, sizes or times.
bool SameFile(const FileIdentity& a, const FileIdentity& b);
// True when both paths exist and name the same file, by whatever spelling or
// link: the files' identities are compared, not their names.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace cr
