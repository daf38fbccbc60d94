// The terminal that standard output is, taken over as the PC text screen
// (its size and cursor found, autowrap off and the text window its scroll
// region; the console draws the cells: console/terminal_cells.h), and the
// keyboard.  Every end of a run, by a signal too, leaves the terminal as it
// was found (docs/terminal.md).
#pragma once

#include <cstdint>

namespace host {

struct ScreenStart {
  uint8_t rows = 25;       ///< the terminal's height; its bottom row plays row 25
  unsigned columns = 80;   ///< its width
  uint8_t cursorRow = 25;  ///< where the cursor stood at start
  uint8_t cursorColumn = 1;
};

/// Takes the terminal over and asks where its cursor stands (unanswered: column 1 of the bottom row).
ScreenStart OpenTextScreen();

/// Hands the terminal back as it was found, the cursor at (`row`, `column`); nothing if never taken.
void CloseTextScreen(uint8_t row, uint8_t column);

/// For an ending signal: writes the restoring sequence, what the terminal does not take in 0.1 s dropped.
void HandBackTerminalOnSignal();

/// Discards every keystroke waiting to be read (a late answer of the terminal's with them).
void FlushKeyboard();

/// Waits for one keystroke, Ctrl-C an ordinary key, read without echo with the rest of its sequence; its first
/// byte, or -1 without a keyboard.  The keyboard is standard input, the screen's terminal where that cannot be
/// read, or /dev/tty.
int ReadKeyNoEcho();

}  // namespace host
