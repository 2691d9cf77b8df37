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

}  // namespace
}  // namespace crtest
