/*
 * Compares files by device and number; a missing file matches nothing, not even itself.
 */
#include "os/fileidentity.h"

namespace cr {

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.device == b.device && a.number == b.number;
}

bool SameFile(const std::string& a, const std::string& b) { return SameFile(IdentityOf(a), IdentityOf(b)); }

}  // namespace cr
