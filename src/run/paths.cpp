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

namespace {

// The name after the last of `separators`: the whole of `path` when it holds
// none. `last` finds the last byte of one separator, or npos.
template <class FindLast>
std::string_view BaseName(std::string_view path, std::string_view separators, FindLast last) {
  std::size_t cut = std::string_view::npos;
  for (char separator : separators) {
    const std::size_t at = last(path, separator);
    if (at != std::string_view::npos && (cut == std::string_view::npos || at > cut)) cut = at;
  }
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

template <class FindLast>
bool StartedAsTool(const ProgramStart& start, std::string_view separators, FindLast last) {
  if (start.executable.empty()) return false;
  const std::string_view base = BaseName(start.typed, separators, last);
  if (base.size() == start.typed.size()) return true;  // a bare name, found on the search path
  // A link under another name is a program of its own, with a settings file
  // of its own: only a link under the executable's own name stands for it.
  return start.typed_links_to_executable && base == BaseName(start.executable, separators, last);
}

}  // namespace

ProgramPlaces WindowsProgramPlaces(const ProgramStart& start) {
  // A drive letter ("C:conv.exe") names a folder too. Only the backslash can
  // be a trail byte of a double-byte character.
  auto last = [](std::string_view text, char separator) {
    return separator == '\\' ? ActiveCodePage().FindLast(text, separator) : text.rfind(separator);
  };
  if (StartedAsTool(start, "\\/:", last)) return {WindowsSettingsPath(start.executable), std::string()};
  return {WindowsSettingsPath(start.typed), WindowsProgramDir(start.typed)};
}

ProgramPlaces PosixProgramPlaces(const ProgramStart& start) {
  auto last = [](std::string_view text, char separator) { return text.rfind(separator); };
  if (StartedAsTool(start, "/", last)) return {PosixSettingsPath(start.executable), std::string()};
  return {PosixSettingsPath(start.typed), PosixProgramDir(start.typed)};
}

#ifdef _WIN32
ProgramPlaces ProgramPlacesOf(const ProgramStart& s) { return WindowsProgramPlaces(s); }
std::string ProgramDirOf(std::string_view p) { return WindowsProgramDir(p); }
std::string SettingsPathOf(std::string_view p) { return WindowsSettingsPath(p); }
std::string ResolveArgument(std::string_view d, std::string_view a) { return WindowsResolveArgument(d, a); }
#else
ProgramPlaces ProgramPlacesOf(const ProgramStart& s) { return PosixProgramPlaces(s); }
std::string ProgramDirOf(std::string_view p) { return PosixProgramDir(p); }
std::string SettingsPathOf(std::string_view p) { return PosixSettingsPath(p); }
std::string ResolveArgument(std::string_view d, std::string_view a) { return PosixResolveArgument(d, a); }
#endif

}  // namespace cr
