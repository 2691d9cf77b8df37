// UTF-8 and UTF-16, one character at a time, between bytes and code points.
//
//   NextUtf8("\xC3\xA9x")  -> U'\xE9', 2 bytes
//   AppendUtf16(out, U'\x1F600', false) -> "\x3D\xD8\x00\xDE" (a surrogate pair)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cr {

// What a sequence that is no character reads as: it has no equivalent in
// any code page, so it stands as '?', one character.
inline constexpr char32_t kNoEquivalent = U'?';

// True for the code points UTF-16 reserves for surrogate pairs.
inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Appends `c` (at most 0x10FFFF, no surrogate) in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// The character at the start of `s` (not empty) in UTF-8, and its length in
// bytes. A byte that starts no valid sequence (a stray continuation byte, an
// overlong form, a surrogate, a code point past 0x10FFFF, a sequence cut
// short) is one character of one byte: kNoEquivalent.
char32_t NextUtf8(std::string_view s, std::size_t& length);

// Sixteen bytes of text, aligned so that a run of them is looked at a whole
// block at a time: memory that is searched for bytes past ASCII is made of
// these.
struct alignas(16) TextChunk {
  unsigned char bytes[16];
};

// Checks the bytes [from, to) of the memory that starts at `chunks` as UTF-8.
// The position of the first byte that is not part of a UTF-8 character, or
// std::string_view::npos when there is none. A character cut off at `to`
// counts as one only when `whole` (nothing follows); otherwise `checked`
// is set to where the check must go on once more bytes have come (else to
// `to`).
std::size_t FindNonUtf8(const TextChunk* chunks, std::size_t from, std::size_t to, bool whole, std::size_t& checked);

// Appends `c` (at most 0x10FFFF, no surrogate) in UTF-16 in the byte order
// given, as a surrogate pair when past 0xFFFF.
void AppendUtf16(std::string& out, char32_t c, bool big_endian);

// The character at the start of `s` (at least two bytes) in UTF-16 in the
// byte order given, and its length in bytes (2 or 4). An unpaired surrogate
// is one character of two bytes: kNoEquivalent.
char32_t NextUtf16(std::string_view s, bool big_endian, std::size_t& length);

}  // namespace cr
