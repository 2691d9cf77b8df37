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
  item_.assign(field);
  for (char& c : item_) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  // Each field converted on its own, so that a field cut short inside a
  // double-byte character can't take the ": " after it along.
  out_.WriteRaw(text_.Convert(item_, line));
}

bool CrawlText::Finish() {
  out_.WriteRaw(any_ ? closing_ : empty_);
  return out_.Flush();
}

}  // namespace cr
