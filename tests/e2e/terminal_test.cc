// The program on a terminal, as a user sees it: the banner in the cells of a
// terminal emulator, the text window and its bottom row, the cursor, the
// failure report with its key prompt, and the terminal handed back as found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "support/scratch_dir.h"
#include "support/vterm_harness.h"

namespace {

using test::Answers;
using test::CursorPosition;
using test::Repeat;
using test::TerminalRun;
using test::VtermHarness;

// ANSI palette numbers of the banner's colours: PC cyan (3) on PC blue (1),
// then PC white (7) on black (0).
constexpr int kCyan = 6, kBlue = 4, kWhite = 7, kBlack = 0;

const std::string kBannerRows[5] = {
    "╓" + Repeat("─", 78) + "╖",
    "║" + std::string(35, ' ') + "Kestrune" + std::string(35, ' ') + "║",
    "║" + std::string(20, ' ') + "Version 1.0 - Released October 21, 1991" + std::string(19, ' ') + "║",
    "║" + std::string(78, ' ') + "║",
    "╙" + Repeat("─", 78) + "╜",
};

// The report line of a missing list file; the offset depends on the call site.
bool IsReportLine(const std::string& text) {
  const std::string start = "File not found in module KSTRUN   at address 1F80:";
  if (text.size() != start.size() + 4 || text.compare(0, start.size(), start) != 0) return false;
  return text.find_first_not_of("0123456789ABCDEF", start.size()) == std::string::npos;
}

const std::string kPromptLine = "Hit any key to return to system";

std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string OldRow(int row) { return "old text of row " + std::to_string(row); }

// Old text in rows `first` to `last`, then the cursor at (`row`, `column`).
std::string OldScreen(int first, int last, int row, int column) {
  std::string bytes;
  for (int r = first; r <= last; ++r) bytes += At(r, 1) + OldRow(r);
  return bytes + At(row, column);
}

// The first `glyphs` characters of a UTF-8 row as RowText shows them, with
// trailing blanks dropped.
std::string Clipped(const std::string& text, int glyphs) {
  size_t end = 0;
  for (int n = 0; n < glyphs && end < text.size(); ++n)
    do ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
  std::string clipped = text.substr(0, end);
  return clipped.substr(0, clipped.find_last_not_of(' ') + 1);
}

void ExpectRowColours(const VtermHarness& term, int row, int foreground, int background) {
  for (int column = 1; column <= std::min(80, term.screen().columns()); ++column) {
    test::ScreenCell cell = term.screen().Cell(row, column);
    ASSERT_EQ(cell.foreground, foreground) << "row " << row << " column " << column;
    ASSERT_EQ(cell.background, background) << "row " << row << " column " << column;
    ASSERT_FALSE(cell.blink) << "row " << row << " column " << column;
  }
}

// The five banner rows from `top` on, then the row of blanks below them.
void ExpectBannerAt(const VtermHarness& term, int top) {
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(term.screen().RowText(top + n), Clipped(kBannerRows[n], term.screen().columns()))
        << "banner line " << n + 1 << " on row " << top + n;
    ExpectRowColours(term, top + n, kCyan, kBlue);
  }
  EXPECT_EQ(term.screen().RowText(top + 5), "") << "the row of blanks";
  ExpectRowColours(term, top + 5, kWhite, kBlack);
}

bool ShowsText(const VtermHarness& term, const std::string& text) {
  for (int row = 1; row <= term.screen().rows(); ++row)
    if (term.screen().RowText(row).find(text) != std::string::npos) return true;
  return false;
}

bool KeyboardIsRead(const VtermHarness& term) { return (term.Modes().c_lflag & (ICANON | ISIG)) == 0; }

void ExpectExitCode(const test::ExitStatus& status, int code) {
  EXPECT_FALSE(status.timedOut);
  EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
  EXPECT_EQ(status.code, code);
}

// The end of every run: the terminal as the shell had it.  It writes on
// the screen to see how the terminal behaves now, so it comes last.
void ExpectTerminalHandedBack(VtermHarness& term) {
  const termios before = term.modesBefore(), now = term.Modes();
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(now.c_cc[i], before.c_cc[i]) << "control character " << i;
  EXPECT_EQ(term.TakePendingInput(), "") << "input left for the shell";
  EXPECT_TRUE(term.screen().CursorVisible());

  const int bottom = term.screen().rows(), width = term.screen().columns();
  test::TerminalEmulator& screen = term.screen();
  screen.Feed(At(1, 1) + "c");
  EXPECT_EQ(screen.Cell(1, 1).foreground, test::kDefaultColour) << "colours not reset";
  EXPECT_EQ(screen.Cell(1, 1).background, test::kDefaultColour) << "colours not reset";
  screen.Feed(At(2, 1) + std::string(static_cast<size_t>(width) + 1, 'w'));
  EXPECT_EQ(screen.Cell(3, 1).glyph, U'w') << "autowrap not on";
  screen.Feed(At(bottom, 1) + "s\n");
  EXPECT_EQ(screen.Cell(bottom - 1, 1).glyph, U's') << "scroll region not reset";
}

// A normal run, which writes nothing but the banner: the bundled example
// kit, copied into `kit`, rotated there.
TerminalRun NormalRun(const test::ScratchDir& kit, TerminalRun run) {
  namespace fs = std::filesystem;
  fs::copy(KESTRUNE_SOURCE_DIR "/examples", kit.path(), fs::copy_options::recursive);
  run.args = {"rotate.lst"};
  run.workingDirectory = kit.path();
  return run;
}

// The program itself, run where its list file does not exist: the report
// follows the banner.
struct MissingListRun {
  test::ScratchDir empty;
  TerminalRun Run() const { return {.args = {"NOSUCH.LST"}, .workingDirectory = empty.path()}; }
};

// --- The banner on the screen --------------------------------------------

TEST(TerminalScreen, StartedOnRow3OverOldTextKeepsTheRowsBelowTheBanner) {
  test::ScratchDir kit;
  VtermHarness term(NormalRun(kit, {.screenBefore = OldScreen(4, 12, 3, 1)}));
  ExpectExitCode(term.WaitForExit(), 0);
  EXPECT_EQ(term.screen().RowText(1), "");
  EXPECT_EQ(term.screen().RowText(2), "");
  ExpectBannerAt(term, 3);  // each 80-byte line and its line end take one row
  for (int row = 9; row <= 12; ++row) EXPECT_EQ(term.screen().RowText(row), OldRow(row));
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{9, 1}));
  ExpectTerminalHandedBack(term);
}

TEST(TerminalScreen, StartedInColumn5BeginsOnTheNextRow) {
  test::ScratchDir kit;
  VtermHarness term(NormalRun(kit, {.screenBefore = At(10, 1) + "C:\\>"}));
  ExpectExitCode(term.WaitForExit(), 0);
  EXPECT_EQ(term.screen().RowText(10), "C:\\>");
  ExpectBannerAt(term, 11);
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{17, 1}));
  ExpectTerminalHandedBack(term);
}

// Started on the bottom row of a full screen, the usual case: the window
// scrolls once at the start and at every line end; the bottom row is never
// scrolled, and the end blanks it.
struct TerminalSize {
  int rows;
  int columns;
};

class TerminalSizes : public testing::TestWithParam<TerminalSize> {};

TEST_P(TerminalSizes, StartedOnTheBottomRowScrollsOnlyTheWindow) {
  const auto [rows, columns] = GetParam();
  test::ScratchDir kit;
  VtermHarness term(
      NormalRun(kit, {.rows = rows, .columns = columns, .screenBefore = OldScreen(1, rows, rows, 1)}));
  ExpectExitCode(term.WaitForExit(), 0);
  // One scroll at the start and six line ends: the old rows moved up by 7.
  const int window = rows - 1;
  for (int row = 1; row <= window - 7; ++row) EXPECT_EQ(term.screen().RowText(row), OldRow(row + 7));
  ExpectBannerAt(term, window - 6);
  EXPECT_EQ(term.screen().RowText(window), "");
  EXPECT_FALSE(ShowsText(term, OldRow(rows))) << "the bottom row scrolled";
  EXPECT_EQ(term.screen().RowText(rows), "");
  ExpectRowColours(term, rows, kWhite, kBlack);
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{window, 1}));
  for (int row = 1; row <= rows; ++row)  // a wider terminal: beyond column 80, nothing is drawn
    for (int column = 81; column <= columns; ++column) {
      test::ScreenCell cell = term.screen().Cell(row, column);
      ASSERT_EQ(cell.glyph, U' ') << "row " << row << " column " << column;
      ASSERT_EQ(cell.background, test::kDefaultColour) << "row " << row << " column " << column;
    }
  ExpectTerminalHandedBack(term);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSizes,
                         testing::Values(TerminalSize{25, 80}, TerminalSize{30, 80}, TerminalSize{25, 60},
                                         TerminalSize{40, 33}, TerminalSize{25, 100}),
                         [](const testing::TestParamInfo<TerminalSize>& size) {
                           return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
                         });

// --- The cursor query ----------------------------------------------------

TEST(TerminalQuery, WithoutAnAnswerTheCursorIsTakenToBeOnTheBottomRow) {
  test::ScratchDir kit;
  VtermHarness term(NormalRun(kit, {.screenBefore = At(3, 5), .answers = Answers::kNever}));
  ExpectExitCode(term.WaitForExit(), 0);
  ExpectBannerAt(term, 18);
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{24, 1}));
  ExpectTerminalHandedBack(term);
}

TEST(TerminalQuery, ALateAnswerDoesNotReachTheShell) {
  test::ScratchDir kit;
  VtermHarness term(NormalRun(kit, {.screenBefore = At(25, 1), .answers = Answers::kLate}));
  ExpectExitCode(term.WaitForExit(), 0);
  ExpectBannerAt(term, 18);
  for (int row = 1; row <= 25; ++row)
    if (row < 18 || row > 23) {
      EXPECT_EQ(term.screen().RowText(row), "") << "no stray text on row " << row;
    }
  ExpectTerminalHandedBack(term);
}

// --- Signals -------------------------------------------------------------

TEST(TerminalSignals, CtrlCDoesNotStopTheRun) {
  test::ScratchDir kit;
  VtermHarness term(NormalRun(kit, {.screenBefore = At(25, 1), .answers = Answers::kNever}));
  ASSERT_TRUE(term.WaitUntil([&] { return term.screen().cursorReports() > 0; }));
  term.Type("\x03");
  ExpectExitCode(term.WaitForExit(), 0);
  ExpectBannerAt(term, 18);
  EXPECT_FALSE(ShowsText(term, "^C"));
  ExpectTerminalHandedBack(term);
}

TEST(TerminalSignals, SigtermWhileTheTerminalIsTakenOverHandsItBack) {
  test::ScratchDir kit;
  VtermHarness term(NormalRun(kit, {.screenBefore = At(25, 1), .answers = Answers::kNever}));
  ASSERT_TRUE(term.WaitUntil([&] { return term.screen().cursorReports() > 0; }));
  term.Signal(SIGTERM);
  test::ExitStatus status = term.WaitForExit();
  EXPECT_EQ(status.signal, SIGTERM);
  ExpectTerminalHandedBack(term);
}

// --- The failure report and the key prompt -------------------------------
//
// Started on the bottom row of a full screen: the banner, the row of blanks,
// an empty line, the report, an empty line and the prompt fill the window's
// last rows; the bottom row keeps its old text until the end.
void ExpectReportAndPrompt(TerminalRun run) {
  run.screenBefore = OldScreen(1, 25, 25, 1);
  VtermHarness term(run);
  ASSERT_TRUE(term.WaitUntil([&] { return ShowsText(term, kPromptLine) && KeyboardIsRead(term); }))
      << "no key prompt; the run ended: " << !term.running();
  EXPECT_FALSE(term.WaitUntil([&] { return !term.running(); }, 0.3)) << "ended without a key";
  ExpectBannerAt(term, 15);
  EXPECT_EQ(term.screen().RowText(21), "");
  EXPECT_TRUE(IsReportLine(term.screen().RowText(22))) << term.screen().RowText(22);
  EXPECT_EQ(term.screen().RowText(23), "");
  EXPECT_EQ(term.screen().RowText(24), kPromptLine);
  EXPECT_EQ(term.screen().RowText(25), OldRow(25));
  EXPECT_FALSE(term.screen().CursorVisible());

  term.Type("\x03");  // Ctrl-C is a key like any other here
  ExpectExitCode(term.WaitForExit(), 0);
  EXPECT_EQ(term.screen().RowText(23), kPromptLine);
  EXPECT_EQ(term.screen().RowText(24), "");
  EXPECT_EQ(term.screen().RowText(25), "");
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{24, 1}));
  ExpectTerminalHandedBack(term);
}

// With standard input not the terminal, the report shows but no prompt.
void ExpectReportWithoutPrompt(TerminalRun run) {
  run.screenBefore = At(25, 1);
  run.inputFromDevNull = true;
  VtermHarness term(run);
  ExpectExitCode(term.WaitForExit(), 0);
  ExpectBannerAt(term, 16);
  EXPECT_EQ(term.screen().RowText(22), "");
  EXPECT_TRUE(IsReportLine(term.screen().RowText(23))) << term.screen().RowText(23);
  EXPECT_FALSE(ShowsText(term, kPromptLine));
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{24, 1}));
  ExpectTerminalHandedBack(term);
}

TEST(TerminalPrompt, ReportThenPromptWaitingForAKey) {
  MissingListRun missing;
  ExpectReportAndPrompt(missing.Run());
}

TEST(TerminalPrompt, ALateAnswerToTheCursorQueryIsNotTakenForTheKey) {
  MissingListRun missing;
  TerminalRun run = missing.Run();
  run.answers = Answers::kLate;
  ExpectReportAndPrompt(run);
}

TEST(TerminalPrompt, NoPromptWithInputFromDevNull) {
  MissingListRun missing;
  ExpectReportWithoutPrompt(missing.Run());
}

TEST(TerminalPrompt, SigtermAtThePromptHandsTheTerminalBack) {
  MissingListRun missing;
  TerminalRun run = missing.Run();
  run.screenBefore = At(25, 1);
  VtermHarness term(run);
  ASSERT_TRUE(term.WaitUntil([&] { return ShowsText(term, kPromptLine) && KeyboardIsRead(term); }));
  term.Signal(SIGTERM);
  EXPECT_EQ(term.WaitForExit().signal, SIGTERM);
  EXPECT_EQ(term.screen().RowText(24), kPromptLine);
  EXPECT_EQ(term.screen().Cursor().row, 24) << "the cursor left the prompt's row";
  ExpectTerminalHandedBack(term);
}

// Unattended, as a caller's login script runs it: a failure on the
// caller's terminal is one plain line, no banner and no prompt, and the
// terminal is left as it was.
TEST(TerminalPrompt, AnUnattendedRunNeverDrawsNorPrompts) {
  MissingListRun missing;
  TerminalRun run = missing.Run();
  run.screenBefore = OldScreen(1, 3, 4, 1);
  run.env = {"KESTRUNE_UNATTENDED=1"};
  VtermHarness term(run);
  ExpectExitCode(term.WaitForExit(), 2);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(term.screen().RowText(row), OldRow(row));
  EXPECT_TRUE(term.screen().RowText(4).ends_with(" NOSUCH.LST: nothing copied: the list failed"))
      << term.screen().RowText(4);
  EXPECT_EQ(term.screen().RowText(5), "");
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{5, 1}));
  EXPECT_FALSE(ShowsText(term, kPromptLine));
  ExpectTerminalHandedBack(term);
}

// Started under setsid with the terminal as its standard input and output
// but not its controlling terminal: the key is read from standard input.
TEST(TerminalPrompt, WithoutAControllingTerminalThePromptWaitsForAKey) {
  MissingListRun missing;
  TerminalRun run = missing.Run();
  run.controllingTerminal = false;
  ExpectReportAndPrompt(run);
}

}  // namespace

// --- Messages below the banner --------------------------------------------

namespace {

TEST(TerminalMessages, ACopyFailureLineFollowsTheBanner) {
  test::ScratchDir kit;
  TerminalRun run = NormalRun(kit, {.screenBefore = OldScreen(4, 12, 3, 1)});
  for (const char* entry : {"menua", "menub", "menuc", "menud"})
    std::filesystem::remove(kit / ("screens/" + std::string(entry) + ".scr"));
  VtermHarness term(run);
  ExpectExitCode(term.WaitForExit(), 0);
  ExpectBannerAt(term, 3);
  EXPECT_EQ(term.screen().RowText(9), "Error Copying Files, Check your Config file.)");
  EXPECT_EQ(term.screen().Cell(9, 1).foreground, kWhite);
  EXPECT_EQ(term.screen().Cell(9, 1).background, kBlack);
  EXPECT_EQ(term.screen().RowText(10), OldRow(10));  // the line end moved on without writing
  EXPECT_EQ(term.screen().Cursor(), (CursorPosition{10, 1}));
  ExpectTerminalHandedBack(term);
}

// --- Every ending signal, paused output, a list read from the terminal ----

// The signals whose default ends a process without a fault, at the prompt:
// each hands the terminal back and ends the run by itself.
TEST(TerminalSignals, EveryEndingSignalHandsTheTerminalBack) {
  const rlimit noCore{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  for (const int signal : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS,
                           SIGTRAP, SIGXCPU, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX}) {
    SCOPED_TRACE(signal);
    MissingListRun missing;
    TerminalRun run = missing.Run();
    run.screenBefore = At(25, 1);
    VtermHarness term(run);
    ASSERT_TRUE(term.WaitUntil([&] { return ShowsText(term, kPromptLine) && KeyboardIsRead(term); }));
    term.Signal(signal);
    const test::ExitStatus status = term.WaitForExit();
    EXPECT_EQ(status.signal, signal);
    ExpectTerminalHandedBack(term);
  }
}

// Output paused (Ctrl-S) when SIGTERM comes: the modes are back at once, the
// restoring sequence is dropped after a moment, and the run ends.
TEST(TerminalSignals, PausedOutputDoesNotHoldTheEnd) {
  MissingListRun missing;
  TerminalRun run = missing.Run();
  run.screenBefore = At(25, 1);
  VtermHarness term(run);
  ASSERT_TRUE(term.WaitUntil([&] { return ShowsText(term, kPromptLine) && KeyboardIsRead(term); }));
  term.PauseOutput();
  term.Signal(SIGTERM);
  const test::ExitStatus status = term.WaitForExit(1.0);
  EXPECT_FALSE(status.timedOut) << "the run waited for the paused terminal";
  EXPECT_EQ(status.signal, SIGTERM);
  const termios before = term.modesBefore(), now = term.Modes();
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
}

// A list read from the terminal (KYBD:, CON) puts it in raw mode; an ending
// signal gives the modes back, though no screen was taken over: the run's
// output redirected to a file, and kestrune-check, which takes none.
TEST(TerminalSignals, AListReadFromTheTerminalGetsItsModesBack) {
  struct {
    const char* what;
    std::string program, list;
    bool outputToFile;
    int signal;
  } cases[] = {
      {"kestrune KYBD: >file, SIGTERM", KESTRUNE_BINARY, "KYBD:", true, SIGTERM},
      {"kestrune CON >file, SIGHUP", KESTRUNE_BINARY, "CON", true, SIGHUP},
      {"kestrune-check KYBD:, SIGTERM", KESTRUNE_CHECK_BINARY, "KYBD:", false, SIGTERM},
      {"kestrune-check CON, SIGHUP", KESTRUNE_CHECK_BINARY, "CON", false, SIGHUP},
      {"kestrune-check KYBD:, SIGINT", KESTRUNE_CHECK_BINARY, "KYBD:", false, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    TerminalRun run{.args = {c.list}, .program = c.program, .workingDirectory = dir.path()};
    if (c.outputToFile) run.outputPath = dir / "out";
    VtermHarness term(run);
    ASSERT_TRUE(term.WaitUntil([&] { return (term.Modes().c_iflag & ICRNL) == 0 && KeyboardIsRead(term); }))
        << "the list is not read raw";
    term.Type("2");  // part of a count
    term.Signal(c.signal);
    const test::ExitStatus status = term.WaitForExit();
    EXPECT_EQ(status.signal, c.signal);
    ExpectTerminalHandedBack(term);
  }
}

// --- A job in the background ------------------------------------------------

// Started as `kestrune rotate.lst &` at an interactive shell: no terminal
// mode is changed and nothing read, so the run is never stopped; it writes
// as to a file, and rotates.
TEST(TerminalBackground, ARunInTheBackgroundCompletesAndRotates) {
  test::ScratchDir kit;
  TerminalRun run = NormalRun(kit, {.screenBefore = At(25, 1)});
  run.background = true;
  kit.Write("screens/menu.bbs", "the screen before the run");
  VtermHarness term(run);
  ExpectExitCode(term.WaitForExit(5), 0);
  EXPECT_EQ(term.screen().cursorReports(), 0) << "the run asked the terminal";
  EXPECT_NE(test::ReadFile(kit / "screens/menu.bbs"), "the screen before the run") << "not rotated";
  const termios modesBefore = term.modesBefore(), now = term.Modes();
  EXPECT_EQ(now.c_lflag, modesBefore.c_lflag);
  EXPECT_EQ(now.c_iflag, modesBefore.c_iflag);
  EXPECT_TRUE(term.screen().CursorVisible());
}

// A list read from the terminal there fails as a failed device read does,
// and no key is waited for.
TEST(TerminalBackground, AKeyboardListFailsAsADeviceReadAndWaitsForNoKey) {
  for (const std::string& program : {std::string(KESTRUNE_BINARY), std::string(KESTRUNE_CHECK_BINARY)}) {
    SCOPED_TRACE(program);
    test::ScratchDir dir;
    VtermHarness term({.args = {"KYBD:"}, .program = program, .workingDirectory = dir.path(), .background = true});
    const test::ExitStatus status = term.WaitForExit(5);
    EXPECT_FALSE(status.timedOut) << "the run was stopped or waits";
    EXPECT_TRUE(ShowsText(term, "Device I/O error")) << term.screen().RowText(1);
    EXPECT_FALSE(ShowsText(term, kPromptLine));
    EXPECT_EQ(term.Modes().c_lflag, term.modesBefore().c_lflag);
  }
}

}  // namespace
