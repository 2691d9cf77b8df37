// The system's converters between character sets, for the feeds: iconv on
// POSIX, MultiByteToWideChar and WideCharToMultiByte on Windows.
//
//   SystemTranscoder t;
//   t.Open("windows-1252", "UTF-8", &reason);
//   t.Append("caf\xE9", out);    // out: "caf\xC3\xA9", returns 0
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/transcoder.h"

namespace cr {

class SystemTranscoder final : public Transcoder {
 public:
  SystemTranscoder();
  ~SystemTranscoder();
  SystemTranscoder(const SystemTranscoder&) = delete;
  SystemTranscoder& operator=(const SystemTranscoder&) = delete;

  // Makes this a converter from `from` to `to`, each a character set named
  // as the system names it ("UTF-8", "windows-1252", "ISO-8859-15"; on
  // Windows also "cp1252" or a code page's number); an empty name is the
  // host's, the program's code page (os/hostcodepage.h). False, and `reason`
  // saying why, when the system offers no such conversion.
  bool Open(const std::string& from, const std::string& to, std::string* reason);

  // As Transcoder says; only after Open() succeeded.
  std::size_t Append(std::string_view text, std::string& out) override;
  // As Transcoder says: for ASCII, when both character sets hold it alike.
  bool Unchanged(std::string_view text) override;

  // Append() character by character through the system, with none of its
  // shortcuts: what Append() must give, for tests that hold the two side by
  // side.
  std::size_t AppendEachCharacter(std::string_view text, std::string& out) { return Convert(text, out); }

 private:
  // Append() character by character, through the system.
  std::size_t Convert(std::string_view text, std::string& out);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cr
