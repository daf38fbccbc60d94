// The value of a number field.  Text where a number is due is no error:
// a field that does not begin with a number reads as 0.  The number syntax
// (radix prefixes, exponents, type suffixes, rounding): docs/list-format.md.
#pragma once

#include <string_view>

/// The single-precision value of number field `text`.  Raises 6 "Overflow"
/// for a magnitude beyond single precision and 13 "Type mismatch" for a
/// % or & suffix the value does not fit.  `digits`, where given, tells
/// whether a digit was read: without one the text is no number.
float ParseNumber(std::string_view text, bool* digits = nullptr);
