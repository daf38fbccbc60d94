#include "failure/report.h"

#include <gtest/gtest.h>

#include "failure/end_run.h"
#include "failure/message_catalogue.h"

namespace {

const FailureLocation kAt{0x1F80, 0x00BB};

struct ReportCase {
  FailureCode code;
  const char* expected;
};

class ReportBytes : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportBytes, AreExact) {
  EXPECT_EQ(FormatReport(GetParam().code, kAt), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryClass, ReportBytes,
    ::testing::Values(
        ReportCase{53, "\r\nFile not found in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{62, "\r\nInput past end of file in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{0x9000, "\r\nString space corrupt in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{0x9007, "\r\nOut of stack space in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{0x9800, "\r\nRequires DOS 2.10 or later"},
        ReportCase{0x9804, "\r\nFar heap corrupt"},
        ReportCase{0x9A02, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n"},
        ReportCase{0x9A00, "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
        ReportCase{1, "\r\nUnprintable error in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{255, "\r\nUnprintable error in module KSTRUN   at address 1F80:00BB\r\n"}));

TEST(ReportLocation, IsFourUpperCaseHexDigitsEach) {
  EXPECT_EQ(FormatReport(kOverflow, {0x0A0B, 0xC00D}),
            "\r\nOverflow in module KSTRUN   at address 0A0B:C00D\r\n");
}

TEST(FailureClasses, FollowTheCodeRanges) {
  EXPECT_EQ(ClassOf(1), FailureClass::kNumbered);
  EXPECT_EQ(ClassOf(255), FailureClass::kNumbered);
  EXPECT_EQ(ClassOf(0x9000), FailureClass::kFatal);
  EXPECT_EQ(ClassOf(0x93FF), FailureClass::kFatal);
  EXPECT_EQ(ClassOf(0x9800), FailureClass::kStartUp);
  EXPECT_EQ(ClassOf(0x99FF), FailureClass::kStartUp);
  EXPECT_EQ(ClassOf(0x9A00), FailureClass::kLowLevel);
  EXPECT_EQ(ClassOf(0x9AFF), FailureClass::kLowLevel);
}

TEST(KeyPromptRule, OnlyAfterAReportWithBothStreamsOnTheConsole) {
  EXPECT_TRUE(KeyPromptWanted(RunEnd::kReported, false, false));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kReported, true, false));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kReported, false, true));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kReported, true, true));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kNormal, false, false));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kStartUp, false, false));
  EXPECT_FALSE(KeyPromptWanted(RunEnd::kLowLevel, false, false));
  EXPECT_EQ(RunEndFor(0x9000), RunEnd::kReported);
  EXPECT_EQ(RunEndFor(0x9803), RunEnd::kStartUp);
  EXPECT_EQ(RunEndFor(0x9A03), RunEnd::kLowLevel);
}

}  // namespace
