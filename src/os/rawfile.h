// Unbuffered reading of one file, the same on every system: the source of
// the line reader, and the settings file read whole. (Files are written
// through publish/replacefile.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/fileidentity.h"
#include "os/nativefile.h"
#include "os/systemerror.h"
#include "text/codepage.h"
#include "text/lines.h"

namespace cr {

// The largest file ReadWholeFile takes: 1 MiB. A settings file holds eleven
// values of at most 3000 bytes, some 35 KiB even with generous comments, so
// anything near this size is not one (a log or a disk image saved under the
// name by mistake, a link to a device); refusing it keeps such a mistake from
// costing the run seconds and memory in proportion to its size.
inline constexpr std::size_t kWholeFileLimit = std::size_t{1} << 20;

class RawFile;
// The identity of the file open in `file`; exists == false when none is
// open, or the system can't tell it.
FileIdentity IdentityOf(const RawFile& file);
struct FileVersion;

// What ReadWholeFile found at a path.
enum class ReadWholeResult {
  Read,        // `contents` holds the file
  Missing,     // no file there
  Unreadable,  // something there could not be opened or read (no permission, an I/O error)
  NotRegular,  // a folder, FIFO, device or socket: never opened, or only without blocking
  TooLarge,    // a regular file of more than kWholeFileLimit bytes
};
// Reads the whole small file at `path`. `error` gets the failure of any result
// but Read and Missing, `identity` the file as opened. With `lock_busy` and
// `page` (the path's code page), it is read in a shared turn of the runs that
// write it, and *lock_busy tells that another held the turn too long.
ReadWholeResult ReadWholeFile(const std::string& path, std::string& contents, SystemError* error = nullptr,
                              FileIdentity* identity = nullptr, bool* lock_busy = nullptr,
                              const CodePage* page = nullptr);

class RawFile : public ByteSource {
 public:
  RawFile() = default;
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  ~RawFile();

  // Opens an existing file for reading only. The system's error when the
  // path is missing (IsMissing), names a folder or cannot be opened for any
  // other reason; none when the file is open.
  SystemError OpenForReading(const std::string& path);

  // Reads up to `size` bytes: the count read, 0 at the end, -1 on an error.
  std::int64_t Read(char* data, std::size_t size) override;
  // The system's error for the last Read that failed.
  SystemError ReadError() const { return read_error_; }
  // Releases the file; false when the system reports an error on closing.
  // Closing a file that is not open does nothing and succeeds.
  bool Close();

 private:
  friend FileIdentity IdentityOf(const RawFile& file);
  friend FileVersion VersionOf(const RawFile& file);
  friend ReadWholeResult ReadWholeFile(const std::string&, std::string&, SystemError*, FileIdentity*, bool*,
                                       const CodePage*);
  // Opens `path` for ReadWholeFile: looked at first and checked again once
  // open (a regular file within kWholeFileLimit). Read when it is open;
  // otherwise what ReadWholeFile returns, with the system's error in `error`.
  ReadWholeResult OpenWhole(const std::string& path, SystemError& error);
  // Goes back to the start of the file, to read it again; false on an error.
  bool Rewind();
  // Reads the open file to its end into `contents`, up to kWholeFileLimit.
  ReadWholeResult ReadAll(std::string& contents, SystemError& error);

  NativeFile file_ = kNoFile;
  SystemError read_error_;  // of the last failed Read
};

// What a reader can see of a writer at work on an open file: its size and
// the times of its last change of contents and of any change at all.
struct FileVersion {
  bool known = false;    // the system told; false for no file, or on an error
  bool regular = false;  // a regular file: one that can be read again from the start
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds on POSIX, 100 ns ticks on Windows
  std::int64_t changed = 0;   // likewise; also moves when the file is written
  bool operator==(const FileVersion& o) const {
    return known == o.known && regular == o.regular && size == o.size && modified == o.modified && changed == o.changed;
  }
  bool operator!=(const FileVersion& o) const { return !(*this == o); }
};

// The version of the open `file`, taken from the open file itself (never by
// its name, which may meanwhile name another).
FileVersion VersionOf(const RawFile& file);

// Waits `milliseconds`: the pause before a file that changed while it was
// read is read again, to let its writer finish.
void WaitBeforeRereading(int milliseconds);

}  // namespace cr
