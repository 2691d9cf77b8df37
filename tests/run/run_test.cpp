/*
 * Calls RunClosureReport in-process and checks its printed text, its status and the files it
 * leaves. One test passes no arguments and expects the usage text under the running executable's
 * own name; the other converts a small file in a temporary folder with a clock that counts its
 * reads. Both create the output capture before the call, so that nothing printed is missed.
 */
#include <gtest/gtest.h>

#include <climits>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "expected.h"
#include "run/run.h"
#include "support.h"

namespace cr {
namespace {

std::int64_t FixedClock() { return crtest::kMarch5; }

// The settings file beside the program, by this system's rules.
std::string SettingsPathOf(std::string_view program_path) {
#ifdef _WIN32
  return WindowsSettingsPath(program_path);
#else
  return PosixSettingsPath(program_path);
#endif
}

TEST(Run, AnEmptyArgumentVectorPrintsTheUsageWithTheProgramsOwnName) {
#ifdef _WIN32
  char self[MAX_PATH];
  const auto n = GetModuleFileNameA(nullptr, self, sizeof self);
#else
  char self[PATH_MAX];
  const auto n = ::readlink("/proc/self/exe", self, sizeof self);
#endif
  ASSERT_GT(n, 0);
  // readlink adds no terminating null, so the returned length alone marks the end of the name.
  const std::string name(self, static_cast<std::size_t>(n));
  crtest::StdoutCapture out;
  const int status = RunClosureReport(0, nullptr, FixedClock, CodePage::SingleByte());
  EXPECT_EQ(out.Text(), crtest::UsageText(name, SettingsPathOf(name)));
  EXPECT_EQ(status, kWrongArgumentCount);
  EXPECT_FALSE(crtest::FileExists(SettingsPathOf(name)));
}

TEST(Run, TakesItsStartTimeFromTheGivenClockOnce) {
  static int reads = 0;
  crtest::TempDir dir;
  crtest::WriteFile(dir / "in.csv", "\"S\",\"O\",\"C\"\n");
  // A program path inside the temporary folder makes the bare argument names resolve there too.
  const std::string program = dir / "conv";
  const char* argv[] = {program.c_str(), "in.csv", "out.htm"};
  crtest::SetTimeZone("UTC0");
  crtest::StdoutCapture out;
  const int status = RunClosureReport(
      3, argv,
      [] {
        ++reads;
        return FixedClock();
      },
      CodePage::SingleByte());
  EXPECT_EQ(out.Text(), "Completed successfully.\n");
  EXPECT_EQ(status, kCompleted);
  EXPECT_EQ(reads, 1);
  EXPECT_NE(crtest::ReadFile(dir / "out.htm").find("March 05, 2024 at 09:07:02 AM"), std::string::npos);
}

}  // namespace
}  // namespace cr
