/*
 * Builds the code page from the system's ANSI one: UTF-8 first, then single-byte, else a table of
 * lead bytes.
 */
#include <array>

#include "os/hostcodepage.h"
#include "os/systemcalls_windows.h"

namespace cr {

CodePage CodePageFromEnvironment() {
  if (sys.GetACP() == CP_UTF8) return CodePage::Utf8();
  CPINFO info;
  if (!sys.GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2) return CodePage::SingleByte();
  std::array<bool, 256> lead{};
  // LeadByte holds pairs of first and last byte, ended by two zeros: 0x81, 0x9F, 0xE0, 0xFC, 0, 0
  // marks two ranges, ends included.
  for (int r = 0; r + 1 < MAX_LEADBYTES && (info.LeadByte[r] || info.LeadByte[r + 1]); r += 2) {
    for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) lead[b] = true;
  }
  return CodePage::WithLeadBytes(lead);
}

}  // namespace cr
