// What goes on air is never false: a list that is there but can't be read,
// or is still being written, keeps the last page; the heading comes once;
// every date on the page is the run's.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "e2e.h"

namespace crtest {
namespace {

namespace fs = std::filesystem;

const std::string kLastPage = "<html><body>yesterday's good page</body></html>\r\n";

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

#ifndef _WIN32
// A list the account that runs the program may not read keeps the last page
// and fails; as root the run is made as another account, which the
// permissions then stop.
TEST_F(EndToEnd, AListThatIsThereButCannotBeOpenedKeepsTheLastPage) {
  struct Case {
    const char* name;
    std::string list;  // the argument
    const char* reason;
  };
  const std::string locked = dir_ / "locked";
  fs::create_directory(locked);
  WriteFile(locked + "/in.csv", kOneLine);
  WriteFile(File("private.csv"), kOneLine);
  ::chmod(File("private.csv").c_str(), 0600);
  fs::create_directory(File("folder.csv"));
  // A first run leaves the settings file complete, so that the runs below
  // have nothing to add to it.
  WriteFile(File("first.csv"), kOneLine);
  ASSERT_EQ(Run({"first.csv", "first.htm"}).status, 0);
  const std::string settings = ReadFile(Settings());
  ProcessOptions options;
  if (::geteuid() == 0) {
    options.user = 65534;
    ::chown(File("private.csv").c_str(), 0, 0);
  } else {
    ::chmod(File("private.csv").c_str(), 0);
  }
  ::chmod(locked.c_str(), ::geteuid() == 0 ? 0700 : 0);
  for (const Case& c : {Case{"unreadable", "private.csv", "Permission denied"},
                        Case{"in_a_folder_it_may_not_enter", "locked/in.csv", "Permission denied"},
                        Case{"a_folder", "folder.csv", "Is a directory"}}) {
    WriteFile(File("out.htm"), kLastPage);
    ::chmod(File("out.htm").c_str(), 0666);
    const ProcessResult r = Run({c.list, "out.htm"}, kMarch5, "UTC0", "", options);
    EXPECT_EQ(r.status, 5) << c.name;
    EXPECT_EQ(r.out, "Can't open input file: " + File(c.list)) << c.name;
    EXPECT_EQ(r.err, std::string(kProgramName) + ": can't open the closure list " + File(c.list) + ": " + c.reason +
                         "; the last page is kept\n")
        << c.name;
    EXPECT_EQ(ReadFile(File("out.htm")), kLastPage) << c.name;
    EXPECT_EQ(ReadFile(Settings()), settings) << c.name;
  }
  ::chmod(locked.c_str(), 0700);
}
#endif

TEST_F(EndToEnd, AMissingListStillClearsThePage) {
  WriteFile(File("out.htm"), kLastPage);
  const ProcessResult r = Run({"missing.csv", "out.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Can't open input file: " + File("missing.csv") + "Completed successfully.\n");
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage(NoticeLines()));
}

// A station may choose that a missing list (an export that failed, a share
// not mounted) keeps the last page; run by hand, a missing list still
// clears it.
TEST_F(EndToEnd, AMissingListKeepsTheLastPageWhenAskedTo) {
  WriteFile(File("in.csv"), kOneLine);
  ASSERT_EQ(Run({"in.csv", "first.htm"}).status, 0);  // the settings file complete
  const std::string settings = ReadFile(Settings());
  for (const std::string list : {"missing.csv", "no folder/missing.csv", "in.csv/missing.csv"}) {
    WriteFile(File("out.htm"), kLastPage);
    ProcessResult r = Run({"--missing-list=keep", list, "out.htm"});
    EXPECT_EQ(r.status, 5) << list;
    EXPECT_EQ(r.out, "Can't open input file: " + File(list)) << list;
    const std::string said = std::string(kProgramName) + ": can't open the closure list " + File(list) + ": ";
    EXPECT_EQ(r.err.rfind(said, 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.find('\n') - 23), "; the last page is kept\n") << r.err;
    EXPECT_EQ(Count(r.err, "\n"), 1u) << r.err;
    EXPECT_EQ(ReadFile(File("out.htm")), kLastPage) << list;

    // No page yet: none is made.
    r = Run({"--missing-list=keep", list, "new.htm"});
    EXPECT_EQ(r.status, 5) << list;
    EXPECT_FALSE(FileExists(File("new.htm"))) << list;

    r = Run({"--missing-list=clear", list, "out.htm"});
    EXPECT_EQ(r.status, 0) << list;
    EXPECT_EQ(Output(File("out.htm")), BuiltInPage(NoticeLines())) << list;
  }
  // The list that is there is read as always.
  EXPECT_EQ(Run({"--missing-list=keep", "in.csv", "out.htm"}).status, 0);
  EXPECT_EQ(Output(File("out.htm")), Output(File("first.htm")));
  EXPECT_EQ(ReadFile(Settings()), settings);
}

// A list whose lines are there but none of which is a closure (a list
// separated by semicolons, some other file) keeps the last page; a list of
// no lines, blank lines or a header row alone clears it.
TEST_F(EndToEnd, AListWithLinesButNoClosureKeepsTheLastPage) {
  struct Case {
    const char* name;
    std::string list;
    std::string notes;  // what the log says of the lines, after the list's path
    int unusable;       // 0: the list clears the page
  };
  const Case cases[] = {
      {"semicolons", "Category;Organisation;Status\r\nSchools;Oak;Closed\r\n",
       ":1: fewer than two separating commas, but semicolons: a list separated by semicolons (a spreadsheet's CSV in "
       "a continental locale) is not read; save it with commas; this line and every one like it skipped\n",
       2},
      {"one field a line", "\r\nOak Hill School\r\n", ":2: fewer than two separating commas; skipped\n", 1},
      {"a header row and a line short of a field", "Category,Organisation,Status\nSchools,Oak\n",
       ":2: fewer than two separating commas; skipped\n", 1},
      {"a header row alone", "Category,Organisation,Status\r\n", "", 0},
      {"blank lines and empty rows", "\r\n\r\n,,\r\n", "", 0},
  };
  for (const Case& c : cases) {
    WriteFile(File("in.csv"), c.list);
    WriteFile(File("out.htm"), kLastPage);
    const ProcessResult r = Run({"in.csv", "out.htm"});
    std::string err;
    if (!c.notes.empty()) err = std::string(kProgramName) + ": " + File("in.csv") + c.notes;
    if (c.unusable == 0) {
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_EQ(r.out, "Completed successfully.\n") << c.name;
      EXPECT_EQ(Output(File("out.htm")), BuiltInPage(NoticeLines())) << c.name;
    } else {
      err += std::string(kProgramName) + ": the closure list " + File("in.csv") +
             " lists no closure, only lines that can't be read as one (" + std::to_string(c.unusable) +
             "); the last page is kept\n";
      EXPECT_EQ(r.status, 5) << c.name;
      EXPECT_EQ(r.out, "Can't read input file: " + File("in.csv") + "\n") << c.name;
      EXPECT_EQ(ReadFile(File("out.htm")), kLastPage) << c.name;
    }
    EXPECT_EQ(r.err, err) << c.name;
  }
}

// UTF-32 is refused, as in the settings file: read as UTF-16 it would put a
// NUL between every two characters of the page.
TEST_F(EndToEnd, AUtf32ListKeepsTheLastPage) {
  const std::string line = "\"S\",\"O\",\"C\"\r\n";
  std::string little("\xFF\xFE\0\0", 4), big("\0\0\xFE\xFF", 4);
  for (char c : line) {
    little += std::string(1, c) + std::string(3, '\0');
    big += std::string(3, '\0') + std::string(1, c);
  }
  for (const std::string& list : {little, big, little.substr(0, 4)}) {
    WriteFile(File("in.csv"), list);
    WriteFile(File("out.htm"), kLastPage);
    const ProcessResult r = Run({"in.csv", "out.htm"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "Can't read input file: " + File("in.csv") + "\n");
    EXPECT_EQ(r.err, std::string(kProgramName) + ": can't read the closure list " + File("in.csv") +
                         ": it is UTF-32 text; the last page is kept\n");
    EXPECT_EQ(ReadFile(File("out.htm")), kLastPage);
  }
  // Three bytes of a mark are no mark: a list of its own (no closure in it).
  WriteFile(File("in.csv"), std::string("\0\0\xFE", 3));
  EXPECT_EQ(Run({"in.csv", "out.htm"}).status, 5);
}

// An empty list that changed moments ago may be an exporter's that emptied it
// and has yet to write it: it is read again after a pause, and if it stays
// empty, the last page is kept. An empty list that is old clears the page.
TEST_F(EndToEnd, AListEmptiedMomentsAgoKeepsTheLastPage) {
  WriteFile(File("in.csv"), "");
  WriteFile(File("out.htm"), kLastPage);
  ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "Can't read input file: " + File("in.csv") + "\n");
  EXPECT_EQ(r.err, std::string(kProgramName) + ": the closure list " + File("in.csv") +
                       " is empty and changed moments ago, perhaps while being written; read 4 times; the last page "
                       "is kept\n");
  EXPECT_EQ(ReadFile(File("out.htm")), kLastPage);

  WriteOldFile(File("in.csv"), "");
  r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage(NoticeLines()));

#ifdef GROW_ON_READ
  // Written during the first pause (a preloaded library makes it so, every
  // time): the page shows what was written.
  WriteFile(File("in.csv"), "");
  WriteFile(File("out.htm"), kLastPage);
  std::vector<std::string> env = Environment(kMarch5, "UTC0");
  for (std::string& e : env) {
    if (e.rfind("LD_PRELOAD=", 0) == 0) e += std::string(":") + GROW_ON_READ;
  }
  env.push_back("FILL_LIST=" + File("in.csv"));
  r = Console(RunProcess(program_, {program_, "in.csv", "out.htm"}, dir_.path(), env));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output(File("out.htm")),
            BuiltInPage({Heading(), Category("Schools"), Org("Written during the pause", "Closed")}));
#endif
}

#ifndef _WIN32
// A list with no line end at all (a device, a binary file) ends the run at
// the bound on one line's length, in little more memory than that bound,
// and keeps the last page.
TEST_F(EndToEnd, AnEndlessListEndsTheRunAndKeepsTheLastPage) {
  WriteFile(File("out.htm"), kLastPage);
  ProcessOptions options;
#ifndef CLOSURE_REPORT_SANITIZED
  options.memory_limit = 512ll << 20;  // far less than an endless read would take
#endif
  const ProcessResult r = Run({"/dev/zero", "out.htm"}, kMarch5, "UTC0", "", options);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "Can't read input file: /dev/zero\n");
  EXPECT_EQ(r.err,
            std::string(kProgramName) +
                ": can't read the closure list /dev/zero: line 1 is longer than 64 MiB; the last page is kept\n");
  EXPECT_EQ(ReadFile(File("out.htm")), kLastPage);
}
#endif

#ifdef GROW_ON_READ
// An exporter that appends to the list just as the run reaches its end, as
// many times as `times` says (a preloaded library makes it so, every time).
TEST_F(EndToEnd, AListThatGrowsWhileItIsReadIsReadAgain) {
  const auto run = [&](int times) {
    std::vector<std::string> env = Environment(kMarch5, "UTC0");
    for (std::string& e : env) {
      if (e.rfind("LD_PRELOAD=", 0) == 0) e += std::string(":") + GROW_ON_READ;
    }
    env.push_back("GROW_LIST=" + File("in.csv"));
    env.push_back("GROW_TIMES=" + std::to_string(times));
    return Console(RunProcess(program_, {program_, "in.csv", "out.htm"}, dir_.path(), env));
  };
  WriteFile(File("in.csv"), kOneLine);
  WriteFile(File("out.htm"), kLastPage);
  ProcessResult r = run(1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage({Heading(), Category("Schools"), Org("Oak Hill School", "Closed"),
                                                  Org("Late addition 1", "Closed")}))
      << "the page shows the list as it stood when the run ended";

  // Never still: the last page stays.
  WriteFile(File("in.csv"), kOneLine);
  WriteFile(File("out.htm"), kLastPage);
  r = run(1000);
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "Can't read input file: " + File("in.csv") + "\n");
  EXPECT_EQ(r.err, std::string(kProgramName) + ": the closure list " + File("in.csv") +
                       " changed while it was read, 4 times; the last page is kept\n");
  EXPECT_EQ(ReadFile(File("out.htm")), kLastPage);
}
#endif

#ifndef _WIN32
// A writer that keeps appending whole lines while runs read the list: each
// run either shows the list as it stood at one moment, whole lines from the
// first on, or fails and keeps the last page. Never a page with a line cut
// short or a line missing.
TEST_F(EndToEnd, AnAppendingWriterNeverGetsAHalfListOnAir) {
  std::string list;
  int lines = 0;
  for (; lines < 50000; ++lines) list += "\"Schools\",\"School " + std::to_string(lines) + "\",\"Closed\"\r\n";
  for (int trial = 0; trial < 4; ++trial) {
    WriteFile(File("in.csv"), list);
    WriteFile(File("out.htm"), kLastPage);
    std::atomic<bool> done{false};
    std::thread writer([&] {
      const int fd = ::open(File("in.csv").c_str(), O_WRONLY | O_APPEND);
      // Each line in two writes, so that a reader can find one half-written.
      for (int i = lines; !done; ++i) {
        const std::string head = "\"Schools\",\"School " + std::to_string(i), tail = "\",\"Closed\"\r\n";
        if (::write(fd, head.data(), head.size()) < 0 || ::write(fd, tail.data(), tail.size()) < 0) break;
      }
      ::close(fd);
    });
    const ProcessResult r = Run({"in.csv", "out.htm"});
    done = true;
    writer.join();
    const std::string page = Output(File("out.htm"));
    if (r.status == 5) {
      EXPECT_EQ(page, kLastPage) << trial;
      EXPECT_EQ(r.out, "Can't read input file: " + File("in.csv") + "\n") << trial;
      continue;
    }
    ASSERT_EQ(r.status, 0) << trial << r.out << r.err;
    // Whole lines, in order, from the first one on.
    std::vector<std::string> body{Heading(), Category("Schools")};
    const std::size_t shown = Count(page, "<p>");
    ASSERT_GE(shown, static_cast<std::size_t>(lines)) << trial;
    for (std::size_t i = 0; i < shown; ++i) body.push_back(Org("School " + std::to_string(i), "Closed"));
    EXPECT_EQ(page, BuiltInPage(body)) << trial;
  }
}
#endif

// Blank lines and empty rows before the first closure put nothing on the
// page: one heading. (An all-empty row may be skipped or listed under an
// empty category; either way the heading comes once.)
TEST_F(EndToEnd, TheHeadingComesOnce) {
  WriteFile(File("in.csv"), "\r\n\r\n,,\r\n\"\",\"\",\"\"\r\none field\r\n\r\n" + kOneLine + "\r\n");
  const ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.status, 0);
  const std::string page = Output(File("out.htm"));
  EXPECT_EQ(Count(page, Heading()), 1u) << page;
  EXPECT_EQ(Count(page, "There are no closures"), 0u) << page;
  EXPECT_NE(page.find(Category("Schools") + "\r\n" + Org("Oak Hill School", "Closed") + "\r\n</body>"),
            std::string::npos)
      << page;
}

TEST_F(EndToEnd, ClosuresOfAnEmptyCategoryFirstAreListedUnderAnEmptyHeading) {
  WriteFile(File("in.csv"), "\"\",\"Oak Hill\",\"Closed\"\n\"\",\"Riverside\",\"Two hours late\"\n");
  const ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("out.htm")),
            BuiltInPage({Heading(), Category(""), Org("Oak Hill", "Closed"), Org("Riverside", "Two hours late")}));
}

// Placeholders wherever they stand in the heading and the notice, and text
// in the list that only looks like one. (Date and time stand together, so
// that a system whose clock a test can't stop still shows them comparably.)
TEST_F(EndToEnd, EveryPlaceholderOfTheHeadingAndTheNoticeIsStamped) {
  WriteFile(Settings(),
            "[HTML]\r\nHeader=*DATE* at *TIME*: closings (*DATE* at *TIME*)\r\n"
            "NoClosureHeader=*DATE* *TIME*: none.[n]\r\n");
  WriteFile(File("in.csv"), "\"*DATE*\",\"*TIME*\",\"*DATE*\"\r\n");
  WriteOldFile(File("empty.csv"), "");
  EXPECT_EQ(Run({"in.csv", "list.htm"}).status, 0);
  EXPECT_EQ(Run({"empty.csv", "none.htm"}, kNov30).status, 0);
  EXPECT_EQ(Output(File("list.htm")),
            BuiltInPage({"March 05, 2024 at 09:07:02 AM: closings (March 05, 2024 at 09:07:02 AM)", Category("*DATE*"),
                         Org("*TIME*", "*DATE*")}));
  EXPECT_EQ(Output(File("none.htm")), BuiltInPage({"November 30, 2024 03:45:00 PM: none."}));
}

}  // namespace
}  // namespace crtest
