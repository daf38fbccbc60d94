// --help and --version: a command tail that is exactly one of them is
// answered without a run; any other tail names the list file.  Output that
// cannot be written: both programs' answers, and a run that goes on.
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

// An answer that standard output does not take ends with a write error,
// status 1 for --help and --version and 2 for a check, as GNU tools end; a
// run's own output is lost and the run goes on, as on DOS.
TEST(Options, OutputThatCannotBeWritten) {
  test::ScratchDir kit;
  kit.Write("rotate.lst", "1\r\nBBS\r\nmenu\r\nmenua\r\n");
  kit.Write("menua.bbs", "menu a");
  const std::string full = ": write error: No space left on device\n";
  const std::string closed = ": write error: Bad file descriptor\n";
  struct {
    std::string program;
    std::vector<std::string> args;
    bool closed;  ///< standard output closed, else /dev/full
    int status;
    std::string errors;
  } cases[] = {
      {KESTRUNE_BINARY, {"--help"}, false, 1, "kestrune" + full},
      {KESTRUNE_BINARY, {"--version"}, false, 1, "kestrune" + full},
      {KESTRUNE_BINARY, {"--help"}, true, 1, "kestrune" + closed},
      {KESTRUNE_CHECK_BINARY, {"--help"}, false, 1, "kestrune-check" + full},
      {KESTRUNE_CHECK_BINARY, {"-V"}, false, 1, "kestrune-check" + full},
      {KESTRUNE_CHECK_BINARY, {"--version"}, true, 1, "kestrune-check" + closed},
      {KESTRUNE_CHECK_BINARY, {"--at", "04:00:00", "rotate.lst"}, false, 2, "kestrune-check" + full},
      {KESTRUNE_CHECK_BINARY, {"--at", "04:00:00", "rotate.lst"}, true, 2, "kestrune-check" + closed},
      {KESTRUNE_CHECK_BINARY, {"rotate.lst"}, false, 2, "kestrune-check" + full},  // its OK line
      {KESTRUNE_CHECK_BINARY, {"-q", "rotate.lst"}, false, 0, ""},  // a clean list prints nothing under -q
      {KESTRUNE_BINARY, {"rotate.lst"}, false, 0, ""},
      {KESTRUNE_BINARY, {"rotate.lst"}, true, 0, ""},
  };
  for (const auto& c : cases) {
    kit.Write("menu.bbs", "old");
    const test::RunResult run = test::RunProgram({.args = c.args,
                                                  .workingDirectory = kit.path(),
                                                  .stdoutPath = "/dev/full",
                                                  .stdoutClosed = c.closed,
                                                  .program = c.program});
    const std::string shown = c.program + " " + c.args[0] + (c.closed ? " >&-" : " >/dev/full");
    EXPECT_EQ(run.exitCode, c.status) << shown;
    EXPECT_EQ(run.errors, c.errors) << shown;
    if (c.program == KESTRUNE_BINARY && c.args[0] == "rotate.lst") {
      EXPECT_EQ(test::ReadFile(kit / "menu.bbs"), "menu a") << shown << ": the run goes on";
    }
  }
}

}  // namespace
