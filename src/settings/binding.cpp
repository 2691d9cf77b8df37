#include <optional>

#include "inifile.h"
#include "rawfile.h"
#include "savefile.h"
#include "settings.h"

namespace cr {

namespace {

// Every value passes through a read that keeps at most size - 1 bytes.
constexpr std::size_t kReadSize = 3000;
constexpr std::size_t kHtmlCloseReadSize = 300;

// Reads one key with its fallback and limit and writes the text read straight
// back, as the program has always done, so that the first run leaves a
// complete file. A stored value longer than the limit is cut for this run
// only: the file keeps it whole.
std::string ReadAndWriteBack(IniFile& ini, std::string_view key, std::string_view fallback, std::size_t size) {
  std::optional<std::string> stored = ini.Get(kSettingsSection, key);
  std::string text = stored ? std::move(*stored) : std::string(fallback);
  const bool cut = text.size() > size - 1;
  if (cut) text.resize(size - 1);
  if (!(stored && cut)) ini.Set(kSettingsSection, key, text);
  return text;
}

}  // namespace

ReportFragments LoadReportFragments(const std::string& settings_path, std::int64_t start_time) {
  std::string bytes;
  const ReadWholeResult read = ReadWholeFile(settings_path, bytes);
  IniFile ini(read == ReadWholeResult::Read ? std::move(bytes) : std::string());
  // A file that is there but could not be read, or not understood, must never
  // be replaced by one made of fallbacks.
  const bool may_save = read != ReadWholeResult::Unreadable && ini.Understood();

  ReportFragments f;
  f.HtmlOpen = ReadAndWriteBack(ini, "HtmlOpen", builtin::kHtmlOpen, kReadSize);
  f.HtmlClose = ReadAndWriteBack(ini, "HtmlClose", builtin::kHtmlClose, kHtmlCloseReadSize);
  f.BodyOpen = ReadAndWriteBack(ini, "BodyOpen", builtin::kBodyOpen, kReadSize);
  f.BodyClose = ReadAndWriteBack(ini, "BodyClose", builtin::kBodyClose, kReadSize);
  f.Header = ReadAndWriteBack(ini, "Header", builtin::kHeader, kReadSize);
  StampHeader(f.Header, start_time);
  // The built-in notice carries the heading as the first pass stamped it.
  const std::string notice_fallback = ComposeNoClosureDefault(f.Header);
  f.NoClosureHeader = ExpandLineMarkers(ReadAndWriteBack(ini, "NoClosureHeader", notice_fallback, kReadSize));
  StampHeader(f.Header, start_time);
  f.CategoryOpen = ReadAndWriteBack(ini, "CategoryOpen", builtin::kCategoryOpen, kReadSize);
  f.CategoryClose = ReadAndWriteBack(ini, "CategoryClose", builtin::kCategoryClose, kReadSize);
  f.OrgStatusOpen = ReadAndWriteBack(ini, "OrgStatusOpen", builtin::kOrgStatusOpen, kReadSize);
  f.OrgStatusClose = ReadAndWriteBack(ini, "OrgStatusClose", builtin::kOrgStatusClose, kReadSize);
  f.OrgStatusSeparator = ReadAndWriteBack(ini, "OrgStatusSeparator", builtin::kOrgStatusSeparator, kReadSize);

  // All fourteen steps work on the contents in memory; the file is written
  // once, and not at all when every value was already stored as read.
  if (may_save && ini.Changed()) SaveFileSafely(settings_path, ini.Bytes());
  return f;
}

}  // namespace cr
