#include "textfile.h"

#include <algorithm>
#include <cstring>

namespace cr {

bool InputFile::Open(const std::string& path) {
  if (!file_.OpenForReading(path)) return false;
  buffer_.reset(new char[block_ + kCopySlack]);
  capacity_ = block_;
  begin_ = scanned_ = end_ = 0;
  SetSlack();
  at_end_ = failed_ = false;
  return true;
}

bool InputFile::Fill() {
  if (begin_ > 0) {
    // Keep the partial line at the front so that a line is always one piece.
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (capacity_ - end_ < block_) {
    // A line longer than the buffer grows it, geometrically; memory stays at
    // about one line.
    const std::size_t grown = std::max(capacity_ * 2, end_ + block_);
    std::unique_ptr<char[]> larger(new char[grown + kCopySlack]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ = grown;
  }
  std::int64_t n = file_.Read(buffer_.get() + end_, block_);
  if (n > 0) end_ += static_cast<std::size_t>(n);
  SetSlack();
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

void InputFile::SetSlack() {
  // Whatever is read past the end is copied but never written out; zeroed,
  // it is at least never an unset value.
  std::memset(buffer_.get() + end_, 0, kCopySlack);
}

bool InputFile::ReadLineSlow(std::string_view& line) {
  if (!file_.IsOpen() || failed_) return false;
  for (;;) {
    const char* base = buffer_.get();
    const std::size_t unscanned = end_ - begin_ - scanned_;
    const void* lf = unscanned > 0 ? std::memchr(base + begin_ + scanned_, '\n', unscanned) : nullptr;
    if (lf != nullptr) return TakeLine(static_cast<const char*>(lf), line);
    scanned_ = end_ - begin_;
    if (!at_end_ && Fill()) continue;
    if (failed_) return false;
    if (begin_ == end_) return false;
    // The last line has no line end; a lone CR at its end stays. (Fill may
    // have moved the buffer.)
    line = std::string_view(buffer_.get() + begin_, end_ - begin_);
    begin_ = end_;
    scanned_ = 0;
    return true;
  }
}

void InputFile::Close() {
  file_.Close();
  buffer_.reset();
  capacity_ = begin_ = scanned_ = end_ = 0;
}

bool OutputFile::Open(const std::string& path) {
  Close();
  if (!file_.OpenForWriting(path)) return false;
  buffer_.reset(new char[kWriteBlock + kCopySlack]);
  used_ = 0;
  failed_ = false;
  return true;
}

void OutputFile::Flush() {
  if (used_ > 0 && !failed_ && !file_.Write(buffer_.get(), used_)) failed_ = true;
  used_ = 0;
}

void OutputFile::Put(const char* data, std::size_t size) {
  if (size > kWriteBlock - used_) {
    Flush();
    if (size >= kWriteBlock) {
      if (!failed_ && !file_.Write(data, size)) failed_ = true;
      return;
    }
  }
  if (size > 0) std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
}

std::string OutputFile::StoredForm(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') stored.push_back('\r');
    stored.push_back(c);
  }
  return stored;
}

bool OutputFile::Write(std::string_view text) {
  if (failed_ || !file_.IsOpen()) return false;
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

bool OutputFile::Close() {
  if (!file_.IsOpen()) return !failed_;
  Flush();
  if (!file_.EndHere()) failed_ = true;
  if (!file_.Close()) failed_ = true;
  buffer_.reset();
  return !failed_;
}

}  // namespace cr
