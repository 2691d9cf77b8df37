#include "e2e.h"

namespace crtest {
namespace {

// The system's words for a missing file: Windows' own and Wine's differ.
std::string NoSuchFile(const std::string& err) {
#ifdef _WIN32
  const std::size_t colon = err.rfind(": ");
  const std::size_t end = err.find_first_of(";\n", colon == std::string::npos ? 0 : colon);
  return colon == std::string::npos || end == std::string::npos ? std::string("?")
                                                                : err.substr(colon + 2, end - colon - 2);
#else
  (void)err;
  return "No such file or directory";
#endif
}

TEST_F(EndToEnd, AListThatCannotBeOpenedIsExplainedOnStandardError) {
  const std::string name = kProgramName;
  ProcessResult r = Run({"missing.csv", "out.htm"});
  EXPECT_EQ(r.out, "Can't open input file: " + File("missing.csv") + "Completed successfully.\n");
  EXPECT_EQ(r.err, name + ": can't open the closure list " + File("missing.csv") + ": " + NoSuchFile(r.err) +
                       "; the page says there are no closures\n");
  EXPECT_FALSE(NoSuchFile(r.err).empty());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage(NoticeLines()));

  // No page either: the list's line says no more than it knows.
  r = Run({"missing.csv", "no/such/folder/out.htm"});
  EXPECT_EQ(r.out, "Can't open input file: " + File("missing.csv") +
                       "Can't open output file: " + File("no/such/folder/out.htm"));
  const std::string first = r.err.substr(0, r.err.find('\n') + 1);
  EXPECT_EQ(first, name + ": can't open the closure list " + File("missing.csv") + ": " + NoSuchFile(first) + "\n");
  EXPECT_EQ(r.status, 4);
}

// Each kind of irregular line, one of each, in a list a spreadsheet might
// have saved: the page reads them all, the log tells of each by its number.
TEST_F(EndToEnd, IrregularLinesAreReadAndToldOfOnStandardError) {
  WriteFile(File("closures.csv"),
            "\xEF\xBB\xBF\"Schools\",\"Oak Hill School\",\"Closed\"\r\n"  // 1: the mark of "CSV UTF-8"
            "\"Schools\",Adams Elementary,\"Closed\"\r\n"                 // 2
            "\"Schools\",\"Riverside\"\r\n"                               // 3: skipped
            "\r\n"                                                        // 4: blank, nothing to say
            "\"Day Care\",\"Smith, Jones Daycare\",\"Closed\"\r\n"        // 5: regular
            "\"Day Care\",\"The \"\"Corner\"\" Cafe\", \"Open\"\r\n"      // 6: regular
            "\"Day Care\",5\" Club,\"Closed\"\r\n"                        // 7
            "\"Day Care\",\"Tots\",\"Closed\",\"until noon\"\r\n"         // 8
            "\"Day Care\",\"Kids\",\"Closed\"\r\r\n"                      // 9
            "\"Day Care\",\"Tykes\",\"Open\r\n");                         // 10
  const ProcessResult r = Run({"closures.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  const std::string list = std::string(kProgramName) + ": " + File("closures.csv");
  EXPECT_EQ(r.err,
            list + ":1: a byte-order mark begins the list; read without it\n" +  //
                list + ":2: the organisation is not in double quotes; read as \"Adams Elementary\"\n" + list +
                ":3: fewer than two separating commas; skipped\n" + list +
                ":7: the organisation holds a double quote but is not in double quotes; read as \"5\" Club\"\n" + list +
                ":8: the line has 4 fields; the status and the fields after it read as \"Closed, until noon\"\n" +
                list + ":9: a carriage return ends the line; read without it\n" +  //
                list + ":10: the status has no closing double quote; read to the end of the line as \"Open\"\n");
  EXPECT_EQ(Output(File("out.htm")),
            BuiltInPage({Heading(), Category("Schools"), Org("Oak Hill School", "Closed"),
                         Org("Adams Elementary", "Closed"), Category("Day Care"), Org("Smith, Jones Daycare", "Closed"),
                         Org("The \"Corner\" Cafe", "Open"), Org("5\" Club", "Closed"),
                         Org("Tots", "Closed, until noon"), Org("Kids", "Closed"), Org("Tykes", "Open")}));
}

TEST_F(EndToEnd, ABrokenListIsToldOfInTwentyLinesAndACount) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "Schools,Adams Elementary\n";
  WriteFile(File("in.csv"), bytes);
  const ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  std::string expected;
  for (int line = 1; line <= 20; ++line) {
    expected += std::string(kProgramName) + ": " + File("in.csv") + ":" + std::to_string(line) +
                ": fewer than two separating commas; skipped\n";
  }
  expected += std::string(kProgramName) + ": " + File("in.csv") + ": 980 more irregular lines, not shown\n";
  EXPECT_EQ(r.err, expected);
  EXPECT_EQ(Output(File("out.htm")).find("<h4>"), std::string::npos);
}

}  // namespace
}  // namespace crtest
