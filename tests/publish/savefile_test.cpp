/*
 * Exercises SaveFileSafely on real files in temporary folders and compares the outcome it reports
 * with what is left on disk. A save is given the identity the file had when it was read, so a test
 * decides whether the file counts as changed by choosing when to call IdentityOf. Counting the
 * folder's entries afterwards catches new files left behind. On POSIX systems a table adds modes,
 * owners, links, attributes and mounts: a case prepares the file, the loop records its inode and
 * identity, saves, in a child process when another user is needed, and checks the result.
 */
#include "publish/savefile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support.h"

namespace cr {
namespace {

const CodePage kSingleByte = CodePage::SingleByte();

namespace fs = std::filesystem;

// Saves as a run does: over the file as it is now.
ReplaceOutcome Save(const std::string& path, const std::string& bytes) {
  // The identity is taken right before the save, so nothing in a test can come between the two.
  // Tests that need an older identity call SaveFileSafely themselves.
  return SaveFileSafely(path, bytes, IdentityOf(path), kSingleByte).outcome;
}

// Counts one level only, so a subfolder is one entry whatever it holds. Names starting with a dot
// count too.
int Entries(const std::string& folder) {
  int n = 0;
  for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

TEST(SaveFile, CreatesAndReplacesWithoutLeavingNewFilesBehind) {
  crtest::TempDir dir;
  EXPECT_EQ(Save(dir / "s.ini", "one"), ReplaceOutcome::Done);
  EXPECT_EQ(crtest::ReadFile(dir / "s.ini"), "one");
  EXPECT_EQ(Save(dir / "s.ini", "two, longer"), ReplaceOutcome::Done);
  EXPECT_EQ(crtest::ReadFile(dir / "s.ini"), "two, longer");
  EXPECT_EQ(Entries(dir.path()), 1);
}

#ifndef _WIN32
// (Windows limits the whole path to 259 characters instead.)
TEST(SaveFile, AFileNameAtTheLengthLimitStillSaves) {
  crtest::TempDir dir;
  // A program named with some 250 bytes has a settings file name near the
  // limit; the new file's name must fit as well.
  const std::string path = dir / (std::string(251, 'p') + ".ini");
  // The name is 251 + 4 = 255 bytes, the usual limit for one name on Linux, so a new file named by
  // adding to it could not be created. The first save creates the file, the second replaces it.
  EXPECT_EQ(Save(path, "first"), ReplaceOutcome::Done);
  EXPECT_EQ(Save(path, "second"), ReplaceOutcome::Done);
  EXPECT_EQ(crtest::ReadFile(path), "second");
  EXPECT_EQ(Entries(dir.path()), 1);
}
#endif

TEST(SaveFile, AReadOnlyFileIsLeftAlone) {
  crtest::TempDir dir;
  crtest::WriteFile(dir / "s.ini", "operator's");
  fs::permissions(dir / "s.ini", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(Save(dir / "s.ini", "new"), ReplaceOutcome::WriteProtected);
  EXPECT_EQ(crtest::ReadFile(dir / "s.ini"), "operator's");
  EXPECT_EQ(fs::status(dir / "s.ini").permissions() & fs::perms::owner_write, fs::perms::none);
  // Windows refuses to delete a read-only file, so write permission comes back before the folder
  // is cleaned up.
  fs::permissions(dir / "s.ini", fs::perms::owner_write, fs::perm_options::add);
}

TEST(SaveFile, AFileChangedSinceItWasReadIsLeftForTheNextRun) {
  crtest::TempDir dir;
  crtest::WriteFile(dir / "s.ini", "as read");
  const FileIdentity read = IdentityOf(dir / "s.ini");
  // The size changes as well, from 7 bytes to 15, so the two states differ even within one tick of
  // the file's timestamp.
  crtest::WriteFile(dir / "s.ini", "operator's save");
  EXPECT_EQ(SaveFileSafely(dir / "s.ini", "run's", read, kSingleByte).outcome, ReplaceOutcome::Changed);
  EXPECT_EQ(crtest::ReadFile(dir / "s.ini"), "operator's save");

  // Missing when read, there now: someone else's.
  const FileIdentity missing = IdentityOf(dir / "new.ini");
  crtest::WriteFile(dir / "new.ini", "operator's");
  EXPECT_EQ(SaveFileSafely(dir / "new.ini", "run's", missing, kSingleByte).outcome, ReplaceOutcome::Changed);
  EXPECT_EQ(crtest::ReadFile(dir / "new.ini"), "operator's");
  EXPECT_EQ(Entries(dir.path()), 2);
}

TEST(SaveFile, NeverReplacesAFolderAndFailsWithoutAFolder) {
  crtest::TempDir dir;
  fs::create_directory(dir / "s.ini");
  const SaveResult r = SaveFileSafely(dir / "s.ini", "x", IdentityOf(dir / "s.ini"), kSingleByte);
  EXPECT_EQ(r.outcome, ReplaceOutcome::Failed);
  EXPECT_TRUE(r.error) << "the reason is given";
  EXPECT_TRUE(fs::is_directory(dir / "s.ini"));
  EXPECT_EQ(Save(dir / "missing/s.ini", "x"), ReplaceOutcome::Failed);
  // The one entry is the folder s.ini, which also shows that the absent parent folder was not
  // created for the second save.
  EXPECT_EQ(Entries(dir.path()), 1) << "no new file left behind";
}

#ifndef _WIN32
// Owners, modes, attributes, links, users and mounts, as POSIX has them.

constexpr uid_t kNobody = 65534;

// One row of the table. A row with a user needs root as well, because the child has to switch to
// that user. Refused saves expect same_file to be true, since the old file stays where it was.
struct Replacement {
  const char* name;
  bool needs_root;
  // Prepares the folder, where s.ini holds "old settings"; false when this
  // system can't show the case.
  std::function<bool(const crtest::TempDir&)> prepare;
  int user;  // saves as this user, when not -1
  ReplaceOutcome outcome;
  bool same_file;                                     // rewritten in place (true) or replaced by a new file
  std::function<void(const crtest::TempDir&)> check;  // metadata afterwards
};

// Follows symbolic links, so in the symbolic_link case the inode compared is that of real/s.ini,
// not of the link.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

TEST(SaveFile, ATableOfReplacements) {
  const std::string old_bytes = "old settings";
  // What a run writes back adds keys and never takes bytes away.
  const std::string new_bytes = "old settings and the keys they lacked";
  const std::vector<Replacement> cases = {
      {"mode", false,
       [](const crtest::TempDir& d) {
         ::chmod((d / "s.ini").c_str(), 0640);
         return true;
       },
       -1, ReplaceOutcome::Done, false,
       [](const crtest::TempDir& d) { EXPECT_EQ(StatOf(d / "s.ini").st_mode & 07777, 0640u); }},
      {"symbolic_link", false,
       [](const crtest::TempDir& d) {
         fs::create_directory(d / "real");
         fs::rename(d / "s.ini", d / "real/s.ini");
         fs::create_symlink("real/s.ini", d / "s.ini");
         return true;
       },
       -1, ReplaceOutcome::Done, false, [](const crtest::TempDir& d) { EXPECT_TRUE(fs::is_symlink(d / "s.ini")); }},
      {"hard_link", false,
       [](const crtest::TempDir& d) {
         fs::create_hard_link(d / "s.ini", d / "other.ini");
         return true;
       },
       -1, ReplaceOutcome::Done, true,
       [](const crtest::TempDir& d) {
         // Replacing s.ini by name would leave other.ini with the old bytes and a link count of 1,
         // so both names must still lead to one rewritten file.
         EXPECT_EQ(crtest::ReadFile(d / "other.ini"), "old settings and the keys they lacked");
         EXPECT_EQ(fs::hard_link_count(d / "s.ini"), 2u);
       }},
      {"extended_attribute", false,
       [](const crtest::TempDir& d) { return ::setxattr((d / "s.ini").c_str(), "user.note", "kept", 4, 0) == 0; }, -1,
       ReplaceOutcome::Done, false,
       [](const crtest::TempDir& d) {
         // getxattr adds no terminator; the zeros after the 4 bytes end the string for the
         // comparison below.
         char value[16] = {};
         EXPECT_EQ(::getxattr((d / "s.ini").c_str(), "user.note", value, sizeof value), 4);
         EXPECT_STREQ(value, "kept");
       }},
      {"access_control_list", false,
       [](const crtest::TempDir& d) {
         // A missing setfacl or a file system without such lists gives a nonzero status, which
         // skips the case.
         return std::system(("setfacl -m u:65534:rw " + (d / "s.ini") + " 2>/dev/null").c_str()) == 0;
       },
       -1, ReplaceOutcome::Done, false,
       [](const crtest::TempDir& d) {
         // With a size of 0 the call only returns the length of the list, or -1 if there is none.
         EXPECT_GT(::getxattr((d / "s.ini").c_str(), "system.posix_acl_access", nullptr, 0), 0);
       }},
      {"owner_and_group_of_another_user", true,
       [](const crtest::TempDir& d) {
         ::chown((d / "s.ini").c_str(), kNobody, kNobody);
         ::chmod((d / "s.ini").c_str(), 0600);
         return true;
       },
       -1, ReplaceOutcome::Done, false,
       [](const crtest::TempDir& d) {
         const struct stat st = StatOf(d / "s.ini");
         EXPECT_EQ(st.st_uid, kNobody);
         EXPECT_EQ(st.st_gid, kNobody);
         EXPECT_EQ(st.st_mode & 07777, 0600u);
       }},
      {"owner_the_user_may_not_set", true,
       [](const crtest::TempDir& d) {
         // root's file, writable by all, in a folder open to all
         ::chmod((d / "s.ini").c_str(), 0666);
         ::chmod(d.path().c_str(), 0777);
         // The user could put a new file here, but it would belong to 65534 and not to root. Only
         // writing in place keeps st_uid at 0.
         return true;
       },
       static_cast<int>(kNobody), ReplaceOutcome::Done, true,
       [](const crtest::TempDir& d) { EXPECT_EQ(StatOf(d / "s.ini").st_uid, 0u); }},
      // As a user, AReadOnlyFileIsLeftAlone shows the same.
      {"write_protected_even_for_root", true,
       [](const crtest::TempDir& d) {
         ::chmod((d / "s.ini").c_str(), 0444);
         // The kernel lets root write despite mode 0444, so this refusal has to come from looking
         // at the mode.
         return true;
       },
       -1, ReplaceOutcome::WriteProtected, true,
       [](const crtest::TempDir& d) { EXPECT_EQ(StatOf(d / "s.ini").st_mode & 07777, 0444u); }},
      {"not_writable_by_the_user", true,
       [](const crtest::TempDir& d) {
         ::chmod((d / "s.ini").c_str(), 0644);  // root's
         ::chmod(d.path().c_str(), 0777);
         // The open folder would allow a replacement by name, yet a file the user may not write
         // has to stay as it is.
         return true;
       },
       static_cast<int>(kNobody), ReplaceOutcome::WriteProtected, true, nullptr},
      {"folder_without_write_permission", true,
       [](const crtest::TempDir& d) {
         ::chown((d / "s.ini").c_str(), kNobody, kNobody);
         ::chmod(d.path().c_str(), 0755);
         // The user owns the file but cannot create another beside it, which leaves writing in
         // place.
         return true;
       },
       static_cast<int>(kNobody), ReplaceOutcome::Done, true, nullptr},
      {"rename_refused_by_a_bind_mount", true,
       [](const crtest::TempDir& d) {
         // Once mounted on, s.ini cannot be renamed over, and both paths lead to the same inode.
         // Where mounting is not permitted, the case is skipped.
         crtest::WriteFile(d / "host.ini", "old settings");
         return ::mount((d / "host.ini").c_str(), (d / "s.ini").c_str(), nullptr, MS_BIND, nullptr) == 0;
       },
       -1, ReplaceOutcome::Done, true,
       [](const crtest::TempDir& d) {
         EXPECT_EQ(crtest::ReadFile(d / "host.ini"), "old settings and the keys they lacked")
             << "the mounted file itself";
         ::umount((d / "s.ini").c_str());
       }},
      {"fifo", false,
       [](const crtest::TempDir& d) {
         fs::remove(d / "s.ini");
         ::mkfifo((d / "s.ini").c_str(), 0644);
         return true;
       },
       -1, ReplaceOutcome::Failed, true, [](const crtest::TempDir& d) { EXPECT_TRUE(fs::is_fifo(d / "s.ini")); }},
  };
  for (const Replacement& c : cases) {
    SCOPED_TRACE(c.name);
    if (crtest::SkippedWithoutRoot(c.needs_root, c.name)) continue;
    crtest::TempDir dir;
    crtest::WriteFile(dir / "s.ini", old_bytes);
    if (!c.prepare(dir)) {
      std::printf("skipped, not shown by this system: %s\n", c.name);
      continue;
    }
    // Counted after prepare, because some cases add entries of their own, such as other.ini or
    // host.ini.
    const int entries = Entries(dir.path());
    const std::string path = dir / "s.ini";
    // Also taken after prepare: the bind mount and the fifo each give s.ini another inode than the
    // one first written.
    const ino_t before = StatOf(path).st_ino;
    const FileIdentity read = IdentityOf(path);

    ReplaceOutcome outcome;
    if (c.user >= 0) {
      // Giving up root cannot be undone, so only a child does it and the parent stays root for
      // later cases.
      const pid_t pid = ::fork();
      if (pid == 0) {
        // The user goes last, since changing groups needs root. Status 100 reports a failed
        // switch, apart from the outcomes that are sent back as exit statuses. _exit skips
        // destructors, so the child does not clean up the parent's folder.
        if (::setgroups(0, nullptr) != 0 || ::setgid(c.user) != 0 || ::setuid(c.user) != 0) ::_exit(100);
        ::_exit(static_cast<int>(SaveFileSafely(path, new_bytes, read, kSingleByte).outcome));
      }
      // If waitpid fails, -1 stays here, which does not read as a normal exit and fails the
      // assertion.
      int status = -1;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 100);
      outcome = static_cast<ReplaceOutcome>(WEXITSTATUS(status));
    } else {
      outcome = SaveFileSafely(path, new_bytes, read, kSingleByte).outcome;
    }

    EXPECT_EQ(outcome, c.outcome);
    // Opening a fifo to read would wait for a writer and hang the test.
    if (!fs::is_fifo(path)) {
      // Any outcome but Done must leave the old bytes whole.
      EXPECT_EQ(crtest::ReadFile(path), c.outcome == ReplaceOutcome::Done ? new_bytes : old_bytes);
    }
    EXPECT_EQ(StatOf(path).st_ino == before, c.same_file) << "rewritten in place or replaced";
    EXPECT_EQ(Entries(dir.path()), entries) << "no new file left behind";
    // Some rows have nothing more to check, and calling an empty std::function would throw.
    if (c.check) c.check(dir);
    ::chmod(dir.path().c_str(), 0755);
  }
}
#endif

}  // namespace
}  // namespace cr
