// Text files with the line-end translation done here, byte-exact on every
// system: reading takes LF or CR LF as a line end, writing stores every LF as
// CR LF. Both read and write in large blocks and hold at most one line.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "rawfile.h"

namespace cr {

// Bytes that may be read past the end of every line an InputFile delivers
// and of every SlackText, so that the short pieces of a page line can be
// copied as one fixed-size block each: no branch on their length, no call.
constexpr std::size_t kCopySlack = 64;

// A text followed by kCopySlack readable bytes, for OutputFile::WritePieces.
class SlackText {
 public:
  explicit SlackText(std::string text) : size_(text.size()), bytes_(std::move(text)) {
    bytes_.append(kCopySlack, '\0');
  }
  std::string_view View() const { return std::string_view(bytes_.data(), size_); }

 private:
  std::size_t size_;
  std::string bytes_;
};

class InputFile {
 public:
  static constexpr std::size_t kDefaultBlock = 256 * 1024;
  // `block`: how many bytes one read asks for (at least 1).
  explicit InputFile(std::size_t block = kDefaultBlock) : block_(block > 0 ? block : 1) {}

  // Opens an existing file (not a folder) for reading. False on any failure.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }

  // Delivers the next line without its line end: LF, or CR LF, ends a line; a
  // CR not followed by LF stays in the text; a blank line is an empty text; a
  // last line without a line end counts; a final line end makes no extra
  // line. Every other byte, NUL and Ctrl-Z included, is ordinary text.
  // False at the end of the input or on a read error (see Failed()).
  // `line` stays valid until the next call; kCopySlack readable bytes
  // follow it.
  bool ReadLine(std::string_view& line) {
    // The common case, a whole line already in the buffer, stays inline.
    const std::size_t unscanned = end_ - begin_ - scanned_;
    if (unscanned > 0 && !failed_) {
      const char* base = buffer_.get();
      const void* lf = std::memchr(base + begin_ + scanned_, '\n', unscanned);
      if (lf != nullptr) return TakeLine(static_cast<const char*>(lf), line);
    }
    return ReadLineSlow(line);
  }

  // True once a read reported an error other than the end of the input.
  bool Failed() const { return failed_; }
  void Close();

 private:
  // Delivers the unread bytes up to the LF at `lf`, less that LF and a CR
  // before it, and moves past the LF.
  bool TakeLine(const char* lf, std::string_view& line) {
    const char* base = buffer_.get();
    std::size_t stop = static_cast<std::size_t>(lf - base);
    const std::size_t next = stop + 1;
    if (stop > begin_ && base[stop - 1] == '\r') --stop;
    line = std::string_view(base + begin_, stop - begin_);
    begin_ = next;
    scanned_ = 0;
    return true;
  }
  bool ReadLineSlow(std::string_view& line);
  bool Fill();
  void SetSlack();

  RawFile file_;
  std::size_t block_;
  // Left uninitialised: zeroing a large buffer at every start costs more
  // than converting a short list.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;    // start of the unread bytes
  std::size_t scanned_ = 0;  // bytes from begin_ already known to hold no LF
  std::size_t end_ = 0;      // end of the bytes read so far
  bool at_end_ = false;
  bool failed_ = false;
};

class OutputFile {
 public:
  static constexpr std::size_t kWriteBlock = 512 * 1024;

  OutputFile() = default;
  ~OutputFile() { Close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file, or opens an existing one, for writing from its start.
  // When closed, the file ends after the bytes written, whatever it held
  // before. False on any failure.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }

  // Writes `text`, every LF stored as CR LF and every other byte unchanged.
  // False once any write has failed; later writes are dropped.
  bool Write(std::string_view text);

  // The bytes Write(text) stores: every LF as CR LF. For texts written
  // again and again, translated once and then passed to WriteRaw.
  static std::string StoredForm(std::string_view text);

  // Writes `text`, which must hold no LF (or be translated already), as it
  // is, into an open file. The page writer's per-line path.
  void WriteRaw(std::string_view text) {
    if (text.size() <= kWriteBlock - used_) {
      // An empty view may hold a null pointer, which memcpy must not get.
      if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      Put(text.data(), text.size());
    }
  }

  // Writes the texts one after another, each as WriteRaw does, with one
  // check for room. Every text must be followed by kCopySlack readable bytes
  // (a line of an InputFile, a SlackText, or a piece of either).
  template <std::size_t N>
  void WritePieces(const std::string_view (&texts)[N]) {
    std::size_t total = 0;
    for (std::string_view text : texts) total += text.size();
    if (total > kWriteBlock - used_) {
      for (std::string_view text : texts) WriteRaw(text);
      return;
    }
    // A short piece is copied as a whole block; the bytes past its end land
    // where the next piece, or the buffer's own slack, goes.
    char* at = buffer_.get() + used_;
    for (std::string_view text : texts) {
      if (text.size() <= kCopySlack) {
        std::memcpy(at, text.data(), kCopySlack);
      } else {
        std::memcpy(at, text.data(), text.size());
      }
      at += text.size();
    }
    used_ += total;
  }

  // True once a write has failed.
  bool Failed() const { return failed_; }
  // Writes what is buffered, ends the file there (also after a failed
  // write, so that no byte of an earlier version stays) and releases it.
  // False when this or any earlier write, ending the file or the close
  // itself failed.
  bool Close();

 private:
  void Put(const char* data, std::size_t size);
  void Flush();

  RawFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace cr
