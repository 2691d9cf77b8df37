// The name a message should give a file reached through symbolic links.
#pragma once

#include <string>

namespace cr {

// `path` with each symbolic link at its end followed, as the system would
// (a relative target is taken from the link's folder), up to 40 links: the
// name of the file actually read. `path` itself when it is no link, and on
// Windows; a link that can't be read ends the walk where it stands. For
// messages only: nothing is opened through the name it gives.
std::string NameThroughLinks(const std::string& path);

// The text of the symbolic link `path`, however long; empty when it is no
// link or can't be read, and on Windows.
std::string LinkText(const std::string& path);

}  // namespace cr
