#include "run/run.h"
#include "text/codepage.h"

namespace cr {

namespace {

std::string Join(std::string_view dir, std::string_view argument) {
  std::string path;
  path.reserve(dir.size() + argument.size());
  return path.append(dir).append(argument);
}

}  // namespace

// Windows paths are text in the code page: a trail byte with the code of
// '\\' is part of a character, not a separator.
std::string WindowsProgramDir(std::string_view program_path) {
  std::size_t at = ActiveCodePage().FindLast(program_path, '\\');
  return at == CodePage::npos ? std::string() : std::string(program_path.substr(0, at + 1));
}

std::string WindowsSettingsPath(std::string_view program_path) {
  // No test for a dot: the last three bytes go whatever they are.
  std::size_t keep = program_path.size() >= 3 ? program_path.size() - 3 : 0;
  return std::string(program_path.substr(0, keep)) + "ini";
}

std::string WindowsResolveArgument(std::string_view program_dir, std::string_view argument) {
  if (argument.empty() || ActiveCodePage().Find(argument, ':') == CodePage::npos) return Join(program_dir, argument);
  return std::string(argument);
}

// The kernel splits a path at every '/' byte, whatever the code page.
std::string PosixProgramDir(std::string_view program_path) {
  std::size_t at = program_path.rfind('/');
  return at == std::string_view::npos ? std::string() : std::string(program_path.substr(0, at + 1));
}

std::string PosixSettingsPath(std::string_view program_path) { return std::string(program_path) + ".ini"; }

std::string PosixResolveArgument(std::string_view program_dir, std::string_view argument) {
  if (argument.empty() || argument.front() != '/') return Join(program_dir, argument);
  return std::string(argument);
}

#ifdef _WIN32
std::string ProgramDirOf(std::string_view p) { return WindowsProgramDir(p); }
std::string SettingsPathOf(std::string_view p) { return WindowsSettingsPath(p); }
std::string ResolveArgument(std::string_view d, std::string_view a) { return WindowsResolveArgument(d, a); }
#else
std::string ProgramDirOf(std::string_view p) { return PosixProgramDir(p); }
std::string SettingsPathOf(std::string_view p) { return PosixSettingsPath(p); }
std::string ResolveArgument(std::string_view d, std::string_view a) { return PosixResolveArgument(d, a); }
#endif

}  // namespace cr
