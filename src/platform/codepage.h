// Code-page-aware searches over 8-bit text.
//
// Texts are bytes in the process's code page. In a double-byte code page a
// lead byte and the byte after it form one character, so a trail byte that
// happens to have the code of '\\', ',' or '[' must never match. Every search
// that cares about that goes through this module; in single-byte and UTF-8
// code sets the searches are plain byte searches.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace cr {

class CodePage {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  // A code page in which every byte is a character of its own.
  static CodePage SingleByte();
  // A double-byte code page whose lead bytes are those marked true.
  static CodePage WithLeadBytes(const std::array<bool, 256>& lead);

  bool IsDoubleByte() const { return double_byte_; }
  bool IsLeadByte(unsigned char byte) const { return lead_[byte]; }

  // Position of the first character `ch` at or after `from`, or npos.
  // `from` must stand at a character boundary (0 or just past a found character).
  std::size_t Find(std::string_view text, char ch, std::size_t from = 0) const;
  // Position of the last character `ch`, or npos.
  std::size_t FindLast(std::string_view text, char ch) const;
  // Position of the first occurrence of `needle` starting at a character
  // boundary at or after `from`, or npos. An empty needle is found at `from`.
  std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0) const;

 private:
  bool double_byte_ = false;
  std::array<bool, 256> lead_{};
};

// The code page that the host selects for this process: on POSIX the
// character type of the locale named by LC_ALL, LC_CTYPE or LANG, with the
// lead bytes taken from the C library; on Windows the ANSI code page.
// The process's own locale is left as it was.
CodePage CodePageFromEnvironment();

// The code page every search of the program uses. Single-byte until set.
const CodePage& ActiveCodePage();
// Chosen once at start (and by tests that need a double-byte table).
void SetActiveCodePage(const CodePage& code_page);

}  // namespace cr
