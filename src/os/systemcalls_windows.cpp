// The table of the system calls on Windows, and the replacing and restoring of
// its entries by name (os/systemcalls.h).
#include "os/systemcalls_windows.h"

#include <cstring>

#include "os/systemcalls.h"

namespace cr {

namespace {

// The address of ::_open has a variadic type, so this wrapper supplies the two-argument one. It
// passes no permission mode, so `flags` must not hold _O_CREAT, which makes _open read a third
// argument.
int OpenCall(const char* path, int flags) { return ::_open(path, flags); }

}  // namespace

#define CR_SYSTEM(name, type, system) static_cast<type>(system),
SystemCalls sys = {CR_WINDOWS_SYSTEM_CALLS(CR_SYSTEM)};
// Stays above kEntries, which reads it during its own initialisation: globals in one file are
// initialised in order of definition.
const SystemCalls kSystem = {CR_WINDOWS_SYSTEM_CALLS(CR_SYSTEM)};
#undef CR_SYSTEM

namespace systemcalls {

namespace {

struct Entry {
  const char* name;
  const std::type_info& type;
  void (*set)(AnyCall call);
  AnyCall system;
};

// The member to write is fixed at compile time, so each entry gets a lambda of its own; capturing
// nothing, it converts to the plain pointer `set`.
#define CR_ENTRY(name, type, system)                                                   \
  {#name, typeid(type), [](AnyCall call) { sys.name = reinterpret_cast<type>(call); }, \
   reinterpret_cast<AnyCall>(kSystem.name)},
const Entry kEntries[] = {CR_WINDOWS_SYSTEM_CALLS(CR_ENTRY)};
#undef CR_ENTRY

const Entry* Find(const char* name, const std::type_info& type) {
  for (const Entry& entry : kEntries) {
    // Names are unique, so a wrong type ends the search. The types must match exactly, because
    // `set` casts the pointer back unchecked.
    if (std::strcmp(entry.name, name) == 0) return entry.type == type ? &entry : nullptr;
  }
  return nullptr;
}

}  // namespace

bool Replace(const char* name, AnyCall call, const std::type_info& type) {
  const Entry* entry = Find(name, type);
  if (entry == nullptr) return false;
  entry->set(call);
  return true;
}

AnyCall System(const char* name, const std::type_info& type) {
  const Entry* entry = Find(name, type);
  // Comes from kSystem, so a replacement can still reach the real call while it is in place.
  return entry == nullptr ? nullptr : entry->system;
}

void RestoreAll() { sys = kSystem; }

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const Entry& entry : kEntries) names.push_back(entry.name);
  return names;
}

}  // namespace systemcalls
}  // namespace cr
