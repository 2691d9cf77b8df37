// How the page reaches its place: whole, or not at all, whatever the page is
// and however the run ends.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "e2e.h"
#include "os/replacefile_system.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace crtest {
namespace {

namespace fs = std::filesystem;

std::string ListOf(int lines) {
  std::string list;
  for (int i = 0; i < lines; ++i) {
    list += "\"Schools\",\"School number " + std::to_string(i) + "\",\"Closed\"\r\n";
  }
  return list;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Two lists, and the pages they give, made by runs to fresh pages.
class Publication : public EndToEnd {
 protected:
  void SetUp() override {
    WriteFile(File("short.csv"), ListOf(3));
    WriteFile(File("long.csv"), ListOf(20000));  // a page of about 1.3 MB
    ASSERT_EQ(Run({"short.csv", "short.htm"}).status, 0);
    ASSERT_EQ(Run({"long.csv", "long.htm"}).status, 0);
    short_page_ = Output(File("short.htm"));
    long_page_ = Output(File("long.htm"));
    settings_ = Output(Settings());
  }

  std::string short_page_, long_page_, settings_;
};

TEST_F(Publication, ReplacesAnEarlierPageLongerOrShorterAndLeavesNothingElse) {
  const std::set<std::string> before = Entries(dir_.path());
  for (const char* list : {"long.csv", "short.csv", "long.csv"}) {
    const ProcessResult r = Run({list, "short.htm"});
    EXPECT_EQ(r.out, "Completed successfully.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Output(File("short.htm")), std::string(list) == "long.csv" ? long_page_ : short_page_) << list;
  }
  EXPECT_EQ(Entries(dir_.path()), before) << "no new file left beside the page";
}

TEST_F(Publication, AHardLinkedPageIsWrittenInPlaceForEveryName) {
  fs::create_hard_link(File("short.htm"), File("alias.htm"));
  const ProcessResult r = Run({"long.csv", "short.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("short.htm")), long_page_);
  EXPECT_EQ(Output(File("alias.htm")), long_page_);
#ifndef _WIN32
  EXPECT_EQ(fs::hard_link_count(File("short.htm")), 2u);  // the C++ library counts no links on Windows
#endif
}

#ifdef _WIN32
// A reader that holds the page open without sharing its deletion keeps the
// page from being replaced by name: it is written in place instead.
TEST_F(Publication, APageHeldOpenByAReaderIsWrittenInPlace) {
  HANDLE reader = CreateFileA(File("short.htm").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const ProcessResult r = Run({"long.csv", "short.htm"});
  CloseHandle(reader);
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("short.htm")), long_page_);
  EXPECT_EQ(Entries(dir_.path()).count("short.htm"), 1u);
  for (const std::string& name : Entries(dir_.path())) EXPECT_NE(name[0], '.') << "no new file left: " << name;
}
#endif

#ifdef _WIN32
// The running program is refused by the open itself, and standard error
// says why. (A read-only page is refused the same way on Windows; Wine run
// as root lets it be written, so it is not shown here.)
TEST_F(Publication, TheRunningProgramIsRefusedByTheOpen) {
  const std::string program_bytes = ReadFile(program_);
  const ProcessResult r = Run({"long.csv", program_});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "Can't open output file: " + program_);
  const std::string said = std::string(kProgramName) + ": can't open the page " + program_ + ": ";
  EXPECT_EQ(r.err.rfind(said, 0), 0u) << r.err;
  EXPECT_EQ(ReadFile(program_), program_bytes);
}
#endif

// An operator saving the settings file by emptying it first and writing it
// after (a shell's `>`, an editor saving over a share): a run that reads it
// empty meanwhile makes its page with the built-in texts and leaves the file
// to the save. A file that has been empty for a while is completed.
TEST_F(Publication, AnEmptySettingsFileChangedMomentsAgoIsLeftToTheSave) {
  const auto run = [&] {
#ifdef _WIN32
    return Run({"short.csv", "fresh.htm"});
#else
    // The clock library would show the program every file as changed at the
    // frozen instant.
    std::vector<std::string> env = Environment(kMarch5, "UTC0");
    env.push_back("NO_FAKE_STAT=1");
    return RunProcess(program_, {program_, "short.csv", "fresh.htm"}, dir_.path(), env);
#endif
  };
  WriteFile(Settings(), "");
  ProcessResult r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, std::string(kProgramName) + ": settings file " + Settings() +
                       " is empty and changed moments ago, perhaps while being saved; left for the next run\n");
  EXPECT_EQ(ReadFile(Settings()), "");
  EXPECT_EQ(Output(File("fresh.htm")), short_page_);

  fs::last_write_time(Settings(), fs::last_write_time(Settings()) - std::chrono::minutes(1));
  r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output(Settings()), settings_);

#ifndef _WIN32
  // Reached through a link, the file named is the one the operator edits.
  TempDir etc;
  const std::string edited = etc / "closure-report.ini";
  WriteFile(edited, "");
  fs::remove(Settings());
  fs::create_symlink(edited, Settings());
  r = run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(kProgramName) + ": settings file " + edited +
                       " is empty and changed moments ago, perhaps while being saved; left for the next run\n");
  EXPECT_EQ(ReadFile(edited), "");
#endif
}

#ifndef _WIN32
// Pipes, devices, limits, users and mounts are POSIX matters.

struct Case {
  const char* name;
  // Prepares `folder` (which holds page.htm with the short page) and returns
  // the page argument; may start a reader and set options.
  std::function<std::string(const std::string& folder, ProcessOptions& options)> prepare;
  const char* list;  // the list argument
  int status;
  // The console expected, with "PAGE" standing for the page argument and
  // "LIST" for the list argument.
  const char* out;
  enum { kNewPage, kOldPage, kNothing } page;  // what page.htm holds afterwards
  bool needs_root;
  const char* err = nullptr;  // standard error, when checked ("PAGE" as above)
  // More afterwards, last of all: `old` is what page.htm was before the run.
  std::function<void(const std::string& folder, const struct stat& old)> check = nullptr;
};

// A system setting changed for the length of a test, and put back.
class Sysctl {
 public:
  explicit Sysctl(std::string name) : path_("/proc/sys/fs/" + std::move(name)), old_(ReadFile(path_)) {}
  ~Sysctl() {
    if (!old_.empty()) Set(old_);
  }
  bool Set(const std::string& value) const {
    FILE* f = std::fopen(path_.c_str(), "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs(value.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
  }

 private:
  std::string path_, old_;
};

// A sticky folder open to all, as /tmp is, inside `folder`.
std::string StickyFolder(const std::string& folder) {
  const std::string sticky = folder + "/sticky";
  fs::create_directory(sticky);
  ::chmod(sticky.c_str(), 01777);
  return sticky;
}

std::string Fill(std::string text, const std::string& page, const std::string& list) {
  for (std::size_t at; (at = text.find("PAGE")) != std::string::npos;) text.replace(at, 4, page);
  for (std::size_t at; (at = text.find("LIST")) != std::string::npos;) text.replace(at, 4, list);
  return text;
}

std::string ReadAll(int fd, std::size_t at_most) {
  std::string all;
  char block[65536];
  for (ssize_t n; all.size() < at_most && (n = ::read(fd, block, std::min(sizeof block, at_most - all.size()))) > 0;) {
    all.append(block, static_cast<std::size_t>(n));
  }
  return all;
}

TEST_F(Publication, ATableOfPagesAndEndings) {
  std::string read_from_fifo;
  std::thread reader;
  // A reader at a FIFO that takes `at_most` bytes and goes away.
  auto fifo_reader = [&](std::size_t at_most) {
    return [&, at_most](const std::string& folder, ProcessOptions&) {
      const std::string fifo = folder + "/fifo";
      if (::mkfifo(fifo.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo";
      reader = std::thread([&read_from_fifo, fifo, at_most] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        read_from_fifo = ReadAll(fd, at_most);
        ::close(fd);
      });
      return fifo;
    };
  };
  // A file is written only where a plain open for writing would be: what the
  // system refuses, with its protections of sticky folders switched on as
  // Debian has them, is refused with status 4 and the system's reason.
  const Sysctl protected_symlinks("protected_symlinks"), protected_regular("protected_regular");
  const auto refused = [](const char* reason) {
    return std::string("closure-report: can't open the page PAGE: ") + reason + "\n";
  };
  const std::string permission_denied = refused("Permission denied");
  const std::string text_file_busy = refused("Text file busy");
  const std::string not_permitted = refused("Operation not permitted");
  const std::string too_many_links = refused("Too many levels of symbolic links");
  const std::string program = program_;
  const std::string program_bytes = ReadFile(program_);
  // Another user's link in a sticky folder, to a file of root's elsewhere.
  const auto planted_link = [&protected_symlinks](bool dangling) {
    return [&protected_symlinks, dangling](const std::string& folder, ProcessOptions&) {
      if (!protected_symlinks.Set("1")) return std::string();
      if (!dangling) WriteFile(folder + "/victim", "root's own");
      const std::string link = StickyFolder(folder) + "/page.htm";
      fs::create_symlink(folder + "/victim", link);
      ::lchown(link.c_str(), 65534, 65534);
      return link;
    };
  };
  const auto victim_untouched = [](bool dangling) {
    return [dangling](const std::string& folder, const struct stat&) {
      if (dangling) {
        EXPECT_FALSE(FileExists(folder + "/victim")) << "the file the link names is not created";
      } else {
        EXPECT_EQ(ReadFile(folder + "/victim"), "root's own");
      }
      EXPECT_TRUE(fs::is_symlink(folder + "/sticky/page.htm"));
    };
  };
  const std::vector<Case> cases = {
      {"planted_link_in_a_sticky_folder", planted_link(false), "long.csv", 4, "Can't open output file: PAGE",
       Case::kOldPage, true, permission_denied.c_str(), victim_untouched(false)},
      {"planted_dangling_link_in_a_sticky_folder", planted_link(true), "long.csv", 4, "Can't open output file: PAGE",
       Case::kOldPage, true, permission_denied.c_str(), victim_untouched(true)},
      {"another_users_file_in_a_sticky_folder",
       [&protected_regular](const std::string& folder, ProcessOptions&) {
         if (!protected_regular.Set("1")) return std::string();
         const std::string theirs = StickyFolder(folder) + "/page.htm";
         WriteFile(theirs, "theirs");
         ::chown(theirs.c_str(), 65534, 65534);
         return theirs;
       },
       "long.csv", 4, "Can't open output file: PAGE", Case::kOldPage, true, permission_denied.c_str(),
       [](const std::string& folder, const struct stat&) {
         EXPECT_EQ(ReadFile(folder + "/sticky/page.htm"), "theirs");
         struct stat st;
         ::stat((folder + "/sticky/page.htm").c_str(), &st);
         EXPECT_EQ(st.st_uid, 65534u);
       }},
      {"the_running_program", [&program](const std::string&, ProcessOptions&) { return program; }, "long.csv", 4,
       "Can't open output file: PAGE", Case::kOldPage, false, text_file_busy.c_str(),
       [&](const std::string&, const struct stat&) {
         EXPECT_EQ(ReadFile(program_), program_bytes);
         EXPECT_EQ(fs::status(program_).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
       }},
      {"append_only_page",
       [](const std::string& folder, ProcessOptions&) {
         const std::string page = folder + "/page.htm";
         return std::system(("chattr +a " + page + " 2>/dev/null").c_str()) == 0 ? page : std::string();
       },
       "long.csv", 4, "Can't open output file: PAGE", Case::kOldPage, true, not_permitted.c_str(),
       [](const std::string& folder, const struct stat&) {
         std::system(("chattr -a " + folder + "/page.htm").c_str());
       }},
      {"a_chain_of_41_links",
       [](const std::string& folder, ProcessOptions&) {
         std::string to = "page.htm";
         for (int i = 0; i < 41; ++i) {
           const std::string link = "link" + std::to_string(i);
           fs::create_symlink(to, folder + "/" + link);
           to = link;
         }
         return folder + "/" + to;
       },
       "long.csv", 4, "Can't open output file: PAGE", Case::kOldPage, false, too_many_links.c_str(),
       [](const std::string& folder, const struct stat&) { EXPECT_TRUE(fs::is_symlink(folder + "/link40")); }},
      {"new_page", [](const std::string& folder, ProcessOptions&) { return folder + "/new.htm"; }, "long.csv", 0,
       "Completed successfully.\n", Case::kNewPage, false},
      {"symbolic_link",
       [](const std::string& folder, ProcessOptions&) {
         fs::create_symlink("page.htm", folder + "/link.htm");
         return folder + "/link.htm";
       },
       "long.csv", 0, "Completed successfully.\n", Case::kNewPage, false, nullptr,
       [](const std::string& folder, const struct stat&) {
         EXPECT_TRUE(fs::is_symlink(folder + "/link.htm")) << "the link stays a link";
       }},
      {"fifo_with_a_reader", fifo_reader(std::string::npos), "long.csv", 0, "Completed successfully.\n", Case::kOldPage,
       false, nullptr, [&](const std::string&, const struct stat&) { EXPECT_EQ(read_from_fifo, long_page_); }},
      {"fifo_whose_reader_leaves_early", fifo_reader(1), "long.csv", 5, "Can't write output file: PAGE\n",
       Case::kOldPage, false},
      {"dev_null", [](const std::string&, ProcessOptions&) { return std::string("/dev/null"); }, "long.csv", 0,
       "Completed successfully.\n", Case::kOldPage, false},
      {"page_is_standard_output",
       [](const std::string& folder, ProcessOptions& options) {
         options.stdout_path = folder + "/page.htm";
         return folder + "/page.htm";
       },
       "long.csv", 4, "", Case::kNothing, false},
      {"pipe_is_standard_output", [](const std::string&, ProcessOptions&) { return std::string("/dev/stdout"); },
       "long.csv", 4, "Can't open output file: PAGE", Case::kOldPage, false,
       "closure-report: can't open the page PAGE: it is where standard output goes\n"},
      {"file_size_limit",
       [](const std::string& folder, ProcessOptions& options) {
         options.file_size_limit = 100000;
         return folder + "/page.htm";
       },
       "long.csv", 5, "Can't write output file: PAGE\n", Case::kOldPage, false,
       "closure-report: can't write the page PAGE: File too large\n"},
      {"list_read_error", [](const std::string& folder, ProcessOptions&) { return folder + "/page.htm"; },
       "/proc/self/mem", 5, "Can't read input file: LIST\n", Case::kOldPage, false},
      {"read_only_page",
       [](const std::string& folder, ProcessOptions& options) {
         ::chmod((folder + "/page.htm").c_str(), 0444);
         if (::geteuid() == 0) options.user = 65534;
         return folder + "/page.htm";
       },
       "long.csv", 4, "Can't open output file: PAGE", Case::kOldPage, false},
      {"folder_without_write_permission",
       [](const std::string& folder, ProcessOptions& options) {
         // The page is the user's; the folder is not.
         ::chown((folder + "/page.htm").c_str(), 65534, 65534);
         ::chmod(folder.c_str(), 0755);
         options.user = 65534;
         return folder + "/page.htm";
       },
       "long.csv", 0, "Completed successfully.\n", Case::kNewPage, true, nullptr,
       [](const std::string& folder, const struct stat& old) {
         struct stat st {};
         ::lstat((folder + "/page.htm").c_str(), &st);
         EXPECT_EQ(st.st_ino, old.st_ino) << "written in place";
       }},
      {"page_owned_by_another_user",
       [](const std::string& folder, ProcessOptions&) {
         ::chown((folder + "/page.htm").c_str(), 65534, 65534);
         ::chmod((folder + "/page.htm").c_str(), 0604);
         return folder + "/page.htm";
       },
       "long.csv", 0, "Completed successfully.\n", Case::kNewPage, true},
      {"full_disk",
       [](const std::string& folder, ProcessOptions&) {
         // A small file system over the folder, holding the old page only.
         const std::string old = ReadFile(folder + "/page.htm");
         if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) ADD_FAILURE() << "mount";
         WriteFile(folder + "/page.htm", old);
         return folder + "/page.htm";
       },
       "long.csv", 5, "Can't write output file: PAGE\n", Case::kOldPage, true,
       "closure-report: can't write the page PAGE: No space left on device\n",
       [](const std::string& folder, const struct stat&) { ::umount(folder.c_str()); }},
      {"append_only_folder",
       [](const std::string& folder, ProcessOptions&) {
         // New names may be made there, but none removed or replaced.
         return std::system(("chattr +a " + folder + " 2>/dev/null").c_str()) == 0 ? folder + "/page.htm"
                                                                                   : std::string();
       },
       "long.csv", 0, "Completed successfully.\n", Case::kNewPage, true, "",
       [](const std::string& folder, const struct stat&) { std::system(("chattr -a " + folder).c_str()); }},
      {"dangling_link_of_a_failed_run",
       [](const std::string& folder, ProcessOptions&) {
         fs::create_symlink("target.htm", folder + "/link.htm");
         return folder + "/link.htm";
       },
       "/proc/self/mem", 5, "Can't read input file: LIST\n", Case::kOldPage, false, nullptr,
       [](const std::string& folder, const struct stat&) {
         EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/target.htm"))) << "no empty page left at the target";
         EXPECT_TRUE(fs::is_symlink(folder + "/link.htm"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (SkippedWithoutRoot(c.needs_root, c.name)) continue;
    const std::string folder = File(c.name);
    fs::create_directory(folder);
    WriteFile(folder + "/page.htm", short_page_);
    ProcessOptions options;
    const std::string page = c.prepare(folder, options);
    if (page.empty()) {
      std::printf("skipped, not shown by this system: %s\n", c.name);
      continue;
    }
    struct stat old_st;
    ::lstat((folder + "/page.htm").c_str(), &old_st);
    const std::set<std::string> before = Entries(folder);
    const std::string list = c.list[0] == '/' ? c.list : File(c.list);
    const ProcessResult r = Run({c.list, page}, kMarch5, "UTC0", "", options);
    if (reader.joinable()) reader.join();

    EXPECT_EQ(r.status, c.status);
    if (!options.stdout_path.empty()) {
      EXPECT_EQ(ReadFile(options.stdout_path), "Can't open output file: " + page);
    } else {
      EXPECT_EQ(r.out, Fill(c.out, page, list));
    }
    if (c.page == Case::kNewPage) {
      EXPECT_EQ(Output(page), long_page_);
    } else if (c.page == Case::kOldPage) {
      EXPECT_EQ(Output(folder + "/page.htm"), short_page_);
    }
    if (c.err != nullptr) {
      EXPECT_EQ(r.err, Fill(c.err, page, list));
    }
    std::set<std::string> after = Entries(folder);
    after.erase("new.htm");
    EXPECT_EQ(after, before) << "only the page, and no new file beside it";
    EXPECT_EQ(Output(Settings()), settings_);

    struct stat st {};
    EXPECT_EQ(::lstat((folder + "/page.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, old_st.st_uid) << "owner kept";
    EXPECT_EQ(st.st_gid, old_st.st_gid) << "group kept";
    EXPECT_EQ(st.st_mode, old_st.st_mode) << "mode kept";
    // Last: a row's check may undo what its preparation did (a mount).
    if (c.check) c.check(folder, old_st);
  }
}

// Without /proc (a container or a chroot that has none) new files have names
// from the start; the page and the settings file are written all the same.
TEST_F(Publication, WithoutProcThePageAndTheSettingsFileAreStillWritten) {
#ifdef CLOSURE_REPORT_SANITIZED
  GTEST_SKIP() << "the sanitizers' run-time reads /proc itself";
#endif
  fs::remove(Settings());
  const std::set<std::string> before = Entries(dir_.path());
  const std::optional<ProcessResult> started =
      RunInMountNamespace("/bin/mount -t tmpfs none /proc && [ ! -e /proc/self ] && exec \"$0\" \"$@\"",
                          {program_, "long.csv", "short.htm"}, Environment(kMarch5, "UTC0"));
  if (!started) GTEST_SKIP() << "this user may not make a mount namespace";
  const ProcessResult& r = *started;
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("short.htm")), long_page_);
  EXPECT_EQ(Output(Settings()), settings_);
  std::set<std::string> after = Entries(dir_.path());
  after.erase("closure-report.ini");
  EXPECT_EQ(after, before) << "no new file left behind";
}

// The sweep for leftovers of killed runs removes only what this program
// provably made: a regular file with one link, of the running user's (or the
// page owner's, whose the new page is made), named as its new files are and
// no longer locked. An operator's backups, a FIFO, a hard link, a symbolic
// link or another user's file all stay; those named like its new files are
// named on standard error.
TEST_F(Publication, TheLeftoverSweepRemovesOnlyWhatThisProgramMade) {
  const std::string folder = fs::canonical(dir_.path()).string() + "/pages";
  fs::create_directory(folder);
  const std::string page = folder + "/page.htm";
  WriteFile(page, short_page_);
  const auto like_ours = [] { return cr::sysfile::NewFileName("page.htm", 255); };
  const std::string leftover = like_ours(), fifo = like_ours(), linked = like_ours(), link = like_ours();
  WriteFile(folder + "/.page.htm.20240305", "an operator's backup");
  WriteFile(folder + "/.page.htm.previous", "another");
  WriteFile(folder + "/" + leftover, "a killed run's new page");
  ASSERT_EQ(::mkfifo((folder + "/" + fifo).c_str(), 0600), 0);
  WriteFile(folder + "/" + linked, "hard-linked");
  fs::create_hard_link(folder + "/" + linked, folder + "/linked.htm");
  fs::create_symlink("page.htm", folder + "/" + link);
  std::set<std::string> named{fifo, linked, link};
  const std::string theirs = like_ours();
  if (::geteuid() == 0) {
    WriteFile(folder + "/" + theirs, "another user's");
    ASSERT_EQ(::chown((folder + "/" + theirs).c_str(), 65534, 65534), 0);
    named.insert(theirs);
  }
  std::set<std::string> kept = Entries(folder);
  kept.erase(leftover);

  const ProcessResult r = Run({"long.csv", page});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(page), long_page_);
  EXPECT_EQ(Entries(folder), kept);
  EXPECT_EQ(ReadFile(folder + "/.page.htm.20240305"), "an operator's backup");
  std::set<std::string> said, wanted;
  for (std::size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
    said.insert(r.err.substr(at, end - at));
  }
  for (const std::string& name : named) {
    wanted.insert("closure-report: " + folder + "/" + name +
                  " is named like a leftover of a killed run but is not one; left alone");
  }
  EXPECT_EQ(said, wanted);

  // Made by root over another user's page, a new file is that user's from
  // its first moment: such leftovers go as well (the file planted above as
  // another user's is now the page owner's).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(page.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Run({"short.csv", page}).status, 0);
    kept.erase(theirs);
    EXPECT_EQ(Entries(folder), kept);
  }
}

// Planted by another user by the thousand in a shared folder, names like
// those of the new files can't flood the log: a few are named, a line counts
// the rest, and all are left where they are.
TEST_F(Publication, PlantedLeftoverNamesAreNamedAFewThenCounted) {
  const std::string folder = fs::canonical(dir_.path()).string() + "/pages";
  fs::create_directory(folder);
  const std::string page = folder + "/page.htm";
  WriteFile(page, short_page_);
  std::set<std::string> planted;
  while (planted.size() < 300) planted.insert(cr::sysfile::NewFileName("page.htm", 255));
  for (const std::string& name : planted) ASSERT_EQ(::mkfifo((folder + "/" + name).c_str(), 0600), 0);
  const std::set<std::string> before = Entries(folder);

  const ProcessResult r = Run({"long.csv", page});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(page), long_page_);
  EXPECT_EQ(Entries(folder), before);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.err.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 6u) << r.err.substr(0, 2000);
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string before_name = "closure-report: " + folder + "/";
    const std::string after_name = " is named like a leftover of a killed run but is not one; left alone";
    ASSERT_GT(lines[i].size(), before_name.size() + after_name.size()) << lines[i];
    EXPECT_EQ(lines[i].substr(0, before_name.size()), before_name);
    EXPECT_EQ(lines[i].substr(lines[i].size() - after_name.size()), after_name);
    const std::string name =
        lines[i].substr(before_name.size(), lines[i].size() - before_name.size() - after_name.size());
    EXPECT_EQ(planted.count(name), 1u) << lines[i];
  }
  EXPECT_EQ(lines[5], "closure-report: " + folder +
                          ": 295 more files named like leftovers of killed runs but not ones; left alone, not shown");
}

// Any user may read the page and the settings file (0644, as a web server's
// and a package's are), and so hold their locks; in a shared folder another
// user may plant a file under the name of the turn file and hold its lock.
// None of it delays or stops a run: each replaces its page and completes
// the settings file at once.
TEST_F(Publication, LocksThatReadersHoldNeverStopARun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hold the locks as another user";
  fs::create_directory(File("shared"));
  const std::string sticky = StickyFolder(File("shared"));
  // A page, one in a shared folder, and one with two names (written in place).
  const std::string page = File("short.htm"), shared_page = sticky + "/page.htm", linked = File("linked.htm");
  WriteFile(shared_page, short_page_);
  WriteFile(linked, short_page_);
  fs::create_hard_link(linked, File("alias.htm"));
  const std::string planted = sticky + "/" + cr::sysfile::TurnFileName("page.htm", 255);
  const std::string incomplete = "; the operator's\r\n";
  WriteFile(Settings(), incomplete);
  for (const std::string& file : {page, shared_page, linked, Settings()}) ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  ::chmod(dir_.path().c_str(), 0755);

  // The reader: a user of no group, with read permission only.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(ready[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(4242, 4242, 4242) != 0 || ::setresuid(4242, 4242, 4242) != 0) {
      ::_exit(1);
    }
    for (const std::string& file : {page, shared_page, linked, Settings()}) {
      const int fd = ::open(file.c_str(), O_RDONLY);
      if (fd < 0 || ::flock(fd, LOCK_SH) != 0) ::_exit(2);
    }
    const int theirs = ::open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (theirs < 0 || ::fchmod(theirs, 0666) != 0 || ::flock(theirs, LOCK_EX) != 0) ::_exit(3);
    if (::write(ready[1], "!", 1) != 1) ::_exit(4);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char said = 0;
  const bool holding = ::read(ready[0], &said, 1) == 1;
  ::close(ready[0]);
  if (holding) {
    for (const std::string& target : {page, shared_page, linked}) {
      SCOPED_TRACE(target);
      const ProcessResult r = Run({"long.csv", target});
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "Completed successfully.\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Output(target), long_page_);
    }
    EXPECT_EQ(Output(File("alias.htm")), long_page_);
    const std::string completed = ReadFile(Settings());
    EXPECT_EQ(completed.rfind(incomplete, 0), 0u);
    EXPECT_NE(completed.find("HtmlClose="), std::string::npos) << "the keys it lacked added";
    struct stat st {};
    EXPECT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u) << "the planted file left as it was";
  }
  ::kill(reader, SIGKILL);
  int status = -1;
  ::waitpid(reader, &status, 0);
  ASSERT_TRUE(holding) << "the reader could not hold the locks: exit " << WEXITSTATUS(status);
}

// Four runs at once on one page, round after round: the page is always that
// of a run that ended with status 0, every run that lost says why, and
// nothing is left beside the page.
TEST_F(Publication, FourRunsAtOnceLeaveTheLastPageOfARunThatSucceeded) {
  constexpr int kRounds = 30, kRuns = 4;
  std::vector<std::string> pages;
  for (int run = 0; run < kRuns; ++run) {
    const std::string list = "list" + std::to_string(run) + ".csv";
    WriteFile(File(list), ListOf(50 + run));
    ASSERT_EQ(Run({list, "own.htm"}).status, 0);
    pages.push_back(Output(File("own.htm")));
  }
  fs::remove(File("own.htm"));
  const std::set<std::string> before = Entries(dir_.path());
  const std::string shared = File("short.htm");
  std::string last = short_page_;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<ProcessResult> results(kRuns);
    std::vector<std::thread> runs;
    for (int run = 0; run < kRuns; ++run) {
      runs.emplace_back([&, run] { results[run] = Run({"list" + std::to_string(run) + ".csv", "short.htm"}); });
    }
    for (std::thread& run : runs) run.join();
    std::set<std::string> good;
    for (int run = 0; run < kRuns; ++run) {
      const ProcessResult& r = results[run];
      if (r.status == 0) {
        good.insert(pages[run]);
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(r.out, "Can't write output file: " + shared + "\n");
        EXPECT_EQ(r.err, "closure-report: can't write the page " + shared + ": replaced by another run meanwhile\n");
      }
    }
    const std::string now = Output(shared);
    EXPECT_TRUE(good.count(now) || (good.empty() && now == last)) << "the page of a run that failed";
    last = now;
    EXPECT_EQ(Entries(dir_.path()), before);
  }
}

// Memory that runs out is a reported failure, not an abort. The sanitizers
// need far more address space than any limit that shows this.
#ifndef CLOSURE_REPORT_SANITIZED
TEST_F(Publication, MemoryRunningOutLeavesTheOldPage) {
  WriteFile(File("huge.csv"), "\"S\",\"O\",\"" + std::string(96 << 20, 's') + "\"\r\n");
  ProcessOptions options;
  options.memory_limit = 64 << 20;
  const ProcessResult r = Run({"huge.csv", "short.htm"}, kMarch5, "UTC0", "", options);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "Can't write output file: " + File("short.htm") + "\n");
  EXPECT_EQ(r.err, "closure-report: out of memory\n");
  EXPECT_EQ(Output(File("short.htm")), short_page_);
}
#endif

// A reader polling the page while runs alternate two lists only ever sees one
// of the two whole pages.
TEST_F(Publication, AReaderNeverSeesATornPage) {
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      const int fd = ::open(File("short.htm").c_str(), O_RDONLY);
      if (fd < 0) {
        ++torn;  // the page must exist at every moment
        continue;
      }
      const std::string page = ReadAll(fd, std::string::npos);
      ::close(fd);
      ++reads;
      if (page != short_page_ && page != long_page_) ++torn;
    }
  });
  for (int run = 0; run < 100; ++run) {
    ASSERT_EQ(Run({run % 2 ? "short.csv" : "long.csv", "short.htm"}).status, 0);
  }
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

// A run killed at any moment leaves the previous page whole; at most its own
// new file, whole as well, stays behind.
TEST_F(Publication, ARunKilledAtAnyMomentLeavesAWholePage) {
  WriteFile(File("big.csv"), ListOf(200000));  // a page of about 13 MB
  ASSERT_EQ(Run({"big.csv", "big.htm"}).status, 0);
  const std::string big_page = Output(File("big.htm"));
  std::mt19937 random(20261216);
  const std::set<std::string> before = Entries(dir_.path());
  int strays = 0;
  for (int run = 0; run < 40; ++run) {
    const pid_t pid = Start({"big.csv", "short.htm"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    ::kill(pid, SIGKILL);
    Reap(pid);
    const std::string page = Output(File("short.htm"));
    EXPECT_TRUE(page == short_page_ || page == big_page) << "run " << run << ": a page of " << page.size() << " bytes";
    for (const std::string& name : Entries(dir_.path())) {
      if (before.count(name)) continue;
      // A run killed in its turn leaves the turn's empty file, which the
      // next run's turn removes.
      if (name == cr::sysfile::TurnFileName("short.htm", 255)) {
        EXPECT_EQ(ReadFile(File(name)), "");
        continue;
      }
      ++strays;
      EXPECT_EQ(name.rfind(".short.htm.", 0), 0u) << name;
      // The new page before the swap, the old one after it.
      const std::string left = Output(File(name));
      EXPECT_TRUE(left == big_page || left == short_page_) << "a file left behind is a whole page";
      fs::remove(File(name));
    }
  }
  EXPECT_LE(strays, 2) << "a new file has a name only for the moment of the swap";
  EXPECT_EQ(Output(Settings()), settings_);
  ASSERT_EQ(Run({"short.csv", "short.htm"}).status, 0);
  EXPECT_EQ(Entries(dir_.path()), before) << "a turn's file left by a killed run goes with the next run";
}
#endif

}  // namespace
}  // namespace crtest
