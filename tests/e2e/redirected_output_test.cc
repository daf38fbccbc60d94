// The program's output with standard output redirected: the exact bytes.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// Centres the title in 78 columns, with the odd blank on the left: the 39 characters of the
// version line leave 39 blanks, 20 before it and 19 after. A title must not exceed 78 bytes, since
// the unsigned subtraction would wrap.
std::string Framed(const std::string& title) {
  size_t spare = 78 - title.size();
  return "\xBA" + std::string((spare + 1) / 2, ' ') + title + std::string(spare / 2, ' ') + "\xBA\r\n";
}

// Six lines of 82 bytes each, 80 columns plus CR LF, which gives 492: the top edge, three framed
// titles, the bottom edge and a line of blanks.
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
  // The two leading blanks of the value are dropped, leaving 19 characters plus CR LF, so the
  // banner starts at offset 21.
  EXPECT_EQ(run.output.substr(0, 21), "Coprocessor ignored\r\n");
  EXPECT_EQ(run.output.substr(21, 492), ExpectedBanner());
}

TEST(RedirectedOutput, BlankNo87ValueIsNotEchoed) {
  test::ScratchDir dir;
  test::RunResult run =
      test::RunProgram({.args = {"x"}, .workingDirectory = dir.path(), .env = {"NO87=   "}});
  // A value of blanks alone must not leave even an empty line ahead of the banner.
  EXPECT_EQ(run.output.substr(0, 492), ExpectedBanner());
}

// Started with a standard stream closed, a run holds it on /dev/null
// before it opens anything, so no screen it writes takes the stream's
// number: at the first block written, descriptors 0 to 2 name no stand-in,
// and the new screens hold their sources' bytes alone.
TEST(RedirectedOutput, AClosedStandardStreamIsHeldSoNoScreenTakesItsPlace) {
  struct {
    const char* closing;
    std::string closed;  // the streams closed
  } cases[] = {{"<&-", "0"}, {">&-", "1"}, {"2>&-", "2"}, {"<&- >&- 2>&-", "012"}};
  for (const auto& c : cases) {
    test::ScratchDir dir;
    dir.Write("e1.bbs", "new bbs\r\n");
    dir.Write("e1.scr", "new scr\r\n");
    dir.Write("menu.bbs", "old bbs\r\n");
    dir.Write("menu.scr", "old scr\r\n");
    dir.Write("rot.lst", "1\r\nBOTH\r\nMENU\r\nE1\r\n");
    // The shell takes the program's path as $0 and applies the closing redirection to its own
    // exec, so the program starts in the shell's place with that stream already closed.
    const test::RunResult run = test::RunProgram(
        {.args = {"-c", "exec \"$0\" rot.lst " + std::string(c.closing),
                  std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults"},
         .workingDirectory = dir.path(),
         .env = {"KESTRUNE_BEFORE=write:1:for n in 0 1 2; do readlink /proc/$PPID/fd/$n; done >streams"},
         .program = "/bin/sh"});
    EXPECT_EQ(run.exitCode, 0) << c.closing << run.errors;
    std::string streams = test::ReadFile(dir / "streams");
    for (char n : std::string("012")) {
      // readlink prints one line for each descriptor in the order 0, 1, 2, so the first line left
      // belongs to n and is erased at the end of each pass.
      const std::string line = streams.substr(0, streams.find('\n'));
      if (c.closed.find(n) != std::string::npos) {
        EXPECT_EQ(line, "/dev/null") << c.closing << ": " << n;
      }
      EXPECT_EQ(line.find(".kestrune-"), std::string::npos) << c.closing << ": " << n;
      streams.erase(0, line.size() + 1);
    }
    EXPECT_EQ(test::ReadFile(dir / "menu.bbs"), "new bbs\r\n") << c.closing;
    EXPECT_EQ(test::ReadFile(dir / "menu.scr"), "new scr\r\n") << c.closing;
    // With descriptor 1 closed the banner goes to /dev/null, so there is output to compare only in
    // the other cases.
    if (c.closed.find('1') == std::string::npos) {
      EXPECT_EQ(run.output.substr(0, 3), "\xD6\xC4\xC4") << c.closing;
    }
  }
}

}  // namespace
