// What a replacement leaves in a folder, as the tests of tests/publish look
// at it: the names there and which file a name holds (POSIX only).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

namespace cr {

// The names in `folder`.
inline std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The inode the name `path` holds; 0 for none.
inline ino_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

}  // namespace cr
