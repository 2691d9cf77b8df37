#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "os/hostcodepage.h"
#include "os/hostcodepage_posix.h"

namespace cr {

namespace {
// The locale name that LC_ALL, LC_CTYPE and LANG choose, in that order, or
// null when none is set.
const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}

// The code set a locale name gives after its '.', lower case, without '-' and '_'.
std::string FoldedCodeSet(const char* name) {
  const char* dot = std::strchr(name, '.');
  std::string codeset;
  if (dot == nullptr) return codeset;
  for (const char* p = dot + 1; *p != '\0' && *p != '@'; ++p) {
    if (*p != '-' && *p != '_') codeset.push_back(static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p));
  }
  return codeset;
}

// True when the locale's character set is known from its name alone to be
// one whose bytes the program can take as they are.
bool NamesPlainBytes(const char* name) {
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         FoldedCodeSet(name) == "utf8";
}
}  // namespace

std::string HostCharacterSet() {
  const char* name = LocaleName();
  if (NamesPlainBytes(name)) return "UTF-8";
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  std::string codeset = "UTF-8";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const std::string named = nl_langinfo(CODESET);
    // The C locale's ASCII stands for bytes passed through, as above.
    if (!named.empty() && named != "ANSI_X3.4-1968") codeset = named;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

namespace {
// The lead bytes of the double-byte character sets that stations' locales
// name most, as the C library's converters have them. Taken from the name,
// they spare loading the locale and its converter at every start, which
// costs more than converting a short list. A test holds them against the C
// library.
struct KnownSet {
  const char* name;         // lower case, without '-' and '_'
  unsigned char ranges[4];  // first and last lead byte of up to two ranges
};
constexpr KnownSet kKnownSets[] = {
    {"gbk", {0x81, 0xFE, 0, 0}},       {"cp936", {0x81, 0xFE, 0, 0}},      {"big5", {0xA1, 0xF9, 0, 0}},
    {"big5hkscs", {0x81, 0xFE, 0, 0}}, {"sjis", {0x81, 0x9F, 0xE0, 0xEA}}, {"shiftjis", {0x81, 0x9F, 0xE0, 0xEA}},
    {"euckr", {0xA1, 0xFF, 0, 0}},
};

bool KnownCodePage(const char* name, CodePage& page) {
  const std::string codeset = FoldedCodeSet(name);
  for (const KnownSet& known : kKnownSets) {
    if (codeset != known.name) continue;
    std::array<bool, 256> lead{};
    for (int r = 0; r < 4 && known.ranges[r] != 0; r += 2) {
      for (int b = known.ranges[r]; b <= known.ranges[r + 1]; ++b) lead[b] = true;
    }
    page = CodePage::WithLeadBytes(lead);
    return true;
  }
  return false;
}
}  // namespace

CodePage CodePageOfLocale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  CodePage page = CodePage::SingleByte();
  // setlocale with "" consults LC_ALL, LC_CTYPE and LANG in that order.
  if (std::setlocale(LC_CTYPE, "") != nullptr && MB_CUR_MAX > 1) {
    const std::string codeset = nl_langinfo(CODESET);
    // In UTF-8 no byte of a multibyte character has an ASCII code, so the
    // plain byte searches are already exact.
    if (codeset == "UTF-8" || codeset == "utf8") {
      page = CodePage::Utf8();
    } else {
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
}

CodePage CodePageFromEnvironment() {
  // Most hosts name a UTF-8 or the C locale; those search bytes directly, and
  // telling them, or a well-known double-byte set, from the name spares
  // loading the locale at every start.
  const char* name = LocaleName();
  if (name != nullptr && FoldedCodeSet(name) == "utf8") return CodePage::Utf8();
  if (NamesPlainBytes(name)) return CodePage::SingleByte();
  CodePage page;
  if (KnownCodePage(name, page)) return page;
  return CodePageOfLocale();
}

}  // namespace cr
