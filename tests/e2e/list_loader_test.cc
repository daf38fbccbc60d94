// The built program loading its rotation list from real files, with its
// output redirected: what follows the banner, byte for byte.
#include <gtest/gtest.h>

#include <fstream>

#include "ground/counted_string.h"
#include "ground/letter_case.h"
#include "support/reader_fixture.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// Output is cut by this length and never searched for the banner's text, so a banner even one byte
// longer or shorter shifts every exact comparison below.
constexpr size_t kBannerBytes = 492;

// Everything the run wrote after the banner.
std::string AfterBanner(const test::RunResult& run) {
  EXPECT_GE(run.output.size(), kBannerBytes);
  // The expectation above does not stop the test, and substr throws when its start lies past the
  // end. Short output therefore comes back whole, and the failure shows what was printed.
  return run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes);
}

// The offset tells apart the places where a run can stop: the tests below expect 00B3 for a list
// that cannot be opened and 0182 for one that runs out among its entries.
std::string Report(const char* text, const char* offset) {
  return std::string("\r\n") + text + " in module KSTRUN   at address 1F80:" + offset + "\r\n";
}

class ListLoad : public ::testing::Test {
 protected:
  test::RunResult Run(std::vector<std::string> args) {
    return test::RunProgram({.args = std::move(args), .workingDirectory = dir_.path()});
  }

  test::ScratchDir dir_;
};

TEST_F(ListLoad, MissingListIsReportedAndEndsWithZero) {
  const test::RunResult run = Run({"nosuch.lst"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), Report("File not found", "00B3"));
}

TEST_F(ListLoad, EmptyCommandTailIsABadFileName) {
  const test::RunResult run = Run({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), Report("Bad file name or number", "00B3"));
}

TEST_F(ListLoad, ListThatEndsTooEarly) {
  // The count promises three entries after the keyword and the target MENU, but only MENUA and
  // MENUB follow, so the read of the third meets the end of the file.
  dir_.Write("rotate.lst", "3\r\nBOTH\r\nMENU\r\nMENUA\r\nMENUB\r\n");
  const test::RunResult run = Run({"rotate.lst"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), Report("Input past end of file", "0182"));
}

// The count alone: reading one field more would end in a report.
TEST_F(ListLoad, MoreThan25EntriesPrintTheLimitLineAfterTheBanner) {
  dir_.Write("rotate.lst", "26\r\n");
  const test::RunResult run = Run({"rotate.lst"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), "Only 25 files may be swapped by Kestrune\r\n");
}

TEST_F(ListLoad, LowerCaseListIsFoundThroughTheUpperCasedTail) {
  dir_.Write("bbs/rotate.lst", "26\r\n");
  EXPECT_EQ(AfterBanner(Run({"Bbs\\Rotate.Lst"})), "Only 25 files may be swapped by Kestrune\r\n");
  // With a single entry the draw has one possible result, so the new content of menu.scr can be
  // stated without fixing the clock.
  dir_.Write("bbs/full.lst", "1\r\nSCR\r\nMENU\r\nMENUA\r\n");
  dir_.Write("menu.scr", "old menu");
  dir_.Write("menua.scr", "new menu");
  const test::RunResult run = Run({"bbs/full.lst"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), "");
  EXPECT_EQ(test::ReadFile(dir_ / "menu.scr"), "new menu");
}

// Trailing blanks, as batch files and event lines leave them, that reach a
// ninth character begin an empty extension, which is no extension.
TEST_F(ListLoad, TrailingBlanksThatReachANinthCharacterFindTheNameWithoutThem) {
  // Each file holds only a count over the limit, so the limit line proves that the name was found
  // and the file read. "LISTFILE " has its blank as the ninth character; "ROTATE   " reaches nine
  // with its third blank.
  for (const char* name : {"listfile", "subdir12/rot.lst", "rotate", "rot"}) dir_.Write(name, "26\r\n");
  for (const char* tail : {"LISTFILE ", "listfile  ", "SUBDIR12 \\ROT.LST", "ROTATE   ", "ROT.", "rot. "}) {
    const test::RunResult run = Run({tail});
    EXPECT_EQ(run.exitCode, 0) << tail;
    EXPECT_EQ(AfterBanner(run), "Only 25 files may be swapped by Kestrune\r\n") << '"' << tail << '"';
  }
}

TEST_F(ListLoad, DosWrittenListLoads) {
  for (const char* name : {"menu.bbs", "menu.scr", "menua.bbs", "menua.scr"})
    dir_.Write(std::string("screens/") + name, name);
  const std::string screens = UpperCase(test::DosSpelling(dir_ / "screens"));
  test::ScratchDir bbs;
  // The stream is a temporary, closed at the end of this statement, so the list is complete on
  // disk before the run opens it. It lies outside the run's working directory.
  std::ofstream(bbs.path() + "/rotate.lst", std::ios::binary)
      << "1\r\nBOTH\r\n" + screens + "\\MENU\r\n" + screens + "\\MENUA\r\n\x1a";
  const test::RunResult run = Run({test::DosSpelling(bbs.path() + "/rotate.lst")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), "");
}

}  // namespace
