// Counted strings: a 16-bit length and up to 32767 bytes of code page 437,
// NUL included.  Held in std::string; JoinStrings keeps the limit.
#pragma once

#include <string>
#include <string_view>

/// The longest text a counted string holds.
constexpr size_t kMaxStringLength = 32767;

/// `a` followed by `b`.  Raises 5 "Illegal function call" when the result
/// would be longer than a counted string holds.
std::string JoinStrings(std::string_view a, std::string_view b);
