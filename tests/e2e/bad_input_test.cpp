/*
 * Runs the program on broken lists, broken settings files, output names that lead back to its own
 * inputs, and devices that fail, then checks the console text, the exit status and the files left
 * behind. One parameter type serves two suites: the first writes its bytes as the closure list,
 * the second as the settings file. The other tests each set up a single situation, and those that
 * need Linux devices are built only off Windows.
 */
#include <algorithm>
#include <filesystem>
#include <random>

#include "e2e.h"

namespace crtest {
namespace {

namespace fs = std::filesystem;

// The standard fixes the output of mt19937 for a given seed, so a failing case has the same bytes
// on every run and system. Masking the raw output avoids the distributions, whose results differ
// between libraries.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

bool IsWholePage(const std::string& page) {
  // The closing text is 18 bytes, two lines of 9; testing the size first keeps the subtraction
  // from wrapping.
  return page.rfind("<html>\r\n<body bgcolor=\"#C0C0C0\">\r\n", 0) == 0 && page.size() >= 18 &&
         page.compare(page.size() - 18, 18, "</body>\r\n</html>\r\n") == 0;
}

struct BadList {
  const char* name;
  std::string bytes;
  // Only BadLists looks at this; BadSettings uses the bytes alone.
  bool closures = true;  // some line is a closure; else no page is made of it (status 5)
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const BadList& c, std::ostream* os) { *os << c.name; }

class BadLists : public EndToEnd, public testing::WithParamInterface<BadList> {};

TEST_P(BadLists, GiveAWholePageAndLeaveTheListAlone) {
  WriteFile(File("in.csv"), GetParam().bytes);
  const ProcessResult r = Run({"in.csv", "out.htm"});
  const bool closures = GetParam().closures;
  EXPECT_EQ(r.out, closures ? "Completed successfully.\n" : "Can't read input file: " + File("in.csv") + "\n");
  // The log hears of the irregular lines, a bounded number of whole lines of
  // text however bad the list, and of a list with no closure at its end.
  std::string notes = r.err;
  if (!closures) {
    const std::string reason = std::string(kProgramName) + ": the closure list " + File("in.csv") +
                               " lists no closure, only lines that can't be read as one (";
    const std::size_t at = notes.rfind(reason);
    // Must stop the test here, since erasing from npos would throw.
    ASSERT_NE(at, std::string::npos) << r.err;
    // The ending compared is 24 bytes long, so nothing may follow this note. Erasing it leaves
    // only the notes about single lines for the loop below.
    EXPECT_EQ(notes.substr(notes.size() - 24), "; the last page is kept\n");
    notes.erase(at);
  }
  std::size_t lines = 0;
  for (std::size_t at = 0; at < notes.size(); ++lines) {
    const std::size_t end = notes.find('\n', at);
    // A last line without its line end stops the test; going on would wrap `end + 1` to 0 and
    // start over without end.
    ASSERT_NE(end, std::string::npos) << r.err;
    const std::string line = notes.substr(at, end - at);
    EXPECT_EQ(line.rfind(std::string(kProgramName) + ": " + File("in.csv") + ":", 0), 0u) << line;
    // Bytes past ASCII are negative where char is signed, and `c >= 0` keeps them from counting as
    // control characters.
    EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char c) { return c >= 0 && c < ' '; }), 0) << line;
    at = end + 1;
  }
  EXPECT_LE(lines, 21u);
  EXPECT_EQ(r.status, closures ? 0 : 5);
  if (closures) {
    EXPECT_TRUE(IsWholePage(Output(File("out.htm"))));
  } else {
    EXPECT_FALSE(FileExists(File("out.htm")));
  }
  EXPECT_EQ(Output(File("in.csv")), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(BadInput, BadLists,
                         testing::Values(BadList{"random_binary", RandomBytes(1 << 20, 1)},
                                         BadList{"one_line_of_several_megabytes",
                                                 "\"S\",\"O\",\"" + std::string(6 << 20, 's') + "\""},
                                         BadList{"only_commas_and_quotes",
                                                 std::string(100000, ',') + "\n" + std::string(100000, '"'), false}),
                         [](const testing::TestParamInfo<BadList>& info) { return std::string(info.param.name); });

// The suite above looks only at a page's start and end; comparing the whole page also shows a
// status cut short or altered in the middle.
TEST_F(EndToEnd, AMultiMegabyteLineComesThroughWhole) {
  const std::string status(6 << 20, 's');
  WriteFile(File("in.csv"), "\"S\",\"O\",\"" + status + "\"");
  Run({"in.csv", "out.htm"});
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage({Heading(), Category("S"), Org("O", status)}));
}

class BadSettings : public EndToEnd, public testing::WithParamInterface<BadList> {};

TEST_P(BadSettings, StillGiveAPageAndKeepTheOperatorsBytes) {
  WriteFile(Settings(), GetParam().bytes);
  WriteFile(File("in.csv"), "\"S\",\"O\",\"C\"\r\n");
  ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  const std::string page = Output(File("out.htm"));
  const std::string settings = Output(Settings());
  // Whatever was there stays; at most the missing keys are added.
  if (GetParam().bytes.find("[HTML]") == std::string::npos) {
    // Checked only for bytes without an [HTML] section; the random_bytes_under_html case rests on
    // the second run's checks alone.
    EXPECT_EQ(settings.substr(0, GetParam().bytes.size()), GetParam().bytes);
  }
  // A second run reads what the first one wrote and changes nothing more.
  r = Run({"in.csv", "again.htm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(File("again.htm")), page);
  EXPECT_EQ(Output(Settings()), settings);
}

// The UTF-16 case gives its length, 8, because the string constructor would otherwise stop at the
// first zero byte, after three.
INSTANTIATE_TEST_SUITE_P(BadInput, BadSettings,
                         testing::Values(BadList{"random_bytes", RandomBytes(4096, 2)},
                                         BadList{"random_bytes_under_html", "[HTML]\r\n" + RandomBytes(4096, 3)},
                                         BadList{"utf16_file", std::string("\xFF\xFE[\0H\0]\0", 8)}),
                         [](const testing::TestParamInfo<BadList>& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, TheListAndTheSettingsAreNeverTheOutput) {
  const std::string list = "\"S\",\"O\",\"C\"\r\n";
  WriteFile(File("in.csv"), list);
  Run({"in.csv", "out.htm"});  // leaves the settings file
  const std::string settings = Output(Settings());
  // A hard link is the same file under a second, equal name, so comparing paths, even resolved
  // ones, can't reveal it.
  fs::create_hard_link(File("in.csv"), File("hard.csv"));
  std::vector<std::string> outputs{"in.csv", "hard.csv", "./in.csv", File("in.csv"), Settings()};
#ifdef _WIN32
  outputs.push_back("IN.CSV");  // names differ in case only
#else
  fs::create_symlink(File("in.csv"), File("soft.csv"));
  outputs.push_back("soft.csv");
#endif
  for (const std::string& out : outputs) {
    const ProcessResult r = Run({"in.csv", out});
    // Messages are expected to show a relative name inside the test's folder, otherwise as typed:
    // "./in.csv" keeps its dot.
    const std::string shown = fs::path(out).is_absolute() ? out : File(out);
    EXPECT_EQ(r.out, "Can't open output file: " + shown) << out;
    EXPECT_EQ(r.err, std::string(kProgramName) + ": can't open the page " + shown + ": it is the " +
                         (out == Settings() ? "settings file" : "closure list") + "\n")
        << out;
    EXPECT_EQ(r.status, 4) << out;
    // Checked after each attempt, so a file that was emptied or rewritten is blamed on the name
    // that did it.
    EXPECT_EQ(Output(File("in.csv")), list) << out;
    EXPECT_EQ(Output(Settings()), settings) << out;
  }
}

#ifndef _WIN32
// Linux gives a device that is always full and a file that fails to read.
TEST_F(EndToEnd, AFullDeviceIsAFailedRunNotASuccess) {
  std::string list;
  for (int i = 0; i < 20000; ++i) list += "\"Schools\",\"School number " + std::to_string(i) + "\",\"Closed\"\r\n";
  WriteFile(File("in.csv"), list);
  // The missing list still leads to an attempt at a page, so the full device meets both a long
  // page and a short one, whose failure may show only when buffered bytes are flushed.
  for (const std::string& in : {std::string("in.csv"), std::string("missing.csv")}) {
    const ProcessResult r = Run({in, "/dev/full"});
    // This message ends without a line break, so the next one follows on the same line.
    const std::string opened = in == "in.csv" ? "" : "Can't open input file: " + File(in);
    EXPECT_EQ(r.out, opened + "Can't write output file: /dev/full\n");
    EXPECT_EQ(r.status, 5);
  }
  EXPECT_EQ(Output(File("in.csv")), list);
}

TEST_F(EndToEnd, AnUnreadableListIsAFailedRunNotASuccess) {
  // Reading a process's own memory from offset 0 fails with an I/O error.
  const ProcessResult r = Run({"/proc/self/mem", "out.htm"});
  EXPECT_EQ(r.out, "Can't read input file: /proc/self/mem\n");
  EXPECT_EQ(r.err, std::string(kProgramName) +
                       ": can't read the closure list /proc/self/mem: Input/output error; the last page is kept\n");
  EXPECT_EQ(r.status, 5);
}
#endif

}  // namespace
}  // namespace crtest
