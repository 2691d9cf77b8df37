#include "settings/settings.h"

namespace cr {

namespace {

// Our own names, so that the page reads the same whatever the system's
// language or locale settings.
constexpr std::string_view kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};

void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + (value / 10) % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string FormatTimeText(const LocalTime& t, std::string_view format) {
  // A stamp is a short text; anything longer is a format gone wrong, and
  // leaving it out keeps a heading from growing without bound.
  static constexpr std::size_t kMaxText = 127;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const char directive = format[++i];
    switch (directive) {
      case 'B': out.append(kMonths[(static_cast<unsigned>(t.month) + 11u) % 12]); break;
      case 'd': AppendTwoDigits(out, t.day); break;
      case 'Y': out.append(std::to_string(t.year)); break;
      case 'I': AppendTwoDigits(out, t.hour % 12 == 0 ? 12 : t.hour % 12); break;
      case 'M': AppendTwoDigits(out, t.minute); break;
      case 'S': AppendTwoDigits(out, t.second); break;
      case 'p': out.append(t.hour < 12 ? "AM" : "PM"); break;
      case '%': out.push_back('%'); break;
      default:  // not a directive of ours: kept as written
        out.push_back('%');
        out.push_back(directive);
        break;
    }
    if (out.size() > kMaxText) return std::string();
  }
  if (out.size() > kMaxText) return std::string();
  return out;
}

void StampHeader(std::string& text, const std::optional<LocalTime>& start, const CodePage& page) {
  auto stamp = [&](std::string_view placeholder, std::string_view format) {
    std::size_t at = page.Find(text, placeholder);
    if (at == CodePage::npos) return;
    // Formatted once: every occurrence shows the same instant.
    const std::string stamp = start ? FormatTimeText(*start, format) : std::string();
    for (; at != CodePage::npos; at = page.Find(text, placeholder, at + stamp.size())) {
      text.replace(at, placeholder.size(), stamp);
    }
  };
  // A date or time text holds no asterisk, so a replacement never makes a
  // placeholder of its own, and the search goes on after it.
  stamp("*DATE*", "%B %d, %Y");
  stamp("*TIME*", "%I:%M:%S %p");
}

}  // namespace cr
