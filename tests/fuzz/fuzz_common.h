// Shared by the fuzz targets: the choice of code page from the first input
// byte.
#pragma once

#include <array>
#include <cstdint>

#include "text/codepage.h"

namespace crfuzz {

// Odd selector: a double-byte table (lead bytes 0x81 to 0xFE); even: single
// byte. Sets the program's code page and returns the lead bytes, for a
// reference to walk characters on its own.
inline std::array<bool, 256> ChooseCodePage(std::uint8_t selector) {
  std::array<bool, 256> lead{};
  if (selector & 1) {
    for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
    cr::SetActiveCodePage(cr::CodePage::WithLeadBytes(lead));
  } else {
    cr::SetActiveCodePage(cr::CodePage::SingleByte());
  }
  return lead;
}

}  // namespace crfuzz
