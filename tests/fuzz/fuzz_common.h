// Shared by the fuzz targets: the choice of code page from the first input
// byte.
#pragma once

#include <array>
#include <cstdint>

#include "text/codepage.h"

namespace crfuzz {

// The selector's two low bits pick the code page: 0 single byte; 1 lead
// bytes 0x81 to 0xFE (as GBK); 2 lead bytes 0x81 to 0x9F and 0xE0 to 0xFC,
// with single-byte characters between them (as Shift_JIS); 3 lead bytes 0xA1
// to 0xF9 (as Big5). The code page's lead bytes, for a reference to walk
// characters on its own; CodePageOf makes the code page the program is given.
inline std::array<bool, 256> ChooseLeadBytes(std::uint8_t selector) {
  std::array<bool, 256> lead{};
  const auto mark = [&lead](int first, int last) {
    for (int b = first; b <= last; ++b) lead[b] = true;
  };
  switch (selector & 3) {
    case 1: mark(0x81, 0xFE); break;
    case 2:
      mark(0x81, 0x9F);
      mark(0xE0, 0xFC);
      break;
    case 3: mark(0xA1, 0xF9); break;
    default: break;
  }
  return lead;
}

inline cr::CodePage CodePageOf(const std::array<bool, 256>& lead) {
  for (bool b : lead)
    if (b) return cr::CodePage::WithLeadBytes(lead);
  return cr::CodePage::SingleByte();
}

}  // namespace crfuzz
