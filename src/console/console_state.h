// The console's one record: output position, colours and redirection flags.
//
// It lives for the whole run, from OpenConsole on.  Rows and columns count
// from 1; the text window runs from WindowTop to WindowBottom and the row
// below it (row 25 on a 25-row screen) is never scrolled or written by
// output.
#pragma once

#include <cstdint>

struct ConsoleState {
  uint8_t Row = 1;
  uint8_t Column = 1;  ///< 81: the row is full; the next printable byte wraps
  uint8_t WindowTop = 1;
  uint8_t WindowBottom = 24;
  uint8_t Foreground = 7;  ///< 0-31; 16 and up blink
  uint8_t Background = 0;  ///< 0-15; 8 and up show as 0-7
  uint8_t Attribute = 0x07;
  bool OutputRedirected = false;
  bool InputRedirected = false;
  uint8_t StreamColumn = 1;
  bool ScrollPending = false;
  bool Started = false;
  bool ScreenOpen = false;    ///< the terminal has been taken over
  unsigned ScreenWidth = 80;  ///< its columns; cells beyond them are not drawn
  bool CursorHidden = false;  ///< hidden from the first line end on
  bool Unattended = false;    ///< a run for no one at a terminal (KESTRUNE_UNATTENDED): no banner,
                              ///< no screen, no prompt, its failures said on standard error
};

extern ConsoleState Console;

/// Starts the record afresh, as at program start.
void ResetConsoleState();
