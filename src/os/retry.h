// Retrying a system call that a signal cut short.
#pragma once

#include <cerrno>

namespace cr {

// Calls `call` until it returns something other than a negative result with
// errno EINTR, and returns that; the one place that retries such calls.
template <typename Call>
auto Retrying(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace cr
