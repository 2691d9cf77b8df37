// Heading stamping, marker expansion and time formatting over arbitrary
// headings, code pages and instants, each against a plain reference: the
// C library's strftime for the two stamps, a character walk for the
// placeholders and the line markers.
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "fuzz_common.h"
#include "settings/settings.h"

namespace {

std::string RefExpand(const std::string& s, const std::array<bool, 256>& lead) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 3, "[n]") == 0) {
      out.push_back('\n');
      i += 3;
    } else {
      const std::size_t n = lead[static_cast<unsigned char>(s[i])] ? 2 : 1;
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// The C library's own formatting, in the C locale and in UTC (the fuzzer
// runs without a time zone): empty where the instant does not convert.
std::string RefTime(std::int64_t when, const char* format) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm tm{};
  if (static_cast<std::int64_t>(t) != when || gmtime_r(&t, &tm) == nullptr) return std::string();
  if (tm.tm_year > 9999 - 1900 || tm.tm_year < 1000 - 1900) return std::string();  // %Y of other widths
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// Every `placeholder` that starts at a character boundary, left to right.
std::string RefReplace(const std::string& s, const std::string& placeholder, const std::string& with,
                       const std::array<bool, 256>& lead) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, placeholder.size(), placeholder) == 0) {
      out += with;
      i += placeholder.size();
    } else {
      const std::size_t n = lead[static_cast<unsigned char>(s[i])] ? 2 : 1;
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// Every date first, then every time.
std::string RefStamp(const std::string& s, std::int64_t when, const std::array<bool, 256>& lead) {
  return RefReplace(RefReplace(s, "*DATE*", RefTime(when, "%B %d, %Y"), lead), "*TIME*", RefTime(when, "%I:%M:%S %p"),
                    lead);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  ::setenv("TZ", "UTC0", 1);
  const std::array<bool, 256> lead = crfuzz::ChooseLeadBytes(data[0]);
  const cr::CodePage page = crfuzz::CodePageOf(lead);
  std::int64_t when;
  std::memcpy(&when, data + 1, sizeof when);
  // Mostly instants whose year has four digits, where the reference applies.
  if (data[0] & 4) when %= 253402300800;  // before the year 10000
  const std::string text(reinterpret_cast<const char*>(data) + 9, size - 9);

  // The run converts its instant as the program does; the stamps take the result.
  std::optional<cr::LocalTime> local;
  if (cr::LocalTime t; cr::ToLocalTime(when, t)) local = t;
  const std::string date = local ? cr::FormatTimeText(*local, "%B %d, %Y") : std::string();
  const std::string time = local ? cr::FormatTimeText(*local, "%I:%M:%S %p") : std::string();
  const std::string ref_date = RefTime(when, "%B %d, %Y");
  if (!ref_date.empty() && (date != ref_date || time != RefTime(when, "%I:%M:%S %p"))) __builtin_trap();

  // A stamped text holds no placeholder: a second stamping changes nothing.
  std::string heading = text;
  for (int pass = 0; pass < 2; ++pass) cr::StampHeader(heading, local, page);
  if (!ref_date.empty() && heading != RefStamp(text, when, lead)) __builtin_trap();

  if (cr::ExpandLineMarkers(text, page) != RefExpand(text, lead)) __builtin_trap();
  if (local && cr::FormatTimeText(*local, text).size() > 127) __builtin_trap();
  return 0;
}
