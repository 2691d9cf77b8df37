#include <string>

#include "report/feeds.h"

namespace cr {

CrawlText::CrawlText(TextWriter& out, const CrawlTexts& texts, Transcoder& to_charset) : out_(out), text_(to_charset) {
  opening_ = text_.Convert(texts.opening, 0);
  separator_ = text_.Convert(texts.separator, 0);
  closing_ = text_.Convert(texts.closing, 0);
  empty_ = text_.Convert(texts.empty, 0);
}

void CrawlText::Closure(const cr::Closure& closure) {
  out_.Write(any_ ? separator_ : opening_);
  any_ = true;
  WriteField(closure.organisation, closure.line);
  out_.Write(": ");
  WriteField(closure.status, closure.line);
}

void CrawlText::WriteField(std::string_view field, std::uint64_t line) {
  // Each field converted on its own, so that a field cut short inside a
  // double-byte character can't take the ": " after it along.
  item_ = text_.Convert(field, line);
  // A byte below 0x20 is a control character of its own in every
  // character set a crawl is written in (ASCII's supersets).
  for (char& c : item_) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  out_.Write(item_);
}

bool CrawlText::Finish() {
  out_.Write(any_ ? closing_ : empty_);
  return out_.Flush();
}

}  // namespace cr
