// The modes of the terminals a run changes, kept where a signal that ends
// the run can put them back, and the one test that says whether the run
// may touch its terminal at all (docs/terminal.md).
#pragma once

#include <termios.h>

namespace host {

/// False when terminal `fd` is this process's controlling terminal and its
/// foreground process group is another's (a job in the background):
/// reading it or changing its modes would stop the process (SIGTTIN,
/// SIGTTOU).  True for any other terminal.
bool InForeground(int fd);

/// Keeps `modes`, found on terminal `fd` before the run changed them, for
/// RestoreTerminalModesOnSignal.  At most three are kept at once.
void KeepTerminalModes(int fd, const termios& modes);
/// Forgets the modes kept last for `fd`, once they have been put back.
void ForgetTerminalModes(int fd);

/// For a signal that ends the run: puts every kept terminal's modes back
/// at once, the latest kept first, and discards its pending input.
/// Async-signal-safe; never waits for output to drain.
void RestoreTerminalModesOnSignal();

}  // namespace host
