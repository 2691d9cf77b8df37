#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "e2e.h"
#include "os/replacefile_system.h"

namespace crtest {
namespace {

TEST_F(EndToEnd, FirstRunLeavesTheSettingsAndLaterRunsShowTheirOwnDate) {
  WriteOldFile(File("empty.csv"), "");
  ProcessResult r = Run({"empty.csv", "first.htm"}, kMarch5);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Output(Settings()), FirstRunSettings());
  EXPECT_EQ(Output(File("first.htm")), BuiltInPage(NoticeLines()));
  const auto written = std::filesystem::last_write_time(Settings());

  // A later run: the heading and the stored notice are stamped afresh, a
  // blank line before the first closure brings no heading of its own, and
  // the complete file is not rewritten.
  WriteFile(File("in.csv"), "\n" + kOneLine);
  r = Run({"empty.csv", "second.htm"}, kNov30);
  EXPECT_EQ(Output(File("second.htm")), BuiltInPage(NoticeLines(Heading("November 30, 2024 at 03:45:00 PM"))));
  r = Run({"in.csv", "third.htm"}, kNov30);
  EXPECT_EQ(r.err, "") << "a complete, readable file is no news";
  EXPECT_EQ(Output(File("third.htm")), BuiltInPage({Heading("November 30, 2024 at 03:45:00 PM"), Category("Schools"),
                                                    Org("Oak Hill School", "Closed")}));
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
      "HtmlClose=" +
      std::string(400, 'c') + "\r\n";
  WriteFile(Settings(), edited);
  WriteFile(File("in.csv"), kOneLine);
  ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(
      Output(File("out.htm")),
      PageOf({"<!DOCTYPE html><html>", "<body bgcolor=\"#C0C0C0\">", "<h1>Closings March 05, 2024 09:07:02 AM</h1>",
              "<h4><font color=\"#FF0000\"><u>Schools", "<p><font color=\"#0000FF\">Oak Hill School: Closed</font></p>",
              "</body>", std::string(299, 'c')}));
  const std::string after = Output(Settings());
  EXPECT_EQ(after.substr(0, edited.size()), edited) << "every byte of the operator's file stays";
  EXPECT_EQ(after.substr(edited.size()),
            "BodyOpen=<body bgcolor=\"#C0C0C0\">\r\nBodyClose=</body>\r\n"
            "NoClosureHeader=<h1>Closings *DATE* *TIME*</h1>"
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

// Something at the settings path that is not a settings file: the run ends
// promptly with the built-in page, says why on standard error alone, and
// leaves the thing as it was.
struct NotSettings {
  const char* name;
  std::function<void(const std::string& path)> make;
  std::string said;  // after "<program>: settings file <path>"
};
void PrintTo(const NotSettings& c, std::ostream* os) { *os << c.name; }

class NotASettingsFile : public EndToEnd, public testing::WithParamInterface<NotSettings> {};

TEST_P(NotASettingsFile, GivesTheBuiltInPageAndSaysWhy) {
  namespace fs = std::filesystem;
  GetParam().make(Settings());
  const auto type = fs::symlink_status(Settings()).type();
  const auto size = type == fs::file_type::regular ? fs::file_size(Settings()) : 0;
  WriteFile(File("in.csv"), kOneLine);
  const ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  // A link is named by the file it leads to, the one actually read.
  const std::string shown = type == fs::file_type::symlink ? fs::read_symlink(Settings()).string() : Settings();
  EXPECT_EQ(r.err,
            std::string(kProgramName) + ": settings file " + shown + GetParam().said + "; using the built-in texts\n");
  EXPECT_EQ(Output(File("out.htm")), BuiltInPage({Heading(), Category("Schools"), Org("Oak Hill School", "Closed")}));
  EXPECT_EQ(fs::symlink_status(Settings()).type(), type);
  if (type == fs::file_type::regular) {
    EXPECT_EQ(fs::file_size(Settings()), size);
  }
}

std::vector<NotSettings> NotSettingsCases() {
  std::vector<NotSettings> cases{
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, " is not a regular file"},
      {"larger_than_1_MiB",
       [](const std::string& p) { WriteFile(p, "[HTML]\r\nHtmlOpen=<html>" + std::string(1 << 20, ' ') + "\r\n"); },
       " is larger than 1 MiB"}};
#ifndef _WIN32
  // A FIFO with no writer would hold a blocking open forever, and a link to
  // a device that never ends would fill the memory.
  cases.push_back(
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, " is not a regular file"});
  cases.push_back({"link_to_dev_zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
                   " is not a regular file"});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Settings, NotASettingsFile, testing::ValuesIn(NotSettingsCases()),
                         [](const testing::TestParamInfo<NotSettings>& info) { return std::string(info.param.name); });

// Files saved with a byte-order mark, as Windows Notepad saves them: read,
// and written back in their own encoding and line ends with only what the
// run adds: a value for the key that had none, and the missing key. A
// comment holding a character no code page has keeps its bytes.
struct Marked {
  const char* name;
  std::string (*encode)(const std::string& ascii_text);
  std::string nl;
};
void PrintTo(const Marked& c, std::ostream* os) { *os << c.name; }

// The byte-order mark and `ascii`, in which '\x01' stands for a character no
// code page has: in UTF-16 an unpaired surrogate, in UTF-8 a byte that is
// no UTF-8.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    const char hi = c == '\x01' ? '\xD8' : '\0', lo = c == '\x01' ? '\0' : c;
    out.push_back(big_endian ? hi : lo);
    out.push_back(big_endian ? lo : hi);
  }
  return out;
}
std::string Utf8(const std::string& ascii) {
  std::string out = "\xEF\xBB\xBF";
  for (char c : ascii) out.push_back(c == '\x01' ? '\xFF' : c);
  return out;
}

// The inverse of Utf16 and Utf8 for files they made.
std::string Ascii(const std::string& bytes) {
  std::string out;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    for (char c : bytes.substr(3)) out.push_back(c == '\xFF' ? '\x01' : c);
    return out;
  }
  const bool big_endian = bytes.rfind("\xFE\xFF", 0) == 0;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const char hi = bytes[i + (big_endian ? 0 : 1)], lo = bytes[i + (big_endian ? 1 : 0)];
    out.push_back(hi == '\xD8' ? '\x01' : lo);
  }
  return out;
}

class MarkedSettings : public EndToEnd, public testing::WithParamInterface<Marked> {
 protected:
  // The settings file's text, checked to be exactly `encode` of it, with the
  // run's stamps read as the instant the test asked for (see Output()).
  std::string SettingsText() {
    const std::string bytes = ReadFile(Settings());
    const std::string text = Ascii(bytes);
    EXPECT_EQ(GetParam().encode(text), bytes) << "the file is in its own encoding throughout";
    WriteFile(File("settings.txt"), text);
    return Output(File("settings.txt"));
  }
};

TEST_P(MarkedSettings, AreReadAndWrittenBackInTheirOwnEncoding) {
  const std::string nl = GetParam().nl;
  auto lines = [&](std::initializer_list<std::string> list) {
    std::string text;
    for (const std::string& line : list) text += line + nl;
    return text;
  };
  const std::string notice =
      "NoClosureHeader=<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>"
      "[n]<BR>[n]<BR>[n]There are no closures or delays currently being reported.[n]<BR>[n]<BR>[n]";
  const std::string before =
      lines({";\x01 page texts", "[HTML]", "HtmlOpen=<html lang=\"en\">", "HtmlClose=</html>",
             "BodyOpen=<body bgcolor=\"#C0C0C0\">", "BodyClose=</body>", "Header",
             "CategoryOpen=<h4><font color=\"#FF0000\"><u>", "CategoryClose=</u></font></h4>",
             "OrgStatusOpen=<p><font color=\"#0000FF\">", "OrgStatusClose=</font></p>", "OrgStatusSeparator=\" : \""});
  const std::string after = lines({";\x01 page texts", "[HTML]", "HtmlOpen=<html lang=\"en\">", "HtmlClose=</html>",
                                   "BodyOpen=<body bgcolor=\"#C0C0C0\">", "BodyClose=</body>",
                                   "Header=<h2><font color=\"#FF0000\">On-Air report for *DATE* at *TIME* </font></h2>",
                                   "CategoryOpen=<h4><font color=\"#FF0000\"><u>", "CategoryClose=</u></font></h4>",
                                   "OrgStatusOpen=<p><font color=\"#0000FF\">", "OrgStatusClose=</font></p>",
                                   "OrgStatusSeparator=\" : \"", notice});
  WriteFile(Settings(), GetParam().encode(before));
  WriteFile(File("in.csv"), kOneLine);
  ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Output(File("out.htm")),
            PageOf({"<html lang=\"en\">", "<body bgcolor=\"#C0C0C0\">", Heading(), Category("Schools"),
                    "<p><font color=\"#0000FF\">Oak Hill School : Closed</font></p>", "</body>", "</html>"}));
  EXPECT_EQ(SettingsText(), after);
  // Complete now: a second run reads it all and changes nothing.
  const std::string written = ReadFile(Settings());
  r = Run({"in.csv", "again.htm"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(Settings()), written);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MarkedSettings,
    testing::Values(Marked{"utf16le_crlf", [](const std::string& t) { return Utf16(t, false); }, "\r\n"},
                    Marked{"utf16be_lf", [](const std::string& t) { return Utf16(t, true); }, "\n"},
                    Marked{"utf8_mark_crlf", Utf8, "\r\n"}),
    [](const testing::TestParamInfo<Marked>& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, AWriteProtectedSettingsFileIsLeftAloneAndSaidSo) {
  namespace fs = std::filesystem;
  const std::string operators = "[HTML]\r\nHeader=<h1>Storm</h1>\r\n";
  WriteFile(Settings(), operators);
  fs::permissions(Settings(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  WriteFile(File("in.csv"), kOneLine);
  const ProcessResult r = Run({"in.csv", "out.htm"});
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(kProgramName) + ": settings file " + Settings() +
                       " is write-protected; the keys it lacks were not added\n");
  EXPECT_EQ(Output(Settings()), operators);
  EXPECT_EQ(fs::status(Settings()).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_NE(Output(File("out.htm")).find("<h1>Storm</h1>"), std::string::npos);
  fs::permissions(Settings(), fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
TEST_F(EndToEnd, ASettingsFileThatCannotBeCreatedIsSaidSo) {
  // Root may create files anywhere: the run is made as an ordinary user.
  ProcessOptions options;
  if (::geteuid() == 0) options.user = 65534;
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  TempDir pages;
  std::filesystem::permissions(pages.path(), std::filesystem::perms::all);
  const ProcessResult r = Run({"missing.csv", pages / "out.htm"}, kMarch5, "UTC0", "", options);
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string(kProgramName) + ": can't create settings file " + Settings() + ": Permission denied\n" +
                       kProgramName + ": can't open the closure list " + File("missing.csv") +
                       ": No such file or directory; the page says there are no closures\n");
  EXPECT_FALSE(FileExists(Settings()));
}
#endif

TEST_F(EndToEnd, ConcurrentFirstRunsLeaveOneCompleteSettingsFile) {
  WriteFile(File("in.csv"), kOneLine);
  // A few rounds: a leftover of one of the eight runs shows in some rounds,
  // not in every one.
  for (int round = 0; round < 5; ++round) {
    std::filesystem::remove(Settings());
    std::vector<std::future<ProcessResult>> runs;
    for (int i = 0; i < 8; ++i) {
      runs.push_back(std::async(std::launch::async, [this, i] {
        return Run({"in.csv", "out" + std::to_string(i) + ".htm"});
      }));
    }
    for (auto& run : runs) EXPECT_EQ(run.get().status, 0);
    EXPECT_EQ(Output(Settings()), FirstRunSettings());
    int entries = 0;
    std::string names;
    for (auto& e : std::filesystem::directory_iterator(dir_.path())) {
      if (!e.is_regular_file()) continue;
      ++entries;
      names += " " + e.path().filename().string();
    }
    EXPECT_EQ(entries, 1 + 1 + 1 + 8) << "round " << round
                                      << ": program, settings, list and eight pages; no temporary file left:" << names;
  }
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

  // Nothing to report: the notice says when that was true, as the heading
  // does, each run its own date and time.
  for (const std::int64_t at : {kNov30, kMarch5}) {
    r = Run({"missing.csv", "none.html"}, at);
    EXPECT_EQ(r.status, 0);
    const std::string none = Output(File("none.html"));
    const std::string updated = at == kNov30 ? "November 30, 2024 at 03:45:00 PM" : "March 05, 2024 at 09:07:02 AM";
    EXPECT_NE(none.find("\r\n<body>\r\n<h1>Closings and delays</h1><p>Updated " + updated +
                        "</p>\r\n<p>There are no closures or delays currently being reported.</p>\r\n</body>\r\n"
                        "</html>\r\n"),
              std::string::npos)
        << none;
  }

  EXPECT_EQ(ReadFile(Settings()), sample);
  EXPECT_EQ(std::filesystem::last_write_time(Settings()), written) << "a complete file is not rewritten";
}

#ifndef _WIN32
// Runs that complete an operator's settings file, together, killed, or while
// the operator saves it: the operator's bytes are never lost or cut.
class OperatorsSettings : public EndToEnd {
 protected:
  void SetUp() override {
    WriteFile(File("in.csv"), kOneLine);
    WriteFile(Settings(), operators_);
    ASSERT_EQ(Run({"in.csv", "out.htm"}).status, 0);
    complete_ = ReadFile(Settings());
    ASSERT_EQ(complete_.rfind(operators_, 0), 0u);
    ASSERT_GT(complete_.size(), operators_.size());
    WriteFile(Settings(), operators_);
  }

  const std::string operators_ =
      "; Morning report texts, kept by the operator\r\n[Publishing]\r\nTarget=/var/www/closings.html\r\n\r\n"
      "[HTML]\r\nHeader=<h1>Storm closings *DATE* *TIME*</h1>\r\n";
  std::string complete_;
};

// A hard-linked file is written in place: runs at once take turns by its
// lock, and none reads it while another writes it.
TEST_F(OperatorsSettings, RunsAtOnceCompleteAHardLinkedFileWithoutLosingIt) {
  std::filesystem::create_hard_link(Settings(), File("alias.ini"));
  for (int trial = 0; trial < 20; ++trial) {
    WriteFile(Settings(), operators_);
    std::vector<pid_t> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(Start({"in.csv", "out" + std::to_string(i) + ".htm"}));
    for (pid_t pid : runs) EXPECT_TRUE(Reap(pid)) << "trial " << trial;
    EXPECT_EQ(ReadFile(Settings()), complete_) << "trial " << trial;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NE(ReadFile(File("out" + std::to_string(i) + ".htm")).find("<h1>Storm closings"), std::string::npos)
          << "trial " << trial << ": every page from the operator's texts";
    }
  }
  EXPECT_EQ(ReadFile(File("alias.ini")), complete_);
}

TEST_F(OperatorsSettings, ARunKilledWhileCompletingTheFileInPlaceNeverCutsIt) {
  std::filesystem::create_hard_link(Settings(), File("alias.ini"));
  std::mt19937 random(20261216);
  for (int trial = 0; trial < 100; ++trial) {
    WriteFile(Settings(), operators_);
    const pid_t pid = Start({"in.csv", "out.htm"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    ::kill(pid, SIGKILL);
    Reap(pid);
    const std::string now = ReadFile(Settings());
    EXPECT_TRUE(now == operators_ || now == complete_) << "trial " << trial << ": " << now.size() << " bytes";
  }
}

// An editor saves by a new file renamed over the old one; a run that read
// the old one must not put it back.
TEST_F(OperatorsSettings, AnOperatorsSaveDuringARunIsNeverLost) {
  std::mt19937 random(20261217);
  for (int trial = 0; trial < 200; ++trial) {
    WriteFile(Settings(), operators_);
    const pid_t pid = Start({"in.csv", "out.htm"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
    const std::string saved = "; saved " + std::to_string(trial) + "\r\n" + operators_;
    WriteFile(File("editor.tmp"), saved);
    std::filesystem::rename(File("editor.tmp"), Settings());
    Reap(pid);
    EXPECT_NE(ReadFile(Settings()).find(saved), std::string::npos) << "trial " << trial;
  }
}

// The turn of the runs that write the file, held by another process of an
// account that may write it (a hung run), for longer than a run ever takes.
TEST_F(OperatorsSettings, ATurnHeldTooLongMeansNoWriteBack) {
  const std::string turn = File(cr::sysfile::TurnFileName("closure-report.ini", 255));
  const int held = ::open(turn.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const ProcessResult r = Run({"in.csv", "out.htm"});
  ::close(held);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Completed successfully.\n");
  EXPECT_EQ(r.err, std::string(kProgramName) + ": settings file " + Settings() +
                       " stayed locked by another process; the keys it lacks were not added\n");
  EXPECT_EQ(ReadFile(Settings()), operators_);
  EXPECT_NE(ReadFile(File("out.htm")).find("<h1>Storm closings"), std::string::npos);
}

// Past the file-size limit, by a new file or in place, the old file stays
// byte for byte, and the run says so.
TEST_F(OperatorsSettings, TheFileSizeLimitLeavesTheFileAsItWas) {
  const std::string padded = operators_ + "; " + std::string(3000, '-') + "\r\n";
  for (const bool hard_linked : {false, true}) {
    SCOPED_TRACE(hard_linked ? "in place" : "replaced");
    WriteFile(Settings(), padded);
    if (hard_linked) std::filesystem::create_hard_link(Settings(), File("alias.ini"));
    ProcessOptions options;
    options.file_size_limit = static_cast<long long>(padded.size()) + 100;
    const ProcessResult r = Run({"in.csv", "out.htm"}, kMarch5, "UTC0", "", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string(kProgramName) + ": can't write settings file " + Settings() + ": File too large\n");
    EXPECT_EQ(ReadFile(Settings()), padded);
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      EXPECT_NE(e.path().filename().string()[0], '.') << "no new file left: " << e.path();
    }
  }
}
#endif

}  // namespace
}  // namespace crtest
