// kestrune-check's verdict beside kestrune's own runs, board by board: the
// example kit broken one way at a time, checked once, then run at the first
// instant of the day that draws each entry (as --day names it), with the
// clock frozen there.  The checker fails an entry (an error at its line,
// or at the target's) exactly where the run drawing it prints the
// copy-failure line, a report or nothing to copy, and its status is 1
// exactly where some run does not rotate cleanly.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "list/rotation_list.h"
#include "rotate/rotate_screens.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

constexpr uint32_t kTargetLine = 3;
constexpr uint32_t kCountLine = 1;

// A board: the example kit, broken in `kit` by `breakIt`.
struct Board {
  const char* what;
  std::function<void(const test::ScratchDir& kit)> breakIt;
  bool permissions = false;  ///< the fault is one of permissions, which root would not meet
};

void Remove(const test::ScratchDir& kit, const char* name) { ASSERT_EQ(unlink((kit / name).c_str()), 0) << name; }
void Mode(const test::ScratchDir& kit, const char* name, mode_t mode) {
  ASSERT_EQ(chmod((kit / name).c_str(), mode), 0) << name;
}
void List(const test::ScratchDir& kit, const std::string& lines) { kit.Write("rotate.lst", lines); }
void MakeDirectory(const test::ScratchDir& kit, const char* name) {
  ASSERT_TRUE(std::filesystem::create_directory(kit / name)) << name;
}

const std::string kEntries = "SCREENS\\MENUA\r\nSCREENS\\MENUB\r\nSCREENS\\MENUC\r\nSCREENS\\MENUD\r\n";

const Board kBoards[] = {
    {"the example kit", [](const test::ScratchDir&) {}},
    {"a missing source", [](const test::ScratchDir& kit) { Remove(kit, "screens/menuc.scr"); }},
    {"an unreadable source", [](const test::ScratchDir& kit) { Mode(kit, "screens/menub.bbs", 0); }, true},
    {"a source that is a directory",
     [](const test::ScratchDir& kit) {
       Remove(kit, "screens/menud.bbs");
       MakeDirectory(kit, "screens/menud.bbs");
     }},
    {"a missing target directory", [](const test::ScratchDir& kit) { List(kit, "4\r\nBOTH\r\nNOSUCH\\MENU\r\n" + kEntries); }},
    {"a target not there yet", [](const test::ScratchDir& kit) { Remove(kit, "screens/menu.scr"); }},
    {"a read-only target", [](const test::ScratchDir& kit) { Mode(kit, "screens/menu.bbs", 0444); }},
    {"a target that is a directory",
     [](const test::ScratchDir& kit) {
       Remove(kit, "screens/menu.scr");
       MakeDirectory(kit, "screens/menu.scr");
     }},
    {"a target in a directory this user may not write", [](const test::ScratchDir& kit) { Mode(kit, "screens", 0555); },
     true},
    {"a new target in a directory this user may not write",
     [](const test::ScratchDir& kit) {
       Remove(kit, "screens/menu.bbs");
       Mode(kit, "screens", 0555);
     },
     true},
    {"an entry that is the target itself",
     [](const test::ScratchDir& kit) {
       List(kit, "3\r\nBOTH\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\nscreens\\menu\r\nSCREENS\\MENUC\r\n");
     }},
    {"a count that reads as 0", [](const test::ScratchDir& kit) { List(kit, "four\r\nBOTH\r\nSCREENS\\MENU\r\n" + kEntries); }},
    {"a count above 25", [](const test::ScratchDir& kit) { List(kit, "26\r\nBOTH\r\nSCREENS\\MENU\r\n" + kEntries); }},
    {"a count that is not whole", [](const test::ScratchDir& kit) { List(kit, "2.5\r\nBOTH\r\nSCREENS\\MENU\r\n" + kEntries); }},
    {"fewer entries than counted", [](const test::ScratchDir& kit) { List(kit, "5\r\nBOTH\r\nSCREENS\\MENU\r\n" + kEntries); }},
    {"a keyword that is none", [](const test::ScratchDir& kit) { List(kit, "4\r\nBOHT\r\nSCREENS\\MENU\r\n" + kEntries); }},
    {"a keyword that is none, names with extensions",
     [](const test::ScratchDir& kit) {
       List(kit, "2\r\nany\r\nSCREENS\\MENU.BBS\r\nSCREENS\\MENUA.BBS\r\nSCREENS\\MENUB.SCR\r\n");
     }},
    {"LF line ends",
     [](const test::ScratchDir& kit) { List(kit, "4\nBOTH\nSCREENS\\MENU\nSCREENS\\MENUA\nSCREENS\\MENUB\n"); }},
};

void PrintTo(const Board& board, std::ostream* os) { *os << board.what; }

// What the check printed, read back.
struct Verdict {
  int status = -1;
  std::set<uint32_t> errorLines;             ///< the lines of its errors (0: the file as a whole)
  std::map<int, uint32_t> entryLines;        ///< entry -> its line, for the entries the list has
  std::map<int, std::string> firstInstants;  ///< entry (or empty slot) -> the first instant drawing it
};

// "rotate.lst:LINE: text", "rotate.lst: text", and --day's
// "  entry N (rotate.lst:LINE) NAME: S (P%), first at T" and
// "  entry N, which the list does not have: S (P%), first at T".
Verdict ReadVerdict(const test::RunResult& check) {
  Verdict verdict;
  verdict.status = check.exitCode;
  std::istringstream lines(check.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  entry ", 0) == 0) {
      const int entry = std::stoi(line.substr(8));
      if (const size_t at = line.find("(rotate.lst:"); at != std::string::npos)
        verdict.entryLines[entry] = static_cast<uint32_t>(std::stoul(line.substr(at + 12)));
      if (const size_t at = line.find(", first at "); at != std::string::npos)
        verdict.firstInstants[entry] = line.substr(at + 11);
      continue;
    }
    if (line.rfind("rotate.lst:", 0) == 0 && line.size() > 11 && std::isdigit(static_cast<unsigned char>(line[11]))) {
      const size_t colon = line.find(": ");
      const std::string text = line.substr(colon + 2);
      if (text.rfind("warning: ", 0) != 0 && text.rfind("note: ", 0) != 0)
        verdict.errorLines.insert(static_cast<uint32_t>(std::stoul(line.substr(11))));
    } else if (line.rfind("rotate.lst: ", 0) == 0 && line.find(": warning: ") == std::string::npos) {
      verdict.errorLines.insert(0);
    }
  }
  return verdict;
}

// A run ends cleanly when it prints nothing after the banner: no
// copy-failure line, no report, no limit line, nothing to swap.
bool RotatedCleanly(const test::RunResult& run) {
  for (std::string_view line : {kCopyFailedLine, kNoFilesLine, kLimitLine, std::string_view(" in module ")})
    if (run.output.find(line) != std::string::npos) return false;
  return run.exitCode == 0;
}

class CheckVerdict : public ::testing::TestWithParam<Board> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::FakeTimeLibrary().empty()) << "libfaketime is needed";
    const std::string cannot = test::CannotRunAsNobody();
    asNobody_ = cannot.empty();
    if (GetParam().permissions && geteuid() == 0 && !asNobody_) GTEST_SKIP() << cannot;
  }

  // A fresh copy of the example kit, broken as the board says, owned by
  // the user the programs run as.
  void MakeBoard(const test::ScratchDir& kit) const {
    const std::filesystem::path examples = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "examples";
    std::filesystem::copy(examples / "screens", std::filesystem::path(kit.path()) / "screens");
    std::filesystem::copy(examples / "rotate.lst", std::filesystem::path(kit.path()) / "rotate.lst");
    if (asNobody_) {
      ASSERT_EQ(chmod(kit.path().c_str(), 0755), 0);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(kit.path()))
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(lchown(kit.path().c_str(), 65534, 65534), 0);
    }
    GetParam().breakIt(kit);
  }

  // `program` with `args` in `kit`, as the user the programs run as, the
  // clock frozen at time of day `clock` where one is given.  A time in
  // hundredths is frozen in the middle of its hundredth: libfaketime keeps
  // the fraction as a float, and .44 may read as .4399999, in the hundredth
  // before.
  test::RunResult Run(const std::string& program, std::vector<std::string> args, const test::ScratchDir& kit,
                      const std::string& clock = {}) const {
    test::RunOptions options{.args = std::move(args), .workingDirectory = kit.path(), .program = program};
    if (!clock.empty()) {
      options.frozenClock = true;
      options.clock = "2026-01-01 " + clock + (clock.find('.') != std::string::npos ? "5" : "");
    }
    return asNobody_ ? test::RunAsNobody(options) : test::RunProgram(options);
  }

  bool asNobody_ = false;
};

TEST_P(CheckVerdict, IsWhatARunDoesAtEachEntrysInstant) {
  test::ScratchDir checked;
  MakeBoard(checked);
  const test::RunResult check = Run(KESTRUNE_CHECK_BINARY, {"--day", "rotate.lst"}, checked);
  ASSERT_TRUE(check.exitCode == 0 || check.exitCode == 1) << check.errors;
  const Verdict verdict = ReadVerdict(check);
  bool anyFailed = false;
  std::set<uint32_t> explained;  // the error lines some failing run accounts for
  for (const auto& [entry, instant] : verdict.firstInstants) {
    test::ScratchDir kit;
    MakeBoard(kit);
    const test::RunResult run = Run(KESTRUNE_BINARY, {"rotate.lst"}, kit, instant);
    const bool clean = RotatedCleanly(run);
    anyFailed = anyFailed || !clean;
    // An entry the list has fails at its line or the target's; a slot it
    // does not have, at the count's.
    const auto line = verdict.entryLines.find(entry);
    const std::set<uint32_t> concerned =
        line != verdict.entryLines.end() ? std::set<uint32_t>{line->second, kTargetLine} : std::set<uint32_t>{kCountLine};
    bool flagged = false;
    for (uint32_t at : concerned) flagged = flagged || verdict.errorLines.count(at) != 0;
    EXPECT_EQ(flagged, !clean) << "entry " << entry << " at " << instant << "\ncheck:\n"
                               << check.output << "run:\n"
                               << run.output;
    if (!clean) explained.insert(concerned.begin(), concerned.end());
  }
  if (verdict.firstInstants.empty()) {
    // The list does not load, or its count lets nothing be drawn: a run at
    // any instant stops or fails.
    test::ScratchDir kit;
    MakeBoard(kit);
    const test::RunResult run = Run(KESTRUNE_BINARY, {"rotate.lst"}, kit, "12:00:00");
    EXPECT_FALSE(RotatedCleanly(run)) << run.output;
    EXPECT_FALSE(verdict.errorLines.empty()) << check.output;
    anyFailed = true;
  } else {
    for (uint32_t line : verdict.errorLines) EXPECT_EQ(explained.count(line), 1u) << "error at line " << line << ":\n" << check.output;
  }
  EXPECT_EQ(verdict.status, anyFailed ? 1 : 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckVerdict, ::testing::ValuesIn(kBoards));

}  // namespace
