/*
 * Runs LoadReportFragments against real files in a temporary folder and checks both the returned
 * texts and the bytes left on disk. A missing file is created complete, an incomplete one gains
 * just the keys it lacks, and a complete one is not written again. Read limits shorten the
 * returned texts, not the values already stored. When the file can't be used, the built-in texts
 * come back with one sentence in the optional list, and whatever stands at the path is left alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "expected.h"
#include "os/rawfile.h"
#include "settings/settings.h"
#include "support.h"

namespace cr {
namespace {

// Two moments with different dates and times, so that a stamp kept from the first run can't pass
// for one made in the second.
const std::optional<LocalTime> kFirst = crtest::kMarch5Utc;
const std::optional<LocalTime> kSecond = crtest::kNov30Utc;
const CodePage kSingleByte = CodePage::SingleByte();

const std::string kStampedFirst = crtest::Heading();
const std::string kStampedSecond = crtest::Heading("November 30, 2024 at 03:45:00 PM");

class Loading : public testing::Test {
 protected:
  std::string Ini() const { return dir_ / "closure-report.ini"; }
  // googletest builds a new fixture object for each test, so each one starts in a folder of its
  // own with no settings file.
  crtest::TempDir dir_;
};

TEST_F(Loading, FirstRunCreatesTheCompleteFile) {
  const ReportFragments f = LoadReportFragments(Ini(), kFirst, kSingleByte);
  EXPECT_EQ(crtest::ReadFile(Ini()), crtest::FirstRunSettings());
  EXPECT_EQ(f.HtmlOpen, "<html>");
  EXPECT_EQ(f.HtmlClose, "</html>");
  EXPECT_EQ(f.BodyOpen, "<body bgcolor=\"#C0C0C0\">");
  EXPECT_EQ(f.BodyClose, "</body>");
  EXPECT_EQ(f.Header, kStampedFirst);
  EXPECT_EQ(f.NoClosureHeader, kStampedFirst + crtest::kNoticeAfterHeading);
  EXPECT_EQ(f.CategoryOpen, "<h4><font color=\"#FF0000\"><u>");
  EXPECT_EQ(f.CategoryClose, "</u></font></h4>");
  EXPECT_EQ(f.OrgStatusOpen, "<p><font color=\"#0000FF\">");
  EXPECT_EQ(f.OrgStatusClose, "</font></p>");
  EXPECT_EQ(f.OrgStatusSeparator, " is ");
}

TEST_F(Loading, LaterRunsStampTheNoticeAfreshAndLeaveACompleteFileAlone) {
  // Called for its side effect: it creates the file that the later runs read.
  LoadReportFragments(Ini(), kFirst, kSingleByte);
  // Equal bytes alone would not reveal a rewrite with the same content, so the time of the last
  // write is kept for comparison too.
  const auto written = std::filesystem::last_write_time(Ini());
  for (int run = 0; run < 3; ++run) {
    const ReportFragments f = LoadReportFragments(Ini(), kSecond, kSingleByte);
    EXPECT_EQ(f.Header, kStampedSecond);
    EXPECT_EQ(f.NoClosureHeader, kStampedSecond + crtest::kNoticeAfterHeading);
    EXPECT_EQ(f.OrgStatusSeparator, " is ") << "blanks survive every run";
  }
  EXPECT_EQ(crtest::ReadFile(Ini()), crtest::FirstRunSettings());
  EXPECT_EQ(std::filesystem::last_write_time(Ini()), written) << "a complete file is not rewritten";
}

TEST_F(Loading, OperatorEditsAreTakenAndKeptByteForByte) {
  // The section's keys, and a comment after them.
  const std::string keys =
      "; closure page settings\n"
      "[Other]\nHtmlOpen=not ours\n\n"
      "[html]\n"
      "  htmlopen = <html lang=\"en\">  \n"
      "BodyClose=\n"
      "Header = <h1>*TIME* on *DATE*</h1>\n"
      "NoClosureHeader=None today.[n]*DATE*[n]\n"
      "OrgStatusSeparator=': '\n"
      "Unknown=kept\n";
  const std::string after_keys = "; end\n";
  crtest::WriteFile(Ini(), keys + after_keys);
  const ReportFragments f = LoadReportFragments(Ini(), kFirst, kSingleByte);
  // Section and key names match in any case, and blanks around the value are dropped. The HtmlOpen
  // under [Other] is not taken.
  EXPECT_EQ(f.HtmlOpen, "<html lang=\"en\">");
  EXPECT_EQ(f.BodyClose, "") << "an empty value is a value";
  EXPECT_EQ(f.Header, "<h1>09:07:02 AM on March 05, 2024</h1>");
  EXPECT_EQ(f.NoClosureHeader, "None today.\nMarch 05, 2024\n") << "the notice is stamped like the heading";
  // The single quotes are stripped and protect the trailing blank, which would otherwise be
  // trimmed.
  EXPECT_EQ(f.OrgStatusSeparator, ": ");
  EXPECT_EQ(f.HtmlClose, "</html>");
  // The missing keys follow the last key of the section, in settling order,
  // with the file's own line ends; every other byte stays.
  const std::string added =
      "HtmlClose=</html>\n"
      "BodyOpen=<body bgcolor=\"#C0C0C0\">\n"
      "CategoryOpen=<h4><font color=\"#FF0000\"><u>\n"
      "CategoryClose=</u></font></h4>\n"
      "OrgStatusOpen=<p><font color=\"#0000FF\">\n"
      "OrgStatusClose=</font></p>\n";
  // Five of the eleven keys are present, so six are added, and they go before the closing comment,
  // not at the end of the file.
  EXPECT_EQ(crtest::ReadFile(Ini()), keys + added + after_keys);
}

TEST_F(Loading, AMissingNoticeIsComposedFromTheHeadingAsStored) {
  crtest::WriteFile(Ini(), "[HTML]\r\nHeader=*DATE*x*DATE*\r\n");
  const ReportFragments f = LoadReportFragments(Ini(), kFirst, kSingleByte);
  // Each occurrence of a placeholder is replaced, not just the first.
  EXPECT_EQ(f.Header, "March 05, 2024xMarch 05, 2024");
  EXPECT_EQ(f.NoClosureHeader, "March 05, 2024xMarch 05, 2024" + crtest::kNoticeAfterHeading);
  // Written back with the placeholders: a later run shows its own date.
  EXPECT_NE(crtest::ReadFile(Ini()).find("NoClosureHeader=*DATE*x*DATE*[n]<BR>"), std::string::npos);
}

TEST_F(Loading, AStoredNoticeWithADateOfItsOwnIsTheOperatorsText) {
  // As earlier versions wrote it: the date of the run that added the key.
  const std::string frozen = "[HTML]\r\nNoClosureHeader=<h2>On-Air report for March 05, 2024</h2>[n]None.[n]\r\n";
  crtest::WriteFile(Ini(), frozen);
  const ReportFragments f = LoadReportFragments(Ini(), kSecond, kSingleByte);
  // Loaded with the November time, yet the March date stays: stamping replaces placeholders and
  // leaves a written-out date alone. The [n] markers are still expanded.
  EXPECT_EQ(f.NoClosureHeader, "<h2>On-Air report for March 05, 2024</h2>\nNone.\n");
  // Compares the beginning only, because the missing keys are appended behind it.
  EXPECT_EQ(crtest::ReadFile(Ini()).substr(0, frozen.size()), frozen) << "the stored value stays as it was";
}

TEST_F(Loading, ReadLimitsCutTheRecordButNeverTheFile) {
  // Each length goes past a boundary: 400 exceeds the 299 bytes kept of HtmlClose, and 3500 the
  // 2999 kept of HtmlOpen. The heading itself, 2991 bytes with its "x", still fits, but leaves
  // just 8 bytes for the suffix of the notice.
  const std::string long_close(400, 'c'), long_open(3500, 'o'), long_header(2990, 'h');
  crtest::WriteFile(
      Ini(), "[HTML]\r\nHtmlClose=" + long_close + "\r\nHtmlOpen=" + long_open + "\r\nHeader=x" + long_header + "\r\n");
  const ReportFragments f = LoadReportFragments(Ini(), kFirst, kSingleByte);
  EXPECT_EQ(f.HtmlClose, long_close.substr(0, 299));
  EXPECT_EQ(f.HtmlOpen, long_open.substr(0, 2999));
  // The composed notice fallback is cut like a stored value, and stored cut.
  const std::string composed_cut = "x" + long_header + "[n]<BR>[";  // 2999 bytes: the suffix cut in its 2nd marker
  ASSERT_EQ(composed_cut.size(), 2999u);
  // The cut comes before the expansion. The first marker becomes a line feed, while the lone
  // bracket left of the second is no marker and stays.
  EXPECT_EQ(f.NoClosureHeader, "x" + long_header + "\n<BR>[");
  const std::string file = crtest::ReadFile(Ini());
  // The operator's overlong values must survive the rewrite that adds the missing keys.
  EXPECT_NE(file.find("HtmlClose=" + long_close + "\r\n"), std::string::npos);
  EXPECT_NE(file.find("HtmlOpen=" + long_open + "\r\n"), std::string::npos);
  EXPECT_NE(file.find("NoClosureHeader=" + composed_cut + "\r\n"), std::string::npos);
}

TEST_F(Loading, ValuesExactlyAtTheLimitAreWhole) {
  crtest::WriteFile(Ini(),
                    "[HTML]\nHtmlClose=" + std::string(299, 'c') + "\nHtmlOpen=" + std::string(2999, 'o') + "\n");
  const ReportFragments f = LoadReportFragments(Ini(), kFirst, kSingleByte);
  EXPECT_EQ(f.HtmlClose.size(), 299u);
  EXPECT_EQ(f.HtmlOpen.size(), 2999u);
}

TEST_F(Loading, SettingsThatCannotBeCreatedGiveTheBuiltInsAndSaySo) {
  std::vector<std::string> said;
  // The parent folders don't exist, so creating the file fails.
  const std::string path = dir_ / "no/such/folder.ini";
  EXPECT_EQ(LoadReportFragments(path, kFirst, kSingleByte, &said).OrgStatusSeparator, " is ");
  ASSERT_EQ(said.size(), 1u) << "a missing file is no news, one that can't be made is";
  // Compares the beginning only, since the system's own reason follows the colon.
  EXPECT_EQ(said[0].rfind("can't create settings file " + path + ": ", 0), 0u) << said[0];
}

// A settings file that is there but not used: the built-in texts, one
// sentence saying why, and the file exactly as it was.
struct Unused {
  const char* name;
  // Puts the unusable thing at the given path, before the loading.
  std::function<void(const std::string& path)> make;
  std::string said;  // after "<path>"
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Unused.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Unused& u, std::ostream* os) { *os << u.name; }

class UnusedSettings : public Loading, public testing::WithParamInterface<Unused> {};

TEST_P(UnusedSettings, GiveTheBuiltInsAndOneSentenceAndAreLeftAlone) {
  namespace fs = std::filesystem;
  GetParam().make(Ini());
  // symlink_status looks at the link itself and doesn't follow it, so a link replaced by a regular
  // file would be noticed.
  const auto before = fs::symlink_status(Ini()).type();
  std::error_code ec;
  // The error code overload returns false for a loop of links, where the other one would throw.
  const auto regular = [&] { return fs::is_regular_file(Ini(), ec); };
  // Only a regular file is read for comparison: a FIFO without a writer would block, and /dev/zero
  // never ends.
  const std::string bytes = regular() ? crtest::ReadFile(Ini()) : "";
  std::vector<std::string> said;
  const ReportFragments f = LoadReportFragments(Ini(), kFirst, kSingleByte, &said);
  EXPECT_EQ(f.Header, kStampedFirst);
  EXPECT_EQ(f.HtmlOpen, "<html>");
  std::string expected = GetParam().said;
  // A link is named by the file it leads to, the one actually read.
  const std::string shown = before == fs::file_type::symlink ? fs::read_symlink(Ini()).string() : Ini();
  // Six is the length of "<path>". Each case's sentence must contain it, or replace throws for a
  // position past the end.
  expected.replace(expected.find("<path>"), 6, shown);
  // Comparing the whole list also proves that nothing else was said.
  EXPECT_EQ(said, std::vector<std::string>{expected + "; using the built-in texts"});
  EXPECT_EQ(fs::symlink_status(Ini()).type(), before);
  if (regular()) {
    EXPECT_EQ(crtest::ReadFile(Ini()), bytes);
  }
}

std::vector<Unused> UnusedCases() {
  // The oversized file passes the limit by the eight bytes of its section line. The two encoded
  // texts give their byte counts, 8 and 5, because a string built from the bare literal would end
  // at the first null byte. The UTF-32 mark begins with the same two bytes as the little-endian
  // UTF-16 one, so this case also shows that the two are told apart.
  std::vector<Unused> cases{
      Unused{"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
             "settings file <path> is not a regular file"},
      Unused{"too_large",
             [](const std::string& p) { crtest::WriteFile(p, "[HTML]\r\n" + std::string(kWholeFileLimit, ';')); },
             "settings file <path> is larger than 1 MiB"},
      Unused{"utf32", [](const std::string& p) { crtest::WriteFile(p, std::string("\xFF\xFE\0\0[\0\0\0", 8)); },
             "can't understand settings file <path>: it is UTF-32 text"},
      Unused{"utf16_odd_length", [](const std::string& p) { crtest::WriteFile(p, std::string("\xFE\xFF\0[\0", 5)); },
             "can't understand settings file <path>: it is UTF-16 text with an odd number of bytes"}};
#ifndef _WIN32
  // Opening a FIFO for reading normally waits for a writer, so a loader that did so before
  // checking the type would hang here.
  cases.push_back(Unused{"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                         "settings file <path> is not a regular file"});
  // Reached through a link, so the sentence must name /dev/zero and not the settings path.
  cases.push_back(Unused{"device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
                         "settings file <path> is not a regular file"});
  // Not even root follows a loop of links: a file that is there but cannot
  // be read, whoever runs the test.
  cases.push_back(Unused{"link_loop", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
                         "can't read settings file <path>: Too many levels of symbolic links"});
#endif
  return cases;
}

// googletest accepts only letters, digits and underscores in these names, and they must be unique,
// which binds the name given to each case.
INSTANTIATE_TEST_SUITE_P(Loading, UnusedSettings, testing::ValuesIn(UnusedCases()),
                         [](const testing::TestParamInfo<Unused>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cr
