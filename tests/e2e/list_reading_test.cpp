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
            "\xEF\xBB\xBF\"Schools\",\"Oak Hill School\",\"Closed\"\r\n"  // 1: the mark of "CSV UTF-8": valid
            "\"Schools\",Adams Elementary,\"Closed\"\r\n"                 // 2: valid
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
            list + ":3: fewer than two separating commas; skipped\n" + list +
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

// Lists as real exporters write them, and the pages they must give: valid
// CSV says nothing on standard error, whatever its quoting.
struct ExportCase {
  const char* name;
  std::string list;
  std::vector<std::string> body;  // between the openings and the closings
  std::string notes;              // standard error, each line without "closure-report: <list>"
};
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class Exports : public EndToEnd, public testing::WithParamInterface<ExportCase> {};

TEST_P(Exports, GiveThePageTheExportMeans) {
  const ExportCase& c = GetParam();
  WriteFile(File("list.csv"), c.list);
  const ProcessResult r = Run({"list.csv", "page.html"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  std::string notes;
  const std::string prefix = std::string(kProgramName) + ": " + File("list.csv");
  for (std::size_t at = 0; at < r.err.size();) {
    const std::size_t end = r.err.find('\n', at);
    const std::string line = r.err.substr(at, end - at);
    notes += line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "?" + line;
    notes += "\n";
    at = end == std::string::npos ? r.err.size() : end + 1;
  }
  EXPECT_EQ(notes, c.notes);
  EXPECT_EQ(Output(File("page.html")), BuiltInPage(c.body));
}

#ifdef _WIN32
// Code page 1252, the tests' on Windows and Wine, lacks the Chinese character.
const std::vector<std::string> kUtf16Body = {Heading(), Category("Schools"), Org("Caf\xE9 ?", "Closed"),
                                             Org("Elm", "Open")};
const char* const kUtf16Notes =
    ":1: UTF-16 text; read converted to the character set of the locale\n"
    ":1: a character the locale's character set lacks, from this line on; read as '?'\n";
#else
const std::vector<std::string> kUtf16Body = {Heading(), Category("Schools"), Org("Caf\xC3\xA9 \xE4\xB8\xAD", "Closed"),
                                             Org("Elm", "Open")};
const char* const kUtf16Notes = ":1: UTF-16 text; read converted to the character set of the locale\n";
#endif

const std::string kHilltop = Org("Hilltop Centre", "Closed\r\nReopens Tuesday, 9 am, if roads are clear");

INSTANTIATE_TEST_SUITE_P(
    Lists, Exports,
    testing::Values(
        // RFC 4180's line break in a cell, as LibreOffice and Excel write it.
        ExportCase{"cell_with_a_line_break_lf",
                   "\"Day Care\",\"Hilltop Centre\",\"Closed\nReopens Tuesday, 9 am, if roads are clear\"\n"
                   "\"Day Care\",\"Elm Nursery\",\"Closed\"\n",
                   {Heading(), Category("Day Care"), kHilltop, Org("Elm Nursery", "Closed")},
                   ""},
        ExportCase{"cell_with_a_line_break_crlf_quotes_where_needed",
                   "Day Care,Hilltop Centre,\"Closed\r\nReopens Tuesday, 9 am, if roads are clear\"\r\n"
                   "Day Care,Elm Nursery,Closed\r\n",
                   {Heading(), Category("Day Care"), kHilltop, Org("Elm Nursery", "Closed")},
                   ""},
        // Excel's default, sqlite3 and miller: quotes only where needed, with
        // and without a byte-order mark.
        ExportCase{
            "quotes_where_needed",
            "\xEF\xBB\xBFSchools,Oak Hill Elementary,Closed\r\nSchools,\"Smith, Jones\",\"Closed, \"\"snow\"\"\"\r\n"
            "Churches,Grace Chapel,Cancelled\r\n",
            {Heading(), Category("Schools"), Org("Oak Hill Elementary", "Closed"),
             Org("Smith, Jones", "Closed, \"snow\""), Category("Churches"), Org("Grace Chapel", "Cancelled")},
            ""},
        ExportCase{
            "empty_rows",
            "\"Sports\",\"Little League\",\"Cancelled\"\n,,\n\"\",\"\",\"\"\n\"Sports\",\"Swim Club\",\"Closed\"\n",
            {Heading(), Category("Sports"), Org("Little League", "Cancelled"), Org("Swim Club", "Closed")},
            ""},
        ExportCase{
            "a_stray_column",
            "Schools,Oak Hill Elementary,Closed,\r\nSchools,Riverside,Two hours late,\r\n",
            {Heading(), Category("Schools"), Org("Oak Hill Elementary", "Closed"), Org("Riverside", "Two hours late")},
            ""},
        // sqlite3 -header, miller and csvkit.
        ExportCase{"header_row",
                   "Category,Organisation,Status\nSchools,Oak Hill Elementary,Closed\n",
                   {Heading(), Category("Schools"), Org("Oak Hill Elementary", "Closed")},
                   ""},  // the header row of every export: read without a note
        ExportCase{"header_row_american_quoted",
                   "\"category\",\"organization\",\"status\"\r\n\"Schools\",\"Oak\",\"Closed\"\r\n",
                   {Heading(), Category("Schools"), Org("Oak", "Closed")},
                   ""},
        // PowerShell's Out-File and a spreadsheet's "Unicode text": UTF-16
        // with its mark, converted as the settings file is.
        ExportCase{"utf16_little_endian",
                   Utf16(u"\"Schools\",\"Caf\xE9 \x4E2D\",\"Closed\"\r\n\"Schools\",\"Elm\",\"Open\"\r\n", false),
                   kUtf16Body, kUtf16Notes},
        ExportCase{"utf16_big_endian_with_a_header_row",
                   Utf16(u"Category,Organisation,Status\nSchools,Elm,Open\n", true),
                   {Heading(), Category("Schools"), Org("Elm", "Open")},
                   ":1: UTF-16 text; read converted to the character set of the locale\n"},
        // A quote never closed takes no line after it.
        ExportCase{"unclosed_quote",
                   "\"Schools\",\"Oak\",\"Closed\nSchools,Elm,Open\n\"Schools\",\"Ash\",\"Late\"\n",
                   {Heading(), Category("Schools"), Org("Oak", "Closed"), Org("Elm", "Open"), Org("Ash", "Late")},
                   ":1: the status has no closing double quote; read to the end of the line as \"Closed\"\n"}),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// Valid lines no longer spend the notes: the fault on line 31 is named.
TEST_F(EndToEnd, ValidCsvLeavesTheNotesToTheFaults) {
  std::string list;
  for (int i = 0; i < 30; ++i) list += "Schools,School " + std::to_string(i) + ",Closed\r\n";
  list += "Schools,5\" Club,Closed\r\n";
  WriteFile(File("list.csv"), list);
  const ProcessResult r = Run({"list.csv", "page.html"});
  EXPECT_EQ(r.err,
            std::string(kProgramName) + ": " + File("list.csv") +
                ":31: the organisation holds a double quote but is not in double quotes; read as \"5\" Club\"\n");
}

#ifndef _WIN32
// A windows-1252 export read under a UTF-8 locale: one note names the first
// line that is not UTF-8; the page gets the bytes as they are. Under the C
// locale the bytes are just bytes.
TEST_F(EndToEnd, AListNotInTheLocalesUtf8IsToldOfOnce) {
  const std::string list =
      "\"Churches\",\"Grace Chapel\",\"Closed\"\r\n"
      "\"Churches\",\"\xC9glise Sainte-Th\xE9r\xE8se\",\"Ferm\xE9"
      "e\"\r\n"
      "\"Churches\",\"Notre-Dame\",\"Ferm\xE9"
      "e\"\r\n";
  WriteFile(File("list.csv"), list);
  std::vector<std::string> env = Environment(kMarch5, "UTC0");
  for (std::string& e : env) {
    if (e.rfind("LC_ALL=", 0) == 0) e = "LC_ALL=C.UTF-8";
  }
  ProcessResult r = RunProcess(program_, {program_, "list.csv", "page.html"}, dir_.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(kProgramName) + ": " + File("list.csv") +
                       ":2: not UTF-8, the character set of the locale, from this line on; its bytes go to the page as "
                       "they are (save the export as UTF-8, e.g. iconv -f WINDOWS-1252 -t UTF-8, or run under a "
                       "locale of its character set)\n");
  const std::string page = BuiltInPage({Heading(), Category("Churches"), Org("Grace Chapel", "Closed"),
                                        Org("\xC9glise Sainte-Th\xE9r\xE8se",
                                            "Ferm\xE9"
                                            "e"),
                                        Org("Notre-Dame",
                                            "Ferm\xE9"
                                            "e")});
  EXPECT_EQ(Output(File("page.html")), page);

  r = Run({"list.csv", "page.html"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output(File("page.html")), page);
}
#endif

TEST_F(EndToEnd, ABrokenListIsToldOfInTwentyLinesAndACount) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "Schools,Adams Elementary\n";
  WriteFile(File("in.csv"), bytes);
  const ProcessResult r = Run({"in.csv", "out.htm"});
  // No line is a closure: no page of no closures is made of it.
  EXPECT_EQ(r.out, "Can't read input file: " + File("in.csv") + "\n");
  EXPECT_EQ(r.status, 5);
  std::string expected;
  for (int line = 1; line <= 20; ++line) {
    expected += std::string(kProgramName) + ": " + File("in.csv") + ":" + std::to_string(line) +
                ": fewer than two separating commas; skipped\n";
  }
  expected += std::string(kProgramName) + ": " + File("in.csv") + ": 980 more irregular lines, not shown\n";
  expected += std::string(kProgramName) + ": the closure list " + File("in.csv") +
              " lists no closure, only lines that can't be read as one (1000); the last page is kept\n";
  EXPECT_EQ(r.err, expected);
  EXPECT_FALSE(FileExists(File("out.htm")));
}

}  // namespace
}  // namespace crtest
