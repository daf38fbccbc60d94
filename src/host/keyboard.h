// The keyboard of the console: standard input, read raw; the controlling
// terminal where standard input cannot be read.
#pragma once

namespace host {

/// Discards every keystroke waiting to be read.
void FlushKeyboard();

/// Waits for one keystroke, Ctrl-C an ordinary key, read without echo with the rest of its
/// sequence; its first byte, or -1 without a keyboard.
int ReadKeyNoEcho();

}  // namespace host
