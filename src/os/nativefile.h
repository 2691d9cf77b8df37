// The system's name for an open file, one type on every system so that the
// headers above the system code need not know which system it is.
#pragma once

#include <cstdint>

namespace cr {

// A POSIX descriptor, or the value of a Windows handle.
using NativeFile = std::intptr_t;
// No file: -1 is never a descriptor, and is the value of the handle Windows
// returns for a failed open.
inline constexpr NativeFile kNoFile = -1;

}  // namespace cr
