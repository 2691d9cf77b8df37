/*
 * Turns stat results into identities: the descriptor and path forms each make one system call and
 * share the stat form, and a failed call gives a default identity.
 */
#include "os/fileidentity.h"
#include "os/systemcalls_linux.h"

namespace cr {

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.number = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  // Widened before multiplying, so that a 32-bit time_t can't overflow; 2 s and 5 ns give
  // 2000000005.
  id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

FileIdentity IdentityOf(NativeFile file) {
  struct stat st;
  return file != kNoFile && sys.fstat(static_cast<int>(file), &st) == 0 ? IdentityOf(st) : FileIdentity();
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  return sys.stat(path.c_str(), &st) == 0 ? IdentityOf(st) : FileIdentity();
}

}  // namespace cr
