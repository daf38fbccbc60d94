// Runs the built program as a sysop would, with its output redirected.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test {

struct RunOptions {
  std::vector<std::string> args;   ///< after the program name
  std::string workingDirectory;    ///< empty: the test's own
  std::vector<std::string> env;    ///< extra NAME=value entries
  std::string stdinPath = "/dev/null";
  std::string stdoutPath;          ///< empty: captured in RunResult::output
  bool stdoutClosed = false;       ///< start with no standard output at all
  bool frozenClock = false;        ///< run under faketime at `clock`
  std::string clock = "2026-01-01 12:00:00";
  std::string program;             ///< empty: the built kestrune
  double timeoutSeconds = 10;
  long fileSizeLimit = -1;         ///< bytes, the run's ulimit -f; -1: the test's own
  long memoryLimit = -1;           ///< bytes of address space, the run's ulimit -v; -1: the test's own
  std::string appendOutputTo;      ///< empty: output captured; else appended to this file
};

struct RunResult {
  int exitCode = -1;     ///< -1 when ended by a signal or the timeout
  int signal = 0;
  std::string output;    ///< everything written to standard output
  std::string errors;    ///< everything written to standard error
};

/// Runs the program with standard output and standard error sent to files.
RunResult RunProgram(const RunOptions& options);

/// How StartProgram hands a run its standard streams, and what the run waits for.
struct StartStreams {
  int input = -1, output = -1, errors = -1;  ///< descriptors that become 0, 1 and 2 (-1: /dev/null)
  int gate = -1;          ///< >= 0: the read end of a pipe; the run starts once it has read a byte from it
  bool asNobody = false;  ///< as user and group 65534, without groups: `program` must be one that account may run
};

/// Starts the program of `options` (its streams' paths aside) as RunProgram does, without waiting for it.
pid_t StartProgram(const RunOptions& options, const StartStreams& streams);

/// Waits for process `child` to end, killing it after `seconds`: its exit code or signal (-1 and 0 after the kill).
RunResult WaitForProgram(pid_t child, double seconds);

/// Why a program cannot be run as another account here; empty when it can.
std::string CannotRunAsNobody();

/// Runs a copy of the program as user and group 65534, without their groups.
/// The copy lies in a scratch directory that account may enter, so the run
/// works wherever the build tree is (a 0700 home, /root); the working
/// directory must be one that account may reach.  A frozen clock is the
/// program's alone.
RunResult RunAsNobody(RunOptions options);


/// The path of libfaketime, or empty when it is not installed.
std::string FakeTimeLibrary();

}  // namespace test
