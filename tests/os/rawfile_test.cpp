#include "os/rawfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "support.h"
#include "text/textfile.h"

namespace cr {
namespace {

// A page written through the text writer into a file written over in place.
class PageFile {
 public:
  bool Open(const std::string& path) { return file_.OpenForWriting(path); }
  bool Write(const std::string& text) { return writer_.Write(text); }
  bool Failed() const { return writer_.Failed(); }
  bool Close() {
    bool ok = writer_.Flush();
    ok = file_.EndHere() && ok;
    return file_.Close() && ok;
  }

 private:
  RawFile file_;
  TextWriter writer_{file_};
};

TEST(RawFile, AnExistingOutputEndsUpHoldingExactlyTheNewText) {
  crtest::TempDir dir;
  const std::string long_old(700 * 1024, 'o');  // more than one write block
  const struct {
    std::string old_contents, text, stored;
  } cases[] = {
      {"old contents", "", ""},
      {"old contents that are longer", "new\n", "new\r\n"},
      {"old", "newer and longer\n", "newer and longer\r\n"},
      {"same", "SAME", "SAME"},
      {long_old, "short\n", "short\r\n"},
      {"short", long_old, long_old},
  };
  for (const auto& c : cases) {
    crtest::WriteFile(dir / "out", c.old_contents);
    PageFile out;
    ASSERT_TRUE(out.Open(dir / "out"));
    EXPECT_TRUE(out.Write(c.text));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(crtest::ReadFile(dir / "out"), c.stored) << c.text.size();
  }
}

TEST(RawFile, FailedOpens) {
  crtest::TempDir dir;
  RawFile in;
  PageFile out;
  EXPECT_FALSE(in.OpenForReading(dir / "missing")) << "a missing input is not created";
  EXPECT_FALSE(crtest::FileExists(dir / "missing"));
  EXPECT_FALSE(in.OpenForReading(dir.path())) << "a folder is no input";
  EXPECT_FALSE(out.Open(dir.path())) << "a folder is no output";
  EXPECT_FALSE(out.Open(dir / "no/such/folder/out"));
}

#ifndef _WIN32
TEST(RawFile, AFailedWriteLeavesOnlyWhatWasWrittenAndNoOldBytes) {
  // A file size limit makes the write fail part way (EFBIG once the signal is ignored).
  crtest::TempDir dir;
  crtest::WriteFile(dir / "out", std::string(3 * TextWriter::kWriteBlock, 'o'));
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*saved_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = TextWriter::kWriteBlock + 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  PageFile out;
  ASSERT_TRUE(out.Open(dir / "out"));
  out.Write(std::string(2 * TextWriter::kWriteBlock, 'n'));
  const bool closed = out.Close();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(closed);
  const std::string left = crtest::ReadFile(dir / "out");
  EXPECT_EQ(left, std::string(left.size(), 'n')) << "no byte of the earlier file stays behind";
  EXPECT_LE(left.size(), TextWriter::kWriteBlock + 1000);
}

TEST(RawFile, AFullDeviceFailsTheWriteOrTheClose) {
  PageFile out;
  ASSERT_TRUE(out.Open("/dev/full"));
  out.Write("small");  // buffered: the failure shows when it reaches the device
  EXPECT_FALSE(out.Close());
  EXPECT_TRUE(out.Failed());

  PageFile big;
  ASSERT_TRUE(big.Open("/dev/full"));
  EXPECT_FALSE(big.Write(std::string(1024 * 1024, 'x')));
  EXPECT_FALSE(big.Close());
}
#endif

}  // namespace
}  // namespace cr
