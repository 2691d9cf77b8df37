// A converter from windows-1252, the code page of most stations' lists, to
// UTF-8, written out from the code page's table, so that the feeds' tests
// need no system converter.
#pragma once

#include <string>
#include <string_view>

#include "text/transcoder.h"
#include "text/unicode.h"

namespace crtest {

class Windows1252ToUtf8 final : public cr::Transcoder {
 public:
  std::size_t Append(std::string_view text, std::string& out) override {
    // 0x80 to 0x9F; 0 where the code page has no character.
    static constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::size_t replaced = 0;
    for (const char byte : text) {
      const unsigned char b = static_cast<unsigned char>(byte);
      char32_t c = b;
      if (b >= 0x80 && b <= 0x9F) c = kHigh[b - 0x80];
      if (c == 0 && b != 0) {
        c = U'\xFFFD';
        ++replaced;
      }
      cr::AppendUtf8(out, c);
    }
    return replaced;
  }
};

}  // namespace crtest
