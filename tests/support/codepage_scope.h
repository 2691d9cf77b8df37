// A double-byte code page for the tests that need one, set for a scope and
// always put back, so that a failed assertion can't leave it to the next test.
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

// Makes EastAsianCodePage() the active one until the end of the scope.
class DoubleByteScope {
 public:
  DoubleByteScope() { cr::SetActiveCodePage(EastAsianCodePage()); }
  ~DoubleByteScope() { cr::SetActiveCodePage(cr::CodePage::SingleByte()); }
  DoubleByteScope(const DoubleByteScope&) = delete;
  DoubleByteScope& operator=(const DoubleByteScope&) = delete;
};

}  // namespace crtest
