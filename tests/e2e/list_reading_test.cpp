#include <filesystem>

#include "e2e.h"

namespace crtest {
namespace {

#ifdef _WIN32
const std::string kNoSuchFile = "The system cannot find the file specified";
#else
const std::string kNoSuchFile = "No such file or directory";
#endif

TEST_F(EndToEnd, AListThatCannotBeOpenedIsExplainedOnStandardError) {
  ProcessResult r = Run({"missing.csv", "out.htm"});
  EXPECT_EQ(r.out, "Can't open input file: " + File("missing.csv") + "Completed successfully.\n");
  EXPECT_EQ(r.err, "closure-report: can't open the closure list " + File("missing.csv") + ": " + kNoSuchFile +
                       "; the page says there are no closures\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage(NoticeLines()));

#ifndef _WIN32
  std::filesystem::create_directory(File("folder.csv"));
  r = Run({"folder.csv", "out.htm"});
  EXPECT_EQ(r.err, "closure-report: can't open the closure list " + File("folder.csv") +
                       ": Is a directory; the page says there are no closures\n");
  EXPECT_EQ(r.status, 0);
#endif

  // No page either: the list's line says no more than it knows.
  r = Run({"missing.csv", "no/such/folder/out.htm"});
  EXPECT_EQ(r.out, "Can't open input file: " + File("missing.csv") +
                       "Can't open output file: " + File("no/such/folder/out.htm"));
  EXPECT_EQ(
      r.err.rfind("closure-report: can't open the closure list " + File("missing.csv") + ": " + kNoSuchFile + "\n", 0),
      0u)
      << r.err;
  EXPECT_EQ(r.status, 4);
}

}  // namespace
}  // namespace crtest
