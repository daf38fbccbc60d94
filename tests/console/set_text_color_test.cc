/*
 * Sets colours through SetTextColor and reads the result back from the global Console, which the
 * fixture resets before and after each test so that no state leaks between them.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/console_state.h"
#include "ground/raise.h"

namespace {

class SetTextColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsoleState();
    Console.OutputRedirected = true;
  }
  void TearDown() override { ResetConsoleState(); }
};

TEST_F(SetTextColorTest, FormsTheAttributeByte) {
  // Foreground 19 is 16 + 3: the 16 moves to bit 7, so 19 on 1 gives 0x80 + 0x10 + 0x03 = 0x93.
  // Background 9 loses its bit 3 in the attribute, yet Console.Background keeps 9.
  struct {
    unsigned fg, bg;
    uint8_t attribute;
  } cases[] = {{3, 1, 0x13}, {19, 1, 0x93}, {3, 9, 0x13}, {7, 0, 0x07}, {31, 15, 0xFF}, {16, 8, 0x80}};
  for (const auto& c : cases) {
    SetTextColor(c.fg, c.bg);
    EXPECT_EQ(Console.Attribute, c.attribute) << c.fg << " on " << c.bg;
    EXPECT_EQ(Console.Foreground, c.fg);
    EXPECT_EQ(Console.Background, c.bg);
  }
  EXPECT_TRUE(Console.Started);
}

TEST_F(SetTextColorTest, OutOfRangeRaisesIllegalFunctionCallAndChangesNothing) {
  SetTextColor(3, 1);
  // The first values past each range, 0 to 31 and 0 to 15.
  for (auto [fg, bg] : {std::pair{32u, 0u}, std::pair{0u, 16u}}) {
    try {
      SetTextColor(fg, bg);
      FAIL() << "no failure for " << fg << " on " << bg;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
    }
    EXPECT_EQ(Console.Attribute, 0x13);
    EXPECT_EQ(Console.Foreground, 3);
    EXPECT_EQ(Console.Background, 1);
  }
}

}  // namespace
