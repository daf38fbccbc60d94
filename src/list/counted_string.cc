/*
 * Joins two strings under a length limit and upper-cases ASCII letters alone, leaving other bytes
 * as they are.
 */
#include "list/counted_string.h"

#include "failure/failure.h"

std::string JoinStrings(std::string_view a, std::string_view b) {
  // Checked before anything is allocated; a sum equal to the limit passes.
  if (a.size() + b.size() > kMaxStringLength) RaiseFailure(kIllegalFunctionCall);
  std::string joined;
  joined.reserve(a.size() + b.size());
  joined.append(a);
  joined.append(b);
  return joined;
}

char UpperCaseChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCaseChar(c);
  return upper;
}
