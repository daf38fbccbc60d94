// What a fuzz target counts as the normal end of an input, and how it
// reports a broken promise.
//
// A raised numbered failure and the program's normal end (EndProgram) are
// ordinary outcomes: the program meets bad input that way.  A crash, a
// sanitizer report, a leak, a hang, or a promise of a module found broken
// (Expect) is a defect.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "failure/call_site.h"
#include "ground/raise.h"

namespace fuzz {

/// The outcome of one operation: 0 when it returned, the failure code it
/// raised, or kProgramEnded when it ended the program normally.
constexpr int kProgramEnded = -1;

/// Runs `operation` as a call of the program's own procedures runs it, so
/// that a hardware failure or exhausted memory arrives as the numbered
/// failure the run would report.
template <class Operation>
int Outcome(Operation&& operation) {
  try {
    AtSite(CallSite::kStartUp, [&] { operation(); });
  } catch (const Failure& failure) {
    return FailureNumber(failure.code());
  } catch (const ProgramEnd&) {
    return kProgramEnded;
  }
  return 0;
}

/// Aborts, which the fuzzer records as a crash with this input, when
/// `condition` does not hold.
inline void Expect(bool condition, const char* promise) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace fuzz
