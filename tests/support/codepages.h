// Code pages for the tests that need a double-byte one.
#pragma once

#include <array>

#include "text/codepage.h"

namespace crtest {

// Lead bytes 0x81 to 0xFE, as in GBK and the other common East Asian code
// pages: the byte after one of them is its trail byte, whatever its code.
inline cr::CodePage EastAsianCodePage() {
  std::array<bool, 256> lead{};
  for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return cr::CodePage::WithLeadBytes(lead);
}

}  // namespace crtest
