#include <cstddef>
#include <utility>

#include "os/linkname.h"
#include "os/systemcalls_linux.h"

namespace cr {

std::string LinkText(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = sys.readlink(path.c_str(), &target[0], target.size());
    if (n <= 0) return std::string();
    if (static_cast<std::size_t>(n) < target.size()) return target.substr(0, static_cast<std::size_t>(n));
    // readlink cuts a long target without saying so: a full buffer may be cut.
    if (target.size() >= (std::size_t{1} << 20)) return std::string();
    target.resize(target.size() * 2);
  }
}

std::string NameThroughLinks(const std::string& path) {
  // The kernel follows at most 40 links in a row; a longer chain fails to
  // open, and the message names the last name reached.
  std::string name = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (sys.lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string target = LinkText(name);
    if (target.empty()) break;
    if (target.front() != '/') {
      const std::size_t slash = name.rfind('/');
      target = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + target;
    }
    name = std::move(target);
  }
  return name;
}

}  // namespace cr
