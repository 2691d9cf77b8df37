// Replacing a file's contents so that a reader sees the whole old file or the
// whole new one and never a mix, and a failed or killed writer leaves the old
// file as it was. A file is written only where a plain open for writing by the
// running user would be allowed: the file itself is opened for writing first,
// by the system, links and their protections included, and what the system
// refuses is refused. The new contents then go to a new file in the folder of
// the file actually opened, which is flushed to disk and put in that very
// file's place, keeping what the old file had (mode, owner and group where
// the process may set them, extended attributes and with them access control
// lists). Used for the page and the settings file.
//
//   FileReplacement page;
//   if (page.Open(path, ReplacePurpose::Page, code_page) != ReplaceOutcome::Done) ...  // nothing changed yet
//   page.Write(...);                                          // the new file only
//   if (page.Commit() != ReplaceOutcome::Done) ...            // the old file is kept
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/backgroundjob.h"
#include "os/rawfile.h"
#include "os/replacefile_system.h"
#include "text/codepage.h"
#include "text/lines.h"

namespace cr {

enum class ReplacePurpose {
  // The page: a file that is not a regular file (a FIFO, a device, a
  // terminal) is written straight.
  Page,
  // The settings file: only a regular file is ever written, never one that
  // the process may not open for writing or that no one has the right to
  // write (mode without any write bit; read-only attribute on Windows), never
  // one that is no longer the file `expected` describes, and never to fewer
  // bytes than it has. Runs take turns by its turn file's lock.
  Settings,
};

// How the new contents reach the file.
enum class ReplaceWay {
  None,      // not open
  Replace,   // a new file put in the old one's place
  InPlace,   // staged in a new file, then copied over the old one's bytes:
             // where a new file could not keep what the old one had (hard
             // links, an owner the process may not set) or no new file can be
             // made in its folder
  Straight,  // not a regular file: written as it is
};

enum class ReplaceOutcome {
  Done,
  Failed,          // an error of the system or a refusal; Error() says which
  WriteProtected,  // a settings file no one should write: left alone
  Changed,         // the file is no longer the one read (or opened): left alone
  Locked,          // another run held the file's lock too long: left alone
  Unsettled,       // a settings file that is empty and changed moments ago,
                   // perhaps by a save under way: left alone
};

class FileReplacement : public ByteSink {
 public:
  // Works through `system`'s primitives: the running system's, or a set of a
  // test's own.
  explicit FileReplacement(const sysfile::Primitives& system = sysfile::SystemPrimitives()) : system_(system) {}
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Abandons a replacement that was not committed.
  ~FileReplacement();

  // Opens the file at `path` for writing as a plain open would (creating it
  // empty when missing: a page, or a settings file that was missing when
  // read) and prepares its replacement; `path` is text in `page`. For ReplacePurpose::Settings,
  // `expected` is the file as it was read (exists == false: there was none),
  // and the file's turn is held from here to the end. No byte of
  // the old file changes here.
  ReplaceOutcome Open(const std::string& path, ReplacePurpose purpose, const CodePage& page,
                      const FileIdentity* expected = nullptr);
  ReplaceWay Way() const { return way_; }

  // Writes all `size` bytes; false on any error.
  bool Write(const char* data, std::size_t size) override;

  // Flushes the new contents to disk and puts them in the old file's place;
  // a replacement the system refuses by name (a bind-mounted file, another
  // volume) becomes a copy in place, with its room reserved first. Anything
  // but Done leaves the old file as it was and no new file behind (in place,
  // a failure of the system during the copy itself excepted). Runs committing
  // one page at once take turns: the first replaces it, the others find it
  // Changed.
  ReplaceOutcome Commit();

  // Drops the new contents and removes the new file; the old file stays (a
  // file this replacement created empty is removed).
  void Abandon();

  // The failure that ended Open, Write or Commit, and its reason as the
  // operator reads it.
  const Failure& Error() const { return error_; }
  std::string ErrorText() const { return TextOf(error_); }

  // True when `modified` (a time of FileIdentity's) is less than ten seconds
  // from the last change of the new file, either way: by the clock of the
  // file system the new contents go to, whatever the clock of the machine or
  // of the run. False when there is no new file (a page written straight).
  bool ChangedMomentsAgo(std::int64_t modified) const;

  // Sentences for the log about files of the folder that Open left alone
  // (named like a new file of this program's, not one): one naming each of
  // the first kNamedLeftAlone, then one counting the rest.
  const std::vector<std::string>& Notes() const { return notes_; }
  static constexpr std::size_t kNamedLeftAlone = 5;

 private:
  // Ends the replacement with `error`: the system's, captured where the call
  // that failed returned, or one of the policy's own refusals.
  ReplaceOutcome Fail(Failure error);
  // Takes this file's turn among the runs that write it, exclusive, waiting a
  // while for another holder: an error that IsBusy when it held on too long.
  // None when the turn is held, and none where there are no turns (no place,
  // no turn file that only writers can hold, a file system without locks):
  // the checks of identity alone then.
  SystemError TakeTurn();
  // Sweeps the leftovers of killed runs in place_'s folder, under the turn,
  // and notes what is named like one but is not.
  void Sweep();
  // Prepares the copy in place: the new contents staged in a new file of the
  // file's own folder (`beside`, where one can be made there), else of the
  // system's folder of temporary files. `beside` is false once the file's
  // folder was tried and refused a new file.
  ReplaceOutcome StageInPlace(bool beside);
  // A new file in `place`'s folder, or, `temporary`, in the system's folder
  // of temporary files, without a name there.
  SystemError MakeFresh(const sysfile::Location& place, bool temporary);
  // Puts the synced new file in the old one's place by name: Done, with
  // `refused` set where the system won't and the old file is to be written
  // in place.
  ReplaceOutcome Publish(bool& refused);
  // Finds place_ once.
  bool FindLocation();
  // True for a settings file that a save may be writing just now.
  bool Unsettled() const;
  // Ends the flushes in stretches: the first error one met, else none.
  SystemError StopFlushing();

  const sysfile::Primitives& system_;
  ReplacePurpose purpose_ = ReplacePurpose::Page;
  ReplaceWay way_ = ReplaceWay::None;
  std::string path_;                        // as given to Open
  CodePage page_ = CodePage::SingleByte();  // the path's, as given to Open
  NativeFile target_ = kNoFile;             // the file as the system opened it
  bool created_ = false;                    // this replacement created it, empty
  sysfile::FileStatus facts_;               // what it was when opened
  bool placed_ = false;                     // place_ was found
  sysfile::Location place_;
  NativeFile turn_ = kNoFile;  // the turn file, while this run's turn is held
  sysfile::NewFile fresh_;
  std::uint64_t written_ = 0;  // bytes written so far
  std::uint64_t started_ = 0;  // of which the disk was asked to start writing out
  std::uint64_t flushed_ = 0;  // of which a flush in stretches was asked for
  std::unique_ptr<BackgroundJob> flushing_;
  Failure error_;
  std::vector<std::string> notes_;
};

}  // namespace cr
