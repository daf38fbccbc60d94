// The options after a serial port's name in a list file name.
#include "dos/serial_options.h"

#include <gtest/gtest.h>

namespace {

struct OptionCase {
  const char* options;
  bool valid;
  // Left at its default in the refused cases, where it is not compared.
  host::SerialSettings settings{};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OptionCase; a failure then shows the option text.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << '"' << c.options << '"'; }

class SerialOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SerialOptions, AreReadInTheUsualForm) {
  const OptionCase& c = GetParam();
  host::SerialSettings settings;
  ASSERT_EQ(dos::ParseSerialOptions(c.options, settings), c.valid);
  // After a refusal the test expects nothing of the settings.
  if (!c.valid) return;
  EXPECT_EQ(settings.speed, c.settings.speed);
  EXPECT_EQ(settings.parity, c.settings.parity);
  EXPECT_EQ(settings.dataBits, c.settings.dataBits);
  EXPECT_EQ(settings.stopBits, c.settings.stopBits);
}

// A part that is empty or absent takes its default from 9600,N,8,1, so ",,5" changes the data bits
// alone. Blanks around a part and small letters are accepted. A comma after the fourth part is
// refused even with nothing behind it.
INSTANTIATE_TEST_SUITE_P(
    Options, SerialOptions,
    ::testing::Values(OptionCase{"", true, {9600, 'N', 8, 1}},
                      OptionCase{"9600,N,8,1", true, {9600, 'N', 8, 1}},
                      OptionCase{"19200,e,7,2", true, {19200, 'E', 7, 2}},
                      OptionCase{" 2400 , O ", true, {2400, 'O', 8, 1}},
                      OptionCase{",,5", true, {9600, 'N', 5, 1}},
                      OptionCase{"115200,M", true, {115200, 'M', 8, 1}},
                      OptionCase{"300,S,6,1", true, {300, 'S', 6, 1}},
                      OptionCase{"FAST", false}, OptionCase{"12345", false},
                      OptionCase{"9600,X", false}, OptionCase{"9600,NO", false},
                      OptionCase{"9600,N,9", false}, OptionCase{"9600,N,8,3", false},
                      OptionCase{"9600,N,8,1,RS", false}, OptionCase{"9600,N,8,1,", false}));

}  // namespace
