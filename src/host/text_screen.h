// The PC text screen, realised on the terminal that standard output is.
//
// The screen is the terminal's own cell buffer, driven with ECMA-48 control
// sequences: each cell holds a code page 437 byte (shown as its Unicode
// glyph) and a PC attribute (foreground 0-15, background 0-7, blink).  The
// terminal's bottom row plays the PC's row 25 and every row above it forms
// the text window, which the terminal scrolls itself inside a scroll region.
// Rows and columns count from 1; cells beyond the terminal's width are not
// drawn.  Every end of a run, including one by a signal, leaves the
// terminal as it was found.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

/// The PC text screen's width; cells beyond the terminal's width are not drawn.
constexpr unsigned kScreenColumns = 80;

struct ScreenStart {
  uint8_t rows = 25;          ///< the terminal's height; its bottom row plays row 25
  uint8_t cursorRow = 25;     ///< where the cursor stood at start
  uint8_t cursorColumn = 1;
};

/// Takes the terminal over and finds where its cursor stands, asking the
/// terminal with a cursor-position query on the controlling terminal.
/// Without an answer the cursor is taken to be in column 1 of the bottom
/// row.  Nothing is drawn.
ScreenStart OpenTextScreen();

/// Writes `bytes` into the cells of `row` from `column` on, in `attribute`.
void PutCells(uint8_t row, uint8_t column, uint8_t attribute, std::string_view bytes);

/// Scrolls the text window, rows 1 to `bottom`, up by one row; the vacated
/// bottom row becomes blanks in `attribute`.
void ScrollUp(uint8_t bottom, uint8_t attribute);

/// Moves the hardware cursor.
void SetCursor(uint8_t row, uint8_t column);
void ShowCursor(bool visible);

/// DOS console output at the hardware cursor: printable bytes as glyphs in
/// `attribute`, CR to column 1, LF one row down (scrolling the text window
/// at its bottom).
void WriteTeletype(std::string_view bytes, uint8_t attribute);

/// Where the terminal left the cursor query unanswered in time, asks for
/// its status (ESC [ 5 n) and reads up to that answer, so that a late
/// answer to the cursor query is dropped instead of being taken for a key
/// or left for the shell.  Waits once per run at most; does nothing when
/// the terminal answered.
void SettleTerminalInput();

/// Hands the terminal back as it was found: scroll region, autowrap,
/// colours, cursor visibility, input modes.  The cursor is left at
/// (`row`, `column`).  Does nothing when the screen was never opened.
void CloseTextScreen(uint8_t row, uint8_t column);

/// For a signal that ends the run, once the input modes are back
/// (RestoreTerminalModesOnSignal): writes the restoring sequence, dropping
/// what the terminal does not take within a tenth of a second (output
/// paused), with async-signal-safe calls only.  Does nothing when the
/// screen is not open.
void HandBackTerminalOnSignal();

/// The controlling terminal's file descriptor while the screen is open, or -1.
int ScreenTerminal();

}  // namespace host
