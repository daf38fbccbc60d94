// The console: every text the program shows goes through it, to the PC text
// screen or, when standard output is redirected, to the output stream as
// code page 437 bytes with CR LF line ends.
//
// The console works on the screen as it finds it: it clears nothing and
// starts where the cursor stood.  Output scrolls within the text window and
// leaves the bottom row alone until CloseConsole blanks it.
#pragma once

#include <cstdint>
#include <string_view>

/// Takes the console over at program start: the redirection flags, the
/// colours 7 on 0, the cursor's shape and position.  Nothing is drawn.
void OpenConsole();

/// Selects the colours for everything written afterwards.  Raises 5
/// "Illegal function call" for a foreground above 31 or a background above
/// 15, changing nothing.
void SetTextColor(unsigned foreground, unsigned background);

/// Writes one text and ends the line.  A text that does not fit in the rest
/// of a row that is not empty starts on a new line.
void PrintLine(std::string_view text);

/// DOS's direct console output, as failure reports use it: the bytes go to
/// standard output, on the screen at the console's output position.  Each
/// LF moves the output position to column 1 of the next row, the row
/// staying put on the last row of the text window.
void WriteConsole(std::string_view bytes);

/// Writes out whatever the console has queued.
void FlushConsole();

/// The console's end of the run: the bottom row blanked in the current
/// attribute and the cursor shown again at the output position.  Only when
/// the console was started.
void CloseConsole();

/// Hands the terminal back as it was found.  Safe to call at every end.
void ReleaseConsole();
