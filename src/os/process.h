// What the system knows about the running program itself.
#pragma once

#include <string>
#include <string_view>

#include "os/systemerror.h"

namespace cr {

// Makes each of the descriptors 0, 1 and 2 that is closed stand open on the
// null device (NullDevice()), so that no file the run opens later takes the
// place of standard input, output or error and gets the run's messages.
// Call it before anything else opens a file. The failure when it can't.
Failure OpenClosedStandardStreams();
// The null device's name: /dev/null, or NUL on Windows.
const char* NullDevice();

// The full file name of the executable this process runs, as the system
// reports it: the target of /proc/self/exe, without the " (deleted)" that
// the kernel adds once that name was removed or replaced (an upgrade while
// the program starts); GetModuleFileNameA on Windows. Without /proc, the
// name the process was executed by (AT_EXECFN) with every link resolved,
// taken only when that name is absolute and ends in the base name of
// `typed`, the program as its launcher named it (as a search of PATH leaves
// it; a loader or a descriptor that started the program gives another).
// Empty when the system can't say.
std::string RunningExecutable(std::string_view typed);

// True when `path` is itself a symbolic link and, with every link followed,
// leads to the very file this process runs (same volume and file number);
// `executable`, as RunningExecutable gave it, stands for that file where the
// system can't be asked directly. False for the executable's own name, for a
// hard link or a copy, and for a path that can't be looked at.
bool IsLinkToRunningExecutable(const std::string& path, const std::string& executable);

// True when `path` names the very file, pipe or socket that standard output
// is (a terminal or other device may be both: writing the page there does
// not overwrite what the run prints).
bool IsStandardOutput(const std::string& path);

// Makes writes to a closed pipe and writes past the file-size limit fail
// with an error the run can report, instead of ending the process.
void IgnoreWriteSignals();

}  // namespace cr
