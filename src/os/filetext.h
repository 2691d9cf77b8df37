// A text file's bytes and its text in the program's code page, kept side by
// side so that a change to the text changes only the bytes it touches.
//
// Files that begin with a byte-order mark of UTF-16 (either byte order) or of
// UTF-8 are converted by the system (MultiByteToWideChar and
// WideCharToMultiByte on Windows, iconv to and from the locale's character set
// elsewhere); a character the code page lacks reads as '?'. Any other file is
// taken to be in the code page already, byte for byte.
//
// Why the bytes are kept and not simply encoded again: a '?' that stands for
// a character the code page lacks would be written back as '?'. Instead every
// character of the file is remembered with the text it became, and a change
// re-encodes only the characters it overlaps, from the text, the changed part
// included; every other byte of the file, byte-order mark and line ends
// included, stays as it was.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cr {

enum class FileEncoding { CodePage, Utf8Mark, Utf16Le, Utf16Be };

class FileText {
 public:
  FileText();
  FileText(FileText&&) noexcept;
  FileText& operator=(FileText&&) noexcept;
  ~FileText();

  // Takes a file's bytes and makes its text. False, and `reason` (when given)
  // saying why, when the file is not understood: text in UTF-32, UTF-16 with
  // an odd number of bytes, or a conversion the system does not offer.
  bool Decode(std::string bytes, std::string* reason = nullptr);

  FileEncoding Encoding() const { return encoding_; }
  const std::string& Text() const { return text_; }
  // The file's bytes, with every change made so far.
  const std::string& Bytes() const { return encoding_ == FileEncoding::CodePage ? text_ : bytes_; }

  // Replaces `removed` bytes of the text at `at` with `inserted` (text in the
  // program's code page), and in the file the characters those bytes came
  // from with `inserted` in the file's encoding.
  void Replace(std::size_t at, std::size_t removed, std::string_view inserted);

 private:
  class Converter;
  // Where one character of the file starts, in the text and in the file.
  struct Boundary {
    std::size_t text, file;
  };

  std::string Encode(std::string_view text) const;

  FileEncoding encoding_ = FileEncoding::CodePage;
  std::string text_;
  std::string bytes_;                 // unused for CodePage: the text is the file
  std::vector<Boundary> boundaries_;  // one per character, then one for the end
  std::unique_ptr<Converter> converter_;
};

}  // namespace cr
