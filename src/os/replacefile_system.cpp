// What of the replacement's primitives is the same on every system: the
// names of new files, which the replacement names its files by and the
// leftover sweep knows them by, and the set of the running system.
#include "os/replacefile_system.h"

#include <random>

namespace cr {

namespace sysfile {

namespace {
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 8;
// Between the old name and the random letters: what marks a file as this
// program's new file. An operator's `.closures.html.20240305` or
// `.closures.html.previous` is never taken for one.
constexpr char kTag[] = ".closure-report-new.";
constexpr char kTurnTag[] = ".closure-report-turn";

}  // namespace

std::string NewFilePrefix(const std::string& base, std::size_t name_max) {
  const std::size_t fixed = 1 + (sizeof kTag - 1) + kRandomLetters;
  const std::size_t room = name_max > fixed ? name_max - fixed : 0;
  return "." + base.substr(0, room) + kTag;
}

std::string NewFileName(const std::string& base, std::size_t name_max) {
  static std::mt19937_64 random{std::random_device{}()};
  std::string name = NewFilePrefix(base, name_max);
  for (std::size_t i = 0; i < kRandomLetters; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
  return name;
}

bool IsNewFileName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
  return name.find_first_not_of(kLetters, prefix.size()) == std::string_view::npos;
}

std::string TurnFileName(const std::string& base, std::size_t name_max) {
  const std::size_t fixed = 1 + (sizeof kTurnTag - 1);
  const std::size_t room = name_max > fixed ? name_max - fixed : 0;
  return "." + base.substr(0, room) + kTurnTag;
}

const Primitives& SystemPrimitives() {
  static const Primitives system;
  return system;
}

}  // namespace sysfile

}  // namespace cr
