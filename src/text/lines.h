// Lines read from a byte source and text written to a byte sink, with the
// line-end translation done here, byte-exact on every system: reading takes
// LF or CR LF as a line end, writing stores every LF as CR LF.
// Both work in large blocks over a byte source or sink that the caller
// supplies, and hold one block and at most one line besides; a reader with a
// Mark() also holds every byte read since the mark, as far as its caller
// looks ahead.
//
//   LineReader reader(file);            // a ByteSource: "a\r\nb\n"
//   SlackView line;
//   while (reader.ReadLine(line)) ...   // "a", then "b"
//
//   TextWriter out(sink);
//   out.Write("x\n");                   // the sink receives "x\r\n" ...
//   out.Flush();                        // ... at the latest here
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "text/unicode.h"

namespace cr {

// What a LineReader reads from.
class ByteSource {
 public:
  // Reads up to `size` bytes into `data`: the count read, 0 at the end of the
  // input, -1 on an error.
  virtual std::int64_t Read(char* data, std::size_t size) = 0;

 protected:
  ~ByteSource() = default;
};

// What a TextWriter writes to.
class ByteSink {
 public:
  // Writes all `size` bytes of `data`; false on any error.
  virtual bool Write(const char* data, std::size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// Bytes that may be read past the end of every SlackView, so that the short
// pieces of a page line can be copied as one fixed-size block each: no
// branch on their length, no call.
constexpr std::size_t kCopySlack = 64;
// What every maker of a SlackView keeps readable after it: the copy's slack
// and one byte more, so that an empty piece may start just past the end.
constexpr std::size_t kSlackKept = kCopySlack + 1;

// A view of text followed by at least kCopySlack readable bytes. Only a
// LineReader (a line) and a SlackText (a text it holds) can make one, and a
// piece of one is one again; a plain view never converts into it.
class SlackView {
 public:
  SlackView() = default;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return data_; }
  operator std::string_view() const { return std::string_view(data_, size_); }

  // The piece from `start` for `count` bytes. `start + count` must not pass
  // the end, except that an empty piece may start one byte past it: that
  // byte is slack, so the piece still points into readable memory.
  SlackView Sub(std::size_t start, std::size_t count) const { return SlackView(data_ + start, count); }

 private:
  friend class LineReader;
  friend class SlackText;
  SlackView(const char* data, std::size_t size) : data_(data), size_(size) {}

  const char* data_ = kNoText;
  std::size_t size_ = 0;
  // An empty view still points at readable slack.
  static constexpr char kNoText[kSlackKept] = {};
};

// A text held with kCopySlack bytes after it, for TextWriter::WritePieces.
class SlackText {
 public:
  explicit SlackText(std::string text) : size_(text.size()), bytes_(std::move(text)) {
    bytes_.reserve(size_ + kSlackKept);  // exactly: appending alone may double a long text's memory
    bytes_.append(kSlackKept, '\0');
  }
  SlackView View() const { return SlackView(bytes_.data(), size_); }
  // Holds `text` instead, reusing the memory held.
  void Assign(std::string_view text) {
    bytes_.reserve(text.size() + kSlackKept);
    bytes_.assign(text.data(), text.size());
    bytes_.append(kSlackKept, '\0');
    size_ = text.size();
  }

 private:
  std::size_t size_;
  std::string bytes_;
};

// Splits what a ByteSource delivers into lines.
class LineReader {
 public:
  static constexpr std::size_t kDefaultBlock = 256 * 1024;
  // The longest line delivered: 64 MiB. A closure list's lines are short (the
  // benchmark's one-line list of 8 MB is far past any real one); a source
  // with no line end at all (/dev/zero, a binary file) would otherwise grow
  // the buffer until the system ends the process.
  static constexpr std::size_t kDefaultMaxLine = std::size_t{64} << 20;
  // `block`: how many bytes one read asks for at most (at least 1); short
  // lines are read into a buffer of that size (no larger than `max_line`).
  // `max_line`: the longest line delivered, without its line end; a longer
  // one fails the reading.
  explicit LineReader(ByteSource& source, std::size_t block = kDefaultBlock, std::size_t max_line = kDefaultMaxLine);

  // Delivers the next line without its line end: LF, or CR LF, ends a line; a
  // CR not followed by LF stays in the text; a blank line is an empty text; a
  // last line without a line end counts; a final line end makes no extra
  // line. Every other byte, NUL and Ctrl-Z included, is ordinary text.
  // False at the end of the input or on a read error (see Failed()).
  // `line` stays valid until the next call.
  bool ReadLine(SlackView& line) {
    // The common case, a whole line already in the buffer, stays inline.
    const std::size_t unscanned = end_ - begin_ - scanned_;
    if (unscanned > 0 && !failed_) {
      const char* base = Data();
      const void* lf = std::memchr(base + begin_ + scanned_, '\n', unscanned);
      if (lf != nullptr) return TakeLine(static_cast<const char*>(lf), line);
    }
    return ReadLineSlow(line);
  }

  // True once a read reported an error other than the end of the input, or
  // a line ran past the longest (see TooLongLine()).
  bool Failed() const { return failed_; }
  // The number of the line that ran past the longest delivered, failing the
  // reading; 0 for none.
  std::uint64_t TooLongLine() const { return too_long_line_; }

  // The number of the last line delivered, counting from 1; 0 before the
  // first.
  std::uint64_t LineNumber() const { return lines_; }

  // From the first line on (call it before reading), checks that the bytes
  // read are UTF-8, block by block as they come.
  void CheckUtf8() { check_utf8_ = true; }
  // The number of the first line with a byte that is not part of a UTF-8
  // character, or 0; known once the input has been read that far.
  std::uint64_t FirstNonUtf8Line() const { return non_utf8_line_; }

  // Remembers where the next line starts. Until Rewind() or Release(), every
  // byte read from there on stays in memory (a caller that looks ahead keeps
  // that short), so that Rewind() can deliver those lines again without a
  // second read of the source.
  void Mark();
  // The next line is again the one that followed Mark(), with its number;
  // the mark is gone.
  void Rewind();
  // Forgets the mark; the lines read since stay read.
  void Release() { marked_ = false; }

 private:
  // Delivers the unread bytes up to the LF at `lf`, less that LF and a CR
  // before it, and moves past the LF.
  bool TakeLine(const char* lf, SlackView& line) {
    const char* base = Data();
    std::size_t stop = static_cast<std::size_t>(lf - base);
    const std::size_t next = stop + 1;
    if (stop > begin_ && base[stop - 1] == '\r') --stop;
    line = SlackView(base + begin_, stop - begin_);
    begin_ = next;
    scanned_ = 0;
    ++lines_;
    return true;
  }
  bool ReadLineSlow(SlackView& line);
  // Fails the reading at the line about to be delivered, which is too long.
  bool RefuseLongLine();
  bool Fill();
  void SetSlack();
  void CheckNewBytes(bool whole);
  char* Data() { return reinterpret_cast<char*>(buffer_.get()); }

  ByteSource& source_;
  std::size_t block_;
  std::size_t max_line_;
  std::uint64_t too_long_line_ = 0;
  // Left uninitialised: zeroing a large buffer at every start costs more
  // than converting a short list. In chunks, for the UTF-8 check.
  std::unique_ptr<TextChunk[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;    // start of the unread bytes
  std::size_t scanned_ = 0;  // bytes from begin_ already known to hold no LF
  std::size_t end_ = 0;      // end of the bytes read so far
  std::uint64_t lines_ = 0;  // lines delivered
  bool at_end_ = false;
  bool failed_ = false;
  // Mark(): where the marked line starts in the buffer, and its number less one.
  bool marked_ = false;
  std::size_t mark_ = 0;
  std::uint64_t mark_lines_ = 0;
  // CheckUtf8(): the bytes before checked_ are known to be UTF-8.
  bool check_utf8_ = false;
  std::size_t checked_ = 0;
  std::uint64_t non_utf8_line_ = 0;
};

// Buffers text for a ByteSink, storing every LF as CR LF.
class TextWriter {
 public:
  static constexpr std::size_t kWriteBlock = 512 * 1024;

  // `block`: how many bytes are gathered before they go to the sink in one
  // write (at least 1). Every write but the one Flush() makes is a whole
  // number of blocks.
  explicit TextWriter(ByteSink& sink, std::size_t block = kWriteBlock);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Writes `text`, every LF stored as CR LF and every other byte unchanged.
  // False once any write has failed; later writes are dropped.
  bool Write(std::string_view text);

  // The bytes Write(text) stores: every LF as CR LF. For texts written
  // again and again, translated once and then passed to WriteRaw.
  static std::string StoredForm(std::string_view text);

  // Writes `text`, which must hold no LF (or be translated already), as it
  // is. The page writer's per-line path.
  void WriteRaw(std::string_view text) {
    if (text.size() <= block_ - used_) {
      // An empty view may hold a null pointer, which memcpy must not get.
      if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      Put(text.data(), text.size());
    }
  }

  // Writes the texts one after another, each as WriteRaw does, with one
  // check for room. A piece of up to kCopySlack bytes is copied in whole
  // blocks of 16, 32 or kCopySlack bytes; what lands past its end is
  // overwritten by the next piece, or falls into the buffer's own slack.
  template <std::size_t N>
  void WritePieces(const SlackView (&texts)[N]) {
    std::size_t total = 0;
    for (const SlackView& text : texts) total += text.size();
    if (total > block_ - used_) {
      for (const SlackView& text : texts) WriteRaw(text);
      return;
    }
    char* at = buffer_.get() + used_;
    for (const SlackView& text : texts) {
      // Fixed-size calls, not one with a chosen size: each compiles to a
      // move or two. Most pieces are short, and a separator of a few bytes
      // then costs one 16-byte move, not four.
      const std::size_t size = text.size();
      std::memcpy(at, text.data(), 16);
      if (size > 16) {
        std::memcpy(at + 16, text.data() + 16, 16);
        if (size > 32) {
          if (size <= kCopySlack) {
            std::memcpy(at + 32, text.data() + 32, kCopySlack - 32);
          } else {
            std::memcpy(at, text.data(), size);
          }
        }
      }
      at += size;
    }
    used_ += total;
  }

  // Hands everything buffered to the sink. False when this or any earlier
  // write failed.
  bool Flush();
  // True once a write has failed.
  bool Failed() const { return failed_; }

 private:
  void Put(const char* data, std::size_t size);

  ByteSink& sink_;
  std::size_t block_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

// The blocks to read a list of `list_size` bytes (0 when not known) and to
// write its page in. A list under 1 MiB goes through 64 KiB blocks, used
// again and again, so that a short run touches few fresh pages; one under
// 8 MiB through 128 KiB blocks; a longer one through the larger defaults,
// which take fewer system calls.
struct TextBlocks {
  std::size_t read, write;
};
TextBlocks TextBlocksFor(std::uint64_t list_size);

}  // namespace cr
