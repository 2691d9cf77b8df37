// Text files in their own encoding, read as text in the program's code page:
// a file's bytes and its text kept side by side (FileText), so that a change
// to the text changes only the bytes it touches, and a list converted as it
// is read (CodePageSource).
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
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/lines.h"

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
  friend class CodePageSource;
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

// A text file's bytes in the program's code page, as it is read: a file that
// begins with a byte-order mark of UTF-16 (either byte order) is converted
// character by character, as FileText converts one, less its mark; one that
// begins with a mark of UTF-32 (either byte order) fails the first read, as
// FileText refuses one; any other is passed on unchanged.
class CodePageSource : public ByteSource {
 public:
  explicit CodePageSource(ByteSource& file);
  ~CodePageSource();
  CodePageSource(const CodePageSource&) = delete;
  CodePageSource& operator=(const CodePageSource&) = delete;

  std::int64_t Read(char* data, std::size_t size) override;

  // True once the file was found to be UTF-16.
  bool Converted() const { return mode_ == Mode::Utf16Le || mode_ == Mode::Utf16Be; }
  // The number of the first line (counting the line feeds delivered before
  // it) with a character the code page lacks, read as '?'; 0 for none.
  std::uint64_t FirstLackingLine() const { return first_lacking_line_; }
  // Why a read failed, when the conversion failed it: empty otherwise.
  const std::string& Reason() const { return reason_; }

 private:
  enum class Mode { Unknown, Plain, Utf16Le, Utf16Be };
  bool Start();
  bool Convert();
  void Put(char32_t c, bool broken);

  ByteSource& file_;
  Mode mode_ = Mode::Unknown;
  std::unique_ptr<FileText::Converter> converter_;
  std::string head_;  // Plain: the bytes read to tell the mark, not delivered yet
  std::string raw_;   // UTF-16: bytes read, not converted yet
  std::string out_;   // converted, not delivered yet
  std::size_t out_at_ = 0;
  bool at_end_ = false;
  std::uint64_t line_feeds_ = 0;
  std::uint64_t first_lacking_line_ = 0;
  std::string reason_;
};

}  // namespace cr
