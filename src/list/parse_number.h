// The value of a number field.
//
// Text where a number is due is no error: a field that does not begin with
// a number reads as 0, and one that begins with a number reads as that
// number, whatever follows it.  Only a magnitude out of range or a type
// suffix that the value does not fit makes a number fail.
#pragma once

#include <string_view>

/// The single-precision value of number field `text`:
///   - leading blanks, tabs and LFs skipped;
///   - &H hexadecimal, &O or & octal digits, with an optional sign after
///     the prefix; the value wraps to 32 bits, and one from 0 to FFFF is
///     taken as a signed 16-bit number (so &HFFFF is -1);
///   - else a decimal number: sign, digits with at most one point, an
///     exponent after E or D (saturating at 32767), blanks, tabs, LFs and
///     CRs between them ignored; the first 18 significant digits make the
///     value, formed in extended precision and rounded to double, ties to
///     even;
///   - a suffix # or ! is accepted; % and & raise 13 "Type mismatch" unless
///     the number is whole, written without point or exponent, and within
///     the signed 16-bit or 32-bit range;
///   - the result rounded to single precision, ties to even, denormals
///     kept.  A magnitude beyond double, or beyond single once rounded,
///     raises 6 "Overflow"; one too small becomes 0.
float ParseNumber(std::string_view text);
