// The line reader over arbitrary bytes and block sizes, checked against a
// plain splitter written from the line-reading rules.
#include <string>
#include <vector>

#include "../support/memorybytes.h"
#include "text/lines.h"

namespace {

std::vector<std::string> Reference(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (char c : bytes) {
    if (c == '\n') {
      // Only the one carriage return right before a line feed goes: "a\r\r\nb\r" gives "a\r" and
      // "b\r".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  // A last line without a line feed counts, but a final line feed starts no further line: "a\n"
  // gives one, "a\n\n" two.
  if (open) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // From 1 to 64 bytes, so that small blocks can part a carriage return from its line feed.
  const std::size_t block = 1 + data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  cr::MemorySource source(bytes);
  cr::LineReader in(source, block);
  std::vector<std::string> lines;
  cr::SlackView line;
  while (in.ReadLine(line)) lines.emplace_back(line);
  // Comparing whole lists also catches a missing or extra line.
  if (in.Failed() || lines != Reference(bytes)) __builtin_trap();
  return 0;
}
