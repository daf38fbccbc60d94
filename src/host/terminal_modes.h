// The modes of the terminals a run changes, kept where a signal that ends
// the run can put them back, and the one test that says whether the run
// may touch its terminal at all (docs/terminal.md).
#pragma once

#include <termios.h>

namespace host {

/// False for the controlling terminal of a job in the background, which would stop at a read or a mode.
bool InForeground(int fd);

/// Keeps `modes` of terminal `fd`, found before the run changed them, for a signal (three at most).
void KeepTerminalModes(int fd, const termios& modes);
/// Forgets the modes kept last for `fd`, once they have been put back.
void ForgetTerminalModes(int fd);

/// For an ending signal: every kept terminal's modes back at once, latest first, input discarded.
void RestoreTerminalModesOnSignal();

}  // namespace host
