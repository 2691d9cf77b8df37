// Replacing a file's contents so that a reader sees the whole old file or the
// whole new one and never a mix, and a failed or killed writer leaves the old
// file as it was: the new contents go to a new file beside the old one, which
// is flushed to disk and then renamed over it, keeping what the old file had
// (mode, owner and group where the process may set them, extended attributes
// and with them access control lists). Used for the page and the settings file.
//
//   FileReplacement page;
//   if (!page.Open(path, ReplacePurpose::Page)) ...   // nothing touched yet
//   page.Write(...);                                  // the new file only
//   if (!page.Commit()) ...                           // the old file is kept
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/rawfile.h"
#include "text/textfile.h"

namespace cr {

enum class ReplacePurpose {
  // The page: a file that exists but is not a regular file (a FIFO, a
  // device, a terminal) is written straight; one the process may not write
  // is refused.
  Page,
  // The settings file: only a regular file is ever written, never one that
  // the process may not write or that no one has the right to write (mode
  // without any write bit; read-only attribute on Windows), and never one
  // that is no longer the file `expected` describes.
  Settings,
};

// How the new contents reach the file.
enum class ReplaceWay {
  None,       // not open
  Replace,    // a new file renamed over the old one (or linked in as the first)
  InPlace,    // the file itself, emptied first: where a new file could not keep
              // what the old one had (hard links, an owner the process may not
              // set) or no new file can be made in the folder
  Straight,   // not a regular file: written as it is
};

enum class ReplaceOutcome {
  Done,
  Failed,          // an error of the system; ErrorText() says which
  WriteProtected,  // a settings file no one should write: left alone
  Changed,         // the settings file is no longer the one read: left alone
};

class FileReplacement : public ByteSink {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Abandons a replacement that was not committed.
  ~FileReplacement();

  // Prepares to replace the file at `path` (for a symbolic link, the file the
  // link finally names, which keeps the link). For ReplacePurpose::Settings,
  // `expected` is the file as it was read (exists == false: there was none).
  // Nothing of the old file changes here, except for ReplaceWay::InPlace,
  // which empties it.
  ReplaceOutcome Open(const std::string& path, ReplacePurpose purpose, const FileIdentity* expected = nullptr);
  bool IsOpen() const { return way_ != ReplaceWay::None; }
  ReplaceWay Way() const { return way_; }

  // Writes all `size` bytes; false on any error.
  bool Write(const char* data, std::size_t size) override;

  // Flushes the new contents to disk and puts them in the old file's place;
  // a rename the system refuses (a busy or bind-mounted file, another
  // volume, a file another process holds open on Windows) becomes a rewrite
  // in place. Anything but Done leaves the old file as it was (except for
  // ReplaceWay::InPlace) and no new file behind.
  ReplaceOutcome Commit();

  // Drops the new contents and removes the new file; the old file stays.
  void Abandon();

  // The system's description of the error that ended Open, Write or Commit.
  const std::string& ErrorText() const { return error_; }

 private:
  ReplaceOutcome Fail();
  ReplaceOutcome OpenInPlace();
  bool StillExpected();
  bool CopyInPlace();
  void Release();

  ReplacePurpose purpose_ = ReplacePurpose::Page;
  ReplaceWay way_ = ReplaceWay::None;
  std::string target_;  // the file replaced, links followed
  std::string folder_;  // its folder, with its separator; empty for the current one
  std::string temp_;    // the new file's name, once it has one
  bool existed_ = false;
  bool check_ = false;  // compare with expected_ before publishing
  FileIdentity expected_;
  std::string error_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
  bool unnamed_ = false;  // made with O_TMPFILE: no name until linked in
  std::uint64_t written_ = 0;  // bytes written so far
  std::uint64_t started_ = 0;  // of which the disk was asked to start writing out
  unsigned mode_ = 0;     // the old file's permission bits
#endif
};

// True when `path` names the very file, pipe or socket that standard output
// is (a terminal or other device may be both: writing the page there does
// not overwrite what the run prints).
bool IsStandardOutput(const std::string& path);

// Makes writes to a closed pipe and writes past the file-size limit fail
// with an error the run can report, instead of ending the process.
void IgnoreWriteSignals();

}  // namespace cr
