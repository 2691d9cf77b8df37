#include <optional>

#include "os/filetext.h"
#include "os/rawfile.h"
#include "os/savefile.h"
#include "settings/settings.h"
#include "text/inifile.h"

namespace cr {

namespace {

// Reads one key with its fallback and limit and writes the text read straight
// back, so that the first run leaves a complete file. A stored value longer
// than the limit is cut for this run only: the file keeps it whole.
std::string ReadAndWriteBack(IniFile& ini, std::string_view key, std::string_view fallback, std::size_t size) {
  std::optional<std::string> stored = ini.Get(kSettingsSection, key);
  std::string text = stored ? std::move(*stored) : std::string(fallback);
  const bool cut = text.size() > size - 1;
  if (cut) text.resize(size - 1);
  if (!(stored && cut)) ini.Set(kSettingsSection, key, text);
  return text;
}

// The notice's fallback is composed from the heading, so the heading must be
// settled first.
constexpr bool HeadingComesBeforeNotice() {
  bool heading_seen = false;
  for (const FragmentKey& k : kFragmentKeys) {
    if (k.settle == Settle::Heading) heading_seen = true;
    if (k.settle == Settle::Notice) return heading_seen;
  }
  return false;
}
static_assert(HeadingComesBeforeNotice(), "the notice is composed from the settled heading");

}  // namespace

ReportFragments LoadReportFragments(const std::string& settings_path, const std::optional<LocalTime>& start,
                                    const CodePage& page, std::vector<std::string>* diagnostics) {
  const auto say = [&](const std::string& text) {
    if (diagnostics != nullptr) diagnostics->push_back(text + "; using the built-in texts");
  };
  std::string bytes, reason;
  FileIdentity identity;  // the file as read, for the save to find it unchanged
  bool lock_busy = false;
  const ReadWholeResult read = ReadWholeFile(settings_path, bytes, &reason, &identity, &lock_busy);
  const std::string held_too_long =
      "settings file " + settings_path + " stayed locked by another run; the keys it lacks were not added";
  switch (read) {
    case ReadWholeResult::Read:
    case ReadWholeResult::Missing: break;
    case ReadWholeResult::Unreadable: say("can't read settings file " + settings_path + ": " + reason); break;
    case ReadWholeResult::NotRegular: say("settings file " + settings_path + " is not a regular file"); break;
    case ReadWholeResult::TooLarge:
      say("settings file " + settings_path + " is larger than " + std::to_string(kWholeFileLimit >> 20) + " MiB");
      break;
  }
  // The file's own encoding is undone here and redone when it is saved; the
  // INI rules see text in the program's code page.
  FileText file;
  bool understood = true;
  if (read == ReadWholeResult::Read && !file.Decode(std::move(bytes), &reason)) {
    understood = false;
    say("can't understand settings file " + settings_path + ": " + reason);
  }
  IniFile ini(file.Text());
  // A file that is there but could not be read, or not understood, must never
  // be replaced by one made of fallbacks.
  const bool may_save = (read == ReadWholeResult::Read && understood) || read == ReadWholeResult::Missing;

  ReportFragments f;
  for (const FragmentKey& k : kFragmentKeys) {
    if (k.settle != Settle::Notice) {
      f.*k.field = ReadAndWriteBack(ini, k.key, k.builtin, k.read_size);
      if (k.settle == Settle::Heading) StampHeader(f.*k.field, start, page);
      continue;
    }
    // The built-in notice carries the heading as the first pass stamped it;
    // the second pass then finds a second "*DATE*" or "*TIME*" in the
    // heading alone.
    f.*k.field = ExpandLineMarkers(ReadAndWriteBack(ini, k.key, ComposeNoClosureDefault(f.Header), k.read_size), page);
    StampHeader(f.Header, start, page);
  }

  // Every step works on the contents in memory; the file is written once,
  // and not at all when every value was already stored as read.
  // A file read while another run held its lock is not written back: that
  // run may have been writing it, and may be still.
  if (may_save && ini.Changed() && lock_busy) {
    if (diagnostics != nullptr) diagnostics->push_back(held_too_long);
  } else if (may_save && ini.Changed()) {
    for (const IniFile::Edit& edit : ini.Edits()) file.Replace(edit.at, edit.removed, edit.inserted);
    const SaveResult saved = SaveFileSafely(settings_path, file.Bytes(), identity);
    std::string said;
    switch (saved.outcome) {
      case ReplaceOutcome::Done: break;
      case ReplaceOutcome::Failed:
        said = std::string(identity.exists ? "can't write" : "can't create") + " settings file " + settings_path +
               ": " + saved.error;
        break;
      case ReplaceOutcome::WriteProtected:
        said = "settings file " + settings_path + " is write-protected; the keys it lacks were not added";
        break;
      case ReplaceOutcome::Changed:
        said = "settings file " + settings_path + " changed during the run; left for the next run";
        break;
      case ReplaceOutcome::Locked: said = held_too_long; break;
    }
    if (diagnostics != nullptr && !said.empty()) diagnostics->push_back(said);
  }
  return f;
}

}  // namespace cr
