// Heading stamping, marker expansion and time formatting over arbitrary
// headings, formats and instants.
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  crfuzz::ChooseCodePage(data[0]);
  std::int64_t when;
  std::memcpy(&when, data + 1, sizeof when);
  const std::string text(reinterpret_cast<const char*>(data) + 9, size - 9);

  std::string heading = text;
  cr::StampHeader(heading, when);
  cr::StampHeader(heading, when);

  const std::string expanded = cr::ExpandLineMarkers(text);
  if (expanded.size() > text.size()) __builtin_trap();
  if (cr::FormatTimeText(when, text).size() > 127) __builtin_trap();
  return 0;
}
