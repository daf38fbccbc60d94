// --help and --version: a command tail that is exactly one of them is
// answered without a run; any other tail names the list file.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

test::RunResult RunWithTail(std::vector<std::string> args) {
  test::ScratchDir dir;
  return test::RunProgram({.args = std::move(args), .workingDirectory = dir.path()});
}

TEST(Options, HelpPrintsTheUsageWithoutTheBanner) {
  const test::RunResult run = RunWithTail({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output.rfind("kestrune rotates BBS screens", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("Usage: kestrune LISTFILE\n"), std::string::npos);
  EXPECT_NE(run.output.find("KESTRUNE_DRIVES"), std::string::npos);
  EXPECT_EQ(run.output.find('\xD6'), std::string::npos);  // the banner's first byte
  EXPECT_EQ(run.errors, "");
}

TEST(Options, VersionPrintsTheProjectVersion) {
  const test::RunResult run = RunWithTail({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "kestrune " KESTRUNE_VERSION "\nkestrune rotates BBS screens, drawing one at random from a rotation list.\n");
  EXPECT_EQ(run.errors, "");
}

TEST(Options, AnyOtherTailIsAListFileName) {
  const std::vector<std::string> tails[] = {{"--helpx"}, {"--help", "extra"}, {" --help"}, {"--HELP"},
                                            {"--version", ""}, {"-h"}};
  for (const std::vector<std::string>& tail : tails) {
    const test::RunResult run = RunWithTail(tail);
    EXPECT_EQ(run.exitCode, 0) << tail[0];
    ASSERT_EQ(run.output.substr(0, 1), "\xD6") << tail[0];
    EXPECT_NE(run.output.find("File not found"), std::string::npos) << tail[0];
  }
}

}  // namespace
