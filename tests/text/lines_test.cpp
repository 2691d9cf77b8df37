#include "text/lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memorybytes.h"

namespace cr {
namespace {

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
INSTANTIATE_TEST_SUITE_P(Lines, LineReading,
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

TEST(Lines, LinesAcrossBlockBoundariesComeWhole) {
  // A CR LF split across the reader's block edge, and a line far longer
  // than one block.
  const std::string first(256 * 1024 - 1, 'a');
  const std::string huge(3 * 1024 * 1024 + 17, 'b');
  const std::vector<std::string> lines = ReadAllLines(first + "\r\n" + huge + "\nend");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], huge);
  EXPECT_EQ(lines[2], "end");
}

// A mark keeps what is read after it, whatever the blocks, so that the
// lines come again, with their numbers, after a rewind.
TEST(Lines, ARewindDeliversTheLinesAfterTheMarkAgain) {
  std::string bytes;
  for (int i = 1; i <= 3000; ++i) bytes += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, LineReader::kDefaultBlock}) {
    MemorySource source(bytes);
    LineReader in(source, block);
    SlackView line;
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(in.ReadLine(line));
    in.Mark();
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(in.ReadLine(line));
    in.Rewind();
    ASSERT_TRUE(in.ReadLine(line));
    EXPECT_EQ(std::string(line), "line 1001") << block;
    EXPECT_EQ(in.LineNumber(), 1001u);
    in.Mark();
    while (in.ReadLine(line)) {
    }
    EXPECT_EQ(in.LineNumber(), 3000u);
    in.Rewind();  // from the end of the input, too
    ASSERT_TRUE(in.ReadLine(line));
    EXPECT_EQ(std::string(line), "line 1002") << block;
    in.Mark();
    ASSERT_TRUE(in.ReadLine(line));
    in.Release();  // what was read stays read
    ASSERT_TRUE(in.ReadLine(line));
    EXPECT_EQ(std::string(line), "line 1004") << block;
  }
}

// The first line that is not UTF-8, found block by block: a character split
// by a block's edge is no fault, a byte of another character set is, on
// whichever line of whichever block it stands.
TEST(Lines, TheFirstLineThatIsNotUtf8IsFound) {
  std::string ascii;
  for (int i = 1; i <= 2000; ++i) ascii += "\"Schools\",\"School " + std::to_string(i) + "\",\"Closed\"\r\n";
  const auto first_bad = [](const std::string& bytes, std::size_t block) {
    MemorySource source(bytes);
    LineReader in(source, block);
    in.CheckUtf8();
    SlackView line;
    while (in.ReadLine(line)) {
    }
    return in.FirstNonUtf8Line();
  };
  std::string with_utf8 = ascii;
  for (std::size_t at = 100; at < with_utf8.size(); at += 997)
    with_utf8.insert(at, "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80");
  std::string latin1 = with_utf8;
  latin1.insert(latin1.find("School 1500"), "\xC9glise ");
  for (const std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{4096}, LineReader::kDefaultBlock}) {
    EXPECT_EQ(first_bad(ascii, block), 0u) << block;
    EXPECT_EQ(first_bad(with_utf8, block), 0u) << block;
    EXPECT_EQ(first_bad(latin1, block), 1500u) << block;
    EXPECT_EQ(first_bad(ascii + "\xC3", block), 2001u) << "a character cut off by the end, block " << block;
    EXPECT_EQ(first_bad("a\nb\n\xC3\xA9\n\xE9t\xE9\n", block), 4u) << block;
  }
}

// A line longer than the bound fails the reading, with its number, whatever
// the blocks; one as long as the bound, its line end apart, is delivered.
// A source with no line end at all stops at the bound, having asked for
// little more than it.
TEST(Lines, ALineLongerThanTheBoundFailsTheReading) {
  constexpr std::size_t kMax = 10;
  struct BoundCase {
    const char* name;
    std::string bytes;
    std::size_t delivered;   // lines delivered before the end or the failure
    std::uint64_t too_long;  // TooLongLine()
  };
  const BoundCase cases[] = {
      {"at the bound", "0123456789\r\nabc\n0123456789", 3, 0},
      {"one byte past it", "ok\n0123456789A\nnever\n", 1, 2},
      {"past it at the end, no line end", "ok\nok\n0123456789ABCDEF", 2, 3},
      {"a CR before the LF is no part of the line", "0123456789\r\n", 1, 0},
  };
  for (const BoundCase& c : cases) {
    for (std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
      MemorySource source(c.bytes);
      LineReader in(source, block, kMax);
      SlackView line;
      std::size_t delivered = 0;
      while (in.ReadLine(line)) ++delivered;
      EXPECT_EQ(delivered, c.delivered) << c.name << ", block " << block;
      EXPECT_EQ(in.TooLongLine(), c.too_long) << c.name << ", block " << block;
      EXPECT_EQ(in.Failed(), c.too_long != 0) << c.name << ", block " << block;
    }
  }

  // An endless source of NULs, like /dev/zero.
  struct Zeros : ByteSource {
    std::uint64_t given = 0;
    std::int64_t Read(char* data, std::size_t size) override {
      std::memset(data, 0, size);
      given += size;
      return static_cast<std::int64_t>(size);
    }
  } zeros;
  LineReader endless(zeros, 4096, 1 << 20);
  SlackView line;
  EXPECT_FALSE(endless.ReadLine(line));
  EXPECT_EQ(endless.TooLongLine(), 1u);
  EXPECT_LE(zeros.given, (1u << 20) + 4096u);
}

TEST(Lines, ManyShortLinesOverSeveralBlocks) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  const std::vector<std::string> lines = ReadAllLines(bytes);
  ASSERT_EQ(lines.size(), 100000u);
  for (int i = 0; i < 100000; i += 9973) EXPECT_EQ(lines[i], std::to_string(i));
  EXPECT_EQ(lines.back(), "99999");
}

TEST(Lines, ShortLinesAreReadIntoOneBufferOfOneBlock) {
  // A partial line left at a block's end must not make the reader move to a
  // larger buffer: every read of a list of short lines lands in the first
  // block, so a long list touches no more memory than a one-block list.
  struct Recorder : ByteSource {
    explicit Recorder(std::string_view bytes) : inner(bytes) {}
    std::int64_t Read(char* data, std::size_t size) override {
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
  ASSERT_GT(source.reads.size(), 10u);
  const auto first = reinterpret_cast<std::uintptr_t>(source.reads.front().first);
  for (const auto& [data, size] : source.reads) {
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    EXPECT_TRUE(at >= first && at + size <= first + kBlock) << "a read outside the first block";
  }
}

TEST(Lines, WritingStoresLfAsCrLfAndEveryOtherByteUnchanged) {
  StringSink sink;
  TextWriter out(sink);
  const std::string big(600 * 1024, 'z');
  EXPECT_TRUE(out.Write("a\nb\r\n"));
  EXPECT_TRUE(out.Write(std::string("\0\x1A\r", 3)));
  EXPECT_TRUE(out.Write(big + "\n\n"));
  EXPECT_TRUE(out.Flush());
  EXPECT_EQ(sink.bytes, "a\r\nb\r\r\n" + std::string("\0\x1A\r", 3) + big + "\r\n\r\n");
}

// The page's writes start at multiples of the block, however its pieces fall:
// the system then holds it in large aligned pieces of memory.
TEST(Lines, EveryWriteButTheLastIsAWholeBlock) {
  constexpr std::size_t kBlock = 16;
  StringSink sink;
  TextWriter out(sink, kBlock);
  const SlackText piece(std::string("0123456789"));
  std::string expected;
  out.WriteRaw("abcde");  // leaves 11 bytes of room
  expected += "abcde";
  out.WriteRaw(std::string(40, 'x'));  // more than the room and than a block
  expected += std::string(40, 'x');
  for (int i = 0; i < 5; ++i) out.WritePieces({piece.View(), piece.View()});  // pieces across block ends
  for (int i = 0; i < 5; ++i) expected += "01234567890123456789";
  out.Write(std::string(3 * kBlock, '\n'));  // grows as it is stored
  expected += std::string(3 * kBlock, '\n');
  EXPECT_TRUE(out.Flush());

  std::string stored;
  for (char c : expected) stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(sink.bytes, stored);
  ASSERT_FALSE(sink.writes.empty());
  for (std::size_t i = 0; i + 1 < sink.writes.size(); ++i) {
    EXPECT_EQ(sink.writes[i] % kBlock, 0u) << "write " << i << " of " << sink.writes[i] << " bytes";
  }
}

}  // namespace
}  // namespace cr
