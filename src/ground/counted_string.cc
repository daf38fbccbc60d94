/*
 * Joins two byte strings, testing the length before any memory is taken for the result.
 */
#include "ground/counted_string.h"

#include "ground/raise.h"

std::string JoinStrings(std::string_view a, std::string_view b) {
  // 32767 bytes together still pass; 32768 raise.
  if (a.size() + b.size() > kMaxStringLength) RaiseFailure(FailureCode::kIllegalFunctionCall);
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a);
  joined.append(b);
  return joined;
}
