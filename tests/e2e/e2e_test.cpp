#include "e2e.h"

#include <cstdlib>
#include <filesystem>

namespace crtest {
namespace {

namespace fs = std::filesystem;

const std::string kThreeLines =
    "\"Schools\",\"Oak Hill School\",\"Closed\"\r\n"
    "\"Schools\",\"Riverside\",\"Two hours late\"\r\n"
    "\"Churches\",\"Grace Chapel\",\"Cancelled\"\r\n";

TEST_F(EndToEnd, ConvertsTheShippedExample) {
  fs::copy_file(NativePath(EXAMPLES_DIR "/closures.csv"), File("closures.csv"));
  const ProcessResult r = Run({"closures.csv", "closures.html"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("closures.html")), ReadFile(NativePath(EXAMPLES_DIR "/closures.expected.html")));
}

TEST_F(EndToEnd, WrongArgumentCountsPrintTheUsageAndTouchNothing) {
  const std::string usage = UsageText(program_, Settings());
  WriteFile(File("in.csv"), kThreeLines);
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"in.csv"},
                                               {"in.csv", "out.htm", "extra"},
                                               {"--missing-list=bogus", "in.csv", "out.htm"},
                                               {"--missing-list", "in.csv", "out.htm"},
                                               {"--missing-list=keep", "in.csv", "out.htm", "extra"}}) {
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.status, 2);
  }
  EXPECT_FALSE(FileExists(Settings()));
  EXPECT_FALSE(FileExists(File("out.htm")));
}

TEST_F(EndToEnd, AnEmptyArgumentVectorPrintsTheUsage) {
  // The kernel may hand the program an empty vector or one empty entry.
  const ProcessResult r = Console(RunProcess(program_, {}, dir_.path(), Environment(kMarch5, "UTC0")));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.rfind("Correct usage is:\n", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(EndToEnd, RelativeArgumentsResolveAgainstTheProgramsFolder) {
  TempDir elsewhere;
  fs::create_directory(File("data"));
  WriteFile(File("data/in.csv"), kThreeLines);
  ProcessResult r = Run({"data/in.csv", "out.htm"}, kMarch5, "UTC0", elsewhere.path());
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_TRUE(FileExists(File("out.htm")));
  EXPECT_TRUE(FileExists(Settings()));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  // An absolute argument is used as it stands.
  r = Run({File("data/in.csv"), elsewhere / "page.htm"}, kMarch5, "UTC0", elsewhere.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(elsewhere / "page.htm"), Output(File("out.htm")));
}

TEST_F(EndToEnd, AnOutputThatCannotOpenEndsWithStatus4AfterTheSettingsPhase) {
  WriteFile(File("in.csv"), kThreeLines);
  ProcessResult r = Run({"in.csv", "no/such/folder/out.htm"});
  EXPECT_EQ(r.out, "Can't open output file: " + File("no/such/folder/out.htm"));
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(Output(Settings()), FirstRunSettings());

  // Both failing: the two messages on one line, nothing between them.
  r = Run({"missing.csv", ""});
  EXPECT_EQ(r.out, "Can't open input file: " + File("missing.csv") + "Can't open output file: " + File(""));
  EXPECT_EQ(r.status, 4);
}

TEST_F(EndToEnd, AnEmptyInputArgumentNamesTheProgramsFolder) {
  // A folder is there but is no list: no page is made from it.
  const ProcessResult r = Run({"", "out.htm"});
  EXPECT_EQ(r.out, "Can't open input file: " + File(""));
  EXPECT_EQ(r.status, 5);
  EXPECT_FALSE(FileExists(File("out.htm")));
}

}  // namespace
}  // namespace crtest

namespace crtest {
namespace {

#ifndef _WIN32
// On POSIX the code page follows the locale of the environment.
TEST_F(EndToEnd, TheLocalesDoubleByteCodePageIsHonoured) {
  TempDir locales;
  const std::string gbk = locales / "zh_CN.GBK";
  if (std::system(("localedef -i zh_CN -f GBK " + gbk + " >/dev/null 2>&1").c_str()) == -1 ||
      !std::filesystem::exists(gbk + "/LC_CTYPE")) {
    GTEST_SKIP() << "no GBK locale can be made here";
  }
  // 0x81 is a lead byte in GBK: the '[' after it is its trail byte, no marker.
  WriteFile(Settings(), "[HTML]\r\nNoClosureHeader=A\x81[n]B[n]\r\n");
  WriteOldFile(File("empty.csv"), "");
  std::vector<std::string> env = Environment(kMarch5, "UTC0");
  env.push_back("LOCPATH=" + locales.path());
  for (std::string& e : env) {
    if (e.rfind("LC_ALL=", 0) == 0) e = "LC_ALL=zh_CN.GBK";
  }
  ProcessResult r = RunProcess(program_, {program_, "empty.csv", "gbk.htm"}, dir_.path(), env);
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(Output(File("gbk.htm")),
            PageOf({"<html>", "<body bgcolor=\"#C0C0C0\">", "A\x81[n]B", "</body>", "</html>"}));

  r = Run({"empty.csv", "single.htm"});
  EXPECT_EQ(Output(File("single.htm")),
            PageOf({"<html>", "<body bgcolor=\"#C0C0C0\">", "A\x81", "B", "</body>", "</html>"}));

  // A comment after the header whose character ends in the code of ']'
  // (0x81 0x5D) closes no header: the section is read and kept, not added again.
  const std::string commented = "[HTML] ; \x81]\r\nNoClosureHeader=A\x81[n]B[n]\r\n";
  WriteFile(Settings(), commented);
  r = RunProcess(program_, {program_, "empty.csv", "commented.htm"}, dir_.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("commented.htm")),
            PageOf({"<html>", "<body bgcolor=\"#C0C0C0\">", "A\x81[n]B", "</body>", "</html>"}));
  const std::string settings = ReadFile(Settings());
  EXPECT_EQ(settings.rfind("[HTML]"), 0u) << settings;
  EXPECT_EQ(settings.compare(0, commented.size(), commented), 0) << settings;
}

#endif

}  // namespace
}  // namespace crtest
