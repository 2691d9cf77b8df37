#include <filesystem>

#include "e2e.h"

namespace crtest {
namespace {

namespace fs = std::filesystem;

// A settings file the tests can tell from the built-in texts.
const std::string kStationSettings = "[HTML]\r\nOrgStatusSeparator=\" - \"\r\n";
std::string StationOrg(const std::string& org, const std::string& status) {
  return "<p><font color=\"#0000FF\">" + org + " - " + status + "</font></p>";
}

TEST_F(EndToEnd, HelpAndVersionAnswerOnStandardOutput) {
  const std::string usage = UsageText(program_, Settings());
  ProcessResult r = Run({"--help"});
  EXPECT_EQ(r.out, usage);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  r = Run({"--version"});
  EXPECT_EQ(r.out, "closure-report 1.0.0\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  EXPECT_EQ(fs::directory_iterator(dir_.path())->path().filename(), kProgramName) << "they touch no file";

  // Anywhere else they are ordinary arguments, as before.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-h"}, {"--Version"}, {"--help", "--version", "x"}}) {
    r = Run(args);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.status, 2);
  }
  r = Run({"--version", "out.htm"});
  EXPECT_EQ(r.out, "Can't open input file: " + File("--version") + "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
}

// Started by bare name, as a shell or a scheduler finds it on its search
// path, from another folder: the settings beside the real program, the list
// and the page relative to the current folder.
TEST_F(EndToEnd, AStartByBareNameUsesTheSettingsBesideTheProgram) {
  TempDir work;
  WriteFile(Settings(), kStationSettings);
  WriteFile(work / "in.csv", kOneLine);
  const std::vector<std::string> env = Environment(kMarch5, "UTC0");
  ProcessResult r = Console(RunProcess(program_, {kProgramName, "in.csv", "out.htm"}, work.path(), env));
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // (Started here without the fixture, whose clock Windows can't fix: the
  // station's separator tells which settings were used.)
  EXPECT_NE(ReadFile(work / "out.htm").find(StationOrg("Oak Hill School", "Closed")), std::string::npos);
  EXPECT_FALSE(FileExists(work / "closure-report.ini"));

  r = Console(RunProcess(program_, {kProgramName, "--help"}, work.path(), env));
  EXPECT_EQ(r.out, UsageText(kProgramName, Settings()));
}

#ifndef _WIN32
TEST_F(EndToEnd, AStartThroughALinkInASearchPathFolder) {
  TempDir bin, work;
  fs::create_symlink(program_, bin / "closure-report");
  WriteFile(Settings(), kStationSettings);
  WriteFile(work / "in.csv", kOneLine);
  std::vector<std::string> env = Environment(kMarch5, "UTC0");
  env.push_back("PATH=" + bin.path() + ":/usr/bin:/bin");
  // The shell finds the link on PATH; the program runs from another folder.
  ProcessResult r = RunProcess("/bin/sh", {"sh", "-c", "closure-report in.csv out.htm"}, work.path(), env);
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(work / "out.htm"),
            BuiltInPage({Heading(), Category("Schools"), StationOrg("Oak Hill School", "Closed")}));

  // The link named by its path is the same start.
  r = RunProcess(bin / "closure-report", {bin / "closure-report", "in.csv", "linked.htm"}, work.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(work / "linked.htm"), Output(work / "out.htm"));
  EXPECT_EQ(fs::directory_iterator(bin.path())->path().filename(), "closure-report") << "nothing beside the link";

  // A link under another name is a program of its own: its settings file
  // and its relative arguments are beside the link.
  fs::create_symlink(program_, bin / "school-report");
  WriteFile(bin / "in.csv", kOneLine);
  r = RunProcess(bin / "school-report", {bin / "school-report", "in.csv", "other.htm"}, work.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(bin / "other.htm"), BuiltInPage({Heading(), Category("Schools"), Org("Oak Hill School", "Closed")}));
  EXPECT_EQ(Output(bin / "school-report.ini"), FirstRunSettings());
}

// Without /proc the system won't name the running file: a start by bare name
// must still not take a settings file from the current folder, where anyone
// sharing it could have left one.
TEST_F(EndToEnd, AStartByBareNameWithoutProcNeverUsesTheCurrentFolder) {
#ifdef CLOSURE_REPORT_SANITIZED
  GTEST_SKIP() << "the sanitizers' run-time reads /proc itself";
#endif
  TempDir work;
  WriteFile(Settings(), kStationSettings);
  const std::string planted = "[HTML]\r\nBodyOpen=<body><script src=\"//elsewhere\"></script>\r\n";
  WriteFile(work / "closure-report.ini", planted);
  WriteFile(work / "in.csv", kOneLine);
  const std::vector<std::string> env = Environment(kMarch5, "UTC0");
  ProcessOptions no_proc;
  no_proc.empty_proc = true;

  // Found from the search path, the name it was executed by leads to it.
  ProcessResult r = RunProcess(program_, {kProgramName, "--help"}, work.path(), env, no_proc);
  if (r.status == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here (needs root)";
  EXPECT_EQ(r.out, UsageText(kProgramName, Settings()));
  // As a package installs it: a link on PATH to the program elsewhere, which
  // a shell finds; the settings file is the one beside the program.
  TempDir bin;
  fs::create_symlink(program_, bin / "closure-report");
  std::vector<std::string> path_env = env;
  path_env.push_back("PATH=" + bin.path() + ":/usr/bin:/bin");
  r = RunProcess("/bin/sh", {"sh", "-c", "closure-report --help"}, work.path(), path_env, no_proc);
  EXPECT_NE(r.out.find("\n" + Settings() + "\n"), std::string::npos) << r.out;

  r = RunProcess(program_, {kProgramName, "in.csv", "out.htm"}, work.path(), env, no_proc);
  EXPECT_EQ(ReadFile(work / "closure-report.ini"), planted);
  EXPECT_EQ(r.err.find(" closure-report.ini"), std::string::npos) << "no word of a settings file here: " << r.err;
  // (Where the page can be written without /proc, it has the station's look.)
  if (r.status == 0) {
    EXPECT_NE(ReadFile(work / "out.htm").find(StationOrg("Oak Hill School", "Closed")), std::string::npos);
  }

  // Started under a name that is not the file's (a launcher's choice, a
  // loader started by hand), nothing says where the program is: it refuses.
  r = RunProcess(program_, {"station-report", "in.csv", "refused.htm"}, work.path(), env, no_proc);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "station-report: can't tell where the program's file is (is /proc mounted?), so its settings file can't "
            "be found; start it by its full path\n");
  EXPECT_FALSE(FileExists(work / "station-report.ini"));
  EXPECT_FALSE(FileExists(work / "refused.htm"));
  EXPECT_EQ(ReadFile(work / "closure-report.ini"), planted);
}

// An upgrade that replaces the program just as it starts: the system then
// names the running file "<path> (deleted)", but the settings file is still
// the one beside the program's path.
TEST_F(EndToEnd, AnUpgradeAsTheProgramStartsKeepsItsSettingsFile) {
  TempDir work;
  WriteFile(Settings(), kStationSettings);
  WriteFile(work / "in.csv", kOneLine);
  ProcessOptions upgrade;
  upgrade.after_exec = [this] {
    fs::copy_file(program_, program_ + ".new");
    fs::rename(program_ + ".new", program_);
  };
  ProcessResult r =
      RunProcess(program_, {kProgramName, "in.csv", "out.htm"}, work.path(), Environment(kMarch5, "UTC0"), upgrade);
  if (r.status == kNoTrace) GTEST_SKIP() << "a child can't be traced here";
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output(work / "out.htm"),
            BuiltInPage({Heading(), Category("Schools"), StationOrg("Oak Hill School", "Closed")}));
  EXPECT_FALSE(FileExists(File("closure-report (deleted).ini")));
}

// Started with standard input, output or error closed, the first file the
// run opens would take that descriptor and get the run's messages written
// into it: the old page, on a run that then fails.
TEST_F(EndToEnd, ClosedStandardStreamsNeverTakeTheRunsMessagesIntoAFile) {
  WriteFile(File("in.csv"), kOneLine);
  ASSERT_EQ(Run({"in.csv", "first.htm"}).status, 0);  // a complete settings file: later runs don't write it
  const std::string settings = ReadFile(Settings());
  for (const std::vector<int>& closed : {std::vector<int>{0}, {1}, {2}, {0, 1, 2}}) {
    const std::string old_page = "<html>the page before</html>\r\n";
    WriteFile(File("page.html"), old_page);
    ProcessOptions options;
    options.closed = closed;
    // The list is missing, which is said on both streams; the page is longer
    // than the file-size limit, so the run fails and the old page stays.
    options.file_size_limit = 150;
    // No clock library: it opens a descriptor of its own before the program
    // starts, which would take the closed stream's number in its place.
    ProcessResult r =
        RunProcess(program_, {program_, "missing.csv", "page.html"}, dir_.path(), {"TZ=UTC0", "LC_ALL=C"}, options);
    EXPECT_EQ(r.status, 5) << "closed " << closed.back();
    EXPECT_EQ(ReadFile(File("page.html")), old_page) << "closed " << closed.back();
    EXPECT_EQ(ReadFile(Settings()), settings) << "closed " << closed.back();
  }
}

// A start that can't put the null device in place of a closed stream says
// why under the name the program was started by, as every message does.
TEST_F(EndToEnd, AStartWithoutANullDeviceIsToldUnderTheProgramsName) {
  fs::create_symlink(program_, File("school-report"));
  WriteFile(File("plain"), "");
  WriteFile(File("in.csv"), kOneLine);
  // In a namespace of its own, /dev/null is a plain file; the program starts
  // with standard input closed, and with no clock library, which would hold a
  // descriptor of its own open from the start.
  const std::optional<ProcessResult> started =
      RunInMountNamespace("p=$1; shift; /bin/mount --bind \"$p\" /dev/null && exec \"$0\" \"$@\" 0<&-",
                          {File("school-report"), File("plain"), "in.csv", "out.htm"}, {"TZ=UTC0", "LC_ALL=C"});
  if (!started) GTEST_SKIP() << "this user may not make a mount namespace";
  const ProcessResult& r = *started;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "school-report: can't open /dev/null in place of a closed standard stream: it is not a device\n");
  EXPECT_FALSE(FileExists(File("out.htm")));
}

// A settings file reached through a link (the Debian package links the one
// beside the program to /etc): the usage text and the diagnostics name the
// file the operator edits, not the link.
TEST_F(EndToEnd, MessagesNameTheSettingsFileALinkLeadsTo) {
  TempDir etc;
  fs::create_directory(etc / "closure-report");
  const std::string edited = etc / "closure-report/closure-report.ini";
  fs::create_symlink(edited, Settings());
  ProcessResult r = Run({"--help"});
  EXPECT_EQ(r.out, UsageText(program_, edited));
  EXPECT_EQ(r.status, 0);

  fs::create_directory(edited);
  WriteFile(File("in.csv"), kOneLine);
  r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, "closure-report: settings file " + edited + " is not a regular file; using the built-in texts\n");
}
#endif

}  // namespace
}  // namespace crtest
