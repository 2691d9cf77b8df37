#include <gtest/gtest.h>

#include "codepages.h"
#include "run/run.h"
#include "text/codepage.h"

namespace cr {
namespace {

const CodePage kSingleByte = CodePage::SingleByte();
const CodePage kEastAsian = crtest::EastAsianCodePage();

struct WindowsCase {
  std::string program, dir, settings, argument, resolved;
};

TEST(WindowsPaths, FollowTheProgramAsTyped) {
  for (const WindowsCase& c : {
           WindowsCase{"D:\\tools\\conv.exe", "D:\\tools\\", "D:\\tools\\conv.ini", "in.csv", "D:\\tools\\in.csv"},
           WindowsCase{"D:\\tools\\conv.exe", "D:\\tools\\", "D:\\tools\\conv.ini", "E:\\data\\in.csv",
                       "E:\\data\\in.csv"},
           WindowsCase{"D:\\tools\\conv.exe", "D:\\tools\\", "D:\\tools\\conv.ini", "sub\\in.csv",
                       "D:\\tools\\sub\\in.csv"},
           WindowsCase{"D:\\tools\\conv.exe", "D:\\tools\\", "D:\\tools\\conv.ini", "\\data\\in.csv",
                       "D:\\tools\\\\data\\in.csv"},
           WindowsCase{"D:\\tools\\conv.exe", "D:\\tools\\", "D:\\tools\\conv.ini", "\\\\server\\share\\in.csv",
                       "D:\\tools\\\\\\server\\share\\in.csv"},
           WindowsCase{"D:\\tools\\conv.exe", "D:\\tools\\", "D:\\tools\\conv.ini", "x:y", "x:y"},
           WindowsCase{"D:\\tools\\conv.exe", "D:\\tools\\", "D:\\tools\\conv.ini", "", "D:\\tools\\"},
           WindowsCase{"D:\\My Tools\\conv.exe", "D:\\My Tools\\", "D:\\My Tools\\conv.ini", "a", "D:\\My Tools\\a"},
           WindowsCase{"conv.exe", "", "conv.ini", "in.csv", "in.csv"},
           WindowsCase{"conv", "", "cini", "in.csv", "in.csv"},
           WindowsCase{"cv", "", "ini", "", ""},
           WindowsCase{"", "", "ini", "in.csv", "in.csv"},
           WindowsCase{"D:/tools/conv.exe", "", "D:/tools/conv.ini", "in.csv", "in.csv"},
       }) {
    EXPECT_EQ(WindowsProgramDir(c.program, kSingleByte), c.dir) << c.program;
    EXPECT_EQ(WindowsSettingsPath(c.program), c.settings) << c.program;
    EXPECT_EQ(WindowsResolveArgument(c.dir, c.argument, kSingleByte), c.resolved) << c.argument;
  }
}

TEST(WindowsPaths, ABackslashThatIsATrailByteDoesNotSeparate) {
  // 0x95 0x5C is one character (its trail byte has the backslash's code).
  EXPECT_EQ(WindowsProgramDir("D:\\tools\\\x95\\conv.exe", kEastAsian), "D:\\tools\\");
  EXPECT_EQ(WindowsResolveArgument("", "\x95:", kEastAsian), "\x95:") << "a colon of its own still counts";
  EXPECT_EQ(WindowsProgramDir("D:\\tools\\\x95\\conv.exe", kSingleByte), "D:\\tools\\\x95\\");
}

struct BaseNameCase {
  std::string path, single_byte, east_asian;
};

// The name a diagnostic begins with and a start from the search path is
// told by: one rule for every separator.
TEST(WindowsPaths, TheBaseNameFollowsTheLastSeparatorOfItsOwn) {
  for (const BaseNameCase& c : {
           BaseNameCase{"D:\\tools\\conv.exe", "conv.exe", "conv.exe"},
           BaseNameCase{"D:/tools/conv.exe", "conv.exe", "conv.exe"},
           BaseNameCase{"C:conv.exe", "conv.exe", "conv.exe"},
           BaseNameCase{"D:\\tools/sub\\conv.exe", "conv.exe", "conv.exe"},
           BaseNameCase{"conv.exe", "conv.exe", "conv.exe"},
           BaseNameCase{"D:\\tools\\", "", ""},
           BaseNameCase{"", "", ""},
           // A trail byte with the backslash's code is part of its character.
           BaseNameCase{"D:\\\x95\\conv.exe", "conv.exe", "\x95\\conv.exe"},
           BaseNameCase{"\x95\\", "", "\x95\\"},
           // The byte after a trail byte starts a character again.
           BaseNameCase{"D:\\\x95\x95\\conv.exe", "conv.exe", "conv.exe"},
       }) {
    EXPECT_EQ(WindowsBaseName(c.path, kSingleByte), c.single_byte) << c.path;
    EXPECT_EQ(WindowsBaseName(c.path, kEastAsian), c.east_asian) << c.path;
  }
  EXPECT_EQ(PosixBaseName("/srv/a\x81/closure-report"), "closure-report");
  EXPECT_EQ(PosixBaseName("D:\\tools\\conv"), "D:\\tools\\conv");
}

struct PosixCase {
  std::string program, dir, settings, argument, resolved;
};

TEST(PosixPaths, FollowTheProgramAsTyped) {
  for (const PosixCase& c : {
           PosixCase{"/opt/cr/closure-report", "/opt/cr/", "/opt/cr/closure-report.ini", "in.csv", "/opt/cr/in.csv"},
           PosixCase{"/opt/cr/closure-report", "/opt/cr/", "/opt/cr/closure-report.ini", "/data/in.csv",
                     "/data/in.csv"},
           PosixCase{"/opt/cr/closure-report", "/opt/cr/", "/opt/cr/closure-report.ini", "", "/opt/cr/"},
           PosixCase{"./closure-report", "./", "./closure-report.ini", "sub/in.csv", "./sub/in.csv"},
           PosixCase{"closure-report", "", "closure-report.ini", "in.csv", "in.csv"},
           PosixCase{"bin/closure-report.exe", "bin/", "bin/closure-report.exe.ini", "C:x", "bin/C:x"},
       }) {
    EXPECT_EQ(PosixProgramDir(c.program), c.dir) << c.program;
    EXPECT_EQ(PosixSettingsPath(c.program), c.settings) << c.program;
    EXPECT_EQ(PosixResolveArgument(c.dir, c.argument), c.resolved) << c.argument;
  }
}

TEST(PosixPaths, EverySlashByteSeparatesWhateverTheCodePage) {
  // The kernel reads "/srv/a\x81/closure-report" as the folder "a\x81": the
  // program's folder must agree, or settings and arguments would part ways.
  EXPECT_EQ(PosixProgramDir("/srv/a\x81/closure-report"), "/srv/a\x81/");
}

struct PlacesCase {
  std::string typed, executable;
  bool link;
  std::string settings, argument_dir;
};

TEST(ProgramPlaces, AStartFromTheSearchPathUsesTheRunningExecutable) {
  const std::string exe = "/usr/lib/closure-report/closure-report";
  for (const PlacesCase& c : {
           // By bare name: settings beside the real program, arguments from the current folder.
           PlacesCase{"closure-report", exe, false, exe + ".ini", ""},
           // Through a link under the program's own name, from PATH or by its path.
           PlacesCase{"/usr/bin/closure-report", exe, true, exe + ".ini", ""},
           PlacesCase{"../bin/closure-report", exe, true, exe + ".ini", ""},
           // A link under another name is a program of its own.
           PlacesCase{"/usr/local/bin/school-report", exe, true, "/usr/local/bin/school-report.ini", "/usr/local/bin/"},
           // A copy, or a name that is no link, follows the program as typed.
           PlacesCase{"/usr/bin/closure-report", exe, false, "/usr/bin/closure-report.ini", "/usr/bin/"},
           PlacesCase{"./closure-report", exe, false, "./closure-report.ini", "./"},
           // The executable unknown: a path that names its folder goes as typed;
           // a bare name has no folder to go by, and never the current one.
           PlacesCase{"/usr/bin/closure-report", "", true, "/usr/bin/closure-report.ini", "/usr/bin/"},
           PlacesCase{"closure-report", "", false, "", ""},
           PlacesCase{"", "", false, "", ""},
       }) {
    const ProgramPlaces places = PosixProgramPlaces({c.typed, c.executable, c.link});
    EXPECT_EQ(places.settings_path, c.settings) << c.typed << " link " << c.link;
    EXPECT_EQ(places.argument_dir, c.argument_dir) << c.typed << " link " << c.link;
  }
}

TEST(ProgramPlaces, WindowsStartsFromTheSearchPathAlike) {
  const std::string exe = "C:\\closure-report\\closure-report.exe";
  const std::string ini = "C:\\closure-report\\closure-report.ini";
  for (const PlacesCase& c : {
           // Typed without its extension, as a shell user does.
           PlacesCase{"closure-report", exe, false, ini, ""},
           PlacesCase{"closure-report.exe", exe, false, ini, ""},
           PlacesCase{"C:\\bin\\closure-report.exe", exe, true, ini, ""},
           PlacesCase{"C:\\bin\\other.exe", exe, true, "C:\\bin\\other.ini", "C:\\bin\\"},
           // A drive letter or a forward slash names a folder too.
           PlacesCase{"C:closure-report.exe", exe, false, "C:closure-report.ini", ""},
           PlacesCase{"D:/tools/conv.exe", exe, false, "D:/tools/conv.ini", ""},
           PlacesCase{"D:\\tools\\conv.exe", exe, false, "D:\\tools\\conv.ini", "D:\\tools\\"},
           PlacesCase{"closure-report", "", false, "", ""},
       }) {
    const ProgramPlaces places = WindowsProgramPlaces({c.typed, c.executable, c.link}, kSingleByte);
    EXPECT_EQ(places.settings_path, c.settings) << c.typed;
    EXPECT_EQ(places.argument_dir, c.argument_dir) << c.typed;
  }
  // 0x95 0x5C is one character: the name holds no folder, and is a bare name.
  EXPECT_EQ(WindowsProgramPlaces({"\x95\\.exe", exe, false}, kEastAsian).settings_path, ini);
  EXPECT_EQ(WindowsProgramPlaces({"\x95\\.exe", exe, false}, kSingleByte).settings_path, "\x95\\.ini");
}

}  // namespace
}  // namespace cr
