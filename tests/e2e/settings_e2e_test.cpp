#include <filesystem>
#include <future>

#include "e2e.h"

namespace crtest {
namespace {

const std::string kOneLine = "\"Schools\",\"Oak Hill School\",\"Closed\"\r\n";

TEST_F(EndToEnd, FirstRunLeavesTheSettingsAndLaterRunsKeepTheNotice) {
  WriteFile(File("empty.csv"), "");
  ProcessResult r = Run({"empty.csv", "first.htm"}, kMarch5);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(Settings()), FirstRunSettings());
  EXPECT_EQ(Output(File("first.htm")), BuiltInPage(NoticeLines()));
  const auto written = std::filesystem::last_write_time(Settings());

  // A later run: its heading is stamped afresh, the stored notice keeps the
  // first run's instant, and the complete file is not rewritten.
  WriteFile(File("in.csv"), "\n" + kOneLine);
  r = Run({"empty.csv", "second.htm"}, kNov30);
  EXPECT_EQ(Output(File("second.htm")), BuiltInPage(NoticeLines()));
  r = Run({"in.csv", "third.htm"}, kNov30);
  EXPECT_EQ(Output(File("third.htm")),
            BuiltInPage({Heading("November 30, 2024 at 03:45:00 PM"), Heading("November 30, 2024 at 03:45:00 PM"),
                         Category("Schools"), Org("Oak Hill School", "Closed")}));
  EXPECT_EQ(Output(Settings()), FirstRunSettings());
  EXPECT_EQ(std::filesystem::last_write_time(Settings()), written) << "a complete file is not rewritten";
}

TEST_F(EndToEnd, AnotherTimeZoneShowsItsLocalTime) {
  WriteFile(File("in.csv"), kOneLine);
  Run({"in.csv", "out.htm"}, kMarch5, "ACS-9:30");
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage({Heading("March 05, 2024 at 06:37:02 PM"), Category("Schools"),
                                                    Org("Oak Hill School", "Closed")}));
}

TEST_F(EndToEnd, OperatorsEditsShapeThePageAndTheirFileIsKept) {
  const std::string edited =
      "; Page texts for the morning report\r\n"
      "[Publishing]\r\nTarget=/var/www/closings.html\r\n\r\n"
      "[HTML]\r\n"
      "HtmlOpen = <!DOCTYPE html><html>\r\n"
      "Header=<h1>Closings *DATE* *TIME*</h1>\r\n"
      "OrgStatusSeparator=\": \"\r\n"
      "CategoryClose=\r\n"
      "HtmlClose=" + std::string(400, 'c') + "\r\n";
  WriteFile(Settings(), edited);
  WriteFile(File("in.csv"), kOneLine);
  ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(Output(File("out.htm")),
            PageOf({"<!DOCTYPE html><html>", "<body bgcolor=\"#C0C0C0\">",
                    "<h1>Closings March 05, 2024 09:07:02 AM</h1>", "<h4><font color=\"#FF0000\"><u>Schools",
                    "<p><font color=\"#0000FF\">Oak Hill School: Closed</font></p>", "</body>",
                    std::string(299, 'c')}));
  const std::string after = Output(Settings());
  EXPECT_EQ(after.substr(0, edited.size()), edited) << "every byte of the operator's file stays";
  EXPECT_EQ(after.substr(edited.size()),
            "BodyOpen=<body bgcolor=\"#C0C0C0\">\r\nBodyClose=</body>\r\n"
            "NoClosureHeader=<h1>Closings March 05, 2024 09:07:02 AM</h1>"
            "[n]<BR>[n]<BR>[n]There are no closures or delays currently being reported.[n]<BR>[n]<BR>[n]\r\n"
            "CategoryOpen=<h4><font color=\"#FF0000\"><u>\r\nOrgStatusOpen=<p><font color=\"#0000FF\">\r\n"
            "OrgStatusClose=</font></p>\r\n");
}

TEST_F(EndToEnd, TheSeparatorsBlanksSurviveEveryRun) {
  WriteFile(File("in.csv"), kOneLine);
  for (int run = 0; run < 3; ++run) {
    Run({"in.csv", "out.htm"});
    EXPECT_NE(Output(File("out.htm")).find(Org("Oak Hill School", "Closed")), std::string::npos) << run;
  }
  EXPECT_NE(Output(Settings()).find("OrgStatusSeparator=\" is \"\r\n"), std::string::npos);
}

TEST_F(EndToEnd, SettingsThatCannotBeWrittenStillGiveThePage) {
  std::filesystem::create_directory(Settings());
  WriteFile(File("in.csv"), kOneLine);
  const ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage({Heading(), Category("Schools"), Org("Oak Hill School", "Closed")}));
  EXPECT_TRUE(std::filesystem::is_directory(Settings()));
}

TEST_F(EndToEnd, ConcurrentFirstRunsLeaveOneCompleteSettingsFile) {
  WriteFile(File("in.csv"), kOneLine);
  std::vector<std::future<ProcessResult>> runs;
  for (int i = 0; i < 8; ++i) {
    runs.push_back(std::async(std::launch::async, [this, i] {
      return Run({"in.csv", "out" + std::to_string(i) + ".htm"});
    }));
  }
  for (auto& run : runs) EXPECT_EQ(run.get().status, 0);
  EXPECT_EQ(Output(Settings()), FirstRunSettings());
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1 + 1 + 1 + 8) << "program, settings, list and eight pages; no temporary file left";
}

// The sample settings file that the packages install beside the program is
// complete: runs take every value from it and never rewrite it, and its page
// is a standards-mode document that declares its character set.
TEST_F(EndToEnd, TheShippedSampleSettingsFileIsUsedWholeAndNeverRewritten) {
  const std::string sample = ReadFile(NativePath(EXAMPLES_DIR "/closure-report.ini"));
  WriteFile(Settings(), sample);
  std::filesystem::copy_file(NativePath(EXAMPLES_DIR "/closures.csv"), File("closures.csv"));
  const auto written = std::filesystem::last_write_time(Settings());

  ProcessResult r = Run({"closures.csv", "closures.html"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  const std::string page = Output(File("closures.html"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">", 0), 0u) << page;
  EXPECT_NE(page.find("\r\n<body>\r\n<h1>Closings and delays</h1><p>Updated March 05, 2024 at 09:07:02 AM</p>\r\n"
                      "<h2>Schools</h2>\r\n<p><b>Oak Hill Elementary School</b>: Closed</p>\r\n"),
            std::string::npos)
      << "the heading stamped, the quoted separator with its blank: " << page;
  const std::string end = "</body>\r\n</html>\r\n";
  EXPECT_EQ(page.substr(page.size() - end.size()), end);

  // Nothing to report: the notice carries no date, neither this run's nor an earlier one's.
  r = Run({"missing.csv", "none.html"}, kNov30);
  EXPECT_EQ(r.status, 0);
  const std::string none = Output(File("none.html"));
  EXPECT_NE(none.find("\r\n<body>\r\n<h1>Closings and delays</h1>\r\n"
                      "<p>There are no closures or delays currently being reported.</p>\r\n</body>\r\n</html>\r\n"),
            std::string::npos)
      << none;
  EXPECT_EQ(none.find("2024"), std::string::npos) << none;

  EXPECT_EQ(ReadFile(Settings()), sample);
  EXPECT_EQ(std::filesystem::last_write_time(Settings()), written) << "a complete file is not rewritten";
}

}  // namespace
}  // namespace crtest
