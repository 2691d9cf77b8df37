// The line reader's and the text writer's ends in memory: a byte source over
// bytes the test holds and a byte sink that gathers what was written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/lines.h"

namespace cr {

// A ByteSource over bytes in memory, which must outlive it.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  std::int64_t Read(char* data, std::size_t size) override {
    const std::size_t n = std::min(size, rest_.size());
    if (n > 0) std::memcpy(data, rest_.data(), n);
    rest_.remove_prefix(n);
    return static_cast<std::int64_t>(n);
  }

 private:
  std::string_view rest_;
};

// A ByteSink that appends to a string, and notes the size of every write.
class StringSink : public ByteSink {
 public:
  bool Write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    writes.push_back(size);
    return true;
  }
  std::string bytes;
  std::vector<std::size_t> writes;
};

}  // namespace cr
