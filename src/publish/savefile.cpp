/*
 * Takes one FileReplacement through Open, Write and Commit, stopping at the first step that fails.
 */
#include "publish/savefile.h"

namespace cr {

SaveResult SaveFileSafely(const std::string& path, const std::string& bytes, const FileIdentity& read,
                          const CodePage& page) {
  SaveResult result;
  FileReplacement file;
  result.outcome = file.Open(path, ReplacePurpose::Settings, page, &read);
  if (result.outcome == ReplaceOutcome::Done) {
    // Commit is skipped after a failed Write, so the destructor of `file` abandons the new
    // contents.
    result.outcome = file.Write(bytes.data(), bytes.size()) ? file.Commit() : ReplaceOutcome::Failed;
  }
  result.error = file.Error();
  result.notes = file.Notes();
  return result;
}

}  // namespace cr
