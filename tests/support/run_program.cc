/*
 * Starts a program in a session of its own, with chosen streams, limits, environment and user, and
 * collects how it ended and what it printed. RunProgram opens the capture files, hands their
 * descriptors to StartProgram, and reads the files back once WaitForProgram has returned.
 * RunAsNobody rewrites its options so that setpriv starts a copy of the program, then goes through
 * RunProgram too. In the child, a failed change of user, limit, directory or exec shows as exit
 * code 124, 125, 126 or 127.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/scratch_dir.h"

namespace test {

std::string FakeTimeLibrary() {
  for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                                "/usr/lib/faketime/libfaketime.so.1"})
    if (Exists(candidate)) return candidate;
  return {};
}

namespace {

constexpr char kSetpriv[] = "/usr/bin/setpriv";

// The environment entries that freeze the clock at `clock` for a program
// started with them.
std::vector<std::string> FrozenClockEnvironment(const std::string& clock) {
  return {"LD_PRELOAD=" + FakeTimeLibrary(),
          "FAKETIME=" + clock,  // frozen at that instant
          "FAKETIME_NO_CACHE=1",
          "NO_FAKE_STAT=1",  // file dates stay as the disk keeps them
          "TZ=UTC",
          // A sanitized binary must not refuse to start behind the preloaded clock.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// Inherited entries come first, then the frozen clock's, then those of the options. Nothing looks
// for duplicates, so an inherited name that is given again stands twice in the list.
std::vector<std::string> Environment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string item = *entry;
    if (item.rfind("NO87=", 0) == 0 || item.rfind("LD_PRELOAD=", 0) == 0 || item.rfind("KESTRUNE_DRIVES=", 0) == 0 ||
        item.rfind("KESTRUNE_NO_REPEAT=", 0) == 0)
      continue;
    env.push_back(item);
  }
  if (options.frozenClock)
    for (std::string& item : FrozenClockEnvironment(options.clock)) env.push_back(std::move(item));
  for (const std::string& item : options.env) env.push_back(item);
  return env;
}

}  // namespace

pid_t StartProgram(const RunOptions& options, const StartStreams& streams) {
  std::vector<std::string> argv = {options.program.empty() ? KESTRUNE_BINARY : options.program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = Environment(options);
  std::vector<char*> args, envp;
  // The pointers reach into the strings of argv and env, so they are taken once both vectors are
  // complete: a later insertion could move the strings.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child != 0) return child;
  setsid();  // no controlling terminal, as under cron
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  dup2(streams.input >= 0 ? streams.input : null, 0);
  dup2(streams.output >= 0 ? streams.output : null, 1);
  dup2(streams.errors >= 0 ? streams.errors : null, 2);
  if (options.stdoutClosed) close(1);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
  for (const auto& [resource, bytes] : {std::pair{RLIMIT_FSIZE, options.fileSizeLimit},
                                        std::pair{RLIMIT_AS, options.memoryLimit}}) {
    // Soft and hard limit get the same value and carry over execve; a negative value leaves the
    // test's own limit in place.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (bytes >= 0 && setrlimit(resource, &limit) != 0) _exit(125);
  }
  // Streams, directory and limits are set by now, so little remains to do once the byte arrives.
  // End of file on the pipe lets the run go as well, since read then returns 0.
  if (streams.gate >= 0) {
    char byte;
    while (read(streams.gate, &byte, 1) < 0 && errno == EINTR) continue;  // one byte for each run that goes
  }
  // The groups go first: once the user is 65534, the process lacks the privilege to change them.
  if (streams.asNobody && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0))
    _exit(124);
  execve(args[0], args.data(), envp.data());
  _exit(127);
}

// Polls every 2 ms instead of blocking, so that the deadline can be checked; 0.5 seconds become
// 500 ms. After the kill, the second waitpid reaps the child and its status is left out of the
// result.
RunResult WaitForProgram(pid_t child, double seconds) {
  RunResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult RunProgram(const RunOptions& options) {
  ScratchDir capture;
  const std::string outPath = capture / "stdout";
  const std::string errPath = capture / "stderr";
  const std::string& stdoutPath = options.stdoutPath.empty() ? outPath : options.stdoutPath;
  const int in = open(options.stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
  // A file to append to must exist already, as there is no O_CREAT here. A descriptor of -1
  // becomes /dev/null in StartProgram.
  const int out = options.appendOutputTo.empty()
                      ? open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                      : open(options.appendOutputTo.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t child = StartProgram(options, {.input = in, .output = out, .errors = err});
  for (const int fd : {in, out, err})
    if (fd >= 0) close(fd);
  RunResult result = WaitForProgram(child, options.timeoutSeconds);
  // With output sent to a file of the caller's, this capture file was not created and the output
  // reads as empty.
  result.output = ReadFile(outPath);
  result.errors = ReadFile(errPath);
  return result;
}

std::string CannotRunAsNobody() {
  if (geteuid() != 0) return "needs root, to run a program as another user";
  if (access(kSetpriv, X_OK) != 0) return std::string("needs ") + kSetpriv + " to run as another user";
  return {};
}

RunResult RunAsNobody(RunOptions options) {
  ScratchDir programs;
  // A ScratchDir is made with mode 0700, which user 65534 could not enter.
  chmod(programs.path().c_str(), 0755);
  const std::filesystem::path program = options.program.empty() ? KESTRUNE_BINARY : options.program;
  const std::string copy = programs / program.filename().string();
  std::filesystem::copy_file(program, copy);
  chmod(copy.c_str(), 0755);
  std::vector<std::string> prefix = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  // The clock is frozen for the program alone: the preloaded clock of a
  // process that changes its user could not share its state.
  if (options.frozenClock) {
    prefix.push_back("/usr/bin/env");
    for (std::string& item : FrozenClockEnvironment(options.clock)) prefix.push_back(std::move(item));
    options.frozenClock = false;
  }
  prefix.push_back(copy);
  // The command becomes setpriv, its three options, env and the clock entries if frozen, the copy,
  // then the caller's own arguments.
  options.args.insert(options.args.begin(), prefix.begin(), prefix.end());
  options.program = kSetpriv;
  return RunProgram(options);
}

}  // namespace test
