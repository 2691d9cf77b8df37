// Text from one character set into another, a piece at a time: what the
// feeds need to turn the list's bytes into UTF-8, or into the crawl's
// character set. The renderers take the interface; the system's converters
// implement it (os/transcoding.h).
//
//   windows-1252 to UTF-8: Append("caf\xE9 \x81", out)
//   -> out: "caf\xC3\xA9 \xEF\xBF\xBD", returns 1 (0x81 is no character)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cr {

class Transcoder {
 public:
  // Appends `text`, whole characters of the source character set, to `out`
  // in the target character set. A byte that starts no character of the
  // source, and a character the target lacks, each becomes the target's
  // replacement (U+FFFD in UTF-8, '?' in any other); returns how many did.
  virtual std::size_t Append(std::string_view text, std::string& out) = 0;
  // True when Append(text) would append `text` itself and replace nothing,
  // so that a caller may use `text` as it is; false when unsure.
  virtual bool Unchanged(std::string_view /*text*/) { return false; }

 protected:
  ~Transcoder() = default;
};

}  // namespace cr
