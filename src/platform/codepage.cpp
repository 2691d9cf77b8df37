#include "codepage.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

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

#ifndef _WIN32
namespace {
// True when the locale name's code set (after the '.') is UTF-8, in any of
// its usual spellings.
bool NamesUtf8(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  std::string codeset;
  for (const char* p = dot + 1; *p != '\0' && *p != '@'; ++p) {
    if (*p != '-' && *p != '_') codeset.push_back(static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p));
  }
  return codeset == "utf8";
}
}  // namespace
#endif

CodePage CodePageFromEnvironment() {
#ifdef _WIN32
  CPINFO info;
  if (!GetCPInfo(CP_ACP, &info) || info.MaxCharSize < 2) return CodePage::SingleByte();
  std::array<bool, 256> lead{};
  for (int r = 0; r + 1 < MAX_LEADBYTES && (info.LeadByte[r] || info.LeadByte[r + 1]); r += 2) {
    for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b) lead[b] = true;
  }
  return CodePage::WithLeadBytes(lead);
#else
  // Most hosts name a UTF-8 or the C locale; those search bytes directly, and
  // telling them from the name spares loading the locale at every start.
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
    name = nullptr;
  }
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || NamesUtf8(name)) {
    return CodePage::SingleByte();
  }
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  CodePage page = CodePage::SingleByte();
  // setlocale with "" consults LC_ALL, LC_CTYPE and LANG in that order.
  if (std::setlocale(LC_CTYPE, "") != nullptr && MB_CUR_MAX > 1) {
    const std::string codeset = nl_langinfo(CODESET);
    // In UTF-8 no byte of a multibyte character has an ASCII code, so the
    // plain byte searches are already exact.
    if (codeset != "UTF-8" && codeset != "utf8") {
      std::array<bool, 256> lead{};
      for (int b = 0x80; b <= 0xFF; ++b) {
        std::mbstate_t state{};
        const char c = static_cast<char>(b);
        wchar_t wc;
        // (size_t)-2: the byte starts a character that needs more bytes.
        lead[b] = std::mbrtowc(&wc, &c, 1, &state) == static_cast<std::size_t>(-2);
      }
      page = CodePage::WithLeadBytes(lead);
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return page;
#endif
}

namespace detail {
CodePage active_code_page;
}  // namespace detail

void SetActiveCodePage(const CodePage& code_page) { detail::active_code_page = code_page; }

}  // namespace cr
