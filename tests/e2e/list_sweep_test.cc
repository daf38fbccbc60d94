// The sweep of bad list files as make test runs it: a short sweep through
// the built program (in the sanitizer build, through the sanitized one)
// keeps every rule, and a program that breaks them fails the sweep.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

const std::string kSweep = std::string(KESTRUNE_TEST_PROGRAMS) + "/list_sweep";

test::RunResult Sweep(const test::ScratchDir& dir, const std::string& binary, const std::string& files) {
  return test::RunProgram({.args = {"--files", files, "--workers", "2", "--seed", "5", "--binary", binary,
                                    "--failures", dir / "failures"},
                           .program = kSweep,
                           .timeoutSeconds = 120});
}

TEST(ListSweep, TheBuiltProgramKeepsEveryRule) {
  test::ScratchDir dir;
  const test::RunResult run = Sweep(dir, KESTRUNE_BINARY, "400");
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("runs that broke a rule: 0"), std::string::npos) << run.output;
}

TEST(ListSweep, AProgramThatShowsNoBannerFailsIt) {
  test::ScratchDir dir;
  const test::RunResult run = Sweep(dir, "/bin/true", "20");
  EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
  EXPECT_TRUE(std::filesystem::exists(dir / "failures/list-0.lst")) << "the list is kept";
}

}  // namespace
