// The two conversions from a real to a whole number that the program uses:
// rounding down, and rounding to the nearest 16-bit integer with halves to
// even.  Both take the argument in extended precision, so that a product
// such as a random number times 26 is converted exactly as formed, never
// first rounded to single precision.
#pragma once

#include <cstdint>

/// The greatest whole number not above `value`; exact.
long double FloorReal(long double value);

/// `value` rounded to the nearest whole number, a half to the even one.
/// Raises 6 "Overflow" when that lies outside -32768 to 32767 (or `value`
/// is not a number).
int16_t RoundToInt16(long double value);
