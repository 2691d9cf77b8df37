/*
 * Checks line reading and text writing by passing known bytes through temporary files. Reading
 * takes LF or CR LF as a line end and drops it, whatever the block size; writing puts a CR before
 * an LF and leaves other bytes alone, so the two are not exact inverses. Output is buffered, so a
 * failure may appear only at Close, and the tests look at a file's bytes after closing it. The
 * failure tests, POSIX only, use a file size limit and a device that is always full.
 */
#include "textfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "support.h"

namespace cr {
namespace {

// Writes the bytes to a fresh file and reads them back with the given block size. The lines are
// copied into strings, because a string_view owns nothing and the next ReadLine may reuse what it
// points to.
std::vector<std::string> ReadAllLines(const std::string& bytes, std::size_t block = InputFile::kDefaultBlock) {
  crtest::TempDir dir;
  crtest::WriteFile(dir / "in", bytes);
  InputFile in(block);
  EXPECT_TRUE(in.Open(dir / "in"));
  std::vector<std::string> lines;
  std::string_view line;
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
// GoogleTest finds this by overload and prints the case's name in place of the object's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineReading : public testing::TestWithParam<LineCase> {};

TEST_P(LineReading, DeliversEachLineWithoutItsLineEnd) {
  // Small blocks put every line end, CR LF pairs included, across a block edge.
  for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, InputFile::kDefaultBlock}) {
    // With blocks of 2, "a\r\nb" arrives as "a\r" and "\nb": the reader cannot decide about the CR
    // until it has seen the next block.
    EXPECT_EQ(ReadAllLines(GetParam().bytes, block), GetParam().lines) << "block " << block;
  }
}

using V = std::vector<std::string>;
// The strings with a NUL carry an explicit length, as a plain literal would end at it. "\x1A"
// stands apart from the letter after it because a hex escape would take in the c or d as further
// digits. The lambda's names become parts of test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    TextFile, LineReading,
    testing::Values(LineCase{"crlf_and_lf", "a\r\nb\nc\r\n", V{"a", "b", "c"}},
                    LineCase{"blank_lines", "\n\r\n\nx\n", V{"", "", "", "x"}},
                    LineCase{"last_line_without_line_end", "a\nlast", V{"a", "last"}},
                    LineCase{"final_line_end_adds_no_line", "a\n", V{"a"}},
                    LineCase{"empty_file", "", V{}},
                    LineCase{"lone_cr_stays", "a\rb\rc", V{"a\rb\rc"}},
                    LineCase{"cr_cr_lf_keeps_one_cr", "a\r\r\nb", V{"a\r", "b"}},
                    LineCase{"trailing_lone_cr", "a\nb\r", V{"a", "b\r"}},
                    LineCase{"nul_and_ctrl_z_are_ordinary", std::string("a\0b\x1A" "c\n\x1A" "d\n", 9),
                             V{std::string("a\0b\x1A" "c", 5), "\x1A" "d"}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(TextFile, LinesAcrossBlockBoundariesComeWhole) {
  // A CR LF split across the reader's block edge, and a line far longer
  // than one block.
  const std::string first(256 * 1024 - 1, 'a');
  // The extra 17 bytes keep the length from being a whole number of 256 KiB blocks, so the line
  // does not end neatly at an edge.
  const std::string huge(3 * 1024 * 1024 + 17, 'b');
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
  // The step is odd, so the samples alternate between even lines, ended by LF, and odd ones, ended
  // by CR LF.
  for (int i = 0; i < 100000; i += 9973) EXPECT_EQ(lines[i], std::to_string(i));
  EXPECT_EQ(lines.back(), "99999");
}

TEST(TextFile, WritingStoresLfAsCrLfAndEveryOtherByteUnchanged) {
  crtest::TempDir dir;
  OutputFile out;
  ASSERT_TRUE(out.Open(dir / "out"));
  const std::string big(600 * 1024, 'z');
  // The CR already there is not taken as half of a line end: "b\r\n" is stored as "b\r\r\n".
  EXPECT_TRUE(out.Write("a\nb\r\n"));
  EXPECT_TRUE(out.Write(std::string("\0\x1A\r", 3)));
  EXPECT_TRUE(out.Write(big + "\n\n"));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(crtest::ReadFile(dir / "out"), "a\r\nb\r\r\n" + std::string("\0\x1A\r", 3) + big + "\r\n\r\n");
}

TEST(TextFile, AnExistingOutputEndsUpHoldingExactlyTheNewText) {
  crtest::TempDir dir;
  const std::string long_old(700 * 1024, 'o');  // more than one write block
  const struct {
    std::string old_contents, text;
  } cases[] = {
      {"old contents", ""},
      {"old contents that are longer", "new\n"},
      {"old", "newer and longer\n"},
      {"same", "SAME"},
      {long_old, "short\n"},
      {"short", long_old},
  };
  // The old file is longer than, shorter than or as long as the new text, so both a missing cut
  // and a missing extension would show. Even the empty text must leave an empty file.
  for (const auto& c : cases) {
    crtest::WriteFile(dir / "out", c.old_contents);
    OutputFile out;
    ASSERT_TRUE(out.Open(dir / "out"));
    EXPECT_TRUE(out.Write(c.text));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(crtest::ReadFile(dir / "out"), OutputFile::StoredForm(c.text)) << c.text.size();
  }
}

TEST(TextFile, FailedOpens) {
  crtest::TempDir dir;
  InputFile in;
  OutputFile out;
  EXPECT_FALSE(in.Open(dir / "missing")) << "a missing input is not created";
  EXPECT_FALSE(crtest::FileExists(dir / "missing"));
  EXPECT_FALSE(in.Open(dir.path())) << "a folder is no input";
  EXPECT_FALSE(out.Open(dir.path())) << "a folder is no output";
  EXPECT_FALSE(out.Open(dir / "no/such/folder/out"));
}

#ifndef _WIN32
TEST(TextFile, AFailedWriteLeavesOnlyWhatWasWrittenAndNoOldBytes) {
  // A file size limit makes the write fail part way (EFBIG once the signal is ignored).
  crtest::TempDir dir;
  crtest::WriteFile(dir / "out", std::string(3 * OutputFile::kWriteBlock, 'o'));
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
  void (*saved_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The first block
  // of new text fits and the second is cut off 1000 bytes in, while the old file was three blocks
  // long.
  limited.rlim_cur = OutputFile::kWriteBlock + 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  OutputFile out;
  ASSERT_TRUE(out.Open(dir / "out"));
  // The result is not checked, since the failure may come here or at Close; Close has to report it
  // in either case.
  out.Write(std::string(2 * OutputFile::kWriteBlock, 'n'));
  const bool closed = out.Close();
  // The limit and the handler belong to the whole process, so they are put back before the results
  // are looked at.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(closed);
  const std::string left = crtest::ReadFile(dir / "out");
  // The expected string takes its length from the file, so any amount of new text passes, but a
  // single 'o' does not.
  EXPECT_EQ(left, std::string(left.size(), 'n')) << "no byte of the earlier file stays behind";
  EXPECT_LE(left.size(), OutputFile::kWriteBlock + 1000);
}

TEST(TextFile, AFullDeviceFailsTheWriteOrTheClose) {
  OutputFile out;
  ASSERT_TRUE(out.Open("/dev/full"));
  out.Write("small");  // buffered: the failure shows when it reaches the device
  EXPECT_FALSE(out.Close());
  EXPECT_TRUE(out.Failed());

  OutputFile big;
  ASSERT_TRUE(big.Open("/dev/full"));
  // 1 MiB is too much to be held back, so Write itself must meet the error, and Close must still
  // report it afterwards.
  EXPECT_FALSE(big.Write(std::string(1024 * 1024, 'x')));
  EXPECT_FALSE(big.Close());
}
#endif

}  // namespace
}  // namespace cr
