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

// True when `path` names the very file, pipe or socket that standard output
// is (a terminal or other device may be both: writing the page there does
// not overwrite what the run prints).
bool IsStandardOutput(const std::string& path);

// Makes writes to a closed pipe and writes past the file-size limit fail
// with an error the run can report, instead of ending the process.
void IgnoreWriteSignals();

}  // namespace cr
