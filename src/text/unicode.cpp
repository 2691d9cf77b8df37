/*
 * Converts single characters between code points and their UTF-8 or UTF-16 bytes, and scans
 * aligned memory for the first byte that breaks UTF-8. The scan passes over ASCII itself and hands
 * other characters to NextUtf8, so both follow one rule of validity. The decoders return
 * kNoEquivalent for a bad sequence, which is also a plain '?', so callers must look at the bytes
 * to tell them apart.
 */
#include "text/unicode.h"

#include <cstdint>
#include <cstring>

namespace cr {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t NextUtf8(std::string_view s, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  // The failures below leave this 1 in place, so a caller steps over one byte and tries again at
  // the next.
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t c, least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return kNoEquivalent;
  }
  // `need` counts only the bytes after the lead, so a size equal to it is still one short; the
  // loop relies on this test to stay inside `s`.
  if (s.size() <= need) return kNoEquivalent;
  for (std::size_t i = 1; i <= need; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return kNoEquivalent;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // E0 80 AF has the right shape but decodes to 0x2F, below 0x800, and F4 90 80 80 gives 0x110000;
  // both are refused here.
  if (c < least || c > 0x10FFFF || IsSurrogate(c)) return kNoEquivalent;
  length = need + 1;
  return c;
}

namespace {

// ORs eight chunks into `any`; a fixed count, which the compiler unrolls.
inline void OrChunks(unsigned char (&any)[16], const TextChunk* chunks) {
  for (int c = 0; c < 8; ++c) {
    for (int k = 0; k < 16; ++k) any[k] |= chunks[c].bytes[k];
  }
}

// True when the 32 chunks from `chunks` hold a byte past ASCII. Whole
// aligned blocks, ORed together and tested once: a list in plain ASCII costs
// about one instruction for every eight bytes.
bool HighByteIn(const TextChunk* chunks) {
  unsigned char any[16] = {};
  OrChunks(any, chunks);
  OrChunks(any, chunks + 8);
  OrChunks(any, chunks + 16);
  OrChunks(any, chunks + 24);
  std::uint64_t low, high;
  std::memcpy(&low, any, 8);
  std::memcpy(&high, any + 8, 8);
  return ((low | high) & 0x8080808080808080u) != 0;
}

}  // namespace

// `from` must be the start of a character, as a continuation byte there counts as an error.
// `checked` is set only when npos is returned.
std::size_t FindNonUtf8(const TextChunk* chunks, std::size_t from, std::size_t to, bool whole, std::size_t& checked) {
  const unsigned char* bytes = chunks[0].bytes;
  constexpr std::size_t kGroup = 32 * sizeof(TextChunk);
  std::size_t at = from;
  while (at < to) {
    if (bytes[at] < 0x80) {
      // Up to the next group boundary byte by byte, then whole groups.
      if (at % kGroup != 0) {
        ++at;
        continue;
      }
      while (at + kGroup <= to && !HighByteIn(chunks + at / sizeof(TextChunk))) at += kGroup;
      // The group ahead holds a high byte or passes `to`. If whole groups ended exactly at `to`,
      // `stop` equals `at` and nothing more is read.
      const std::size_t stop = at + kGroup < to ? at + kGroup : to;
      while (at < stop && bytes[at] < 0x80) ++at;
      continue;
    }
    std::size_t length = 1;
    const std::string_view rest(reinterpret_cast<const char*>(bytes) + at, to - at);
    if (NextUtf8(rest, length) == kNoEquivalent) {
      // A character that the end cuts off may go on in the bytes to come: its
      // lead byte and the bytes that follow it so far are right.
      const unsigned char lead = bytes[at];
      // Counts the lead byte too, unlike `need` in NextUtf8. With E2 82 at the end, two bytes are
      // fewer than three and 82 is a continuation byte, so the check resumes at E2.
      const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      bool cut_off = !whole && lead >= 0xC2 && lead <= 0xF4 && rest.size() < need;
      for (std::size_t i = 1; cut_off && i < rest.size(); ++i) {
        cut_off = (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80;
      }
      if (cut_off) {
        checked = at;
        return std::string_view::npos;
      }
      return at;
    }
    at += length;
  }
  checked = to;
  return std::string_view::npos;
}

void AppendUtf16(std::string& out, char32_t c, bool big_endian) {
  auto unit = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(big_endian ? hi : lo);
    out.push_back(big_endian ? lo : hi);
  };
  if (c < 0x10000) {
    unit(c);
  } else {
    // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten,
    // 0x200, give DE00.
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

char32_t NextUtf16(std::string_view s, bool big_endian, std::size_t& length) {
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  const char32_t first = unit(0);
  length = 2;
  if (!IsSurrogate(first)) return first;
  if (first >= 0xDC00 || s.size() < 4) return kNoEquivalent;
  const char32_t second = unit(2);
  // `length` is still 2, so the unit after a lone high surrogate is read again as a character of
  // its own.
  if (second < 0xDC00 || second > 0xDFFF) return kNoEquivalent;
  length = 4;
  return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

}  // namespace cr
