#include "run.h"

#include <cstdio>

#include "rawfile.h"
#include "report.h"
#include "settings.h"
#include "textfile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace cr {

namespace {

// There is no application framework to start here; the step, and its
// failure road, stay in the run so that the order of the phases is the same.
bool InitializeFramework() { return true; }

// The program's own full file name, for a run started with no argument vector.
std::string ModuleFileName() {
#ifdef _WIN32
  char name[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
  return std::string(name, n < sizeof name ? n : 0);
#else
  char name[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", name, sizeof name);
  return n > 0 ? std::string(name, static_cast<std::size_t>(n)) : std::string();
#endif
}

}  // namespace

int RunClosureReport(int argc, const char* const* argv, Clock clock) {
  const std::int64_t start_time = clock();

  if (!InitializeFramework()) {
    std::printf("Fatal Error: MFC initialization failed\n");
    return kFrameworkFailed;
  }

  const std::string program_path = argc > 0 && argv[0] != nullptr ? std::string(argv[0]) : ModuleFileName();
  const std::string program_dir = ProgramDirOf(program_path);
  const std::string settings_path = SettingsPathOf(program_path);

  if (argc != 3) {
    std::printf(
        "Correct usage is:\n%s CSVFilename HTMLFilename\n\nThe ini file named:\n%s\nwill be used for additional "
        "program info.\n",
        program_path.c_str(), settings_path.c_str());
    return kWrongArgumentCount;
  }

  const std::string input_path = ResolveArgument(program_dir, argv[1]);
  const std::string output_path = ResolveArgument(program_dir, argv[2]);

  const ReportFragments fragments = LoadReportFragments(settings_path, start_time);

  InputFile input;
  const bool input_open = input.Open(input_path);
  if (!input_open) std::printf("Can't open input file: %s", input_path.c_str());

  // Writing the output replaces its bytes: never when it is the closure list or the
  // settings file under another name.
  OutputFile output;
  const bool clash = SameFile(output_path, input_path) || SameFile(output_path, settings_path);
  if (clash || !output.Open(output_path)) {
    std::printf("Can't open output file: %s", output_path.c_str());
    input.Close();
    return kOutputOpenFailed;
  }

  const ConvertResult converted = ConvertClosureList(output, input_open ? &input : nullptr, fragments);
  input.Close();
  const bool closed = output.Close();

  if (converted == ConvertResult::ReadFailed) {
    std::printf("Can't read input file: %s\n", input_path.c_str());
    return kReadOrWriteFailed;
  }
  if (converted == ConvertResult::WriteFailed || !closed) {
    std::printf("Can't write output file: %s\n", output_path.c_str());
    return kReadOrWriteFailed;
  }
  std::printf("Completed successfully.\n");
  return kCompleted;
}

}  // namespace cr
