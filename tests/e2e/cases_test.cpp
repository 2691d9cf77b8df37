// The golden corpus: each folder under tests/cases is one run of the built
// program, given by its files and compared with them byte for byte
// (tests/cases/README.md says what each file means). Folders are found when
// the test runs, so a new case needs no change here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "e2e.h"

namespace crtest {
namespace {

namespace fs = std::filesystem;

// The case's files as the program sees them in its folder.
constexpr const char* kList = "list.csv";
constexpr const char* kPage = "page.html";
constexpr const char* kSettingsFile = "closure-report.ini";

// Every case folder, in name order.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(CasesDir())) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ReadIfThere(const std::string& path) {
  if (!FileExists(path)) return std::nullopt;
  return ReadFile(path);
}

// Bytes as a C string literal would spell them, for a failure message.
std::string Shown(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r': shown += "\\r"; break;
      case '\n': shown += "\\n"; break;
      case '\\': shown += "\\\\"; break;
      case '"': shown += "\\\""; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          shown.push_back(static_cast<char>(c));
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          shown += hex;
        }
    }
  }
  return shown;
}

// Empty when the two are equal; otherwise where they first part, with the
// bytes around that place on both sides.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::size_t at = 0, line = 1;
  for (; at < expected.size() && at < actual.size() && expected[at] == actual[at]; ++at) {
    if (expected[at] == '\n') ++line;
  }
  const std::size_t from = at < 30 ? 0 : at - 30;
  std::ostringstream text;
  text << "first differs at byte " << at << " (line " << line << "); expected " << expected.size() << " bytes, got "
       << actual.size() << "\n  expected: \"" << Shown(expected.substr(from, at - from)) << "[here]"
       << Shown(expected.substr(at, 40)) << "\"\n  actual:   \"" << Shown(actual.substr(from, at - from)) << "[here]"
       << Shown(actual.substr(at, 40)) << "\"";
  return text.str();
}

// The argument vector of a case: its "args" file, one entry a line, or the
// usual full path, list and page. "{program}" is the program's full path,
// "{name}" its bare file name.
std::vector<std::string> ArgumentsOf(const std::string& name) {
  const std::optional<std::string> text = ReadIfThere(CaseFile(name, "args"));
  if (!text) return {"{program}", kList, kPage};
  std::vector<std::string> args;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  return args;
}

// The inputs and the expected files a case may hold.
bool IsCaseFile(const std::string& file) {
  static const std::set<std::string> known{kList,    "settings.ini", "args",   kPage,
                                           "stdout", "stderr",       "status", "settings.after.ini"};
  return known.count(file) == 1;
}

class Cases : public EndToEnd, public testing::WithParamInterface<std::string> {
 protected:
  // Checks one file the run left (or did not leave) against the case's
  // expected file of that name, or writes it there when the corpus is being
  // brought up to date.
  void Compare(const std::string& expected_name, const std::optional<std::string>& actual) {
    const std::string path = CaseFile(GetParam(), expected_name);
    if (std::getenv("CLOSURE_REPORT_UPDATE_CASES") != nullptr) {
      if (actual) {
        WriteFile(path, *actual);
      } else {
        fs::remove(path);
      }
    }
    const std::optional<std::string> expected = ReadIfThere(path);
    if (!expected) {
      EXPECT_FALSE(actual) << expected_name << ": the case has no such file, yet the run gave one";
    } else if (!actual) {
      ADD_FAILURE() << expected_name << ": the case has this file, yet the run gave none";
    } else {
      const std::string difference = FirstDifference(*expected, *actual);
      if (!difference.empty()) ADD_FAILURE() << expected_name << ": " << difference;
    }
  }

  // The console text as a case stores it, the same on every system: the
  // run's folder as "{dir}/", the program's name that begins a diagnostic as
  // "{name}:", the system's words for a missing file as "{file not found}".
  std::string Portable(const std::string& text) const {
    std::string portable = Replaced(text, dir_.path() + kSeparator, "{dir}/");
    portable = Replaced("\n" + portable, "\n" + std::string(kProgramName) + ": ", "\n{name}: ").substr(1);
    return Replaced(portable, FileNotFoundText(), "{file not found}");
  }
};

TEST_P(Cases, GiveTheirFilesByteForByte) {
  const std::string& name = GetParam();
  // A misspelt file would quietly drop what it was meant to check.
  for (const fs::directory_entry& entry : fs::directory_iterator(CasesDir() + kSeparator + name)) {
    EXPECT_TRUE(IsCaseFile(entry.path().filename().string())) << "a file no case has: " << entry.path().string();
  }
  for (const char* required : {"stdout", "stderr", "status"}) {
    EXPECT_TRUE(FileExists(CaseFile(name, required)) || std::getenv("CLOSURE_REPORT_UPDATE_CASES") != nullptr)
        << "the case has no " << required << " file";
  }

  // Started by its bare name, as from PATH, the program lives elsewhere, its
  // settings file beside it, and the case's folder is only the current one.
  std::vector<std::string> argv = ArgumentsOf(name);
  ASSERT_FALSE(argv.empty()) << "args: no program name";
  TempDir elsewhere;
  if (argv[0] == "{name}") {
    const std::string moved = elsewhere / kProgramName;
    fs::rename(program_, moved);
    program_ = moved;
  }
  for (std::string& arg : argv) {
    if (arg == "{program}") arg = program_;
    if (arg == "{name}") arg = kProgramName;
  }
  const std::string settings_path = program_.substr(0, program_.rfind(kSeparator) + 1) + kSettingsFile;

  const std::optional<std::string> list = ReadIfThere(CaseFile(name, kList));
  const std::optional<std::string> settings = ReadIfThere(CaseFile(name, "settings.ini"));
  // The list as an export left it a while ago: an empty one that changed
  // moments ago would be read as one an exporter is still writing.
  if (list) WriteOldFile(File(kList), *list);
  if (settings) WriteFile(settings_path, *settings);
  const ProcessResult r = RunWithVector(argv);

  Compare("stdout", Portable(r.out));
  Compare("stderr", Portable(r.err));
  Compare("status", std::to_string(r.status) + "\n");
  Compare(kPage, FileExists(File(kPage)) ? std::optional<std::string>(Output(File(kPage))) : std::nullopt);
  Compare("settings.after.ini",
          FileExists(settings_path) ? std::optional<std::string>(Output(settings_path)) : std::nullopt);
  EXPECT_EQ(ReadIfThere(File(kList)), list) << kList << ": the list is never touched";

  // Nothing else is left behind: no stray new file, no other output.
  for (const std::string& folder : {dir_.path(), elsewhere.path()}) {
    std::set<std::string> expected;
    if (folder == dir_.path()) expected = {kPage, kList};
    if (settings_path.rfind(folder + kSeparator, 0) == 0) expected.insert({kProgramName, kSettingsFile});
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(expected.count(entry.path().filename().string()), 1u) << "the run left " << entry.path().string();
    }
  }
}

// Without this, a corpus that can't be found would pass as empty.
TEST(GoldenCases, AreFound) { EXPECT_FALSE(CaseNames().empty()) << CasesDir(); }

INSTANTIATE_TEST_SUITE_P(Golden, Cases, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace crtest
