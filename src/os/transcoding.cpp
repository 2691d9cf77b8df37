#include "os/transcoding.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "text/unicode.h"

#ifdef _WIN32
#include "os/systemcalls_windows.h"
#else
#include "os/hostcodepage_posix.h"
#include "os/systemcalls_linux.h"
#endif

namespace cr {

namespace {

// A character read from the source, or a byte that starts none.
struct Decoded {
  char32_t c;
  bool broken;
};

// The name in lower case, without '-' and '_': "UTF-8", "utf8" and "Utf_8" alike.
std::string Folded(std::string_view name) {
  std::string folded;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return folded;
}

void DecodeUtf8(std::string_view text, std::vector<Decoded>& out) {
  for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
    const char32_t c = NextUtf8(text.substr(at), length);
    // '?' itself is ASCII; from any longer sequence it means a broken one.
    out.push_back(Decoded{c, c == kNoEquivalent && static_cast<unsigned char>(text[at]) >= 0x80});
  }
}

// Where the run of ASCII bytes from `at` on ends, or of bytes past ASCII
// when `ascii` is false; eight bytes a step where it can.
std::size_t RunEnd(std::string_view text, std::size_t at, bool ascii) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  const std::uint64_t want = ascii ? 0 : kHigh;
  for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    if ((word & kHigh) != want) break;
  }
  while (at < text.size() && (static_cast<unsigned char>(text[at]) < 0x80) == ascii) ++at;
  return at;
}

bool AllAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The bytes a probe of ASCII-compatibility converts: every ASCII character
// a list or a settings text holds.
std::string AsciiProbe() {
  std::string probe = "\t\n\r";
  for (char c = 0x20; c < 0x7F; ++c) probe.push_back(c);
  return probe;
}

}  // namespace

#ifdef _WIN32

namespace {

// The Windows code page a character set's name stands for, or 0.
UINT CodePageNamed(const std::string& name) {
  if (name.empty()) return sys.GetACP();
  const std::string folded = Folded(name);
  if (folded == "utf8") return CP_UTF8;
  if (folded == "usascii" || folded == "ascii") return 20127;
  const auto number = [](std::string_view digits) -> UINT {
    if (digits.empty() || digits.size() > 5) return 0;
    UINT n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + static_cast<UINT>(c - '0');
    }
    return n;
  };
  for (const std::string_view prefix : {"windows", "cp", "ibm"}) {
    if (folded.compare(0, prefix.size(), prefix) == 0) return number(std::string_view(folded).substr(prefix.size()));
  }
  if (folded.compare(0, 7, "iso8859") == 0) {
    const UINT part = number(std::string_view(folded).substr(7));
    return part >= 1 && part <= 15 ? 28590 + part : 0;
  }
  return number(folded);
}

}  // namespace

struct SystemTranscoder::State {
  UINT from = 0, to = 0;
  bool ascii_passes = false;  // ASCII is the same bytes in both
};

bool SystemTranscoder::Open(const std::string& from, const std::string& to, std::string* reason) {
  auto state = std::make_unique<State>();
  state->from = CodePageNamed(from);
  state->to = CodePageNamed(to);
  for (const auto& [name, page] : {std::pair<const std::string*, UINT>(&from, state->from), {&to, state->to}}) {
    if (page == 0 || !IsValidCodePage(page)) {
      if (reason != nullptr) *reason = "this system knows no character set named " + *name;
      return false;
    }
  }
  state_ = std::move(state);
  const std::string probe = AsciiProbe();
  std::string converted;
  state_->ascii_passes = Convert(probe, converted) == 0 && converted == probe;
  return true;
}

std::size_t SystemTranscoder::Append(std::string_view text, std::string& out) {
  // Nearly every field is ASCII, and needs no conversion in any character
  // set a station uses.
  if (state_->ascii_passes && AllAscii(text)) {
    out.append(text);
    return 0;
  }
  return Convert(text, out);
}

std::size_t SystemTranscoder::Convert(std::string_view text, std::string& out) {
  std::vector<Decoded> decoded;
  if (state_->from == CP_UTF8) {
    DecodeUtf8(text, decoded);
  } else {
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
      const BYTE lead = static_cast<BYTE>(text[at]);
      length = IsDBCSLeadByteEx(state_->from, lead) && at + 1 < text.size() ? 2 : 1;
      wchar_t units[2];
      const int n = sys.MultiByteToWideChar(state_->from, MB_ERR_INVALID_CHARS, text.data() + at,
                                            static_cast<int>(length), units, 2);
      if (n == 1 && !IsSurrogate(units[0])) {
        decoded.push_back(Decoded{units[0], false});
      } else if (n == 2 && units[0] >= 0xD800 && units[0] < 0xDC00) {
        decoded.push_back(Decoded{0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00), false});
      } else {
        decoded.push_back(Decoded{U'\xFFFD', true});
      }
    }
  }
  std::size_t replaced = 0;
  for (const Decoded& d : decoded) {
    if (state_->to == CP_UTF8) {
      AppendUtf8(out, d.broken ? U'\xFFFD' : d.c);
      if (d.broken) ++replaced;
      continue;
    }
    wchar_t units[2];
    int count = 1;
    if (d.c < 0x10000) {
      units[0] = static_cast<wchar_t>(d.c);
    } else {
      units[0] = static_cast<wchar_t>(0xD800 + ((d.c - 0x10000) >> 10));
      units[1] = static_cast<wchar_t>(0xDC00 + ((d.c - 0x10000) & 0x3FF));
      count = 2;
    }
    char buffer[16];
    BOOL used_default = FALSE;
    const int n = d.broken ? 0
                           : sys.WideCharToMultiByte(state_->to, WC_NO_BEST_FIT_CHARS, units, count, buffer,
                                                     sizeof buffer, nullptr, &used_default);
    if (n <= 0 || used_default) {
      out.push_back('?');
      ++replaced;
    } else {
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return replaced;
}

#else

struct SystemTranscoder::State {
  bool ascii_passes = false;                     // ASCII is the same bytes in both
  iconv_t from = reinterpret_cast<iconv_t>(-1);  // into UTF-32LE; unused from UTF-8
  iconv_t to = reinterpret_cast<iconv_t>(-1);    // from UTF-32LE; unused into UTF-8
  bool from_utf8 = false, to_utf8 = false;
  ~State() {
    if (from != reinterpret_cast<iconv_t>(-1)) sys.iconv_close(from);
    if (to != reinterpret_cast<iconv_t>(-1)) sys.iconv_close(to);
  }
};

bool SystemTranscoder::Open(const std::string& from, const std::string& to, std::string* reason) {
  auto state = std::make_unique<State>();
  const std::string from_name = from.empty() ? HostCharacterSet() : from;
  const std::string to_name = to.empty() ? HostCharacterSet() : to;
  state->from_utf8 = Folded(from_name) == "utf8";
  state->to_utf8 = Folded(to_name) == "utf8";
  // UTF-32 in a fixed byte order between the two: one character per four
  // bytes, whatever the machine, so that each character is told apart.
  if (!state->from_utf8) state->from = sys.iconv_open("UTF-32LE", from_name.c_str());
  if (!state->to_utf8) state->to = sys.iconv_open(to_name.c_str(), "UTF-32LE");
  const bool from_bad = !state->from_utf8 && state->from == reinterpret_cast<iconv_t>(-1);
  const bool to_bad = !state->to_utf8 && state->to == reinterpret_cast<iconv_t>(-1);
  if (from_bad || to_bad) {
    if (reason != nullptr) *reason = "this system knows no character set named " + (from_bad ? from_name : to_name);
    return false;
  }
  state_ = std::move(state);
  const std::string probe = AsciiProbe();
  std::string converted;
  state_->ascii_passes = Convert(probe, converted) == 0 && converted == probe;
  return true;
}

namespace {

// UTF-8 into UTF-8: each valid character as it is, each byte that starts
// none as U+FFFD, as decoding and encoding again would make them.
std::size_t CopyUtf8(std::string_view text, std::string& out) {
  std::size_t replaced = 0;
  for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
    const char32_t c = NextUtf8(text.substr(at), length);
    if (c == kNoEquivalent && static_cast<unsigned char>(text[at]) >= 0x80) {
      AppendUtf8(out, U'\xFFFD');
      ++replaced;
    } else {
      out.append(text, at, length);
    }
  }
  return replaced;
}

}  // namespace

std::size_t SystemTranscoder::Append(std::string_view text, std::string& out) {
  if (!state_->ascii_passes) return Convert(text, out);
  if (!state_->from_utf8) {
    // Nearly every field is ASCII, and needs no conversion in any character
    // set a station uses. In a double-byte code page an ASCII byte may be a
    // character's trail byte, so a text that is not all ASCII is converted
    // whole.
    if (AllAscii(text)) {
      out.append(text);
      return 0;
    }
    return Convert(text, out);
  }
  // From UTF-8, where an ASCII byte is always a character of its own: ASCII
  // runs go out as they are, the runs between them are converted, each on
  // its own (a broken sequence ends at the next ASCII byte either way).
  std::size_t replaced = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = RunEnd(text, at, true);
    out.append(text, at, end - at);
    at = end;
    if (at == text.size()) break;
    end = RunEnd(text, at, false);
    const std::string_view run = text.substr(at, end - at);
    replaced += state_->to_utf8 ? CopyUtf8(run, out) : Convert(run, out);
    at = end;
  }
  return replaced;
}

std::size_t SystemTranscoder::Convert(std::string_view text, std::string& out) {
  std::vector<Decoded> decoded;
  if (state_->from_utf8) {
    DecodeUtf8(text, decoded);
  } else {
    std::string in(text);
    std::string buffer(4 * (in.size() + 1), '\0');
    char* in_at = in.data();
    std::size_t in_left = in.size();
    sys.iconv(state_->from, nullptr, nullptr, nullptr, nullptr);
    while (in_left > 0) {
      char* out_at = buffer.data();
      std::size_t out_left = buffer.size();
      const std::size_t rc = sys.iconv(state_->from, &in_at, &in_left, &out_at, &out_left);
      const std::size_t made = static_cast<std::size_t>(out_at - buffer.data());
      for (std::size_t i = 0; i + 3 < made; i += 4) {
        const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(buffer[i + k])); };
        decoded.push_back(Decoded{b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24, false});
      }
      if (rc != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // A byte that starts no character (EILSEQ), or a character cut off at
      // the end (EINVAL): that byte is replaced, and the reading goes on after it.
      decoded.push_back(Decoded{U'\xFFFD', true});
      ++in_at;
      --in_left;
      sys.iconv(state_->from, nullptr, nullptr, nullptr, nullptr);
    }
  }
  std::size_t replaced = 0;
  for (const Decoded& d : decoded) {
    if (state_->to_utf8) {
      AppendUtf8(out, d.broken ? U'\xFFFD' : d.c);
      if (d.broken) ++replaced;
      continue;
    }
    char in[4] = {static_cast<char>(d.c & 0xFF), static_cast<char>((d.c >> 8) & 0xFF),
                  static_cast<char>((d.c >> 16) & 0xFF), static_cast<char>(d.c >> 24)};
    char buffer[32];
    char* in_at = in;
    std::size_t in_left = sizeof in;
    char* out_at = buffer;
    std::size_t out_left = sizeof buffer;
    sys.iconv(state_->to, nullptr, nullptr, nullptr, nullptr);
    if (d.broken || sys.iconv(state_->to, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        sys.iconv(state_->to, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      ++replaced;
    } else {
      out.append(buffer, static_cast<std::size_t>(out_at - buffer));
    }
  }
  return replaced;
}

#endif

bool SystemTranscoder::Unchanged(std::string_view text) {
  return state_->ascii_passes && RunEnd(text, 0, true) == text.size();
}

SystemTranscoder::SystemTranscoder() = default;
SystemTranscoder::~SystemTranscoder() = default;

}  // namespace cr
