// A failure as one value: the step that failed (the system call, or the
// check of this program's that refused) and the system's error, captured
// where the call returned and worded in one place, TextOf.
//
//   if (const Failure error = file.OpenForReading(path)) say(TextOf(error));
#pragma once

#include <string>

namespace cr {

// What a failure is, beyond the system's code.
enum class Cause {
  System,       // the system's error, `code`
  Unsupported,  // the file system or system lacks the feature asked for (an
                // unnamed file, an exchange of names, a reservation): another
                // road is taken
  // The program's own refusals, which borrow no error of the system:
  NotRegular,   // a settings file that is a FIFO, a device...
  WouldShrink,  // a settings file would lose bytes: write-back only ever adds
  NotOpen,      // no file was opened to write
  AppendOnly,   // a folder where a new file's name could never be removed
  NotADevice,   // a null device that is no device (a plain file in a bare chroot)
};

// A failure: none (false) when `code` is 0 and the cause is the system's.
struct Failure {
  int code = 0;                 // errno on POSIX, GetLastError() on Windows; 0 for a refusal
  const char* step = nullptr;   // the call or check that failed ("fsync", "ReplaceFileA")
  Cause cause = Cause::System;  // what the failure is
  explicit operator bool() const { return code != 0 || cause != Cause::System; }
};
// The older name, kept for the code above src/publish.
using SystemError = Failure;

// The error the system reported for the call `step` that just failed in this
// thread: to be taken at once, before any other call can change it.
Failure LastSystemError(const char* step = nullptr);
// The program's own refusal `cause`, found by the check `step`.
Failure Refusal(Cause cause, const char* step);

// True when the error says there is no such file, nor a folder on the way
// to it (as against one that is there but could not be used).
bool IsMissing(Failure error);
// True when the error says the user may not write the file (as against one
// that says it is missing or that the system failed).
bool IsDenial(Failure error);
// True when the error says the name asked for is already taken.
bool IsTaken(Failure error);
// True when the error says the system won't put one file in another's place
// by name (another volume, a bind mount, a file in use): both are left as
// they were, and the old file can still be written in place.
bool IsRefused(Failure error);
// True when the error says another holds the lock asked for.
bool IsBusy(Failure error);
// True when the failure is Cause::Unsupported: another road is taken.
bool IsUnsupported(Failure error);
// The failure of `step` for a feature that is missing, with the system's
// `code` that said so (0: none).
Failure Unsupported(const char* step = nullptr, int code = 0);
// The reason as the operator reads it: the system's description of its
// error, or the words of the program's own refusal.
std::string TextOf(Failure error);
// The reason with its step, for tests and traces: "fsync: Input/output error".
std::string DetailOf(Failure error);

}  // namespace cr
