// An error of the system, captured where the call that failed returned and
// carried as a value to the one place that words it.
//
//   if (const SystemError error = file.OpenForReading(path)) say(TextOf(error));
#pragma once

#include <string>

namespace cr {

// The system's code for a failure (errno on POSIX, GetLastError() on
// Windows); 0, and false, for none.
struct SystemError {
  int code = 0;
  explicit operator bool() const { return code != 0; }
};

// The error the system reported for the call that just failed in this thread:
// to be taken at once, before any other call can change it.
SystemError LastSystemError();

// True when the error says there is no such file, nor a folder on the way
// to it (as against one that is there but could not be used).
bool IsMissing(SystemError error);
// True when the error says the user may not write the file (as against one
// that says it is missing or that the system failed).
bool IsDenial(SystemError error);
// True when the error says the name asked for is already taken.
bool IsTaken(SystemError error);
// True when the error says the system won't put one file in another's place
// by name (another volume, a bind mount, a file in use): both are left as
// they were, and the old file can still be written in place.
bool IsRefused(SystemError error);
// True when the error says another holds the lock asked for.
bool IsBusy(SystemError error);
// True when the error says the file system has no such feature (an unnamed
// file, an exchange of names, a reservation of room): another road is taken.
bool IsUnsupported(SystemError error);
// The error a primitive returns for a feature the file system lacks.
SystemError Unsupported();
// The system's description of the error.
std::string TextOf(SystemError error);

}  // namespace cr
