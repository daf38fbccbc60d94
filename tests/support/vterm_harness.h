// Runs a program on a pseudo-terminal whose other end is a terminal
// emulator, as a user at a terminal would.
//
// The pseudo-terminal is the program's controlling terminal (unless the
// run asks for none) and its standard input, output and error (standard
// input can be /dev/null instead; standard error is kept aside for the
// test).  Everything the
// program writes is fed to the emulator; the emulator's answers to queries
// go back to the program, at once, late, or never.  The harness plays the
// shell as well: it holds the terminal open before and after the run, so a
// test can see the input modes and pending input the shell would find.
#pragma once

#include <termios.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"
#include "support/terminal_emulator.h"

namespace test {

/// How the terminal answers the program's queries (such as ESC [ 6 n).
enum class Answers {
  kAtOnce,  ///< as soon as the query is read, as terminals do
  kLate,    ///< the first answer only once the program has written more
            ///< after its query (it gave up waiting); later ones at once
  kNever,   ///< not at all, as a terminal that knows no such queries
};

struct TerminalRun {
  std::vector<std::string> args;  ///< after the program name
  std::string program;            ///< empty: the built kestrune
  std::string workingDirectory;   ///< empty: the test's own
  int rows = 25;
  int columns = 80;
  /// Fed to the emulator before the program starts: old text, and the
  /// cursor placed with ESC [ row ; column H.
  std::string screenBefore;
  Answers answers = Answers::kAtOnce;
  bool inputFromDevNull = false;  ///< standard input /dev/null, not the terminal
  /// False: a session of its own without a controlling terminal, the
  /// terminal opened by its name for reading as standard input and for
  /// writing as standard output, as `setsid program <tty >tty` starts it.
  bool controllingTerminal = true;
  /// Non-empty: standard output goes to this file, not to the terminal.
  std::string outputPath;
  /// The program runs as a job in the background: a shell of the harness's
  /// leads the session in the foreground, the program is in a process
  /// group of its own, as `program &` starts it.
  bool background = false;
  std::vector<std::string> env;  ///< extra NAME=value entries
};

struct ExitStatus {
  bool exited = false;  ///< ended through exit(); `code` holds its status
  int code = -1;
  int signal = 0;       ///< the signal that ended it, if any
  bool timedOut = false;
};

class VtermHarness {
 public:
  /// Starts the program on a fresh terminal.
  explicit VtermHarness(const TerminalRun& run);
  /// Kills the program if it is still running.
  ~VtermHarness();
  VtermHarness(const VtermHarness&) = delete;
  VtermHarness& operator=(const VtermHarness&) = delete;

  /// Passes the program's output to the emulator until `condition` holds,
  /// the program ends, or `seconds` pass.  Returns whether it holds.
  bool WaitUntil(const std::function<bool()>& condition, double seconds = 10);

  /// Sends bytes as typed at the keyboard.
  void Type(std::string_view keys);
  /// Sends a signal to the program.
  void Signal(int signal);
  /// Stops the terminal's output, as Ctrl-S does; it goes on once the
  /// program has ended.
  void PauseOutput();

  /// Waits for the program to end; all it wrote is on the screen then.
  /// After `seconds` it is killed and the status says it timed out.
  ExitStatus WaitForExit(double seconds = 10);
  bool running() const { return !ended_; }

  TerminalEmulator& screen() { return emulator_; }
  const TerminalEmulator& screen() const { return emulator_; }

  /// The terminal's modes now, and as they were before the program started.
  termios Modes() const;
  const termios& modesBefore() const { return modesBefore_; }

  /// Takes the input waiting on the terminal: what the shell would read
  /// next.  Only after the program has ended.
  std::string TakePendingInput();

  /// Everything the program wrote to standard error.
  std::string errors() const;

 private:
  void Start(const TerminalRun& run);
  void Pump(int waitMs);
  void Deliver(std::string replies);
  void Reap(int status);
  void Drain();

  TerminalEmulator emulator_;
  Answers answers_;
  ScratchDir scratch_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  ExitStatus status_;
  termios modesBefore_{};
  bool firstAnswerHeld_ = false;
  std::string held_;
};

}  // namespace test
