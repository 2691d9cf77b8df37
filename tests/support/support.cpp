/*
 * Gives the tests whole-file access, temporary folders, capture of this process's output and a way
 * to run a program, with separate Windows and POSIX versions where the systems differ. RunProcess
 * reads the child's standard output from a pipe until it closes, then takes the exit status and
 * reads standard error back from a temporary file. StdoutCapture points descriptor 1 at a file in
 * its own TempDir, and Text puts the descriptor back before it reads that file. In the forked
 * POSIX child, setup failures become exit statuses, since an exception there would not reach the
 * parent.
 */
#include "support.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace crtest {

std::string NativePath(std::string path) {
#ifdef _WIN32
  // Only a path from the root changes: "/a/b" becomes "Z:\a\b", while a relative path keeps its
  // slashes.
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
#endif
  return path;
}

std::string CasesDir() { return NativePath(CLOSURE_REPORT_CASES_DIR); }

std::string CaseFile(const std::string& name, const std::string& file) {
  return CasesDir() + kSeparator + name + kSeparator + file;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are on Windows, so tests compare the exact bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream all;
  // Inserting an empty file's buffer sets failbit on `all`, but str() still gives the empty text.
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and write then does nothing, so a check
  // placed here still catches it.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteOldFile(const std::string& path, const std::string& bytes) {
  WriteFile(path, bytes);
  // This must follow the write, which itself sets the modification time to now.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// A folder counts too. This overload throws when the system can't tell, for example when a parent
// folder may not be searched.
bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string UsageText(const std::string& program, const std::string& settings) {
  return "Correct usage is:\n" + program + " CSVFilename HTMLFilename\n" + program +
         " --missing-list=keep|clear CSVFilename HTMLFilename\n(keep: a list that does not exist keeps the last page "
         "and fails; clear, the default: the page says there are no closures)\n\nThe ini file named:\n" +
         settings + "\nwill be used for additional program info.\n";
}

bool SkippedWithoutRoot(bool needs_root, const char* name) {
#ifdef _WIN32
  // No Windows run counts as root, so rows that need it are passed over there.
  const bool root = false;
#else
  const bool root = ::geteuid() == 0;
#endif
  if (!needs_root || root) return false;
  std::printf("skipped without root: %s\n", name);
  return true;
}

TempDir::TempDir() {
  // One generator serves the whole process, so successive folders get successive numbers. The
  // standard lets random_device be deterministic; the time mixed in still varies the seed between
  // runs.
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(std::time(nullptr))};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("closure-report-test-" + std::to_string(random()));
    // False means the folder already exists, and another number is tried. Only a folder created
    // here is kept, because the destructor deletes everything in it. Other errors throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // A destructor must not throw, so cleaning up ignores errors.
  std::error_code ignored;
  // A test may have taken away rights on the folder; without them its entries could not be listed
  // or removed. Folders inside it are not changed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

namespace {
#ifdef _WIN32
int FileNumber(std::FILE* file) { return _fileno(file); }
int Dup(int fd) { return _dup(fd); }
int Dup2(int from, int to) { return _dup2(from, to); }
int Close(int fd) { return _close(fd); }
#else
int FileNumber(std::FILE* file) { return ::fileno(file); }
int Dup(int fd) { return ::dup(fd); }
int Dup2(int from, int to) { return ::dup2(from, to); }
int Close(int fd) { return ::close(fd); }
#endif
}  // namespace

StdoutCapture::StdoutCapture() {
  std::FILE* file = std::fopen((dir_ / "stdout").c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot make a file for standard output");
  // Text still buffered belongs to the old output; unflushed, it would end up in the capture file.
  std::fflush(stdout);
  saved_ = Dup(1);
  const bool redirected = saved_ >= 0 && Dup2(FileNumber(file), 1) >= 0;
  std::fclose(file);  // descriptor 1 keeps the file open
  if (!redirected) {
    // The destructor does not run for a constructor that throws, so the saved descriptor is put
    // back and closed here.
    Restore();
    throw std::runtime_error("cannot redirect standard output");
  }
}

StdoutCapture::~StdoutCapture() { Restore(); }

// Runs from both Text and the destructor; saved_ at -1 turns the second call into a no-op.
void StdoutCapture::Restore() {
  if (saved_ < 0) return;
  // Flushed while descriptor 1 is still the file, or the last output would miss the capture and
  // appear on the real one.
  std::fflush(stdout);
  Dup2(saved_, 1);
  Close(saved_);
  saved_ = -1;
}

// Ends the capture for good: a second call returns the same text, without what was printed in
// between.
std::string StdoutCapture::Text() {
  Restore();
  std::string text = ReadFile(dir_ / "stdout");
#ifdef _WIN32
  std::string folded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only right before LF, so a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) folded.push_back(text[i]);
  }
  text = folded;
#endif
  return text;
}

#ifdef _WIN32

namespace {
// One argument as the run-time library's start-up splits it back out.
std::string Quote(const std::string& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes are special only before a quote. For one backslash and a quote, the backslash
      // is already copied and two more are added; three and the quote read back as one backslash
      // and a quote.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted.push_back(c);
  }
  // The closing quote follows, so trailing backslashes are doubled to keep them from escaping it.
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}
}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env, const ProcessOptions&) {
  std::string command_line;
  for (const std::string& arg : argv) command_line += (command_line.empty() ? "" : " ") + Quote(arg);
  std::string block;
  for (const std::string& e : env) block.append(e).push_back('\0');
  // These come from this process on top of `env`; the system's own libraries and the temporary
  // folder lookup rely on them.
  for (const char* keep : {"SystemRoot", "WINDIR", "TEMP", "TMP"}) {
    char value[1024];
    DWORD n = GetEnvironmentVariableA(keep, value, sizeof value);
    // For a value too long for the buffer the call returns the size needed, so the variable is
    // left out, not cut.
    if (n > 0 && n < sizeof value) block.append(keep).append("=").append(value, n).push_back('\0');
  }
  // An environment block ends with an extra null after the last entry's own.
  block.push_back('\0');

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read, out_write;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) throw std::runtime_error("pipe failed");
  // The pipe was made with both ends inheritable, but only the write end is meant for the child.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  char err_name[MAX_PATH], err_dir[MAX_PATH];
  GetTempPathA(MAX_PATH, err_dir);
  GetTempFileNameA(err_dir, "cre", 0, err_name);
  HANDLE err = CreateFileA(err_name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  HANDLE null_in =
      CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in;
  startup.hStdOutput = out_write;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  std::string mutable_line = command_line;
  if (!CreateProcessA(program.c_str(), &mutable_line[0], nullptr, nullptr, TRUE, 0, &block[0], cwd.c_str(), &startup,
                      &info)) {
    throw std::runtime_error("cannot start " + program);
  }
  // While this process holds a write end, the read loop below would never see the end of the pipe.
  CloseHandle(out_write);
  ProcessResult result;
  char chunk[65536];
  DWORD got;
  while (::ReadFile(out_read, chunk, sizeof chunk, &got, nullptr) && got > 0) result.out.append(chunk, got);
  CloseHandle(out_read);
  // Waiting comes after reading: a child blocked on a full pipe would never exit.
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  result.status = static_cast<int>(code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  // The child wrote through the same file object, so the shared position stands at the end of its
  // output.
  SetFilePointer(err, 0, nullptr, FILE_BEGIN);
  while (::ReadFile(err, chunk, sizeof chunk, &got, nullptr) && got > 0) result.err.append(chunk, got);
  CloseHandle(err);
  CloseHandle(null_in);
  DeleteFileA(err_name);
  return result;
}

std::string FileNotFoundText() {
  char text[512];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && std::string("\r\n. ").find(message.back()) != std::string::npos) message.pop_back();
  return message;
}

void SetTimeZone(const std::string& tz) {
  _putenv_s("TZ", tz.c_str());
  _tzset();
}

#else

namespace {
// Reads until the end of the file or pipe. A signal's interruption is retried; another error ends
// the loop with what was read so far.
std::string Drain(int fd) {
  std::string all;
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(block, static_cast<std::size_t>(n));
  }
  return all;
}

// The pointers lead into `items`, which must outlive them unchanged. The closing null is what exec
// needs to find the end, so an empty list gives just that null.
std::vector<char*> Pointers(const std::vector<std::string>& items) {
  std::vector<char*> p;
  for (const std::string& s : items) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}
}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env, const ProcessOptions& options) {
  // Standard error goes to a file so that neither pipe can fill up and stall.
  char err_name[] = "/tmp/closure-report-stderr-XXXXXX";
  int err_fd = ::mkstemp(err_name);
  int out_pipe[2];
  if (err_fd < 0 || ::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  // Built before the fork, so the child need not allocate memory for them.
  std::vector<char*> args = Pointers(argv), envp = Pointers(env);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    // Replaces the pipe on descriptor 1, so the parent then reads nothing from it.
    if (!options.stdout_path.empty()) {
      int out = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) ::_exit(125);
      ::dup2(out, 1);
    }
    ::dup2(err_fd, 2);
    // Mounting needs root, so this comes before the change of user. Making the mounts private
    // first keeps the empty /proc from spreading to the rest of the system.
    if (options.empty_proc &&
        (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)) {
      ::_exit(kNoNamespace);
    }
    const std::pair<int, long long> limits[] = {{RLIMIT_FSIZE, options.file_size_limit},
                                                {RLIMIT_AS, options.memory_limit}};
    for (const auto& [resource, bytes] : limits) {
      const struct rlimit limit { static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes) };
      // A negative value means no limit was asked for, and setrlimit is not called.
      if (bytes >= 0 && ::setrlimit(resource, &limit) != 0) ::_exit(124);
    }
    // Groups go first and the user last: once root is given up, the process may no longer change
    // its groups.
    if (options.user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(options.user)) != 0 ||
                              ::setuid(static_cast<uid_t>(options.user)) != 0)) {
      ::_exit(123);
    }
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    // Makes the coming exec stop the child, which the parent waits for below.
    if (options.after_exec && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNoTrace);
    // Comes last, so the steps above still have their descriptors; the list may name 0, 1 or 2.
    for (int fd : options.closed) ::close(fd);
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  int status = 0;
  bool ended = false;
  if (options.after_exec) {
    // A traced child stops with SIGTRAP once its exec has succeeded.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // If the child exited before or at its exec, this wait has already reaped it. Its status is
    // kept and the later wait is skipped.
    ended = !WIFSTOPPED(status);
    if (!ended) {
      options.after_exec();
      ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    }
  }
  ProcessResult result;
  // The parent's write end is closed by now, so this ends when the child and its descendants have
  // closed theirs. Only then is the child waited for, since a full pipe would block it.
  result.out = Drain(out_pipe[0]);
  ::close(out_pipe[0]);
  while (!ended && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal has no exit status and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::lseek(err_fd, 0, SEEK_SET);
  // The child shared this descriptor's file offset, hence the rewind before reading.
  result.err = Drain(err_fd);
  ::close(err_fd);
  ::unlink(err_name);
  return result;
}

std::string FileNotFoundText() { return std::strerror(ENOENT); }

void SetTimeZone(const std::string& tz) {
  ::setenv("TZ", tz.c_str(), 1);
  ::tzset();
}

#endif

std::string Utf16(const std::u16string& units, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : units) {
    // For 0x20AC, hi is 0x20 and lo is 0xAC: big-endian writes 20 AC, little-endian AC 20.
    // Surrogates are written unit by unit, unchecked.
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(big_endian ? hi : lo);
    out.push_back(big_endian ? lo : hi);
  }
  return out;
}

std::string PageOf(const std::vector<std::string>& lines) {
  std::string page;
  // The last line gets its CR LF as well; an empty list gives an empty page.
  for (const std::string& line : lines) page.append(line).append("\r\n");
  return page;
}

}  // namespace crtest
