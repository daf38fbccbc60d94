// Helpers for the tests of the list reader: the numbered error a call
// raises, and those of working_directory.h.
#pragma once

#include "failure/call_site.h"
#include "support/working_directory.h"

namespace test {

/// The numbered error that `operation` raises, a hardware failure mapped
/// as the run maps it; 0 when it raises none.
template <class Operation>
uint16_t RaisedBy(Operation&& operation) {
  try {
    AtSite(CallSite::kStartUp, [&] { operation(); });
  } catch (const Failure& failure) {
    return FailureNumber(failure.code());
  }
  return 0;
}

}  // namespace test
