/*
 * Saves small files in a temporary folder, then looks at the contents, the mode, the links and the
 * folder's entries that result. The tests go through a local two-argument wrapper that reduces the
 * outcome to a bool, true only for Done. On POSIX, one save runs in a forked child, because it
 * must run without root's rights, and reports back through its exit status.
 */
#include "os/savefile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "support.h"

namespace cr {
namespace {

namespace fs = std::filesystem;

// Saves as a run does: over the file as it is now.
bool SaveFileSafely(const std::string& path, const std::string& bytes) {
  // The identity is taken just before the save, so a second save in a test accepts the file that
  // the first one left.
  return cr::SaveFileSafely(path, bytes, IdentifyFile(path)).outcome == ReplaceOutcome::Done;
}

TEST(SaveFile, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
  crtest::TempDir dir;
  ASSERT_TRUE(SaveFileSafely(dir / "s.ini", "one"));
  EXPECT_EQ(crtest::ReadFile(dir / "s.ini"), "one");
  ASSERT_TRUE(SaveFileSafely(dir / "s.ini", "two, longer"));
  EXPECT_EQ(crtest::ReadFile(dir / "s.ini"), "two, longer");
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename() != "" ? 1 : 0;
  EXPECT_EQ(entries, 1);
}

#ifndef _WIN32
// Permission bits, links and folders closed to new files are POSIX matters.
TEST(SaveFile, KeepsPermissionBits) {
  crtest::TempDir dir;
  crtest::WriteFile(dir / "s.ini", "old");
  ASSERT_EQ(::chmod((dir / "s.ini").c_str(), 0640), 0);
  ASSERT_TRUE(SaveFileSafely(dir / "s.ini", "new"));
  struct stat st;
  ASSERT_EQ(::stat((dir / "s.ini").c_str(), &st), 0);
  // The mask drops the file type, which st_mode also holds, and keeps the permission, set-id and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SaveFile, FollowsASymbolicLinkToItsTarget) {
  crtest::TempDir dir;
  fs::create_directory(dir / "real");
  crtest::WriteFile(dir / "real/s.ini", "old");
  // A relative target is resolved from the link's own folder, not from the working directory.
  fs::create_symlink("real/s.ini", dir / "link.ini");
  ASSERT_TRUE(SaveFileSafely(dir / "link.ini", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.ini")) << "the link stays a link";
  EXPECT_EQ(crtest::ReadFile(dir / "real/s.ini"), "new");
}

TEST(SaveFile, RewritesInPlaceWhereTheFolderTakesNoNewFile) {
  crtest::TempDir dir;
  fs::create_directory(dir / "locked");
  crtest::WriteFile(dir / "locked/s.ini", "old contents, longer than the new");
  // Root may create files in any folder, so the save runs as an ordinary user.
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  ASSERT_EQ(::chown(dir.path().c_str(), user, user), 0);
  ASSERT_EQ(::chown((dir / "locked").c_str(), user, user), 0);
  ASSERT_EQ(::chown((dir / "locked/s.ini").c_str(), user, user), 0);
  // Without write permission on the folder no name can be added or renamed there, yet the file
  // itself stays writable by its owner. The mode is opened up again once the child has ended.
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  pid_t pid = ::fork();
  // The child leaves by _exit so that no destructor runs in it and the temporary folder stays for
  // the parent. Status 1 means the save failed, 2 that the user could not be changed.
  if (pid == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (::geteuid() == 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(2);
    ::_exit(SaveFileSafely(dir / "locked/s.ini", "new") ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The old contents were longer, so a rewrite that did not cut the file would show their tail
  // here.
  EXPECT_EQ(crtest::ReadFile(dir / "locked/s.ini"), "new");
}
#endif

TEST(SaveFile, NeverReplacesAFolderAndFailsWithoutAFolder) {
  crtest::TempDir dir;
  fs::create_directory(dir / "s.ini");
  EXPECT_FALSE(SaveFileSafely(dir / "s.ini", "x"));
  EXPECT_TRUE(fs::is_directory(dir / "s.ini"));
  EXPECT_FALSE(SaveFileSafely(dir / "missing/s.ini", "x"));
  int entries = 0;
  // A folder counts 1 and anything else 10, so the expected 1 means the folder alone; with one
  // stray file the sum would be 11.
  for (auto& e : fs::directory_iterator(dir.path())) entries += e.is_directory() ? 1 : 10;
  EXPECT_EQ(entries, 1) << "no temporary file left behind";
}

}  // namespace
}  // namespace cr
