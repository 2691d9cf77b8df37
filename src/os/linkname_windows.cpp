#include "os/linkname.h"

namespace cr {

// A Windows settings file is not reached through links by the packages.
std::string NameThroughLinks(const std::string& path) { return path; }

std::string LinkText(const std::string&) { return std::string(); }

}  // namespace cr
