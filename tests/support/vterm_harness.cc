#include "support/vterm_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <utility>

namespace test {

namespace {

// Written by the harness itself behind the program's last output: once it
// comes out of the terminal, everything the program wrote has been read.
constexpr std::string_view kDrainMark = "\x1b]kestrune-harness-drained\x07";

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

int MsUntil(Clock::time_point deadline, int most) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : (left < most ? static_cast<int>(left) : most);
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string item = *entry;
    if (item.rfind("NO87=", 0) == 0 || item.rfind("LD_PRELOAD=", 0) == 0) continue;
    env.push_back(item);
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// As a shell runs `program &`: the program in a process group of its own,
// which is not the terminal's foreground group; the shell waits for it and
// ends as it ended.
[[noreturn]] void RunAsBackgroundJob(std::vector<char*>& args, std::vector<char*>& envp) {
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  setpgid(job, job);
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

}  // namespace

VtermHarness::VtermHarness(const TerminalRun& run)
    : emulator_(run.rows, run.columns), answers_(run.answers) {
  Start(run);
}

VtermHarness::~VtermHarness() {
  if (!ended_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void VtermHarness::Start(const TerminalRun& run) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(run.rows);
  size.ws_col = static_cast<unsigned short>(run.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    ended_ = true;
    return;
  }
  ioctl(master_, TIOCSWINSZ, &size);
  tcgetattr(slave_, &modesBefore_);
  emulator_.Feed(run.screenBefore);

  std::vector<std::string> argv = {run.program.empty() ? KESTRUNE_BINARY : run.program};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env = ChildEnvironment();
  env.insert(env.end(), run.env.begin(), run.env.end());
  std::vector<char*> args = Pointers(argv), envp = Pointers(env);
  const std::string errorsPath = scratch_ / "stderr";
  const char* slaveName = ttyname(slave_);
  const std::string terminalPath = slaveName != nullptr ? slaveName : "";

  child_ = fork();
  if (child_ == 0) {
    // A session of its own, with the terminal as its controlling terminal
    // unless the run wants none; then the terminal is opened by its name as
    // a shell's redirections open it, and O_NOCTTY keeps it from becoming
    // the controlling terminal.
    setsid();
    int input = slave_, output = slave_;
    if (run.controllingTerminal) {
      ioctl(slave_, TIOCSCTTY, 0);
    } else {
      input = open(terminalPath.c_str(), O_RDONLY | O_NOCTTY);
      output = open(terminalPath.c_str(), O_WRONLY | O_NOCTTY);
    }
    if (run.inputFromDevNull) input = open("/dev/null", O_RDONLY);
    if (!run.outputPath.empty()) output = open(run.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    close(master_);
    if (!run.controllingTerminal) close(slave_);  // only the redirections' ends
    if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) _exit(126);
    if (run.background) RunAsBackgroundJob(args, envp);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (child_ < 0) ended_ = true;
}

void VtermHarness::Deliver(std::string replies) {
  if (replies.empty()) return;
  switch (answers_) {
    case Answers::kNever:
      return;
    case Answers::kLate:
      if (!firstAnswerHeld_) {
        firstAnswerHeld_ = true;
        held_ = std::move(replies);
        return;
      }
      break;
    case Answers::kAtOnce:
      break;
  }
  WriteAll(master_, replies);
}

// Reads what the program wrote, waiting at most `waitMs`; notices its end.
void VtermHarness::Pump(int waitMs) {
  pollfd poller{master_, POLLIN, 0};
  if (poll(&poller, 1, waitMs) > 0 && (poller.revents & POLLIN)) {
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      if (!held_.empty()) WriteAll(master_, std::exchange(held_, {}));
      emulator_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      Deliver(emulator_.TakeReplies());
      return;
    }
  }
  int status = 0;
  if (!ended_ && waitpid(child_, &status, WNOHANG) == child_) Reap(status);
}

void VtermHarness::Reap(int status) {
  ended_ = true;
  status_.exited = WIFEXITED(status);
  status_.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  status_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  Drain();
}

// The program has ended, but its last bytes may still be on their way
// through the terminal: they come out before the mark written behind them.
void VtermHarness::Drain() {
  tcflow(slave_, TCOON);  // output paused (Ctrl-S) goes on, as after Ctrl-Q
  WriteAll(slave_, kDrainMark);
  std::string rest;
  auto deadline = After(10);
  while (rest.find(kDrainMark) == std::string::npos && Clock::now() < deadline) {
    pollfd poller{master_, POLLIN, 0};
    if (poll(&poller, 1, MsUntil(deadline, 100)) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) rest.append(buffer, static_cast<size_t>(n));
  }
  rest.resize(std::min(rest.size(), rest.find(kDrainMark)));
  if (!held_.empty() && !rest.empty()) WriteAll(master_, std::exchange(held_, {}));
  emulator_.Feed(rest);
  Deliver(emulator_.TakeReplies());
}

bool VtermHarness::WaitUntil(const std::function<bool()>& condition, double seconds) {
  auto deadline = After(seconds);
  while (!condition()) {
    if (ended_ || Clock::now() >= deadline) return condition();
    Pump(MsUntil(deadline, 10));
  }
  return true;
}

void VtermHarness::Type(std::string_view keys) { WriteAll(master_, keys); }

void VtermHarness::Signal(int signal) {
  if (!ended_) kill(child_, signal);
}

void VtermHarness::PauseOutput() { tcflow(slave_, TCOOFF); }

ExitStatus VtermHarness::WaitForExit(double seconds) {
  auto deadline = After(seconds);
  while (!ended_ && Clock::now() < deadline) Pump(MsUntil(deadline, 10));
  if (!ended_) {
    kill(child_, SIGKILL);
    int status = 0;
    waitpid(child_, &status, 0);
    Reap(status);
    status_.timedOut = true;
  }
  return status_;
}

termios VtermHarness::Modes() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

std::string VtermHarness::TakePendingInput() {
  // Out of canonical mode for a moment, so that an unfinished line counts.
  termios shell = Modes(), peek = shell;
  peek.c_lflag &= static_cast<tcflag_t>(~ICANON);
  peek.c_cc[VMIN] = 0;
  peek.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &peek);
  std::string pending;
  char buffer[256];
  ssize_t n;
  while ((n = read(slave_, buffer, sizeof buffer)) > 0) pending.append(buffer, static_cast<size_t>(n));
  tcsetattr(slave_, TCSANOW, &shell);
  return pending;
}

std::string VtermHarness::errors() const { return ReadFile(scratch_ / "stderr"); }

}  // namespace test
