/*
 * Builds failures that carry a cause and turns a failure into words, from the system's text or
 * from fixed phrases for the program's own refusals.
 */
#include "os/systemerror.h"

namespace cr {

// The system's own words for its code, from systemerror_linux.cpp or
// systemerror_windows.cpp.
std::string SystemText(int code);

// The code is 0, so only a cause other than Cause::System makes the result count as a failure.
Failure Refusal(Cause cause, const char* step) { return Failure{0, step, cause}; }

bool IsUnsupported(Failure error) { return error.cause == Cause::Unsupported; }

Failure Unsupported(const char* step, int code) { return Failure{code, step, Cause::Unsupported}; }

std::string TextOf(Failure error) {
  // Must come first: no failure is code 0 with Cause::System, which would otherwise be worded by
  // SystemText(0).
  if (!error) return std::string();
  switch (error.cause) {
    case Cause::System: break;
    case Cause::Unsupported:
      if (error.code != 0) break;
      return "the file system can't do that";
    case Cause::NotRegular: return "it is not a regular file";
    case Cause::WouldShrink: return "it is longer than its new contents, and a save only ever adds to it";
    case Cause::NotOpen: return "no file is open to write";
    case Cause::AppendOnly: return "its folder is append-only";
    case Cause::NotADevice: return "it is not a device";
  }
  return SystemText(error.code);
}

std::string DetailOf(Failure error) {
  // A null step can't go into a std::string, so it shows as "?"; an empty Failure gives "?: ".
  return std::string(error.step != nullptr ? error.step : "?") + ": " + TextOf(error);
}

}  // namespace cr
