// The table of system calls: each entry named once, replaced by name only by
// a call of its own type, and every entry restored by one call.
#include "os/systemcalls.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/rawfile.h"
#include "support.h"

#ifndef _WIN32
#include <cerrno>

#include "faults.h"
#endif

namespace cr {
namespace {

TEST(SystemCalls, EachEntryIsNamedOnce) {
  const std::vector<std::string> names = systemcalls::Names();
  EXPECT_GE(names.size(), 30u);
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  EXPECT_EQ(unique.count(""), 0u);
}

#ifndef _WIN32

TEST(SystemCalls, AnEntryIsReplacedByNameAndRestoredWithTheRest) {
  crtest::TempDir dir;
  const std::string path = dir / "list.csv";
  crtest::WriteFile(path, "a line\n");
  // Only a call of the entry's own type takes its place.
  EXPECT_FALSE(systemcalls::Replace(
      "read", +[](int) -> int { return 0; }));
  EXPECT_FALSE(systemcalls::Replace(
      "no_such_call", +[](int) -> int { return 0; }));
  EXPECT_EQ(systemcalls::System<int(int)>("read"), nullptr);
  {
    systemcalls::Restorer restore;
    crtest::Failing<crtest::kRead, crtest::ReadCall>(EIO);
    crtest::Failing<crtest::kFsync, crtest::FsyncCall>(EIO);
    RawFile file;
    ASSERT_FALSE(file.OpenForReading(path));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(DetailOf(file.ReadError()), "read: Input/output error");
  }
  // Restored, every one: the file reads again.
  RawFile file;
  ASSERT_FALSE(file.OpenForReading(path));
  char buffer[16];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 7);
}

#endif

}  // namespace
}  // namespace cr
