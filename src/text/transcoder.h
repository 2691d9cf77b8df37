// Text from one character set into another, a piece at a time: what the
// feeds need to turn the list's bytes into UTF-8, or into the crawl's
// character set. The renderers take the interface; the system's converters
// (os/transcoding.h) and the pure UTF-8 one below implement it.
//
//   Utf8Transcoder t;
//   t.Append("caf\xC3\xA9 \xE9", out)   // out: "caf\xC3\xA9 \xEF\xBF\xBD", returns 1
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

 protected:
  ~Transcoder() = default;
};

// UTF-8 into UTF-8: every valid character as it is, every byte that starts
// none (see NextUtf8) as U+FFFD.
class Utf8Transcoder final : public Transcoder {
 public:
  std::size_t Append(std::string_view text, std::string& out) override;
};

}  // namespace cr
