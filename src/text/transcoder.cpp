#include "text/transcoder.h"

#include "text/unicode.h"

namespace cr {

std::size_t Utf8Transcoder::Append(std::string_view text, std::string& out) {
  std::size_t replaced = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of ASCII, nearly all of a list, go across in one append.
    std::size_t plain = at;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80) ++plain;
    out.append(text, at, plain - at);
    at = plain;
    if (at == text.size()) break;
    std::size_t length;
    const char32_t c = NextUtf8(text.substr(at), length);
    // NextUtf8 reads '?' for a broken sequence; a real '?' is ASCII and never gets here.
    if (c == kNoEquivalent) {
      AppendUtf8(out, U'\xFFFD');
      ++replaced;
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return replaced;
}

}  // namespace cr
