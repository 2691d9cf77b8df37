// What the system knows about the running program itself.
#pragma once

#include <string>

namespace cr {

// The full file name of the executable this process runs, as the system
// reports it (the target of /proc/self/exe; GetModuleFileNameA on Windows).
// Empty when the system can't say.
std::string RunningExecutable();

// True when `path` is itself a symbolic link and, with every link followed,
// leads to the very file this process runs (same volume and file number).
// False for the executable's own name, for a hard link or a copy, and for a
// path that can't be looked at.
bool IsLinkToRunningExecutable(const std::string& path);

}  // namespace cr
