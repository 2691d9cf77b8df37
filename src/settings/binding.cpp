#include <optional>
#include <string>

#include "settings/settings.h"

namespace cr {

namespace {

// Reads one key with its fallback and limit and writes the text read straight
// back, so that the first run leaves a complete file. A stored value longer
// than the limit is cut for this run only: the file keeps it whole.
std::string ReadAndWriteBack(IniFile& ini, std::string_view key, std::string_view fallback, std::size_t max_bytes) {
  std::optional<std::string> stored = ini.Get(kSettingsSection, key);
  std::string text = stored ? std::move(*stored) : std::string(fallback);
  const bool cut = text.size() > max_bytes;
  if (cut) text.resize(max_bytes);
  if (!(stored && cut)) ini.Set(kSettingsSection, key, text);
  return text;
}

// The notice's fallback is composed from the heading, so the heading must be
// bound first.
constexpr bool HeadingComesBeforeNotice() {
  bool heading_seen = false;
  for (const FragmentKey& k : kFragmentKeys) {
    if (k.role == KeyRole::Heading) heading_seen = true;
    if (k.role == KeyRole::Notice) return heading_seen;
  }
  return false;
}
static_assert(HeadingComesBeforeNotice(), "the notice is composed from the bound heading");

}  // namespace

std::string ComposeNoClosureDefault(std::string_view heading) {
  std::string notice;
  notice.reserve(heading.size() + kNoClosureSuffix.size());
  notice.append(heading).append(kNoClosureSuffix);
  return notice;
}

std::string ExpandLineMarkers(std::string_view text, const CodePage& page) {
  static constexpr std::string_view kMarker = "[n]";
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (;;) {
    std::size_t at = page.Find(text, kMarker, from);
    if (at == CodePage::npos) break;
    out.append(text, from, at - from).push_back('\n');
    from = at + kMarker.size();
  }
  out.append(text, from, std::string_view::npos);
  return out;
}

ReportFragments BindReportFragments(IniFile& ini, const std::optional<LocalTime>& start, const CodePage& page) {
  ReportFragments f;
  // The heading as read, placeholders and all, for the notice's fallback.
  std::string heading;
  for (const FragmentKey& k : kFragmentKeys) {
    std::string& text = f.*k.field;
    switch (k.role) {
      case KeyRole::Plain: text = ReadAndWriteBack(ini, k.key, k.builtin, k.max_bytes); break;
      case KeyRole::Heading:
        heading = ReadAndWriteBack(ini, k.key, k.builtin, k.max_bytes);
        text = heading;
        StampHeader(text, start, page);
        break;
      case KeyRole::Notice:
        // Composed from the heading before it is stamped: a notice that is
        // written back holds placeholders, never this run's date, which would
        // show on every later page that says there are no closures.
        text = ReadAndWriteBack(ini, k.key, ComposeNoClosureDefault(heading), k.max_bytes);
        StampHeader(text, start, page);
        text = ExpandLineMarkers(text, page);
        break;
    }
  }
  return f;
}

}  // namespace cr
