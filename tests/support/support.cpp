#include "support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace crtest {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "closure-report-test-XXXXXX").string();
  if (::mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

namespace {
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

std::vector<char*> Pointers(const std::vector<std::string>& items) {
  std::vector<char*> p;
  for (const std::string& s : items) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}
}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& argv, const std::string& cwd,
                         const std::vector<std::string>& env) {
  // Standard error goes to a file so that neither pipe can fill up and stall.
  char err_name[] = "/tmp/closure-report-stderr-XXXXXX";
  int err_fd = ::mkstemp(err_name);
  int out_pipe[2];
  if (err_fd < 0 || ::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args = Pointers(argv), envp = Pointers(env);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_fd, 2);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ProcessResult result;
  result.out = Drain(out_pipe[0]);
  ::close(out_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::lseek(err_fd, 0, SEEK_SET);
  result.err = Drain(err_fd);
  ::close(err_fd);
  ::unlink(err_name);
  return result;
}

std::string PageOf(const std::vector<std::string>& lines) {
  std::string page;
  for (const std::string& line : lines) page.append(line).append("\r\n");
  return page;
}

}  // namespace crtest
