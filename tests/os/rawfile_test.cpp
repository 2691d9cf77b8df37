/*
 * Opens files through RawFile to check how failures are classified and how a FileVersion follows
 * the file behind an open handle. A SystemError is true on failure, so a successful open is
 * asserted with ASSERT_FALSE.
 */
#include "os/rawfile.h"

#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace cr {
namespace {

TEST(RawFile, FailedOpens) {
  crtest::TempDir dir;
  RawFile in;
  SystemError error = in.OpenForReading(dir / "missing");
  EXPECT_TRUE(error) << "a missing input is not created";
  EXPECT_TRUE(IsMissing(error));
  EXPECT_FALSE(crtest::FileExists(dir / "missing"));
  error = in.OpenForReading(dir / "missing" + crtest::kSeparator + "list");
  EXPECT_TRUE(error);
  EXPECT_TRUE(IsMissing(error)) << "nor is a folder on the way there";
  // A failed open need not mean a missing file, so IsMissing has to tell the two apart.
  error = in.OpenForReading(dir.path());
  EXPECT_TRUE(error) << "a folder is no input";
  EXPECT_FALSE(IsMissing(error)) << "a folder is something that is there";
  EXPECT_FALSE(TextOf(error).empty());
}

TEST(RawFile, AVersionMovesWithEveryWrite) {
  crtest::TempDir dir;
  const std::string path = dir / "list";
  crtest::WriteFile(path, "a");
  RawFile in;
  ASSERT_FALSE(in.OpenForReading(path)) << "no error";
  const FileVersion first = VersionOf(in);
  EXPECT_TRUE(first.known);
  EXPECT_TRUE(first.regular);
  EXPECT_EQ(first.size, 1u);
  EXPECT_EQ(VersionOf(in), first) << "nothing wrote it";
  crtest::WriteFile(path, "ab");  // the same file, written over in place
  // The handle stays open across the write, so VersionOf has to report the file's present state,
  // not the one at opening.
  EXPECT_NE(VersionOf(in), first);
  EXPECT_EQ(VersionOf(in).size, 2u);
  in.Close();
  EXPECT_FALSE(VersionOf(in).known);
}

}  // namespace
}  // namespace cr
