#include "text/lines.h"

#include <algorithm>
#include <cstring>

namespace cr {

namespace {
// Room for `size` bytes and the slack after them.
std::unique_ptr<TextChunk[]> NewChunks(std::size_t size) {
  return std::unique_ptr<TextChunk[]>(new TextChunk[(size + kSlackKept + sizeof(TextChunk) - 1) / sizeof(TextChunk)]);
}
}  // namespace

LineReader::LineReader(ByteSource& source, std::size_t block, std::size_t max_line)
    : source_(source),
      // No read brings more than the longest line: a line delivered without
      // the slow road lies within one read, and needs no check of its length.
      block_(std::max<std::size_t>(1, std::min(block, max_line))),
      max_line_(max_line),
      buffer_(NewChunks(block_)),
      capacity_(block_) {
  SetSlack();
}

void LineReader::Mark() {
  marked_ = true;
  mark_ = begin_;
  mark_lines_ = lines_;
}

void LineReader::Rewind() {
  if (!marked_) return;
  begin_ = mark_;
  scanned_ = 0;
  lines_ = mark_lines_;
  marked_ = false;
}

bool LineReader::Fill() {
  // Keep the partial line (and, when marked, everything from the mark) at the
  // front, so that a line is always one piece.
  const std::size_t keep = marked_ ? mark_ : begin_;
  if (keep > 0) {
    std::memmove(Data(), Data() + keep, end_ - keep);
    end_ -= keep;
    begin_ -= keep;
    checked_ = checked_ > keep ? checked_ - keep : 0;
    if (marked_) mark_ = 0;
  }
  // Every byte from begin_ on belongs to one line that has no end yet (a CR
  // at the end may be its line end's). Checked once a block, not once a
  // byte: the lines of a list never come near it.
  if (end_ - begin_ > max_line_ + 1) return RefuseLongLine();
  if (capacity_ - end_ < (block_ + 1) / 2) {
    // A line that fills most of the buffer grows it, geometrically; memory
    // stays at about one line. A short partial line only makes this read a
    // little shorter: growing for it would touch fresh memory at every list
    // longer than one block. Near the longest line it grows to that line and
    // a block more, which tells that a line is longer, and no further.
    std::size_t grown = std::max(capacity_ * 2, end_ + block_);
    if (grown >= max_line_) grown = std::max(end_, max_line_) + block_;
    std::unique_ptr<TextChunk[]> larger = NewChunks(grown);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ = grown;
  }
  std::int64_t n = source_.Read(Data() + end_, std::min(block_, capacity_ - end_));
  if (n > 0) end_ += static_cast<std::size_t>(n);
  SetSlack();
  if (check_utf8_ && n >= 0) CheckNewBytes(n == 0);
  if (n < 0) {
    failed_ = true;
    return false;
  }
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  return true;
}

bool LineReader::RefuseLongLine() {
  too_long_line_ = lines_ + 1;
  failed_ = true;
  return false;
}

void LineReader::CheckNewBytes(bool whole) {
  const std::size_t bad = FindNonUtf8(buffer_.get(), checked_, end_, whole, checked_);
  if (bad == std::string_view::npos) return;
  // The lines delivered, and those that begin between the unread bytes and
  // the byte found.
  std::uint64_t line = lines_ + 1;
  for (std::size_t at = begin_; at < bad; ++at) line += Data()[at] == '\n';
  non_utf8_line_ = line;
  check_utf8_ = false;
}

void LineReader::SetSlack() {
  // Whatever is read past the end is copied but never written out; zeroed,
  // it is at least never an unset value.
  std::memset(Data() + end_, 0, kSlackKept);
}

bool LineReader::ReadLineSlow(SlackView& line) {
  if (failed_) return false;
  for (;;) {
    const char* base = Data();
    const std::size_t unscanned = end_ - begin_ - scanned_;
    const void* lf = unscanned > 0 ? std::memchr(base + begin_ + scanned_, '\n', unscanned) : nullptr;
    if (lf != nullptr) {
      const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
      if (stop - begin_ - (stop > begin_ && base[stop - 1] == '\r') > max_line_) return RefuseLongLine();
      return TakeLine(static_cast<const char*>(lf), line);
    }
    scanned_ = end_ - begin_;
    if (!at_end_ && Fill()) continue;
    if (failed_) return false;
    if (begin_ == end_) return false;
    if (end_ - begin_ > max_line_) return RefuseLongLine();
    // The last line has no line end; a lone CR at its end stays. (Fill may
    // have moved the buffer.)
    line = SlackView(Data() + begin_, end_ - begin_);
    begin_ = end_;
    scanned_ = 0;
    ++lines_;
    return true;
  }
}

TextWriter::TextWriter(ByteSink& sink, std::size_t block)
    : sink_(sink), block_(block > 0 ? block : 1), buffer_(new char[block_ + kSlackKept]) {}

bool TextWriter::Flush() {
  if (used_ > 0 && !failed_ && !sink_.Write(buffer_.get(), used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

void TextWriter::Put(const char* data, std::size_t size) {
  // Every write but the last is a whole block, so the page's writes start at
  // multiples of the block: the system keeps the page in large, aligned
  // pieces of memory, which it fills, writes out and later frees for less.
  if (used_ > 0 && size > block_ - used_) {
    const std::size_t room = block_ - used_;
    std::memcpy(buffer_.get() + used_, data, room);
    used_ = block_;
    data += room;
    size -= room;
    Flush();
  }
  if (size >= block_) {
    const std::size_t whole = size - size % block_;
    if (!failed_ && !sink_.Write(data, whole)) failed_ = true;
    data += whole;
    size -= whole;
  }
  if (size > 0) std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
}

std::string TextWriter::StoredForm(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') stored.push_back('\r');
    stored.push_back(c);
  }
  return stored;
}

bool TextWriter::Write(std::string_view text) {
  if (failed_) return false;
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    if (lf == nullptr) {
      Put(text.data(), text.size());
      break;
    }
    std::size_t run = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    Put(text.data(), run);
    Put("\r\n", 2);
    text.remove_prefix(run + 1);
  }
  return !failed_;
}

TextBlocks TextBlocksFor(std::uint64_t list_size) {
  // The page is about as long as the list. Through a 64 KiB block it touches
  // 16 fresh pages of memory instead of one for every 4 KiB it holds, and the
  // block stays in the processor's cache between the conversion writing it
  // and the system copying it out. Up to a few MiB (a station's largest
  // lists) that beats larger blocks: at 3.5 MB, 64 KiB blocks took 15 fewer
  // page faults and less CPU time than 128 KiB ones, and 256 and 512 KiB
  // blocks more still. Past that, the system calls larger blocks save count
  // for more (at 14 MB, 128 KiB blocks and these came out alike).
  constexpr std::uint64_t kMedium = 8u << 20;
  constexpr std::size_t kSmallBlock = 64 * 1024;
  if (list_size < kMedium) return {kSmallBlock, kSmallBlock};
  return {LineReader::kDefaultBlock, TextWriter::kWriteBlock};
}

}  // namespace cr
