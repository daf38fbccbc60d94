// A list file with a long host name, named on the command line as the host
// spells it: found when its DOS form finds nothing.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

constexpr size_t kBannerBytes = 492;

std::string AfterBanner(const test::RunResult& run) {
  return run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes);
}

std::string Report(const char* text) {
  return std::string("\r\n") + text + " in module KSTRUN   at address 1F80:00B3\r\n";
}

// The menu and two alternatives; a list naming alternative n is written by
// WriteList.
class LongListName : public ::testing::Test {
 protected:
  LongListName() {
    dir_.Write("menu.bbs", "old menu");
    dir_.Write("menu1.bbs", "menu one");
    dir_.Write("menu2.bbs", "menu two");
  }

  void WriteList(const std::string& name, int entry) {
    dir_.Write(name, "1\r\nBBS\r\n" + dir_.path() + "/menu\r\n" + dir_.path() + "/menu" + std::to_string(entry) +
                         "\r\n");
  }

  test::RunResult Run(const std::string& list, const std::string& cwd = "") {
    return test::RunProgram({.args = {list}, .workingDirectory = cwd.empty() ? dir_.path() : cwd});
  }

  test::RunResult Check(const std::string& list) {
    return test::RunProgram({.args = {list}, .workingDirectory = dir_.path(), .program = KESTRUNE_CHECK_BINARY});
  }

  std::string Menu() const { return test::ReadFile(dir_ / "menu.bbs"); }

  test::ScratchDir dir_;
};

TEST_F(LongListName, NameAsTypedIsOpenedWhenItsDosFormFindsNoFile) {
  struct Case {
    const char* onDisk;
    const char* typed;
  };
  const Case cases[] = {
      {"logon-screens.lst", "logon-screens.lst"},   // DOS form: a second point, a bad file name
      {"Logon-Screens.LST", "logon-screens.lst"},   // found without regard to case
      {"nightowl/ansi.lst", "nightowl/ansi.lst"},   // eight letters: the DOS form finds it already
      {"night-owl-bbs/ansi.lst", "night-owl-bbs/ansi.lst"},  // a long directory: path not found in DOS form
      {"night-owl-bbs/ansi.lst", "Night-Owl-BBS\\ANSI.LST"},
      {"lists/abcdefghijk", "lists/abcdefghijk"},  // DOS form ABCDEFGH.IJK: file not found
  };
  for (const Case& c : cases) {
    dir_.Write("menu.bbs", "old menu");
    WriteList(c.onDisk, 1);
    const test::RunResult run = Run(c.typed);
    EXPECT_EQ(run.exitCode, 0) << c.typed;
    EXPECT_EQ(AfterBanner(run), "") << c.typed;
    EXPECT_EQ(Menu(), "menu one") << c.typed;
  }
  // Through a relative path from another directory, too.
  dir_.Write("menu.bbs", "old menu");
  dir_.Write("elsewhere/.keep", "");
  EXPECT_EQ(AfterBanner(Run("../logon-screens.lst", dir_ / "elsewhere")), "");
  EXPECT_EQ(Menu(), "menu one");
}

// A name typed at a shell is UTF-8: its bytes are the host's, not code
// page 437, for the run and the checker alike, and letter case still
// does not matter.
TEST_F(LongListName, Utf8NamesAsTyped) {
  const std::pair<const char*, const char*> cases[] = {
      {"écrans-été.lst", "écrans-été.lst"},
      {"été/x.lst", "été/x.lst"},
      {"écrans-été.lst", "ÉCRANS-ÉTÉ.LST"},
  };
  for (const auto& [onDisk, typed] : cases) {
    dir_.Write("menu.bbs", "old menu");
    WriteList(onDisk, 1);
    EXPECT_EQ(AfterBanner(Run(typed)), "") << typed;
    EXPECT_EQ(Menu(), "menu one") << typed;
    const test::RunResult check = Check(typed);
    EXPECT_EQ(check.output, std::string(typed) + ": OK, 1 entry\n") << typed;
    EXPECT_EQ(check.exitCode, 0) << typed;
    // The findings name the list as typed.
    WriteList(onDisk, 3);
    EXPECT_EQ(Check(typed).output.rfind(std::string(typed) + ":4: entry 1: ", 0), 0u) << typed;
  }
}

// The DOS form's list names an alternative that exists, the typed one's
// one that does not: the run copies and the checker finds nothing.
TEST_F(LongListName, DosFormWinsWhereBothExist) {
  WriteList("abcdefgh.ijk", 1);
  WriteList("abcdefghijk", 3);
  EXPECT_EQ(AfterBanner(Run("abcdefghijk")), "");
  EXPECT_EQ(Menu(), "menu one");
  const test::RunResult check = Check("abcdefghijk");
  EXPECT_EQ(check.output, "abcdefghijk: OK, 1 entry\n");
  EXPECT_EQ(check.exitCode, 0);
}

TEST_F(LongListName, WhereNeitherExistsTheDosErrorStands) {
  const std::pair<const char*, const char*> cases[] = {
      {"logon-screens.lst", "Bad file name"},
      {"night-owl-bbs/ansi.lst", "Path not found"},
      {"abcdefghijk", "File not found"},
      {"nosuch.lst", "File not found"},
  };
  for (const auto& [typed, report] : cases) {
    const test::RunResult run = Run(typed);
    EXPECT_EQ(run.exitCode, 0) << typed;
    EXPECT_EQ(AfterBanner(run), Report(report)) << typed;
  }
}

}  // namespace
