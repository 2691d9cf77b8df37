// Helpers shared by the tests: temporary folders, whole-file access,
// starting a program with a given argument vector and catching what this
// process prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace crtest {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// A path of the build machine as this system names it: under Wine the
// POSIX root is drive Z:.
std::string NativePath(std::string path);

// The folder of the golden cases, tests/cases, and the file `file` of the
// case `name` in it.
std::string CasesDir();
std::string CaseFile(const std::string& name, const std::string& file);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// WriteFile, then the file's modification time set an hour back: a file that
// no one is writing now (an empty list that changed moments ago is read as
// one an exporter may be writing).
void WriteOldFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The usage text the program prints, started as `program`, reading the
// settings file `settings`.
std::string UsageText(const std::string& program, const std::string& settings);
// True, having said so on standard output, when the table row `name` needs
// root and the tests do not run as root: the row is then passed over.
bool SkippedWithoutRoot(bool needs_root, const char* name);

// A fresh folder, removed with everything in it at the end of its scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + the system's separator + name
  std::string operator/(const std::string& name) const { return path_ + kSeparator + name; }

 private:
  std::string path_;
};

// Sends this process's standard output to a file from construction until
// Text() or destruction, for functions that print on it directly.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  // Puts standard output back and returns what was printed meanwhile, line
  // feeds as written (a CR LF of the run-time library read as LF).
  std::string Text();

 private:
  void Restore();
  TempDir dir_;
  int saved_ = -1;  // the descriptor standard output had, while captured
};

struct ProcessResult {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;  // everything it printed on standard output
  std::string err;  // everything it printed on standard error
};

// What a started program gets beyond its arguments (POSIX only; ignored on
// Windows).
struct ProcessOptions {
  long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes, when not -1
  long long memory_limit = -1;     // RLIMIT_AS in bytes, when not -1
  int user = -1;                   // runs as this user and group id, when not -1 (needs root)
  std::string stdout_path;         // standard output goes to this file (out stays empty)
  std::vector<int> closed;         // these descriptors are closed when the program starts
  // The program runs in a mount namespace of its own whose /proc is an empty
  // tmpfs (needs root; status kNoNamespace where the system won't).
  bool empty_proc = false;
  // Called with the program stopped just after its exec, before any of its
  // own code has run; it runs on after that (status kNoTrace where the
  // system won't let the child be traced).
  std::function<void()> after_exec;
};
// The statuses RunProcess gives when an option above can't be had.
inline constexpr int kNoNamespace = 122;
inline constexpr int kNoTrace = 121;

// Starts `program` with exactly the argument vector `argv` (which may be
// empty) in folder `cwd`, with `env` as its whole environment, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env, const ProcessOptions& options = {});

// The system's words for a file that does not exist, as a program prints
// them: no full stop or line end after them.
std::string FileNotFoundText();

// Sets the process's time zone (a TZ string both systems read, like "UTC0").
void SetTimeZone(const std::string& tz);

// UTF-16 bytes, byte-order mark first, of `units`, big- or little-endian.
std::string Utf16(const std::u16string& units, bool big_endian);

// The page lines joined, each ended by CR LF, as the page stores them.
std::string PageOf(const std::vector<std::string>& lines);

}  // namespace crtest
