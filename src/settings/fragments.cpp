/*
 * Builds the fallback closure notice with its [n] markers still in place, and separately turns
 * such markers into line feeds.
 */
#include "settings/settings.h"

namespace cr {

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
  // When text ends in a marker, from equals its size and this appends nothing.
  out.append(text, from, std::string_view::npos);
  return out;
}

}  // namespace cr
