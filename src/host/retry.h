// System calls that a signal may interrupt before they have done anything.
#pragma once

#include <cerrno>

namespace host {

/// Makes `call` again for as long as it fails with EINTR; returns the
/// result of the last one.
template <class Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace host
