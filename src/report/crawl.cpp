#include <string>

#include "report/feeds.h"

namespace cr {

CrawlText::CrawlText(TextWriter& out, const CrawlTexts& texts, Transcoder& to_charset) : out_(out), text_(to_charset) {
  opening_ = text_.Convert(texts.opening, 0);
  separator_ = text_.Convert(texts.separator, 0);
  closing_ = text_.Convert(texts.closing, 0);
  empty_ = text_.Convert(texts.empty, 0);
  colon_ = text_.Convert(": ", 0);
}

// Written raw: the crawl holds no line end of its own, and a character set
// such as UTF-16LE may hold the byte 0x0A inside a character, which must not
// become CR LF.
void CrawlText::Closure(const cr::Closure& closure) {
  out_.WriteRaw(any_ ? separator_ : opening_);
  any_ = true;
  WriteField(closure.organisation, closure.line);
  out_.WriteRaw(colon_);
  WriteField(closure.status, closure.line);
}

void CrawlText::WriteField(std::string_view field, std::uint64_t line) {
  // Control bytes become spaces before the conversion, in the program's
  // code page, where a byte below 0x20 is always a character of its own
  // (a double-byte character's trail byte is never that low); after it, in
  // UTF-16, such bytes are halves of ordinary characters.
  // Copied only when it holds one, which few fields do.
  std::string_view text = field;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (static_cast<unsigned char>(field[at]) >= 0x20) continue;
    item_.assign(field);
    for (std::size_t i = at; i < item_.size(); ++i) {
      if (static_cast<unsigned char>(item_[i]) < 0x20) item_[i] = ' ';
    }
    text = item_;
    break;
  }
  // Each field converted on its own, so that a field cut short inside a
  // double-byte character can't take the ": " after it along.
  out_.WriteRaw(text_.Convert(text, line));
}

bool CrawlText::Finish() {
  out_.WriteRaw(any_ ? closing_ : empty_);
  return out_.Flush();
}

}  // namespace cr
