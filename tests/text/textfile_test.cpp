/*
 * Checks that LineReader splits bytes into lines at LF or CR LF, whatever the block size, and that
 * TextWriter turns each LF into CR LF. The reading tests feed in-memory bytes through a
 * ByteSource, mostly by way of one helper that collects the lines and checks how the input ends.
 * One test wraps the source to see where the reader asks for its bytes to be put. The writing test
 * gathers output in a StringSink and compares it after a flush.
 */
#include "text/textfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cr {
namespace {

// Copies each line into its own string, because the one view is handed to every ReadLine call. A
// false return ends the loop, and Failed() then tells a plain end of input from a read error.
std::vector<std::string> ReadAllLines(const std::string& bytes, std::size_t block = LineReader::kDefaultBlock) {
  MemorySource source(bytes);
  LineReader in(source, block);
  std::vector<std::string> lines;
  SlackView line;
  while (in.ReadLine(line)) lines.emplace_back(line);
  EXPECT_FALSE(in.Failed());
  EXPECT_FALSE(in.ReadLine(line)) << "the end of the input stays the end";
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of a dump of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineReading : public testing::TestWithParam<LineCase> {};

TEST_P(LineReading, DeliversEachLineWithoutItsLineEnd) {
  // Small blocks put every line end, CR LF pairs included, across a block edge.
  for (std::size_t block :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, LineReader::kDefaultBlock}) {
    EXPECT_EQ(ReadAllLines(GetParam().bytes, block), GetParam().lines) << "block " << block;
  }
}

using V = std::vector<std::string>;
// Bytes holding a NUL need an explicit length, 9 for the input and 5 for its first line, or the
// string would stop at the NUL. The literals are split after \x1A because a following c or d would
// be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(TextFile, LineReading,
                         testing::Values(LineCase{"crlf_and_lf", "a\r\nb\nc\r\n", V{"a", "b", "c"}},
                                         LineCase{"blank_lines", "\n\r\n\nx\n", V{"", "", "", "x"}},
                                         LineCase{"last_line_without_line_end", "a\nlast", V{"a", "last"}},
                                         LineCase{"final_line_end_adds_no_line", "a\n", V{"a"}},
                                         LineCase{"empty_file", "", V{}},
                                         LineCase{"lone_cr_stays", "a\rb\rc", V{"a\rb\rc"}},
                                         LineCase{"cr_cr_lf_keeps_one_cr", "a\r\r\nb", V{"a\r", "b"}},
                                         LineCase{"trailing_lone_cr", "a\nb\r", V{"a", "b\r"}},
                                         LineCase{"nul_and_ctrl_z_are_ordinary",
                                                  std::string("a\0b\x1A"
                                                              "c\n\x1A"
                                                              "d\n",
                                                              9),
                                                  V{std::string("a\0b\x1A"
                                                                "c",
                                                                5),
                                                    "\x1A"
                                                    "d"}}),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(TextFile, LinesAcrossBlockBoundariesComeWhole) {
  // A CR LF split across the reader's block edge, and a line far longer
  // than one block.
  const std::string first(256 * 1024 - 1, 'a');
  const std::string huge(3 * 1024 * 1024 + 17, 'b');
  // The CR sits at offset 262143 and the LF at 262144, so a block size that divides 262144 has an
  // edge between them.
  const std::vector<std::string> lines = ReadAllLines(first + "\r\n" + huge + "\nend");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], huge);
  EXPECT_EQ(lines[2], "end");
}

TEST(TextFile, ManyShortLinesOverSeveralBlocks) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  const std::vector<std::string> lines = ReadAllLines(bytes);
  ASSERT_EQ(lines.size(), 100000u);
  // The step is odd, so the samples alternate between even numbers, ended by LF, and odd ones,
  // ended by CR LF.
  for (int i = 0; i < 100000; i += 9973) EXPECT_EQ(lines[i], std::to_string(i));
  EXPECT_EQ(lines.back(), "99999");
}

TEST(TextFile, ShortLinesAreReadIntoOneBufferOfOneBlock) {
  // A partial line left at a block's end must not make the reader move to a
  // larger buffer: every read of a list of short lines lands in the first
  // block, so a long list touches no more memory than a one-block list.
  struct Recorder : ByteSource {
    explicit Recorder(std::string_view bytes) : inner(bytes) {}
    std::int64_t Read(char* data, std::size_t size) override {
      // Records the room offered, not the bytes returned, so the later check covers everything the
      // read was allowed to fill.
      reads.emplace_back(data, size);
      return inner.Read(data, size);
    }
    MemorySource inner;
    std::vector<std::pair<const char*, std::size_t>> reads;
  };
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  constexpr std::size_t kBlock = 1024;
  Recorder source(bytes);
  LineReader in(source, kBlock);
  SlackView line;
  int count = 0;
  while (in.ReadLine(line)) ++count;
  EXPECT_EQ(count, 2000);
  // The input is 20890 bytes, so reads of at most 1024 bytes number at least 21. This also keeps
  // the loop below from passing with little to check.
  ASSERT_GT(source.reads.size(), 10u);
  // Addresses are compared as integers, since ordering pointers into different allocations is
  // unspecified.
  const auto first = reinterpret_cast<std::uintptr_t>(source.reads.front().first);
  for (const auto& [data, size] : source.reads) {
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    // The first read's address stands for the block's start. After 10 leftover bytes, for example,
    // a read at first + 10 may ask for at most 1014.
    EXPECT_TRUE(at >= first && at + size <= first + kBlock) << "a read outside the first block";
  }
}

TEST(TextFile, WritingStoresLfAsCrLfAndEveryOtherByteUnchanged) {
  StringSink sink;
  TextWriter out(sink);
  const std::string big(600 * 1024, 'z');
  EXPECT_TRUE(out.Write("a\nb\r\n"));
  EXPECT_TRUE(out.Write(std::string("\0\x1A\r", 3)));
  EXPECT_TRUE(out.Write(big + "\n\n"));
  EXPECT_TRUE(out.Flush());
  // A CR already before an LF is kept and the LF still gains its own, so "b\r\n" becomes
  // "b\r\r\n".
  EXPECT_EQ(sink.bytes, "a\r\nb\r\r\n" + std::string("\0\x1A\r", 3) + big + "\r\n\r\n");
}

}  // namespace
}  // namespace cr
