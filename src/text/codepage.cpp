#include "text/codepage.h"

namespace cr {

CodePage CodePage::SingleByte() { return CodePage(); }

CodePage CodePage::WithLeadBytes(const std::array<bool, 256>& lead) {
  CodePage page;
  page.lead_ = lead;
  for (bool b : lead) page.double_byte_ = page.double_byte_ || b;
  return page;
}

std::size_t CodePage::FindDoubleByte(std::string_view text, char ch, std::size_t from) const {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (lead_[static_cast<unsigned char>(text[i])]) {
      ++i;  // the trail byte belongs to this character
      continue;
    }
    if (text[i] == ch) return i;
  }
  return npos;
}

std::size_t CodePage::FindLast(std::string_view text, char ch) const {
  if (!double_byte_) return text.rfind(ch);
  // Characters can only be told apart walking forwards from the start; just
  // past a found character is again a character boundary.
  std::size_t last = npos;
  for (std::size_t at = FindDoubleByte(text, ch, 0); at != npos; at = FindDoubleByte(text, ch, at + 1)) last = at;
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

namespace detail {
CodePage active_code_page;
}  // namespace detail

void SetActiveCodePage(const CodePage& code_page) { detail::active_code_page = code_page; }

}  // namespace cr
