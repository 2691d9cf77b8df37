#include "run/run.h"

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
std::string_view WindowsBaseName(std::string_view path, const CodePage& page) {
  return path.substr(WindowsNameStart(path, page));
}

std::string WindowsProgramDir(std::string_view program_path, const CodePage& page) {
  std::size_t at = page.FindLast(program_path, '\\');
  return at == CodePage::npos ? std::string() : std::string(program_path.substr(0, at + 1));
}

std::string WindowsSettingsPath(std::string_view program_path) {
  // No test for a dot: the last three bytes go whatever they are.
  std::size_t keep = program_path.size() >= 3 ? program_path.size() - 3 : 0;
  return std::string(program_path.substr(0, keep)) + "ini";
}

std::string WindowsResolveArgument(std::string_view program_dir, std::string_view argument, const CodePage& page) {
  if (argument.empty() || page.Find(argument, ':') == CodePage::npos) return Join(program_dir, argument);
  return std::string(argument);
}

std::string_view PosixBaseName(std::string_view path) { return path.substr(PosixNameStart(path)); }

std::string PosixProgramDir(std::string_view program_path) {
  return std::string(program_path.substr(0, PosixNameStart(program_path)));
}

std::string PosixSettingsPath(std::string_view program_path) { return std::string(program_path) + ".ini"; }

std::string PosixResolveArgument(std::string_view program_dir, std::string_view argument) {
  if (argument.empty() || argument.front() != '/') return Join(program_dir, argument);
  return std::string(argument);
}

namespace {

enum class Start { AsTyped, AsTool, Unknown };

// `base_name` gives the name after a path's last separator under the rules
// of one system.
template <class BaseName>
Start HowStarted(const ProgramStart& start, BaseName base_name) {
  const std::string_view base = base_name(start.typed);
  if (base.size() == start.typed.size()) {
    // A bare name, found on the search path. Its folder is not the current
    // one, and a settings file planted there must not be taken for the
    // program's: without the executable there is nothing to go by.
    return start.executable.empty() ? Start::Unknown : Start::AsTool;
  }
  // A link under another name is a program of its own, with a settings file
  // of its own: only a link under the executable's own name stands for it.
  if (!start.executable.empty() && start.typed_links_to_executable && base == base_name(start.executable)) {
    return Start::AsTool;
  }
  return Start::AsTyped;
}

}  // namespace

ProgramPlaces WindowsProgramPlaces(const ProgramStart& start, const CodePage& page) {
  switch (HowStarted(start, [&page](std::string_view path) { return WindowsBaseName(path, page); })) {
    case Start::AsTool: return {WindowsSettingsPath(start.executable), std::string()};
    case Start::Unknown: return {};
    case Start::AsTyped: break;
  }
  return {WindowsSettingsPath(start.typed), WindowsProgramDir(start.typed, page)};
}

ProgramPlaces PosixProgramPlaces(const ProgramStart& start) {
  switch (HowStarted(start, PosixBaseName)) {
    case Start::AsTool: return {PosixSettingsPath(start.executable), std::string()};
    case Start::Unknown: return {};
    case Start::AsTyped: break;
  }
  return {PosixSettingsPath(start.typed), PosixProgramDir(start.typed)};
}

#ifdef _WIN32
ProgramPlaces ProgramPlacesOf(const ProgramStart& s, const CodePage& c) { return WindowsProgramPlaces(s, c); }
std::string_view BaseNameOf(std::string_view p, const CodePage& c) { return WindowsBaseName(p, c); }
std::string ResolveArgument(std::string_view d, std::string_view a, const CodePage& c) {
  return WindowsResolveArgument(d, a, c);
}
#else
ProgramPlaces ProgramPlacesOf(const ProgramStart& s, const CodePage&) { return PosixProgramPlaces(s); }
std::string_view BaseNameOf(std::string_view p, const CodePage&) { return PosixBaseName(p); }
std::string ResolveArgument(std::string_view d, std::string_view a, const CodePage&) {
  return PosixResolveArgument(d, a);
}
#endif

}  // namespace cr
