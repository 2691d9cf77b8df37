// Replacing a small file's contents so that no reader ever sees it half
// written.
#pragma once

#include <string>

namespace cr {

// Stores `bytes` as the whole contents of the file at `path`: written to a new
// file beside it, flushed to disk and renamed over it, so that a crash, a full
// disk or a concurrent run never leaves a partial or empty file. A symbolic
// link is followed to its target and the file's permission bits are kept.
// Where no new file can be made in that folder but the file itself is
// writable, the file is rewritten in place. False when nothing could be saved.
bool SaveFileSafely(const std::string& path, const std::string& bytes);

}  // namespace cr
