// The end-to-end fixture: a copy of the built program in a fresh folder,
// started with a fixed clock and time zone, with real files beside it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "expected.h"
#include "os/localtime.h"
#include "settings/settings.h"
#include "support.h"

namespace crtest {

// The built-in notice as page lines, after `heading`.
inline std::vector<std::string> NoticeLines(const std::string& heading = Heading()) {
  return {heading, "<BR>", "<BR>", "There are no closures or delays currently being reported.", "<BR>", "<BR>"};
}

// A page of the built-in fragments around `body`.
inline std::string BuiltInPage(const std::vector<std::string>& body) {
  std::vector<std::string> lines{"<html>", "<body bgcolor=\"#C0C0C0\">"};
  lines.insert(lines.end(), body.begin(), body.end());
  lines.push_back("</body>");
  lines.push_back("</html>");
  return PageOf(lines);
}

inline std::string Org(const std::string& org, const std::string& status) {
  return "<p><font color=\"#0000FF\">" + org + " is " + status + "</font></p>";
}
inline std::string Category(const std::string& name) {
  return "<h4><font color=\"#FF0000\"><u>" + name + "</u></font></h4>";
}

// `text` with every `from` replaced by `to`, left to right; the text put in
// is not searched again.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A list of one closure, the page of which is Org("Oak Hill School", "Closed")
// under Category("Schools").
inline const std::string kOneLine = "\"Schools\",\"Oak Hill School\",\"Closed\"\r\n";

#ifdef _WIN32
inline constexpr const char* kProgramName = "closure-report.exe";
#else
inline constexpr const char* kProgramName = "closure-report";
#endif

class EndToEnd : public testing::Test {
 protected:
  EndToEnd() : program_(dir_ / kProgramName) { std::filesystem::copy_file(NativePath(CLOSURE_REPORT_EXE), program_); }

  // The environment of a run: the clock frozen at `at` (where the system
  // lets a test fix it), time zone `tz`.
  static std::vector<std::string> Environment(std::int64_t at, const std::string& tz) {
#ifdef _WIN32
    (void)at;
    return {"TZ=" + tz};
#else
    // Only the clock is frozen: the files' times stay the system's, or
    // every file would look changed at the frozen instant, moments ago.
    return {"TZ=" + tz, "LD_PRELOAD=" LIBFAKETIME, "FAKETIME_FMT=%s", "FAKETIME=" + std::to_string(at),
            "NO_FAKE_STAT=1",
            // The sanitizer build must tolerate the preloaded clock library.
            "ASAN_OPTIONS=verify_asan_link_order=0", "LC_ALL=C"};
#endif
  }

  // Runs the program by its full path with `args` after it, from `cwd`
  // (the program's folder unless given).
  ProcessResult Run(const std::vector<std::string>& args, std::int64_t at = kMarch5, const std::string& tz = "UTC0",
                    const std::string& cwd = "", const ProcessOptions& options = {}) {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunWithVector(argv, at, tz, cwd, options);
  }

  // Runs the program with exactly the argument vector `argv`, whose first
  // entry names the program as a command line would.
  ProcessResult RunWithVector(const std::vector<std::string>& argv, std::int64_t at = kMarch5,
                              const std::string& tz = "UTC0", const std::string& cwd = "",
                              const ProcessOptions& options = {}) {
#ifdef _WIN32
    // Runs meant for different instants must not share a real second, or
    // their stamps could not be told apart.
    std::int64_t busy_until = -1;
    {
      std::lock_guard<std::mutex> lock(runs_mutex_);
      if (!runs_.empty() && runs_.back().at != at) busy_until = runs_.back().to;
    }
    while (cr::CurrentTime() <= busy_until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
#endif
    const std::int64_t from = cr::CurrentTime();
    ProcessResult result = RunProcess(program_, argv, cwd.empty() ? dir_.path() : cwd, Environment(at, tz), options);
    std::lock_guard<std::mutex> lock(runs_mutex_);  // runs may be started from several threads
    runs_.push_back(RunClock{from, cr::CurrentTime(), at, tz});
    return Console(result);
  }

#ifndef _WIN32
  // Runs `script` with /bin/sh -c, `args` as its $0, $1, ..., from the
  // program's folder with `env` as its whole environment, in a mount namespace
  // of its own; nothing where this user may not make one.
  std::optional<ProcessResult> RunInMountNamespace(const std::string& script, const std::vector<std::string>& args,
                                                   const std::vector<std::string>& env) {
    const std::string unshare = "/usr/bin/unshare";
    std::vector<std::string> argv{"unshare", "-m", "--propagation", "private"};
    std::vector<std::string> probe = argv;
    probe.push_back("/bin/true");
    if (!FileExists(unshare) || RunProcess(unshare, probe, dir_.path(), env).status != 0) return std::nullopt;
    argv.insert(argv.end(), {"/bin/sh", "-c", script});
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(unshare, argv, dir_.path(), env);
  }

  // Starts the program from its folder with `args` after it, the clock at
  // kMarch5, standard output and error going to /dev/null, and returns at
  // once: for runs that overlap or are killed.
  pid_t Start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{program_}, env = Environment(kMarch5, "UTC0");
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> arg_ptrs, env_ptrs;
    for (std::string& a : argv) arg_ptrs.push_back(a.data());
    for (std::string& e : env) env_ptrs.push_back(e.data());
    arg_ptrs.push_back(nullptr);
    env_ptrs.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      ::execve(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
      ::_exit(127);
    }
    return pid;
  }
  // Waits for a run that Start began; true when it completed. The clock
  // library's shared memory is removed only by a run that ends normally.
  static bool Reap(pid_t pid) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    std::error_code ignored;
    std::filesystem::remove("/dev/shm/faketime_shm_" + std::to_string(pid), ignored);
    std::filesystem::remove("/dev/shm/sem.faketime_sem_" + std::to_string(pid), ignored);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
#endif

  // The console text as the tests spell it. On Windows the run-time library
  // prints every line feed of a message as CR LF, as console programs there
  // do; that is checked, then folded back.
  static ProcessResult Console(ProcessResult result) {
#ifdef _WIN32
    // Standard error is a console stream like standard output.
    for (std::string* stream : {&result.out, &result.err}) {
      std::string folded;
      for (std::size_t i = 0; i < stream->size(); ++i) {
        if ((*stream)[i] != '\n') {
          folded.push_back((*stream)[i]);
          continue;
        }
        EXPECT_TRUE(i > 0 && (*stream)[i - 1] == '\r') << "a bare line feed on the console: " << *stream;
        if (!folded.empty() && folded.back() == '\r') folded.pop_back();
        folded.push_back('\n');
      }
      *stream = folded;
    }
#endif
    return result;
  }

  // A file the runs wrote. Where the clock could not be fixed for the
  // program, the date and time of each run's real instant are read as the
  // instant the test asked for, so that every page compares byte for byte.
  std::string Output(const std::string& path) const {
    std::string text = ReadFile(path);
#ifdef _WIN32
    for (const RunClock& run : runs_) {
      SetTimeZone(run.tz);
      // Date and time together: a date alone could belong to any run that day.
      for (const char* format : {"%B %d, %Y at %I:%M:%S %p", "%B %d, %Y %I:%M:%S %p"}) {
        const std::string wanted = Stamp(run.at, format);
        for (std::int64_t t = run.from; t <= run.to; ++t) {
          text = Replaced(text, Stamp(t, format), wanted);
        }
      }
    }
#endif
    return text;
  }

  // `time` as the program stamps it, in the process's time zone.
  static std::string Stamp(std::int64_t time, const char* format) {
    cr::LocalTime local{};
    return cr::ToLocalTime(time, local) ? cr::FormatTimeText(local, format) : std::string();
  }

  std::string Settings() const { return File("closure-report.ini"); }
  std::string File(const std::string& name) const { return dir_ / name; }

  TempDir dir_;
  std::string program_;

 private:
  struct RunClock {
    std::int64_t from, to, at;
    std::string tz;
  };
  std::mutex runs_mutex_;
  std::vector<RunClock> runs_;
};

}  // namespace crtest
