// The replacement under failures of the system, put in place of its calls:
// what a full disk, an I/O error, another volume, a signal or a file system
// without unnamed files does to the old file and its folder.
#include "publish/replacefile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "os/rawfile.h"
#include "support.h"

#ifndef _WIN32
#include "faults.h"
#include "folder.h"
#include "os/systemcalls.h"
#endif

namespace cr {
namespace {

const CodePage kSingleByte = CodePage::SingleByte();

#ifndef _WIN32

namespace fs = std::filesystem;
using namespace crtest;  // the faults of faults.h
using systemcalls::Restorer;

// Every call that a test makes fail first fails once with EINTR.
int interrupted = 0;
template <const char* Name, typename F>
struct Interrupted;
template <const char* Name, typename R, typename... A>
struct Interrupted<Name, R(A...)> {
  static R Call(A... args) {
    ++interrupted;
    if (interrupted % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return SystemCall<R(A...)>(Name)(args...);
  }
};
template <const char* Name, typename F>
void Interrupting() {
  ReplaceCall<F>(Name, &Interrupted<Name, F>::Call);
}

// What a case writes, and what it then finds.
constexpr int kNewBytes = 0;         // the new page, longer than the old
constexpr int kShorterNewBytes = 1;  // a page shorter than the old
constexpr int kOldBytesFirst = 2;    // the new page; the old bytes still lead the file

// The disk of NFSv3 that has room for a few bytes more than the old page: a
// write past them is cut short, then refused.
void NearlyFullDisk() {
  ReplaceCall<PwriteCall>(
      "pwrite", +[](int fd, const void* data, std::size_t size, off_t at) -> ssize_t {
        constexpr off_t kRoom = 20;
        if (at >= kRoom) {
          errno = ENOSPC;
          return -1;
        }
        return SystemCall<PwriteCall>("pwrite")(fd, data, std::min<std::size_t>(size, kRoom - at), at);
      });
}

struct Fault {
  const char* name;
  std::function<void()> inject;
  bool hard_linked;  // the file has a second name: the in-place road
  ReplaceOutcome outcome;
  const char* error;  // DetailOf(Error()) when Failed: the step and the reason
  bool same_file;     // the old file's inode holds the result
  int bytes = kNewBytes;
};

TEST(Replacement, ATableOfFailuresOfTheSystem) {
  const std::string old_bytes = "the previous page";
  const std::string new_bytes = "the new page, longer than the previous one";
  const std::string short_bytes = "a new page";
  const std::vector<Fault> cases = {
      {"another_volume_copies_in_place", [] { Failing<kRenameAt2, RenameAt2Call>(EXDEV); }, false, ReplaceOutcome::Done,
       "", true},
      {"no_exchange_renames",
       [] {
         Failing<kRenameAt2, RenameAt2Call>(
             EINVAL, [](int, const char*, int, const char*, unsigned flags) { return flags != 0; });
       },
       false, ReplaceOutcome::Done, "", false},
      {"unnamed_files_refused", [] { Failing<kOpenAt, OpenAtCall>(EOPNOTSUPP, Unnamed); }, false, ReplaceOutcome::Done,
       "", false},
      {"io_error_on_flush", [] { Failing<kFsync, FsyncCall>(EIO); }, false, ReplaceOutcome::Failed,
       "fsync: Input/output error", true},
      {"disk_full_on_write", [] { Failing<kWrite, WriteCall>(ENOSPC); }, false, ReplaceOutcome::Failed,
       "write: No space left on device", true},
      {"disk_full_found_by_the_reservation_in_place", [] { Failing<kFallocate, FallocateCall>(ENOSPC); }, true,
       ReplaceOutcome::Failed, "fallocate: No space left on device", true},
      {"disk_full_in_place_where_nothing_reserves",
       [] {
         // NFSv3: no reservation; the disk has room for a few bytes more
         // than the old page, and a write past them is cut short.
         Failing<kFallocate, FallocateCall>(EOPNOTSUPP);
         NearlyFullDisk();
       },
       true, ReplaceOutcome::Failed, "pwrite: No space left on device", true},
      {"cutting_back_after_a_full_disk_fails",
       [] {
         // The cut back to the old length fails too: the old bytes are
         // still as they were, and the failure told is the full disk's.
         Failing<kFallocate, FallocateCall>(EOPNOTSUPP);
         NearlyFullDisk();
         Failing<kFtruncate, FtruncateCall>(EIO);
       },
       true, ReplaceOutcome::Failed, "pwrite: No space left on device", true, kOldBytesFirst},
      {"io_error_copying_in_place", [] { Failing<kPwrite, PwriteCall>(EIO); }, true, ReplaceOutcome::Failed,
       "pwrite: Input/output error", true},
      {"io_error_reading_the_staged_copy", [] { Failing<kPread, PreadCall>(EIO); }, true, ReplaceOutcome::Failed,
       "pread: Input/output error", true},
      {"the_cut_to_the_new_length_fails", [] { Failing<kFtruncate, FtruncateCall>(EIO); }, true, ReplaceOutcome::Failed,
       "ftruncate: Input/output error", true, kShorterNewBytes},
      {"a_new_file_can_not_be_given_the_old_owner", [] { Failing<kFchmod, FchmodCall>(EPERM); }, false,
       ReplaceOutcome::Done, "", true},
      {"signals_cut_every_call_short",
       [] {
         Interrupting<kOpen, OpenCall>();
         Interrupting<kOpenAt, OpenAtCall>();
         Interrupting<kWrite, WriteCall>();
         Interrupting<kFsync, FsyncCall>();
         Interrupting<kRenameAt2, RenameAt2Call>();
         Interrupting<kLinkAt, LinkAtCall>();
         Interrupting<kFlock, FlockCall>();
       },
       false, ReplaceOutcome::Done, "", false},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.name);
    Restorer restore;
    crtest::TempDir dir;
    const std::string path = dir / "page.htm";
    crtest::WriteFile(path, old_bytes);
    if (c.hard_linked) fs::create_hard_link(path, dir / "alias.htm");
    const std::set<std::string> before = Entries(dir.path());
    const ino_t inode = InodeOf(path);

    c.inject();
    const std::string& written = c.bytes == kShorterNewBytes ? short_bytes : new_bytes;
    FileReplacement page;
    ReplaceOutcome outcome = page.Open(path, ReplacePurpose::Page, kSingleByte);
    if (outcome == ReplaceOutcome::Done) {
      outcome = page.Write(written.data(), written.size()) ? page.Commit() : ReplaceOutcome::Failed;
    }
    const Failure error = page.Error();
    page.Abandon();
    systemcalls::RestoreAll();

    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(error ? DetailOf(error) : "", c.error);
    const std::string now = crtest::ReadFile(path);
    if (c.bytes == kOldBytesFirst) {
      EXPECT_EQ(now.substr(0, old_bytes.size()), old_bytes) << "the old bytes as they were";
    } else if (c.outcome == ReplaceOutcome::Done) {
      EXPECT_EQ(now, written);
    } else if (c.bytes == kShorterNewBytes) {
      EXPECT_EQ(now, written + old_bytes.substr(written.size())) << "the new bytes copied over, not cut";
    } else {
      EXPECT_EQ(now, old_bytes);
    }
    if (c.hard_linked) {
      EXPECT_EQ(crtest::ReadFile(dir / "alias.htm"), crtest::ReadFile(path));
    }
    EXPECT_EQ(InodeOf(path) == inode, c.same_file);
    EXPECT_EQ(Entries(dir.path()), before) << "no new file left behind";
  }
}

// The recovery paths under a failure of their own. The swap back: an
// operator's save lands between the check and the exchange, and the
// exchange is undone, or, where undoing it fails, the failure is the run's.
TEST(Replacement, TheSwapBackAfterAnOperatorsSave) {
  struct Case {
    const char* name;
    int swap_back_error;  // 0: the swap back works
    ReplaceOutcome outcome;
    const char* error;
    const char* page;  // what the page's name then holds
  };
  static std::string folder;
  static int exchanges = 0;
  static int swap_back_error = 0;
  for (const Case& c :
       {Case{"undone", 0, ReplaceOutcome::Changed, "", "the operator's save"},
        Case{"undoing_fails", EIO, ReplaceOutcome::Failed, "renameat2: Input/output error", "the new page"}}) {
    SCOPED_TRACE(c.name);
    Restorer restore;
    crtest::TempDir dir;
    folder = dir.path();
    exchanges = 0;
    swap_back_error = c.swap_back_error;
    const std::string path = dir / "page.htm";
    crtest::WriteFile(path, "the old page");
    ReplaceCall<RenameAt2Call>(
        "renameat2", +[](int a, const char* b, int d, const char* e, unsigned f) -> int {
          if (f != 0 && ++exchanges == 1) {
            // The operator saves the page just before the exchange.
            crtest::WriteFile(folder + "/save.tmp", "the operator's save");
            std::filesystem::rename(folder + "/save.tmp", folder + "/page.htm");
          } else if (f != 0 && swap_back_error != 0) {
            errno = swap_back_error;
            return -1;
          }
          return SystemCall<RenameAt2Call>("renameat2")(a, b, d, e, f);
        });
    FileReplacement page;
    ASSERT_EQ(page.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
    ASSERT_TRUE(page.Write("the new page", 12));
    EXPECT_EQ(page.Commit(), c.outcome);
    EXPECT_EQ(page.Error() ? DetailOf(page.Error()) : "", c.error);
    page.Abandon();
    EXPECT_EQ(exchanges, 2) << "the exchange and its undoing";
    EXPECT_EQ(crtest::ReadFile(path), c.page);
    // Undone, nothing is left; where undoing failed, the operator's save
    // stays beside the page, under the new file's name.
    EXPECT_EQ(Entries(dir.path()).size(), c.swap_back_error == 0 ? 1u : 2u);
  }
}

// The sweep of killed runs' leftovers: a failure of any of its calls leaves
// the leftover for a later run, and the page is published all the same.
TEST(Replacement, ASweepThatFailsLeavesTheLeftoverAndPublishes) {
  static std::string leftover;
  static ino_t leftover_inode = 0;
  struct Case {
    const char* name;
    std::function<void()> inject;
  };
  const std::vector<Case> cases = {
      {"listing_the_folder",
       [] {
         Failing<kOpenAt, OpenAtCall>(EMFILE, [](int, const char* name, int flags, mode_t) {
           return std::string(name) == "." && (flags & O_TMPFILE) != O_TMPFILE;
         });
       }},
      {"looking_at_it",
       [] {
         Failing<kFstatAt, FstatAtCall>(EIO, [](int, const char* name, struct stat*, int) { return leftover == name; });
       }},
      {"opening_it",
       [] {
         Failing<kOpenAt, OpenAtCall>(EACCES, [](int, const char* name, int, mode_t) { return leftover == name; });
       }},
      {"locking_it",
       [] {
         Failing<kFlock, FlockCall>(EWOULDBLOCK, [](int fd, int) {
           struct stat st {};
           return ::fstat(fd, &st) == 0 && st.st_ino == leftover_inode;
         });
       }},
      {"removing_it",
       [] { Failing<kUnlinkAt, UnlinkAtCall>(EIO, [](int, const char* name, int) { return leftover == name; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restorer restore;
    crtest::TempDir dir;
    const std::string path = dir / "page.htm";
    crtest::WriteFile(path, "the old page");
    // A killed run's new file: its own, one name, no lock.
    leftover = sysfile::NewFileName("page.htm", 255);
    crtest::WriteFile(dir / leftover, "a killed run's page");
    ASSERT_EQ(::chmod((dir / leftover).c_str(), 0600), 0);
    leftover_inode = InodeOf(dir / leftover);
    c.inject();
    FileReplacement page;
    ASSERT_EQ(page.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
    ASSERT_TRUE(page.Write("the new page", 12));
    EXPECT_EQ(page.Commit(), ReplaceOutcome::Done);
    EXPECT_TRUE(page.Notes().empty()) << "a leftover is no one else's file";
    page.Abandon();
    systemcalls::RestoreAll();
    EXPECT_EQ(crtest::ReadFile(path), "the new page");
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"page.htm", leftover}));
  }
  // Without a failure, the same leftover goes.
  crtest::TempDir dir;
  const std::string path = dir / "page.htm";
  crtest::WriteFile(path, "the old page");
  crtest::WriteFile(dir / leftover, "a killed run's page");
  ASSERT_EQ(::chmod((dir / leftover).c_str(), 0600), 0);
  FileReplacement page;
  ASSERT_EQ(page.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
  EXPECT_EQ(Entries(dir.path()).count(leftover), 0u);
}

// In place, a page can't change in one step; it changes in one write, so
// that a reader or a kill finds it mixed only for the moment of that write.
TEST(Replacement, APageWrittenInPlaceIsWrittenWithOneCall) {
  Restorer restore;
  static int writes = 0;
  ReplaceCall<PwriteCall>(
      "pwrite", +[](int fd, const void* data, std::size_t size, off_t at) -> ssize_t {
        ++writes;
        return SystemCall<PwriteCall>("pwrite")(fd, data, size, at);
      });
  crtest::TempDir dir;
  const std::string path = dir / "page.htm";
  crtest::WriteFile(path, std::string(3 << 20, 'o'));
  fs::create_hard_link(path, dir / "alias.htm");
  const std::string new_bytes(5 << 20, 'n');
  FileReplacement page;
  ASSERT_EQ(page.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
  ASSERT_EQ(page.Way(), ReplaceWay::InPlace);
  ASSERT_TRUE(page.Write(new_bytes.data(), new_bytes.size()));
  EXPECT_EQ(page.Commit(), ReplaceOutcome::Done);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(crtest::ReadFile(dir / "alias.htm"), new_bytes);
}

// A long page is flushed in stretches while it is written, by a thread of
// its own; an error one of those flushes meets fails the page, though the
// system reports it to that flush only and the last flush succeeds.
TEST(Replacement, AnErrorFlushingALongPageInStretchesFailsIt) {
  Restorer restore;
  static std::thread::id writer;
  static std::atomic<int> stretch_flushes{0};
  writer = std::this_thread::get_id();
  stretch_flushes = 0;
  ReplaceCall<FsyncCall>(
      "fsync", +[](int fd) {
        if (std::this_thread::get_id() == writer) return SystemCall<FsyncCall>("fsync")(fd);
        if (++stretch_flushes == 1) {
          errno = EIO;
          return -1;
        }
        return SystemCall<FsyncCall>("fsync")(fd);
      });
  crtest::TempDir dir;
  const std::string path = dir / "page.htm";
  crtest::WriteFile(path, "old page");
  const std::string stretch(1 << 20, 'n');
  FileReplacement page;
  ASSERT_EQ(page.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
  ASSERT_EQ(page.Way(), ReplaceWay::Replace);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(page.Write(stretch.data(), stretch.size()));
  EXPECT_EQ(page.Commit(), ReplaceOutcome::Failed);
  EXPECT_GE(stretch_flushes, 1);
  EXPECT_EQ(DetailOf(page.Error()), std::string("fsync: ") + std::strerror(EIO));
  EXPECT_EQ(crtest::ReadFile(path), "old page");
}

// Settings are only ever added to: in place, a shorter file is refused
// rather than cut.
TEST(Replacement, ASettingsFileIsNeverShortenedInPlace) {
  crtest::TempDir dir;
  const std::string path = dir / "s.ini";
  crtest::WriteFile(path, "[HTML]\nHeader=the operator's\n");
  fs::create_hard_link(path, dir / "alias.ini");
  const FileIdentity read = IdentityOf(path);
  FileReplacement file;
  ASSERT_EQ(file.Open(path, ReplacePurpose::Settings, kSingleByte, &read), ReplaceOutcome::Done);
  EXPECT_EQ(file.Way(), ReplaceWay::InPlace);
  ASSERT_TRUE(file.Write("[HTML]\n", 7));
  EXPECT_EQ(file.Commit(), ReplaceOutcome::Failed);
  // The program's own refusal, in its own words, not a borrowed
  // "Invalid argument".
  EXPECT_EQ(file.Error().cause, Cause::WouldShrink);
  EXPECT_EQ(file.ErrorText(), "it is longer than its new contents, and a save only ever adds to it");
  EXPECT_EQ(crtest::ReadFile(path), "[HTML]\nHeader=the operator's\n");
}

// Where new files must have names, each is locked while its run lives: a
// later run removes a dead run's leftover and leaves a live run's alone.
TEST(Replacement, NamedNewFilesOfDeadRunsAreRemovedAndLiveOnesKept) {
  Restorer restore;
  Failing<kOpenAt, OpenAtCall>(EOPNOTSUPP, Unnamed);
  crtest::TempDir dir;
  const std::string path = dir / "page.htm";
  crtest::WriteFile(path, "old");

  // A run killed while writing: its new file stays, its lock goes.
  const pid_t pid = ::fork();
  if (pid == 0) {
    FileReplacement dying;
    const bool opened =
        dying.Open(path, ReplacePurpose::Page, kSingleByte) == ReplaceOutcome::Done && dying.Write("part", 4);
    ::_exit(opened ? 0 : 1);  // no destructor: as a kill leaves it
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Entries(dir.path()).size(), 2u) << "the dead run's new file";

  FileReplacement live, later;
  ASSERT_EQ(live.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
  EXPECT_EQ(Entries(dir.path()).size(), 2u) << "the leftover gone, the live run's new file there";
  ASSERT_EQ(later.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
  EXPECT_EQ(Entries(dir.path()).size(), 3u) << "the live run's new file kept";
  ASSERT_TRUE(later.Write("new", 3));
  EXPECT_EQ(later.Commit(), ReplaceOutcome::Done);
  live.Abandon();
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"page.htm"});
  EXPECT_EQ(crtest::ReadFile(path), "new");
}

// Runs take turns only by what an account that may write the page can open:
// the turn file, its owner's alone. A lock of the page itself, or of a file
// that others may open planted under the turn file's name, is any reader's
// and counts for nothing; a turn that another writer holds is waited for,
// and then the page is left as it was. Until it is the page, a new file is
// its owner's alone: no one else can open it, nor hold its lock.
TEST(Replacement, OnlyWhatWritersCanOpenDecidesTheTurn) {
  Restorer restore;
  Failing<kOpenAt, OpenAtCall>(EOPNOTSUPP, Unnamed);  // new files with names, to be looked at
  struct Case {
    const char* name;
    mode_t turn_file;  // a file so named, locked by the test; 0: none, the page locked
    ReplaceOutcome outcome;
  };
  for (const Case& c : {Case{"the_page_locked", 0, ReplaceOutcome::Done},
                        Case{"a_turn_file_others_may_open", 0644, ReplaceOutcome::Done},
                        Case{"a_turn_held_by_a_writer", 0600, ReplaceOutcome::Locked}}) {
    SCOPED_TRACE(c.name);
    crtest::TempDir dir;
    const std::string path = dir / "page.htm";
    crtest::WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string turn = dir / sysfile::TurnFileName("page.htm", 255);
    const int held =
        c.turn_file != 0 ? ::open(turn.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600) : ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    if (c.turn_file != 0) {
      ASSERT_EQ(::fchmod(held, c.turn_file), 0);
    }
    ASSERT_EQ(::flock(held, c.turn_file != 0 ? LOCK_EX : LOCK_SH), 0);

    FileReplacement page;
    ASSERT_EQ(page.Open(path, ReplacePurpose::Page, kSingleByte), ReplaceOutcome::Done);
    int fresh = 0;
    for (const std::string& name : Entries(dir.path())) {
      if (name.rfind(".page.htm.closure-report-new.", 0) != 0) continue;
      ++fresh;
      struct stat st {};
      ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new file is its owner's alone";
    }
    EXPECT_EQ(fresh, 1);
    ASSERT_TRUE(page.Write("new", 3));
    EXPECT_EQ(page.Commit(), c.outcome);
    ::close(held);
    EXPECT_EQ(crtest::ReadFile(path), c.outcome == ReplaceOutcome::Done ? "new" : "old");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the page's mode, once it is the page";
    std::set<std::string> left{"page.htm"};
    if (c.turn_file != 0) left.insert(sysfile::TurnFileName("page.htm", 255));
    EXPECT_EQ(Entries(dir.path()), left) << "nothing of the run's left, another's file left alone";
  }
}

// Runs that publish one page at once. Each pauses after every exchange, so
// that the others exchange, check and sweep in between; in one half of the
// rounds the new files have names from the start, so that the leftover sweep
// of a run that starts runs while others swap. Whatever the interleaving, the
// page ends as the page of a run that succeeded (or the old one when none
// did), and nothing is left beside it.
TEST(Replacement, RunsPublishingOnePageAtOnceNeverPublishAFailedRunsPage) {
  constexpr int kRounds = 24, kRuns = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const bool named = round % 2 == 1;
    crtest::TempDir dir;
    const std::string path = dir / "page.htm";
    crtest::WriteFile(path, "the old page");
    std::vector<pid_t> runs;
    for (int run = 0; run < kRuns; ++run) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        std::srand(static_cast<unsigned>(::getpid()));
        ReplaceCall<RenameAt2Call>(
            "renameat2", +[](int a, const char* b, int c, const char* d, unsigned f) -> int {
              const int done = SystemCall<RenameAt2Call>("renameat2")(a, b, c, d, f);
              ::usleep(static_cast<useconds_t>(std::rand() % 3000));
              return done;
            });
        if (named) {
          Failing<kOpenAt, OpenAtCall>(EOPNOTSUPP, Unnamed);
        }
        ::usleep(static_cast<useconds_t>(std::rand() % 2000));
        const std::string bytes = "the page of run " + std::to_string(run);
        FileReplacement page;
        ReplaceOutcome outcome = page.Open(path, ReplacePurpose::Page, kSingleByte);
        if (outcome == ReplaceOutcome::Done) {
          outcome = page.Write(bytes.data(), bytes.size()) ? page.Commit() : ReplaceOutcome::Failed;
        }
        page.Abandon();
        ::_exit(outcome == ReplaceOutcome::Done ? 0 : 1);
      }
      runs.push_back(pid);
    }
    std::set<std::string> good;
    for (int run = 0; run < kRuns; ++run) {
      int status = -1;
      ::waitpid(runs[static_cast<std::size_t>(run)], &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 0) good.insert("the page of run " + std::to_string(run));
    }
    const std::string page = crtest::ReadFile(path);
    if (good.empty()) {
      EXPECT_EQ(page, "the old page");
    } else {
      EXPECT_EQ(good.count(page), 1u) << "the page is that of a run that failed: " << page;
    }
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"page.htm"});
  }
}

#endif

// A turn is held by one at a time, exclusive or shared, on every system, and
// its file goes when the turn ends.
TEST(Replacement, ATurnIsOnesAtATimeAndGoesWithIt) {
  crtest::TempDir dir;
  const std::string path = dir / "page.htm";
  crtest::WriteFile(path, "old");
  NativeFile file = kNoFile, first = kNoFile, second = kNoFile;
  bool created = false;
  ASSERT_FALSE(sysfile::OpenTarget(path, false, false, file, created));
  sysfile::Location place;
  ASSERT_FALSE(sysfile::FindLocation(file, path, kSingleByte, place));
  EXPECT_TRUE(IsMissing(sysfile::TakeTurn(place, 0, false, false, false, second))) << "no turn file, no turn";
  ASSERT_FALSE(sysfile::TakeTurn(place, 0, true, true, false, first));
  EXPECT_TRUE(IsBusy(sysfile::TakeTurn(place, 0, true, true, false, second)));
  EXPECT_TRUE(IsBusy(sysfile::TakeTurn(place, 0, false, false, false, second)));
  EXPECT_EQ(second, kNoFile);
  sysfile::EndTurn(place, first, true);
  EXPECT_EQ(first, kNoFile);
  EXPECT_TRUE(IsMissing(sysfile::TakeTurn(place, 0, false, false, false, second))) << "its file gone with it";
  sysfile::Close(file);
  sysfile::CloseLocation(place);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"page.htm"});
}

// A run reading the settings file while another publishes it: the new file
// takes the name, the reader finishes the old file whole, and nothing else is
// left in the folder.
TEST(Replacement, AFileBeingReadIsReplacedWholeUnderItsReader) {
  crtest::TempDir dir;
  const std::string path = dir / "s.ini";
  const std::string old_text = "[HTML]\nHeader=the operator's\n";
  const std::string new_text = old_text + "Footer=added\n";
  crtest::WriteFile(path, old_text);
  RawFile reader;
  ASSERT_FALSE(reader.OpenForReading(path)) << "no error";
  const FileIdentity read = IdentityOf(reader);

  FileReplacement file;
  ASSERT_EQ(file.Open(path, ReplacePurpose::Settings, kSingleByte, &read), ReplaceOutcome::Done);
  EXPECT_EQ(file.Way(), ReplaceWay::Replace);
  ASSERT_TRUE(file.Write(new_text.data(), new_text.size()));
  EXPECT_EQ(file.Commit(), ReplaceOutcome::Done);

  std::string seen(256, '\0');
  const std::int64_t got = reader.Read(&seen[0], seen.size());
  ASSERT_GE(got, 0);
  seen.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(seen, old_text);
  reader.Close();
  EXPECT_EQ(crtest::ReadFile(path), new_text);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"s.ini"});
}

}  // namespace
}  // namespace cr
