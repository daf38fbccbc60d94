#include "list/parse_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ground/raise.h"

namespace {

constexpr int kSignificantDigits = 18;
constexpr long kMaxExponent = 32767;

// The smallest magnitudes that round beyond the largest double and the
// largest single (each maximum plus half a unit in its last place).
constexpr long double kDoubleOverflow = 0x1.fffffffffffff8p1023L;
constexpr double kSingleOverflow = 0x1.ffffffp127;

struct Cursor {
  std::string_view text;
  size_t at = 0;
  bool digits = false;  // a digit was read

  int Peek() const { return at < text.size() ? static_cast<unsigned char>(text[at]) : -1; }
  void Skip() { ++at; }
};

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Blanks, tabs, LFs and CRs between the characters of a decimal number.
void SkipIgnorable(Cursor& cursor) {
  for (int c = cursor.Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = cursor.Peek())
    cursor.Skip();
}

// Consumes an optional sign; true for a minus.
bool TakeSign(Cursor& cursor) {
  const int c = cursor.Peek();
  if (c != '+' && c != '-') return false;
  cursor.Skip();
  return c == '-';
}

bool RadixDigit(int c, unsigned radix, unsigned& digit) {
  if (IsDigit(c))
    digit = static_cast<unsigned>(c - '0');
  else if (c >= 'A' && c <= 'F')
    digit = static_cast<unsigned>(c - 'A' + 10);
  else if (c >= 'a' && c <= 'f')
    digit = static_cast<unsigned>(c - 'a' + 10);
  else
    return false;
  return digit < radix;
}

// &H hexadecimal, &O or & octal.  Digits beyond 32 bits wrap around.
double RadixValue(Cursor& cursor) {
  cursor.Skip();
  unsigned radix = 8;
  const int letter = cursor.Peek();
  if (letter == 'H' || letter == 'h') {
    radix = 16;
    cursor.Skip();
  } else if (letter == 'O' || letter == 'o') {
    cursor.Skip();
  }
  const bool negative = TakeSign(cursor);
  uint32_t value = 0;
  for (unsigned digit = 0; RadixDigit(cursor.Peek(), radix, digit); cursor.Skip()) {
    value = value * radix + digit;
    cursor.digits = true;
  }
  if (negative) value = 0u - value;
  if (value <= 0xFFFF) return static_cast<int16_t>(value);
  return static_cast<int32_t>(value);
}

// The significant digits of a decimal number and the power of ten that
// their last one stands at.
struct Digits {
  uint64_t mantissa = 0;
  int count = 0;
  long scale = 0;
};

void AddDigit(Digits& digits, unsigned digit, bool afterPoint) {
  if (digits.count == 0 && digit == 0) {
    if (afterPoint) --digits.scale;
  } else if (digits.count < kSignificantDigits) {
    digits.mantissa = digits.mantissa * 10 + digit;
    ++digits.count;
    if (afterPoint) --digits.scale;
  } else if (!afterPoint) {
    ++digits.scale;
  }
}

long ExponentValue(Cursor& cursor) {
  SkipIgnorable(cursor);
  const bool negative = TakeSign(cursor);
  long exponent = 0;
  for (SkipIgnorable(cursor); IsDigit(cursor.Peek()); SkipIgnorable(cursor)) {
    exponent = std::min(exponent * 10 + (cursor.Peek() - '0'), kMaxExponent);
    cursor.Skip();
  }
  return negative ? -exponent : exponent;
}

// Ten to the power `n`, exact up to 10^27.
long double PowerOfTen(long n) {
  long double result = 1, base = 10;
  for (; n > 0; n >>= 1) {
    if (n & 1) result *= base;
    base *= base;
  }
  return result;
}

// The mantissa scaled in extended precision, rounded to double.
double Scaled(uint64_t mantissa, long power) {
  if (mantissa == 0) return 0;
  const long double power10 = PowerOfTen(power < 0 ? -power : power);
  const auto exact = static_cast<long double>(mantissa);
  const long double value = power < 0 ? exact / power10 : exact * power10;
  if (value >= kDoubleOverflow) RaiseFailure(FailureCode::kOverflow);
  return static_cast<double>(value);
}

double DecimalValue(Cursor& cursor, bool& whole) {
  SkipIgnorable(cursor);
  const bool negative = TakeSign(cursor);
  Digits digits;
  bool point = false;
  for (SkipIgnorable(cursor);; SkipIgnorable(cursor)) {
    const int c = cursor.Peek();
    if (IsDigit(c)) {
      AddDigit(digits, static_cast<unsigned>(c - '0'), point);
      cursor.digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    cursor.Skip();
  }
  long exponent = 0;
  const int letter = cursor.Peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    cursor.Skip();
    exponent = ExponentValue(cursor);
    whole = false;
  }
  if (point) whole = false;
  const double magnitude = Scaled(digits.mantissa, digits.scale + exponent);
  return negative ? -magnitude : magnitude;
}

// % and & demand a whole number, written without point or exponent, in the
// 16-bit or 32-bit range.
void CheckSuffix(Cursor& cursor, double value, bool whole) {
  while (cursor.Peek() == '\t' || cursor.Peek() == '\n') cursor.Skip();
  const int suffix = cursor.Peek();
  if (suffix == '%' && !(whole && value >= -32768.0 && value <= 32767.0)) RaiseFailure(FailureCode::kTypeMismatch);
  if (suffix == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0))
    RaiseFailure(FailureCode::kTypeMismatch);
}

}  // namespace

float ParseNumber(std::string_view text, bool* digits) {
  Cursor cursor{text};
  while (cursor.Peek() == ' ' || cursor.Peek() == '\t' || cursor.Peek() == '\n') cursor.Skip();
  bool whole = true;
  const double value = cursor.Peek() == '&' ? RadixValue(cursor) : DecimalValue(cursor, whole);
  CheckSuffix(cursor, value, whole);
  if (std::fabs(value) >= kSingleOverflow) RaiseFailure(FailureCode::kOverflow);
  if (digits) *digits = cursor.digits;
  return static_cast<float>(value);
}
