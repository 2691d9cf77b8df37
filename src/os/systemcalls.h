// The table of every system call src/os makes, each a named entry that a test
// can replace (a failure, a pause, a count) and that one call restores. The
// code of src/os calls through the table of its system
// (systemcalls_linux.h, systemcalls_windows.h) by a plain function pointer.
//
//   systemcalls::Replace("fsync", +[](int) -> int { errno = EIO; return -1; });
//   ...
//   systemcalls::RestoreAll();
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

namespace cr {
namespace systemcalls {

// A call of any type, as the table holds it.
using AnyCall = void (*)();

// Puts `call`, of type `type`, in the place of the entry `name`; false, and
// nothing changed, for a name not in the table or a call of another type.
bool Replace(const char* name, AnyCall call, const std::type_info& type);
// The system's own call of the entry `name`, of type `type`; nullptr for a
// name not in the table or another type.
AnyCall System(const char* name, const std::type_info& type);
// Puts the system's own call back in every entry.
void RestoreAll();
// The names of every entry, in the table's order.
std::vector<std::string> Names();

template <typename F>
bool Replace(const char* name, F* call) {
  return Replace(name, reinterpret_cast<AnyCall>(call), typeid(F*));
}
template <typename F>
F* System(const char* name) {
  return reinterpret_cast<F*>(System(name, typeid(F*)));
}

// Restores every entry when it goes out of scope.
struct Restorer {
  Restorer() = default;
  Restorer(const Restorer&) = delete;
  Restorer& operator=(const Restorer&) = delete;
  ~Restorer() { RestoreAll(); }
};

}  // namespace systemcalls
}  // namespace cr
