// When a run ends with the key prompt.
#include "driver/end_run.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyPromptRule, OnlyAfterAReportWithBothStreamsOnTheConsole) {
  // Each flag is true when its stream is off the console.
  EXPECT_TRUE(KeyPromptWanted(RunEnd::kReported, false, false));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kReported, true, false));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kReported, false, true));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kReported, true, true));
  // A normal end gets no prompt, even with both streams on the console.
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kNormal, false, false));
}

}  // namespace
