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

// True when the error says there is no such file, nor a folder on the way
// to it (as against one that is there but could not be used).
bool IsMissing(SystemError error);
// The system's description of the error.
std::string TextOf(SystemError error);

}  // namespace cr
