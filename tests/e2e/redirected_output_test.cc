// The program's output with standard output redirected: the exact bytes.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

std::string Framed(const std::string& title) {
  size_t spare = 78 - title.size();
  return "\xBA" + std::string((spare + 1) / 2, ' ') + title + std::string(spare / 2, ' ') + "\xBA\r\n";
}

std::string ExpectedBanner() {
  return "\xD6" + std::string(78, '\xC4') + "\xB7\r\n" + Framed("Kestrune") +
         Framed("Version 1.0 - Released October 21, 1991") + Framed("") + "\xD3" +
         std::string(78, '\xC4') + "\xBD\r\n" + std::string(80, ' ') + "\r\n";
}

TEST(RedirectedOutput, BeginsWithThe492BannerBytes) {
  std::string banner = ExpectedBanner();
  ASSERT_EQ(banner.size(), 492u);
  test::ScratchDir dir;
  test::RunResult run = test::RunProgram({.args = {"x"}, .workingDirectory = dir.path()});
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_GE(run.output.size(), banner.size());
  EXPECT_EQ(run.output.substr(0, 492), banner);
  EXPECT_EQ(run.output.substr(0, 3), "\xD6\xC4\xC4");
  EXPECT_EQ(run.errors, "");
}

TEST(RedirectedOutput, No87ValueIsEchoedFirst) {
  test::ScratchDir dir;
  test::RunResult run = test::RunProgram(
      {.args = {"x"}, .workingDirectory = dir.path(), .env = {"NO87=  Coprocessor ignored"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output.substr(0, 21), "Coprocessor ignored\r\n");
  EXPECT_EQ(run.output.substr(21, 492), ExpectedBanner());
}

TEST(RedirectedOutput, BlankNo87ValueIsNotEchoed) {
  test::ScratchDir dir;
  test::RunResult run =
      test::RunProgram({.args = {"x"}, .workingDirectory = dir.path(), .env = {"NO87=   "}});
  EXPECT_EQ(run.output.substr(0, 492), ExpectedBanner());
}

}  // namespace
