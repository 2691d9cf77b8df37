// The run: command line, derived paths, the order of the phases, the two data
// files, console messages and the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/codepage.h"

namespace cr {

// Exit statuses. There is no 3.
enum ExitStatus : int {
  kCompleted = 0,
  kFrameworkFailed = 1,  // the start failed: no null device for a closed standard stream, or no program file
  kWrongArgumentCount = 2,
  kOutputOpenFailed = 4,
  kReadOrWriteFailed = 5,  // a read, write or close failed after both files opened
  kFeedFailed = 6,         // the page was published, but a feed turned on could not be
};

// Path rules of a Windows build. A path is text in the code page `page`: a
// byte with the code of a separator that is the trail byte of a double-byte
// character separates nothing.
// The name after the last '\\', '/' or ':' (a drive letter names a folder
// too); the whole path when it holds none.
std::string_view WindowsBaseName(std::string_view path, const CodePage& page);
// ProgramDir: the program path up to and including its last backslash, or
// empty; only the backslash counts here.
std::string WindowsProgramDir(std::string_view program_path, const CodePage& page);
// The program path less its last three bytes (fewer if shorter), then "ini".
std::string WindowsSettingsPath(std::string_view program_path);
// An argument that is empty or holds no colon goes behind `program_dir` with
// nothing added between them; any other is used unchanged.
std::string WindowsResolveArgument(std::string_view program_dir, std::string_view argument, const CodePage& page);

// Path rules of a POSIX build, where a program carries no extension. The
// kernel splits a path at every '/' byte, whatever the code page.
// The name after the last '/'; the whole path when it holds none.
std::string_view PosixBaseName(std::string_view path);
// ProgramDir: the program path up to and including its last '/', or empty.
std::string PosixProgramDir(std::string_view program_path);
// The program path followed by ".ini".
std::string PosixSettingsPath(std::string_view program_path);
// An argument that is empty or does not begin with '/' goes behind
// `program_dir` with nothing added between them; any other is used unchanged.
std::string PosixResolveArgument(std::string_view program_dir, std::string_view argument);

// The rules of this build: the Windows ones on Windows, the POSIX ones
// elsewhere (which need no code page).
std::string_view BaseNameOf(std::string_view path, const CodePage& page);
std::string ResolveArgument(std::string_view program_dir, std::string_view argument, const CodePage& page);

// How the program was started: the program as its launcher named it, and
// what the system says about the file that runs.
struct ProgramStart {
  std::string typed;                       // the first entry of the argument vector
  std::string executable;                  // the file the process runs; empty when unknown
  bool typed_links_to_executable = false;  // `typed` is a symbolic link to it
};

// Where a run looks for its settings file and what its relative arguments
// go behind.
struct ProgramPlaces {
  std::string settings_path;
  std::string argument_dir;
  bool operator==(const ProgramPlaces& o) const {
    return settings_path == o.settings_path && argument_dir == o.argument_dir;
  }
};

// A start by bare name (`typed` names no folder), or by a symbolic link with
// the executable's own base name that leads to it, is a start as a tool of
// the shell: the settings file beside the executable, relative arguments
// from the current folder. Any other start, and a link start whose
// executable is unknown, follows the program as typed. A start by bare name
// whose executable is unknown has no places (an empty settings path): the
// program's folder can't be told.
ProgramPlaces WindowsProgramPlaces(const ProgramStart& start, const CodePage& page);
ProgramPlaces PosixProgramPlaces(const ProgramStart& start);
ProgramPlaces ProgramPlacesOf(const ProgramStart& start, const CodePage& page);

// Where the run takes its start time from; tests hand in a fixed one.
using Clock = std::int64_t (*)();

// The program as its launcher named it: the argument vector's first entry,
// or the running executable's full name when there is none.
std::string ProgramPathOf(int argc, const char* const* argv);

// The whole run for the argument vector `argv` of `argc` entries (argc may be
// 0): prints its messages on standard output and returns the exit status.
// `clock` is read once, as the run's first act. Paths, settings and the list
// are text in `page`, the host's code page.
int RunClosureReport(int argc, const char* const* argv, Clock clock, const CodePage& page);

}  // namespace cr
