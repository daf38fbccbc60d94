/*
 * Holds the report of a failure to its exact bytes: a table of codes is formatted at one fixed
 * location, and a separate test varies the location.
 */
#include "failure/failure_report.h"

#include <gtest/gtest.h>

namespace {

const FailureLocation kAt{0x1F80, 0x00BB};

struct ReportCase {
  uint16_t code;
  const char* expected;
};

class ReportBytes : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportBytes, AreExact) {
  EXPECT_EQ(FormatReport(FailureCode{GetParam().code}, kAt), GetParam().expected);
}

// Codes 1 and 255 share the fallback text, so a code without a message still gives a full report.
INSTANTIATE_TEST_SUITE_P(
    NumberedErrors, ReportBytes,
    ::testing::Values(
        ReportCase{53, "\r\nFile not found in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{62, "\r\nInput past end of file in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{70, "\r\nPermission denied in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{1, "\r\nUnprintable error in module KSTRUN   at address 1F80:00BB\r\n"},
        ReportCase{255, "\r\nUnprintable error in module KSTRUN   at address 1F80:00BB\r\n"}));

TEST(ReportLocation, IsFourUpperCaseHexDigitsEach) {
  // 0x0A0B must keep its leading zero.
  EXPECT_EQ(FormatReport(FailureCode::kOverflow, {0x0A0B, 0xC00D}),
            "\r\nOverflow in module KSTRUN   at address 0A0B:C00D\r\n");
}

}  // namespace
