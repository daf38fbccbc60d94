// System calls that a signal may interrupt before they have done anything.
#pragma once

#include <cerrno>

namespace host {

/// Makes `call` again while it fails with EINTR; the last result.
template <class Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace host
