// Code-page-aware searches over 8-bit text.
//
// Texts are bytes in a code page the caller names: the program learns the
// host's once at start and hands it to every search. In a double-byte code
// page a lead byte and the byte after it form one character, so a trail byte
// that happens to have the code of '\\', ',' or '[' must never match. Every
// search that cares about that goes through this module; in single-byte and
// UTF-8 code sets the searches are plain byte searches. Where a path's name
// begins is here too: on Windows a search of that kind, on POSIX its plain
// counterpart.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace cr {

class CodePage {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  // A code page in which every byte is a character of its own.
  static CodePage SingleByte();
  // A double-byte code page whose lead bytes are those marked true.
  static CodePage WithLeadBytes(const std::array<bool, 256>& lead);
  // UTF-8: searched as bytes, as no byte of a multibyte character has an
  // ASCII code, but known to be UTF-8, so that text can be checked against it.
  static CodePage Utf8();

  bool IsDoubleByte() const { return double_byte_; }
  bool IsUtf8() const { return utf8_; }
  bool IsLeadByte(unsigned char byte) const { return lead_[byte]; }

  // Position of the first character `ch` at or after `from`, or npos.
  // `from` must stand at a character boundary (0 or just past a found character).
  std::size_t Find(std::string_view text, char ch, std::size_t from = 0) const {
    // The hot path, the comma search on every line of a list: inline memchr.
    if (from >= text.size()) return npos;
    const void* found = std::memchr(text.data() + from, ch, text.size() - from);
    if (found == nullptr) return npos;
    const std::size_t hit = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    // In a double-byte code page a hit at `from` or right after a byte that is
    // not a lead byte starts a character (the usual case: a comma after a
    // quote); any other needs a look at the bytes before it.
    if (double_byte_ &&
        (lead_[static_cast<unsigned char>(ch)] || (hit > from && lead_[static_cast<unsigned char>(text[hit - 1])]))) {
      return FindDoubleByte(text, ch, from, hit);
    }
    return hit;
  }
  // Position of the last character `ch`, or npos.
  std::size_t FindLast(std::string_view text, char ch) const;
  // Position of the last character that is one of `chars`, or npos.
  std::size_t FindLastOf(std::string_view text, std::string_view chars) const;
  // Position of the first occurrence of `needle` starting at a character
  // boundary at or after `from`, or npos. An empty needle is found at `from`.
  std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0) const;

 private:
  // Find in a double-byte code page, given the first byte `hit` at or after
  // `from` that has the code of `ch`.
  std::size_t FindDoubleByte(std::string_view text, char ch, std::size_t from, std::size_t hit) const;

  bool double_byte_ = false;
  bool utf8_ = false;
  std::array<bool, 256> lead_{};
};

// Where the name of a Windows path begins: just past its last '\\', '/' or
// ':' (a drive letter names a folder too) that is a character of its own in
// `page`, or 0 when it holds none. The one rule for splitting a Windows path
// into folder and name.
std::size_t WindowsNameStart(std::string_view path, const CodePage& page);

// Where the name of a POSIX path begins: just past its last '/', or 0 when it
// holds none. No code page is needed: '/' is never part of a character. The
// one rule for splitting a POSIX path into folder and name.
inline std::size_t PosixNameStart(std::string_view path) {
  const std::size_t last = path.rfind('/');
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace cr
