// Replacing a small file's contents so that no reader ever sees it half
// written: the settings file.
#pragma once

#include <string>
#include <vector>

#include "os/rawfile.h"
#include "publish/replacefile.h"

namespace cr {

struct SaveResult {
  ReplaceOutcome outcome = ReplaceOutcome::Done;
  Failure error;                   // why, for ReplaceOutcome::Failed (TextOf words it)
  std::vector<std::string> notes;  // FileReplacement::Notes(): files beside it left alone
};

// Stores `bytes` as the whole contents of the file at `path`, the file that
// was read as `read` (exists == false: there was none; `path` is text in
// `page`), by a FileReplacement
// for ReplacePurpose::Settings, under the file's exclusive lock: a new file
// beside it, flushed to disk and put in its place, keeping owner, group,
// mode, attributes and hard links; copied in place, never shortened, where
// that can't be done. Nothing is written when the file may not be written
// (WriteProtected), is no longer the one read (Changed), stays locked by
// another run (Locked), is empty and changed moments ago, as by a save under
// way (Unsettled), or is not a regular file (Failed).
SaveResult SaveFileSafely(const std::string& path, const std::string& bytes, const FileIdentity& read,
                          const CodePage& page);

}  // namespace cr
