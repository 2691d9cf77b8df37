#include "text/codepage.h"

#include <cstring>

namespace cr {

CodePage CodePage::SingleByte() { return CodePage(); }

CodePage CodePage::Utf8() {
  CodePage page;
  page.utf8_ = true;
  return page;
}

CodePage CodePage::WithLeadBytes(const std::array<bool, 256>& lead) {
  CodePage page;
  page.lead_ = lead;
  for (bool b : lead) page.double_byte_ = page.double_byte_ || b;
  return page;
}

std::size_t CodePage::FindDoubleByte(std::string_view text, char ch, std::size_t from, std::size_t hit) const {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // A byte with a lead byte's code starts a character of two bytes or is the
  // trail byte of one: never a character of its own.
  if (lead_[static_cast<unsigned char>(ch)]) return npos;
  // Tell whether each byte with the code starts a character. A byte that is
  // not a lead byte always ends a character (it is one of its own or a trail
  // byte), so the bytes between it and the hit are lead-range bytes that pair
  // up from there: an odd run makes the hit a trail byte. The run is counted
  // back no further than the last known boundary, `from` or just past a
  // rejected hit, so each byte is looked at once at most however long a
  // stretch of double-byte text is.
  std::size_t boundary = from;
  for (;;) {
    std::size_t start = hit;
    while (start > boundary && lead_[byte(start - 1)]) --start;
    if ((hit - start) % 2 == 0) return hit;
    boundary = hit + 1;  // the hit ends the character its lead byte starts
    if (boundary >= text.size()) return npos;
    const void* found = std::memchr(text.data() + boundary, ch, text.size() - boundary);
    if (found == nullptr) return npos;
    hit = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  }
}

std::size_t CodePage::FindLast(std::string_view text, char ch) const {
  if (!double_byte_) return text.rfind(ch);
  // Characters can only be told apart walking forwards from the start; just
  // past a found character is again a character boundary.
  std::size_t last = npos;
  for (std::size_t at = Find(text, ch, 0); at != npos; at = Find(text, ch, at + 1)) last = at;
  return last;
}

std::size_t CodePage::FindLastOf(std::string_view text, std::string_view chars) const {
  if (!double_byte_) return text.find_last_of(chars);
  std::size_t last = npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (chars.find(text[i]) != std::string_view::npos && !lead_[static_cast<unsigned char>(text[i])]) last = i;
    if (lead_[static_cast<unsigned char>(text[i])]) ++i;  // its trail byte is no character of its own
  }
  return last;
}

std::size_t CodePage::Find(std::string_view text, std::string_view needle, std::size_t from) const {
  if (from > text.size()) return npos;
  if (!double_byte_) return text.find(needle, from);
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
    if (lead_[static_cast<unsigned char>(text[i])]) ++i;
  }
  return npos;
}

std::size_t WindowsNameStart(std::string_view path, const CodePage& page) {
  const std::size_t last = page.FindLastOf(path, "\\/:");
  return last == CodePage::npos ? 0 : last + 1;
}

}  // namespace cr
