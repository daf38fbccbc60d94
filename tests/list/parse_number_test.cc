// The value of a number field: radix prefixes, the decimal form, rounding,
// range and type suffixes.
#include "list/parse_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/reader_fixture.h"

namespace {

// The value is not looked at when an error is expected, so the 0 in those rows is only a filler.
struct NumberCase {
  const char* text;
  float value;
  uint16_t error = 0;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class NumberValue : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberValue, IsExact) {
  const NumberCase& c = GetParam();
  // No case expects this number, so a call that returns nothing useful cannot pass by chance.
  float value = -12345.0f;
  EXPECT_EQ(test::RaisedBy([&] { value = ParseNumber(c.text); }), c.error) << c.text;
  if (c.error == 0) {
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Tabs and LFs between digits are skipped, so "1\t2\n3" is 123. An exponent without digits counts
// as zero, which makes "3E" 3, and a second point ends the number.
INSTANTIATE_TEST_SUITE_P(
    Decimal, NumberValue,
    ::testing::Values(NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"-", 0}, NumberCase{".", 0},
                      NumberCase{"2.5", 2.5f}, NumberCase{"-3", -3}, NumberCase{"+.5", 0.5f},
                      NumberCase{"1D2", 100}, NumberCase{"1e+2", 100}, NumberCase{"3E", 3},
                      NumberCase{"1E-2", 0.01f}, NumberCase{"0.1", 0.1f}, NumberCase{"1.2.3", 1.2f},
                      NumberCase{"12abc", 12}, NumberCase{"\t\n 7", 7}, NumberCase{"1\t2\n3", 123},
                      NumberCase{"1\tE\t2", 100}, NumberCase{"000.00025", 0.00025f},
                      NumberCase{"1.5#", 1.5f}, NumberCase{"1.5!", 1.5f}));

// Digits beyond the eighteenth count only for the magnitude, the value is
// rounded to double before single, and ties go to even.
INSTANTIATE_TEST_SUITE_P(
    Rounding, NumberValue,
    ::testing::Values(NumberCase{"16777217", 16777216}, NumberCase{"16777219", 16777220},
                      NumberCase{"16777217.0000000000001", 16777216},
                      NumberCase{"1.00000005960464481", 1.0f},
                      NumberCase{"3.4028235E38", FLT_MAX}, NumberCase{"3.40282356E38", FLT_MAX},
                      NumberCase{"1E-45", std::nextafter(0.0f, 1.0f)}, NumberCase{"1E-50", 0},
                      NumberCase{"1E-400", 0}, NumberCase{"0E99999", 0}, NumberCase{"1E-99999", 0}));

// The limit is applied after rounding: 3.40282356E38 still rounds down to FLT_MAX in the cases
// above, while 3.40282357E38 lies past the halfway point to the next power of two and raises 6.
INSTANTIATE_TEST_SUITE_P(
    Overflow, NumberValue,
    ::testing::Values(NumberCase{"1E39", 0, 6}, NumberCase{"-1E39", 0, 6},
                      NumberCase{"3.40282357E38", 0, 6}, NumberCase{"1E309", 0, 6},
                      NumberCase{"1E99999999", 0, 6},
                      NumberCase{"100000000000000000000000000000000000000000", 0, 6}));

// Values that fit 16 bits are taken as signed 16-bit numbers, so &HFFFF is -1; larger ones use 32
// bits, so &H10000 is 65536. Only the low 32 bits are kept, which makes &H100000001 equal to 1. E
// is a digit here: &H1E5 is 256 + 224 + 5 = 485.
INSTANTIATE_TEST_SUITE_P(
    Radix, NumberValue,
    ::testing::Values(NumberCase{"&H1A", 26}, NumberCase{"&h1a", 26}, NumberCase{"&17", 15},
                      NumberCase{"&O17", 15}, NumberCase{"&o-17", -15}, NumberCase{"&-17", -15},
                      NumberCase{"&HFFFF", -1}, NumberCase{"&H8000", -32768},
                      NumberCase{"&H10000", 65536}, NumberCase{"&HFFFFFFFF", -1},
                      NumberCase{"&H-1A", -26}, NumberCase{"&H-1", -1}, NumberCase{"&H", 0},
                      NumberCase{"&9", 0}, NumberCase{"&H1G2", 1}, NumberCase{"&H1 2", 1},
                      NumberCase{"&H1E5", 485}, NumberCase{"&H100000001", 1}));

// A % demands a 16-bit integer and a & a 32-bit one. A point or an exponent is refused with 13
// even if the value is whole, as in 2.0% and 1E2%. The range is checked before the result becomes
// a float: 2147483647& passes and only then rounds to 2147483648. In "25x%" the x ends the number,
// so the suffix is not seen.
INSTANTIATE_TEST_SUITE_P(
    Suffix, NumberValue,
    ::testing::Values(NumberCase{"25%", 25}, NumberCase{"-32768%", -32768}, NumberCase{"32768%", 0, 13},
                      NumberCase{"2.5%", 0, 13}, NumberCase{"2.0%", 0, 13}, NumberCase{"1E2%", 0, 13},
                      NumberCase{"E5%", 0, 13}, NumberCase{"%", 0}, NumberCase{"25\t%", 25},
                      NumberCase{"2147483647&", 2147483648.0f}, NumberCase{"2147483648&", 0, 13},
                      NumberCase{"-2147483648&", -2147483648.0f}, NumberCase{"1.5&", 0, 13},
                      NumberCase{"&HFFFF%", -1}, NumberCase{"&H10000%", 0, 13},
                      NumberCase{"&HFFFFFFFF&", -1}, NumberCase{"25%x", 25}, NumberCase{"25x%", 25}));

// Text that reads as 0 for want of a digit is told from a 0 written.
TEST(NumberValue, SaysWhetherADigitWasRead) {
  // The 5 in "E5" belongs to an exponent and the 9 in "&9" is not octal, so neither counts as a
  // digit read.
  for (const auto& [text, number] : std::initializer_list<std::pair<const char*, bool>>{
           {"abc", false}, {"", false}, {"-", false}, {".", false}, {"&H", false}, {"&9", false}, {"E5", false},
           {"-0", true}, {"0", true}, {"+.5", true}, {"&H1A", true}, {"&-17", true}, {" \t7x", true}}) {
    // The flag starts as the opposite of the expected answer, so a call that leaves it alone
    // fails.
    bool digits = !number;
    ParseNumber(text, &digits);
    EXPECT_EQ(digits, number) << '"' << text << '"';
  }
}

}  // namespace
