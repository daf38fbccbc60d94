/*
 * Prints either as coloured cells on a text screen or as plain bytes on standard output, with
 * OnScreen choosing the path. Position, colours and open state live in the shared Console, which
 * OpenConsole fills before anything is printed. Scrolling covers the rows down to WindowBottom,
 * and the bottom row below it stays outside. At the end CloseConsole tidies the screen and
 * ReleaseConsole gives it back, in that order, since the first draws only while the screen is
 * open.
 */
#include "console/console.h"

#include <string>

#include "console/console_state.h"
#include "console/terminal_cells.h"
#include "host/standard_output.h"
#include "host/text_screen.h"
#include "ground/raise.h"

ConsoleState Console;

void ResetConsoleState() { Console = ConsoleState{}; }

namespace {

uint8_t BottomRow() { return static_cast<uint8_t>(Console.WindowBottom + 1); }

bool OnScreen() { return !Console.OutputRedirected && Console.ScreenOpen; }

// The first-use steps: once per run, at the first SetTextColor or the first
// write to the screen.
void StartConsole() {
  if (Console.Started) return;
  Console.Started = true;
  if (Console.ScrollPending && OnScreen())
    ScrollUp(Console.WindowBottom, Console.Attribute, Console.ScreenWidth);
  Console.ScrollPending = false;
}

void HideCursorOnce() {
  if (Console.CursorHidden) return;
  Console.CursorHidden = true;
  ShowCursor(false);
}

void LineEnd() {
  if (!OnScreen()) {
    host::WriteStandardOutput("\r\n");
    Console.StreamColumn = 1;
    return;
  }
  StartConsole();
  Console.Column = 1;
  // A cursor on the bottom row is first pulled back into the window, so that the next test scrolls
  // instead of moving past the last row.
  if (Console.Row == BottomRow()) Console.Row = Console.WindowBottom;
  if (Console.Row == Console.WindowBottom)
    ScrollUp(Console.WindowBottom, Console.Attribute, Console.ScreenWidth);
  else
    ++Console.Row;
  HideCursorOnce();
  SetCursor(Console.Row, Console.Column, Console.ScreenWidth);
}

void WriteOnScreen(std::string_view text) {
  StartConsole();
  while (!text.empty()) {
    // Wrapping waits until more text arrives: a row filled exactly leaves the column one past the
    // edge, and the LineEnd that follows in PrintLine then adds no blank line.
    if (Console.Column > kScreenColumns) LineEnd();
    size_t room = kScreenColumns + 1 - Console.Column;
    std::string_view piece = text.substr(0, room);
    PutCells(Console.Row, Console.Column, Console.Attribute, piece, Console.ScreenWidth);
    Console.Column = static_cast<uint8_t>(Console.Column + piece.size());
    text.remove_prefix(piece.size());
  }
}

void WriteOnStream(std::string_view text) {
  host::WriteStandardOutput(text);
  size_t column = Console.StreamColumn + text.size();
  // The column is kept in one byte, so it stops at 255; a plain cast would turn 256 into 0.
  Console.StreamColumn = static_cast<uint8_t>(column > 255 ? 255 : column);
}

}  // namespace

void OpenConsole() {
  // An unattended run takes no terminal over, whatever its streams are.
  Console.OutputRedirected = Console.Unattended || !host::StandardOutputIsConsole();
  Console.InputRedirected = Console.Unattended || !host::StandardInputIsConsole();
  Console.Foreground = 7;
  Console.Background = 0;
  Console.Attribute = 0x07;
  if (Console.OutputRedirected) return;
  host::ScreenStart start = host::OpenTextScreen();
  Console.ScreenOpen = true;
  Console.ScreenWidth = start.columns;
  Console.WindowTop = 1;
  // A screen of 25 rows gets a window ending at row 24, with row 25 as the bottom row.
  Console.WindowBottom = static_cast<uint8_t>(start.rows - 1);
  Console.Row = start.cursorRow;
  Console.Column = start.cursorColumn;
  // A start on the bottom row needs a scroll to make room, but it is put off until StartConsole,
  // so a run that prints nothing leaves the screen as it was.
  if (Console.Row == BottomRow()) {
    Console.Row = Console.WindowBottom;
    Console.ScrollPending = true;
  }
}

void SetTextColor(unsigned foreground, unsigned background) {
  // Comes before the new colours are stored, so a pending scroll fills its line with the old
  // attribute.
  StartConsole();
  if (foreground > 31 || background > 15) RaiseFailure(FailureCode::kIllegalFunctionCall);
  Console.Foreground = static_cast<uint8_t>(foreground);
  Console.Background = static_cast<uint8_t>(background);
  // Cyan on blue, 3 and 1, gives 0x13. A foreground from 16 up keeps its low four bits and sets
  // the blink bit: 20 on 1 gives 0x94. Backgrounds 8 to 15 lose their high bit.
  Console.Attribute = static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15) |
                                           (foreground >= 16 ? 0x80 : 0));
}

void PrintLine(std::string_view text) {
  int column = OnScreen() ? Console.Column : Console.StreamColumn;
  int room = static_cast<int>(kScreenColumns) - (column - 1);
  // Text that does not fit starts on a new line, but not from column 1, where that would only add
  // an empty line.
  if (static_cast<int>(text.size()) > room && column > 1) LineEnd();
  if (OnScreen())
    WriteOnScreen(text);
  else
    WriteOnStream(text);
  LineEnd();
}

void WriteConsole(std::string_view bytes) {
  if (!OnScreen()) {
    host::WriteStandardOutput(bytes);
    return;
  }
  SetCursor(Console.Row, Console.Column, Console.ScreenWidth);
  WriteTeletype(bytes, Console.Attribute);
  // Follows the bytes just written so that Console agrees with the screen. The row stops at the
  // window's last line, where a line feed scrolls, and the column one past the edge.
  for (char b : bytes) {
    if (b == '\r') {
      Console.Column = 1;
    } else if (b == '\n') {
      Console.Column = 1;
      if (Console.Row < Console.WindowBottom) ++Console.Row;
    } else if (Console.Column <= kScreenColumns) {
      ++Console.Column;
    }
  }
}

void FlushConsole() { host::FlushStandardOutput(); }

void CloseConsole() {
  // If nothing was printed or coloured there is nothing to tidy up, and the bottom row is left
  // alone.
  if (!Console.Started) return;
  if (OnScreen()) {
    PutCells(BottomRow(), 1, Console.Attribute, std::string(kScreenColumns, ' '), Console.ScreenWidth);
    ShowCursor(true);
    SetCursor(Console.Row, Console.Column, Console.ScreenWidth);
    Console.CursorHidden = false;
  }
}

void ReleaseConsole() {
  if (Console.ScreenOpen) host::CloseTextScreen(Console.Row, Console.Column);
  // Cleared so that a second call does not close the screen again and later output takes the
  // stream path.
  Console.ScreenOpen = false;
  host::FlushStandardOutput();
}
