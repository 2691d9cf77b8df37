#include <windows.h>

#include "os/systemcalls_windows.h"
#include "os/systemerror.h"

namespace cr {

std::string SystemText(int code);

Failure LastSystemError(const char* step) { return Failure{static_cast<int>(GetLastError()), step}; }

bool IsMissing(Failure error) { return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND; }

bool IsDenial(Failure error) {
  return error.code == ERROR_ACCESS_DENIED || error.code == ERROR_SHARING_VIOLATION ||
         error.code == ERROR_WRITE_PROTECT;
}

bool IsTaken(Failure error) { return error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS; }

// ReplaceFileA fails, with both files left, for a reader that holds the old
// file without sharing its deletion, for another volume and for a file in
// use, each in words of its own: any failure of it is a refusal.
bool IsRefused(Failure error) { return static_cast<bool>(error); }

// A lock taken without waiting may also say it is still pending.
bool IsBusy(Failure error) { return error.code == ERROR_LOCK_VIOLATION || error.code == ERROR_IO_PENDING; }

std::string SystemText(int code) {
  char text[512];
  DWORD n = sys.FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.' || text[n - 1] == ' ')) --n;
  return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

}  // namespace cr
