#include <optional>
#include <string>
#include <vector>

#include "os/fileencoding.h"
#include "os/linkname.h"
#include "os/rawfile.h"
#include "publish/savefile.h"
#include "settings/feeds.h"
#include "settings/settings.h"

namespace cr {

namespace {

// What the operator hears about the settings file, one sentence each.
class Diagnostics {
 public:
  explicit Diagnostics(std::vector<std::string>* out) : out_(out) {}
  void Say(const std::string& text) {
    if (out_ != nullptr) out_->push_back(text);
  }
  // For a file that is there but not used.
  void SayUnused(const std::string& text) { Say(text + "; using the built-in texts"); }

 private:
  std::vector<std::string>* out_;
};

// The settings file as read and decoded: its text, the file it came from,
// and whether binding's edits may be saved to it.
struct ReadSettings {
  FileText file;
  FileIdentity identity;  // the file as read, for the save to find it unchanged
  bool may_save = false;
  bool lock_busy = false;  // read while another held the turn of the runs that write it
};

// `shown` is the file's name in messages.
ReadSettings ReadAndDecode(const std::string& path, const std::string& shown, const CodePage& page, Diagnostics& say) {
  ReadSettings settings;
  std::string bytes, reason;
  SystemError error;
  const ReadWholeResult read = ReadWholeFile(path, bytes, &error, &settings.identity, &settings.lock_busy, &page);
  switch (read) {
    case ReadWholeResult::Read:
    case ReadWholeResult::Missing: break;
    case ReadWholeResult::Unreadable: say.SayUnused("can't read settings file " + shown + ": " + TextOf(error)); break;
    case ReadWholeResult::NotRegular: say.SayUnused("settings file " + shown + " is not a regular file"); break;
    case ReadWholeResult::TooLarge:
      say.SayUnused("settings file " + shown + " is larger than " + std::to_string(kWholeFileLimit >> 20) + " MiB");
      break;
  }
  // The file's own encoding is undone here and redone when it is saved; the
  // INI rules see text in the program's code page.
  bool understood = true;
  if (read == ReadWholeResult::Read && !settings.file.Decode(std::move(bytes), &reason)) {
    understood = false;
    say.SayUnused("can't understand settings file " + shown + ": " + reason);
  }
  // A file that is there but could not be read, or not understood, must never
  // be replaced by one made of fallbacks.
  settings.may_save = (read == ReadWholeResult::Read && understood) || read == ReadWholeResult::Missing;
  return settings;
}

// Writes binding's edits to the file in one go.
void Save(const std::string& path, const std::string& shown, const CodePage& page, ReadSettings& settings,
          const IniFile& ini, Diagnostics& say) {
  // Only an account that may write the file can hold its turn, but not
  // only a run of this program: the note says what is known.
  const std::string held_too_long =
      "settings file " + shown + " stayed locked by another process; the keys it lacks were not added";
  // A file read while another held its turn is not written back: that may
  // have been a run writing it, still at work.
  if (settings.lock_busy) {
    say.Say(held_too_long);
    return;
  }
  for (const IniFile::Edit& edit : ini.Edits()) settings.file.Replace(edit.at, edit.removed, edit.inserted);
  const SaveResult saved = SaveFileSafely(path, settings.file.Bytes(), settings.identity, page);
  for (const std::string& note : saved.notes) say.Say(note);
  switch (saved.outcome) {
    case ReplaceOutcome::Done: break;
    case ReplaceOutcome::Failed:
      say.Say(std::string(settings.identity.exists ? "can't write" : "can't create") + " settings file " + shown +
              ": " + TextOf(saved.error));
      break;
    case ReplaceOutcome::WriteProtected:
      say.Say("settings file " + shown + " is write-protected; the keys it lacks were not added");
      break;
    case ReplaceOutcome::Changed:
      say.Say("settings file " + shown + " changed during the run; left for the next run");
      break;
    case ReplaceOutcome::Locked: say.Say(held_too_long); break;
    case ReplaceOutcome::Unsettled:
      say.Say("settings file " + shown +
              " is empty and changed moments ago, perhaps while being saved; left for the next run");
      break;
  }
}

}  // namespace

ReportFragments LoadReportFragments(const std::string& settings_path, const std::optional<LocalTime>& start,
                                    const CodePage& page, std::vector<std::string>* diagnostics, FeedSettings* feeds) {
  Diagnostics say(diagnostics);
  // Messages name the file actually read, which for a link (the Debian
  // package's, reaching /etc) is the one the operator edits.
  const std::string shown = NameThroughLinks(settings_path);
  ReadSettings settings = ReadAndDecode(settings_path, shown, page, say);
  IniFile ini(settings.file.Text(), page);
  ReportFragments fragments = BindReportFragments(ini, start, page);
  // A station with no [Feeds] section has no feed on: its runs stay the
  // page's alone, without a look for each of the feeds' keys.
  if (feeds != nullptr && ini.HasSection(kFeedsSection)) *feeds = BindFeedSettings(ini, start, page, diagnostics);
  // Binding works on the contents in memory; the file is written once, and
  // not at all when every value was already stored as read.
  if (settings.may_save && ini.Changed()) Save(settings_path, shown, page, settings, ini, say);
  return fragments;
}

}  // namespace cr
