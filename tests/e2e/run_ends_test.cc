// Runs that could wait for ever or die without a word.  Output that nobody
// reads: standard output (and error) a full pipe, a full named pipe whose
// reader never reads, a terminal whose other end is never read; the run
// waits for them a bounded time in all, drops what they do not take,
// rotates the screens and ends, its terminal's modes as it found them.
// Memory that runs out: under address-space limits swept up from where the
// loader cannot start the program to where runs complete, every run ends
// by its own exit, complete or with its "Out of memory" report, the
// screens whole, at a terminal its modes given back.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "rotate/copy_fixture.h"
#include "support/run_program.h"
#include "support/vterm_harness.h"

namespace test {
namespace {

// The streams' whole wait, and what a run takes besides.
constexpr double kStreamWaitSeconds = 5;
constexpr double kSlackSeconds = 3;

// Two entries in BOTH mode over an old pair of screens.
class Kit {
 public:
  Kit() {
    for (const char* name : {"e1.bbs", "e1.scr", "e2.bbs", "e2.scr"})
      dir_.Write(name, Pattern(50000, static_cast<unsigned>(name[1] * 2 + name[3])));
    Renew();
    dir_.Write("rot.lst", "2\r\nBOTH\r\nLOGON\r\nE1\r\nE2\r\n");
  }
  /// The old screens again.
  void Renew() const {
    dir_.Write("LOGON.bbs", "old bbs");
    dir_.Write("LOGON.scr", "old scr");
  }
  const ScratchDir& dir() const { return dir_; }
  /// The entry whose screen of `extension` the target holds, whole: 0 the old one, -1 none.
  int Holds(const std::string& extension) const {
    const std::string bytes = ReadFile(dir_ / ("LOGON" + extension));
    for (int entry = 1; entry <= 2; ++entry)
      if (bytes == ReadFile(dir_ / ("e" + std::to_string(entry) + extension))) return entry;
    return bytes == "old " + extension.substr(1) ? 0 : -1;
  }

 private:
  ScratchDir dir_;
};

// Writes to `fd` until it takes not one byte more.
void Fill(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  for (bool took = true; took;) {
    took = false;
    while (write(fd, block.data(), block.size()) > 0) took = true;
    while (write(fd, "x", 1) > 0) took = true;
    usleep(50000);  // a terminal passes bytes on to its other end's buffer meanwhile, making room
  }
  fcntl(fd, F_SETFL, flags);
}

/// Where the run's standard output goes.
enum class Stream {
  kPipe,       ///< a pipe that nobody reads, full
  kFifo,       ///< a named pipe held open by a reader that never reads, full
  kBothPipes,  ///< standard output and standard error each such a pipe, and a copy fails
};

struct StuckCase {
  const char* name;
  Stream stream;
  bool unattended;
};

void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.name; }

class StuckOutput : public ::testing::TestWithParam<StuckCase> {};

// The run ends within the streams' wait, the screens rotated; an
// unattended one whose record its output never took ends with 1.
TEST_P(StuckOutput, TheRunEndsWithinItsWaitAndRotates) {
  const StuckCase c = GetParam();
  Kit kit;
  if (c.stream == Stream::kBothPipes) {
    unlink((kit.dir() / "e1.scr").c_str());
    unlink((kit.dir() / "e2.scr").c_str());
  }
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (c.stream == Stream::kFifo) {
    const std::string fifo = kit.dir() / "output";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    out[0] = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // the reader that never reads
    out[1] = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  }
  if (c.stream == Stream::kBothPipes) {
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  }
  Fill(out[1]);
  if (err[1] >= 0) Fill(err[1]);
  const int errors = err[1] >= 0 ? err[1] : open("/dev/null", O_WRONLY | O_CLOEXEC);

  RunOptions options{.args = {"rot.lst"}, .workingDirectory = kit.dir().path()};
  if (c.unattended) options.env = {"KESTRUNE_UNATTENDED=1"};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = StartProgram(options, {.output = out[1], .errors = errors});
  const RunResult run = WaitForProgram(child, kStreamWaitSeconds + 20);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const int fd : {out[0], out[1], err[0], err[1]})
    if (fd >= 0) close(fd);
  if (err[1] < 0) close(errors);

  EXPECT_EQ(run.exitCode, c.stream == Stream::kBothPipes || c.unattended ? 1 : 0) << "signal " << run.signal;
  EXPECT_LT(took, kStreamWaitSeconds + kSlackSeconds);
  const int bbs = kit.Holds(".bbs");
  EXPECT_GT(bbs, 0) << "not rotated";
  EXPECT_EQ(kit.Holds(".scr"), c.stream == Stream::kBothPipes ? 0 : bbs);
}

INSTANTIATE_TEST_SUITE_P(Streams, StuckOutput,
                         ::testing::Values(StuckCase{"Pipe", Stream::kPipe, false},
                                           StuckCase{"PipeUnattended", Stream::kPipe, true},
                                           StuckCase{"Fifo", Stream::kFifo, false},
                                           StuckCase{"FifoUnattended", Stream::kFifo, true},
                                           StuckCase{"BothPipesUnattended", Stream::kBothPipes, true}),
                         [](const ::testing::TestParamInfo<StuckCase>& param) { return std::string(param.param.name); });

// A terminal whose other end nobody reads, its buffer full before the run
// starts: the run's queries get no answer and its writes are not taken;
// it ends within its waits, rotated, and gives the modes back.
TEST(StuckTerminal, TheRunEndsRotatedWithTheModesBack) {
  Kit kit;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  Fill(slave);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child =
      StartProgram({.args = {"rot.lst"}, .workingDirectory = kit.dir().path()},
                   {.input = slave, .output = slave, .errors = slave});
  const RunResult run = WaitForProgram(child, 30);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  close(slave);
  close(master);

  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  // The streams' wait, and the terminal's answers that never come.
  EXPECT_LT(took, 2 * kStreamWaitSeconds + kSlackSeconds);
  const int bbs = kit.Holds(".bbs");
  EXPECT_GT(bbs, 0) << "not rotated";
  EXPECT_EQ(kit.Holds(".scr"), bbs);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}


#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kNoMemoryLimit = "AddressSanitizer reserves terabytes of address space, so a sanitized build "
                                       "cannot start under an address-space limit";
#else
constexpr const char* kNoMemoryLimit = nullptr;
#endif

constexpr long kKiB = 1024;

/// How a run under a memory limit ended.
enum class Ending { kNotStarted, kOutOfMemory, kComplete };

// How `run` ended on `kit`, where it ended as it may: the loader that could
// not start it, touching nothing; its "Out of memory" report, each screen
// whole; or complete, the screens an entry's pair.  Otherwise a failure.
Ending Judge(const Kit& kit, const RunResult& run, bool unattended, long limit) {
  SCOPED_TRACE("ulimit -v " + std::to_string(limit / kKiB));
  const int bbs = kit.Holds(".bbs"), scr = kit.Holds(".scr");
  EXPECT_EQ(run.signal, 0) << "ended by a signal";
  EXPECT_NE(bbs, -1) << "torn";
  EXPECT_NE(scr, -1) << "torn";
  if (run.exitCode == 127 && run.output.empty() && run.errors.rfind("kestrune: ", 0) != 0) {
    EXPECT_EQ(bbs + scr, 0) << "a run that never started changed the screens";
    return Ending::kNotStarted;  // glibc's loader or its start-up, before the program's own code
  }
  const bool said = (unattended ? run.errors : run.output).find("Out of memory") != std::string::npos;
  if (said) {
    EXPECT_EQ(run.exitCode, unattended ? 1 : 0);
    if (unattended) {
      EXPECT_NE(run.errors.find("kestrune: Out of memory (error 7)"), std::string::npos) << run.errors;
    }
    return Ending::kOutOfMemory;
  }
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_GT(bbs, 0) << "ended without its report, not rotated";
  EXPECT_EQ(scr, bbs);
  return Ending::kComplete;
}

// The limits from 1 MiB up, 16 KiB apart until the program starts, then 4 KiB apart, until 16 runs in a row
// complete.
class MemoryLimit : public ::testing::TestWithParam<bool> {};

TEST_P(MemoryLimit, EveryRunCompletesOrSaysItRanOutOfMemory) {
  if (kNoMemoryLimit) GTEST_SKIP() << kNoMemoryLimit;
  const bool unattended = GetParam();
  Kit kit;
  int counts[3] = {}, inARow = 0;
  long firstStarted = 0;
  for (long limit = 1024 * kKiB; limit <= 256 * 1024 * kKiB && inARow < 16 && !HasFailure();
       limit += firstStarted ? 4 * kKiB : 16 * kKiB) {
    kit.Renew();
    RunOptions options{.args = {"rot.lst"}, .workingDirectory = kit.dir().path(), .memoryLimit = limit};
    if (unattended) options.env = {"KESTRUNE_UNATTENDED=1"};
    const Ending ending = Judge(kit, RunProgram(options), unattended, limit);
    ++counts[static_cast<int>(ending)];
    inARow = ending == Ending::kComplete ? inARow + 1 : 0;
    if (ending != Ending::kNotStarted && firstStarted == 0) firstStarted = limit;
  }
  std::printf("ulimit -v from 1024 KiB: %d not started, %d out of memory (from %ld KiB), %d complete\n", counts[0],
              counts[1], firstStarted / kKiB, counts[2]);
  EXPECT_GT(counts[1], 0) << "no limit let the program start and run out of memory";
  EXPECT_EQ(inARow, 16);
}

INSTANTIATE_TEST_SUITE_P(Runs, MemoryLimit, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Unattended" : "Attended");
                         });

// At a terminal, limits from below the loader's need to past a complete
// run, 8 KiB apart: no run dies by a signal, a report waits for its key,
// and the terminal's modes are given back.
TEST(MemoryLimitAtATerminal, TheModesAreGivenBack) {
  if (kNoMemoryLimit) GTEST_SKIP() << kNoMemoryLimit;
  Kit kit;
  int reports = 0, inARow = 0;
  for (long limit = 1024 * kKiB; limit <= 256 * 1024 * kKiB && inARow < 4 && !HasFailure(); limit += 8 * kKiB) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit / kKiB));
    kit.Renew();
    VtermHarness term({.args = {"-c", "ulimit -v " + std::to_string(limit / kKiB) + " && exec " KESTRUNE_BINARY " rot.lst"},
                       .program = "/bin/sh",
                       .workingDirectory = kit.dir().path()});
    const auto showing = [&](const std::string& text) {
      for (int row = 1; row <= term.screen().rows(); ++row)
        if (term.screen().RowText(row).find(text) != std::string::npos) return true;
      return false;
    };
    if (term.WaitUntil([&] { return showing("Hit any key"); }, 10)) term.Type(" ");
    const ExitStatus status = term.WaitForExit(10);
    EXPECT_FALSE(status.timedOut);
    EXPECT_EQ(status.signal, 0);
    const termios now = term.Modes();
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG), term.modesBefore().c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_EQ(now.c_iflag, term.modesBefore().c_iflag);
    const int bbs = kit.Holds(".bbs");
    EXPECT_NE(bbs, -1) << "torn";
    EXPECT_NE(kit.Holds(".scr"), -1) << "torn";
    const bool said = showing("Out of memory");
    const bool complete = status.exited && status.code == 0 && !said && bbs > 0 && kit.Holds(".scr") == bbs;
    reports += said;
    inARow = complete ? inARow + 1 : 0;
  }
  EXPECT_GT(reports, 0) << "no limit let the program start and run out of memory";
  EXPECT_EQ(inARow, 4);
}
}  // namespace
}  // namespace test
