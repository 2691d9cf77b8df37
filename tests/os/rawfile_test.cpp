#include "os/rawfile.h"

#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace cr {
namespace {

TEST(RawFile, FailedOpens) {
  crtest::TempDir dir;
  RawFile in;
  bool missing = false;
  EXPECT_FALSE(in.OpenForReading(dir / "missing", nullptr, &missing)) << "a missing input is not created";
  EXPECT_TRUE(missing);
  EXPECT_FALSE(crtest::FileExists(dir / "missing"));
  EXPECT_FALSE(in.OpenForReading(dir / "missing" + crtest::kSeparator + "list", nullptr, &missing));
  EXPECT_TRUE(missing) << "nor is a folder on the way there";
  std::string reason;
  EXPECT_FALSE(in.OpenForReading(dir.path(), &reason, &missing)) << "a folder is no input";
  EXPECT_FALSE(missing) << "a folder is something that is there";
  EXPECT_FALSE(reason.empty());
}

TEST(RawFile, AVersionMovesWithEveryWrite) {
  crtest::TempDir dir;
  const std::string path = dir / "list";
  crtest::WriteFile(path, "a");
  RawFile in;
  ASSERT_TRUE(in.OpenForReading(path));
  const FileVersion first = VersionOf(in);
  EXPECT_TRUE(first.known);
  EXPECT_TRUE(first.regular);
  EXPECT_EQ(first.size, 1u);
  EXPECT_EQ(VersionOf(in), first) << "nothing wrote it";
  crtest::WriteFile(path, "ab");  // the same file, written over in place
  EXPECT_NE(VersionOf(in), first);
  EXPECT_EQ(VersionOf(in).size, 2u);
  in.Close();
  EXPECT_FALSE(VersionOf(in).known);
}

}  // namespace
}  // namespace cr
