// The built program reading its list from the keyboard, on a
// pseudo-terminal that is its controlling terminal and its screen.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

struct TerminalRun {
  bool started = false;  ///< false when the host has no pseudo-terminals
  int exitCode = -1;
  std::string output;
};

// Runs the program with list name `list` on a fresh pseudo-terminal.  The
// cursor-position query is answered, and `keys` typed right after it.
TerminalRun RunOnTerminal(const char* list, const std::string& keys) {
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  TerminalRun run;
  if (child < 0) return run;
  run.started = true;
  if (child == 0) {
    unsetenv("NO87");
    execl(KESTRUNE_BINARY, KESTRUNE_BINARY, list, static_cast<char*>(nullptr));
    _exit(127);
  }
  bool typed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd poller{master, POLLIN, 0};
    if (poll(&poller, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the program has ended and closed the terminal
    run.output.append(buffer, static_cast<size_t>(n));
    if (typed || run.output.find("\x1b[6n") == std::string::npos) continue;
    const std::string answer = "\x1b[1;1R" + keys;
    typed = write(master, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
  }
  int status = 0;
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(master);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// A comma ends the typed count, whatever the terminal makes of a CR before
// the list is opened.
TEST(KeyboardList, TypedCountReachesTheLoader) {
  for (const char* list : {"kybd:", "CON"}) {
    const TerminalRun run = RunOnTerminal(list, "26,");
    if (!run.started) GTEST_SKIP() << "no pseudo-terminals";
    EXPECT_EQ(run.exitCode, 0) << list;
    EXPECT_NE(run.output.find("Only 25 files may be swapped by Kestrune"), std::string::npos) << list;
  }
}

TEST(KeyboardList, TypedListLoads) {
  const TerminalRun run = RunOnTerminal("KYBD:", "1,SCR,MENU,MENUA,");
  if (!run.started) GTEST_SKIP() << "no pseudo-terminals";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output.find(" in module KSTRUN"), std::string::npos);
}

}  // namespace
