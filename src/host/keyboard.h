// The keyboard of the console: standard input, read raw; the controlling
// terminal where standard input cannot be read.
#pragma once

namespace host {

/// Discards every keystroke waiting to be read.
void FlushKeyboard();

/// Waits for one keystroke and reads it without echo.  Ctrl-C and other
/// signal keys are ordinary keys here.  The rest of a key's sequence (an
/// arrow key sends several bytes) is read with it, so nothing is left over.
/// Returns the key's first byte, or -1 when there is no keyboard.
int ReadKeyNoEcho();

}  // namespace host
