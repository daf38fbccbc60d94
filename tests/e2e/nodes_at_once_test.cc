// Runs of the built program started at once, as the nodes of a board start
// them from their login scripts, on one list of large screens in BOTH mode:
// through stand-ins and written in place, with readers looking at the
// screens throughout.  Each round's runs draw different entries (each its
// own frozen clock), so that runs that interleaved would leave a pair from
// two entries, or a screen written in place from two.  And the lock itself:
// held by another, a run waits its bounded time, then fails with its line.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "rotate/copy_fixture.h"
#include "rotate/random_source.h"
#include "rotate/rotate_screens.h"
#include "rotate/target_lock.h"
#include "support/run_program.h"

namespace test {
namespace {

constexpr int kEntries = 8;
constexpr uid_t kOtherAccount = 4321;

/// How the runs replace the screens.
enum class Way {
  kStandIn,          ///< as root, in a directory it may write: through stand-ins
  kLockedDirectory,  ///< as user 65534, screens it may write in a directory it may not: in place
  kSticky,           ///< as user 65534, another account's screens in a sticky shared directory: in place
  kMixed,            ///< as kLockedDirectory, every other run as root, which replaces through stand-ins
};

const char* WayName(Way way) {
  return way == Way::kStandIn           ? "through stand-ins"
         : way == Way::kLockedDirectory ? "in place"
         : way == Way::kSticky          ? "in place, sticky"
                                        : "in place and through stand-ins";
}

/// What a screen holds: an entry's bytes whole (0 the old screen's), or kTorn.
constexpr int kTorn = -1;

// The board: eight entries of about 1 MB each, every screen of its own size
// and bytes, and the old pair; the list names them in BOTH mode.
class Board {
 public:
  explicit Board(Way way) : way_(way) {
    chmod(dir_.path().c_str(), 0755);
    for (int kind = 0; kind < 2; ++kind) {
      screens_[kind][0] = Pattern(900000 + 7 * static_cast<size_t>(kind), 100 + static_cast<unsigned>(kind));
      for (int entry = 1; entry <= kEntries; ++entry) {
        screens_[kind][entry] =
            Pattern(1000000 + static_cast<size_t>(entry) * (kind ? 2017 : 1009), static_cast<unsigned>(2 * entry + kind));
        dir_.Write("e" + std::to_string(entry) + Extension(kind), screens_[kind][entry]);
      }
    }
    std::string list = std::to_string(kEntries) + "\r\nBOTH\r\nBOARD\\LOGON\r\n";
    for (int entry = 1; entry <= kEntries; ++entry) list += "E" + std::to_string(entry) + "\r\n";
    dir_.Write("rot.lst", list);
    for (int kind = 0; kind < 2; ++kind) {
      const std::string path = dir_.Write(Screen(kind), screens_[kind][0]);
      if (way == Way::kStandIn) continue;
      chmod(path.c_str(), 0666);
      if (way == Way::kSticky) {
        EXPECT_EQ(chown(path.c_str(), kOtherAccount, kOtherAccount), 0);
      }
    }
    chmod((dir_ / "board").c_str(), way == Way::kSticky ? 01777 : 0755);
    if (way != Way::kStandIn) {
      chmod(programs_.path().c_str(), 0755);
      std::filesystem::copy_file(KESTRUNE_BINARY, program_);
      chmod(program_.c_str(), 0755);
    }
  }

  static const char* Extension(int kind) { return kind == 0 ? ".bbs" : ".scr"; }
  static std::string Screen(int kind) { return std::string("board/logon") + Extension(kind); }
  const ScratchDir& dir() const { return dir_; }
  std::string board() const { return dir_ / "board"; }
  Way way() const { return way_; }

  /// Which entry `bytes` of a screen of `kind` are, whole: 0 the old screen, or kTorn.
  int Identify(int kind, const std::string& bytes) const {
    for (int entry = 0; entry <= kEntries; ++entry)
      if (bytes == screens_[kind][entry]) return entry;
    return kTorn;
  }
  int Holds(int kind) const { return Identify(kind, ReadFile(dir_ / Screen(kind))); }

  /// Run `n` of a round: the list with its clock frozen at `clock`, unattended, its output going to `output` and
  /// `errors`, started once it reads a byte from `gate`.
  pid_t Start(int n, const std::string& clock, int gate, int output, int errors) const {
    const bool asNobody = way_ != Way::kStandIn && (way_ != Way::kMixed || n % 2 == 1);
    return StartProgram({.args = {"rot.lst"},
                         .workingDirectory = dir_.path(),
                         .env = {"KESTRUNE_UNATTENDED=1"},
                         .frozenClock = true,
                         .clock = clock,
                         .program = way_ == Way::kStandIn ? std::string() : program_},
                        {.output = output, .errors = errors, .gate = gate, .asNobody = asNobody});
  }

 private:
  Way way_;
  ScratchDir dir_, programs_;
  std::string program_ = programs_ / "kestrune";
  std::string screens_[2][kEntries + 1];
};

// Clocks, a whole second of 2026-01-01 each, that make a run draw each entry.
std::vector<std::string> ClocksDrawing(int entry) {
  std::vector<std::string> clocks;
  for (int second = 0; second < 86400; ++second) {
    const host::SystemTime time{static_cast<uint8_t>(second / 3600), static_cast<uint8_t>(second / 60 % 60),
                                static_cast<uint8_t>(second % 60), 0};
    RandomSource source = RandomSourceOfARun(SecondsOfDay(time));
    if (DrawEntry(source, static_cast<float>(kEntries)) != entry) continue;
    char text[32];
    std::snprintf(text, sizeof text, "2026-01-01 %02d:%02d:%02d", time.hours, time.minutes, time.seconds);
    clocks.push_back(text);
  }
  return clocks;
}

/// What a reader saw.
struct Reading {
  long reads = 0;   ///< looks at the screens
  long torn = 0;    ///< a screen read that was no entry's whole
  long mixed = 0;   ///< a pair read under the lock from two entries
};

// A process that reads the screens until `stop` is closed, then writes what
// it saw to `report`.  `locked`: it takes the lock the runs take, shared,
// and reads the pair inside it, as a program that honours it would.
void ReadScreens(const Board& board, bool locked, int stop, int report) {
  Reading seen;
  const int directory = open(board.board().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (pollfd done{stop, POLLIN, 0}; poll(&done, 1, 0) == 0;) {
    if (locked) flock(directory, LOCK_SH);
    const int bbs = board.Holds(0), scr = board.Holds(1);
    if (locked) flock(directory, LOCK_UN);
    ++seen.reads;
    seen.torn += (bbs == kTorn) + (scr == kTorn);
    seen.mixed += locked && bbs != kTorn && scr != kTorn && bbs != scr;
    usleep(5000);  // a gap for the runs' next try at the lock
  }
  (void)!write(report, &seen, sizeof seen);
  _exit(0);
}

// A reader process, started now, stopped and heard by Stop.
class Reader {
 public:
  Reader(const Board& board, bool locked) {
    int stop[2], report[2];
    EXPECT_EQ(pipe2(stop, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);
    child_ = fork();
    if (child_ == 0) {
      // Only its own ends: another reader's stop must reach that reader.
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != stop[0] && fd != report[1]) close(fd);
      ReadScreens(board, locked, stop[0], report[1]);
    }
    close(stop[0]);
    close(report[1]);
    stop_ = stop[1];
    report_ = report[0];
  }
  ~Reader() {
    if (stop_ >= 0) (void)Stop();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Reading Stop() {
    close(stop_);
    stop_ = -1;
    Reading seen;
    EXPECT_EQ(read(report_, &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
    close(report_);
    EXPECT_EQ(WaitForProgram(child_, 10).exitCode, 0);
    return seen;
  }

 private:
  pid_t child_ = -1;
  int stop_ = -1, report_ = -1;
};

struct NodesCase {
  Way way;
  int runs;
  int rounds;
};

std::string CaseName(const NodesCase& c) {
  return std::string(WayName(c.way)) + ", " + std::to_string(c.runs) + " runs x " + std::to_string(c.rounds);
}
void PrintTo(const NodesCase& c, std::ostream* out) { *out << CaseName(c); }

std::string TestName(const ::testing::TestParamInfo<NodesCase>& param) {
  const NodesCase& c = param.param;
  return std::string(c.way == Way::kStandIn           ? "StandIns"
                     : c.way == Way::kLockedDirectory ? "InPlace"
                     : c.way == Way::kSticky          ? "Sticky"
                                                      : "Mixed") +
         "_" + std::to_string(c.runs) + "x" + std::to_string(c.rounds);
}

class NodesAtOnce : public ::testing::TestWithParam<NodesCase> {};

// After every round the pair is one entry's, both screens whole, and that
// entry one of those the round drew; every run copied both screens and
// said which entry it drew.  Readers see every screen whole where stand-ins
// are used, and, under the lock, every pair whole and from one entry.
TEST_P(NodesAtOnce, LeaveTheScreensWholeAndPaired) {
  const NodesCase c = GetParam();
  if (c.way != Way::kStandIn)
    if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime, to make each run draw its entry";
  const Board board(c.way);
  std::vector<std::string> clocks[kEntries + 1];
  for (int entry = 1; entry <= kEntries; ++entry) clocks[entry] = ClocksDrawing(entry);
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  ScratchDir capture;
  Reader locked(board, true);
  // Written in place, a screen read outside the lock may be part written.
  std::optional<Reader> outsideLock;
  if (c.way == Way::kStandIn) outsideLock.emplace(board, false);
  int mixed = 0, torn = 0, failedRuns = 0, wrongDraws = 0;
  std::string firstFailure;
  std::vector<int> order(kEntries);
  for (int round = 0; round < c.rounds; ++round) {
    for (int i = 0; i < kEntries; ++i) order[static_cast<size_t>(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), random);  // distinct entries, as long as there are runs
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    std::vector<pid_t> runs;
    std::vector<int> drawn;
    for (int n = 0; n < c.runs; ++n) {
      const int entry = order[static_cast<size_t>(n % kEntries)];
      const std::vector<std::string>& pool = clocks[entry];
      const std::string clock = pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(random)];
      const std::string out = capture / ("out" + std::to_string(n)), err = capture / ("err" + std::to_string(n));
      const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      runs.push_back(board.Start(n, clock, gate[0], output, errors));
      close(output);
      close(errors);
      drawn.push_back(entry);
    }
    close(gate[0]);
    const std::string go(runs.size(), 'g');
    ASSERT_EQ(write(gate[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));  // all go at once
    close(gate[1]);
    for (int n = 0; n < c.runs; ++n) {
      const RunResult run = WaitForProgram(runs[static_cast<size_t>(n)], 60);
      const std::string output = ReadFile(capture / ("out" + std::to_string(n)));
      const std::string errors = ReadFile(capture / ("err" + std::to_string(n)));
      const std::string entry = "entry " + std::to_string(drawn[static_cast<size_t>(n)]) + ", ";
      wrongDraws += output.find(entry) == std::string::npos;
      if (run.exitCode == 0 && errors.empty()) continue;
      if (++failedRuns == 1)
        firstFailure = "round " + std::to_string(round) + ": status " + std::to_string(run.exitCode) + ", signal " +
                       std::to_string(run.signal) + ": " + output + errors;
    }
    const int bbs = board.Holds(0), scr = board.Holds(1);
    torn += (bbs == kTorn) + (scr == kTorn);
    if (bbs != kTorn && scr != kTorn &&
        (bbs != scr || std::find(drawn.begin(), drawn.end(), bbs) == drawn.end()))
      ++mixed;
    ASSERT_EQ(Names(board.board()), (std::vector<std::string>{"logon.bbs", "logon.scr"})) << "round " << round;
  }
  const Reading underLock = locked.Stop();
  const Reading outside = outsideLock ? outsideLock->Stop() : Reading{};
  std::printf("%s: %d rounds, %d mixed pairs, %d torn screens, %d runs failed; reads under the lock %ld (%ld torn, "
              "%ld mixed), outside it %ld (%ld torn)\n",
              CaseName(c).c_str(), c.rounds, mixed, torn, failedRuns, underLock.reads, underLock.torn, underLock.mixed,
              outside.reads, outside.torn);
  EXPECT_EQ(mixed, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(failedRuns, 0) << firstFailure;
  EXPECT_EQ(wrongDraws, 0) << "a run drew another entry than its clock makes it draw";
  EXPECT_GT(underLock.reads, 0);
  EXPECT_EQ(underLock.torn, 0);
  EXPECT_EQ(underLock.mixed, 0);
  EXPECT_EQ(outside.torn, 0);
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodesAtOnce,
                         ::testing::Values(NodesCase{Way::kStandIn, 2, 500}, NodesCase{Way::kStandIn, 8, 200},
                                           NodesCase{Way::kLockedDirectory, 2, 500},
                                           NodesCase{Way::kLockedDirectory, 8, 200}, NodesCase{Way::kSticky, 2, 500},
                                           NodesCase{Way::kSticky, 8, 200}, NodesCase{Way::kMixed, 4, 200}),
                         TestName);


constexpr size_t kBannerBytes = 492;

// The board's lock held by the test for as long as it lives: flock on the
// directory, or on the file beside the screens that stands for it.
class HeldLock {
 public:
  HeldLock(const std::string& directory, bool lockFile)
      : fd_(lockFile ? open((directory + "/.kestrune.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                     : open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0) << directory;
  }
  ~HeldLock() { close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

const double kLockWaitSeconds = kTargetLockPauses * 0.01;

struct HeldCase {
  const char* name;
  bool unattended;
  bool lockFile;  ///< a directory the run may not read, locked through .kestrune.lock, root's, mode 0644 (run as
                  ///< user 65534)
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

class LockHeld : public ::testing::TestWithParam<HeldCase> {};

// A run that meets the lock held waits its bound, then each copy fails
// with its line naming the locked directory; the old screens are kept.
TEST_P(LockHeld, ARunWaitsItsBoundThenEachCopyFails) {
  const HeldCase c = GetParam();
  if (c.lockFile)
    if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  const Board board(Way::kStandIn);
  if (c.lockFile) {
    // searched and written, but not read: the directory cannot be opened to be locked itself
    ASSERT_EQ(chmod(board.board().c_str(), 0333), 0);
  }
  const Snapshot before[2] = {Take(board.dir() / Board::Screen(0)), Take(board.dir() / Board::Screen(1))};
  RunOptions options{.args = {"rot.lst"}, .workingDirectory = board.dir().path(), .timeoutSeconds = kLockWaitSeconds + 20};
  if (c.unattended) options.env = {"KESTRUNE_UNATTENDED=1"};
  RunResult run;
  const auto start = std::chrono::steady_clock::now();
  {
    const HeldLock held(board.board(), c.lockFile);
    run = c.lockFile ? RunAsNobody(options) : RunProgram(options);
  }
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, kLockWaitSeconds);
  EXPECT_LT(waited, kLockWaitSeconds + 5);
  const std::string line = ": board was locked by another process all the 10 s the run waited; the old screen is kept\n";
  if (c.unattended) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "kestrune: board/logon.bbs" + line + "kestrune: board/logon.scr" + line);
    EXPECT_NE(run.output.find("board/logon.bbs is left as it was; board/logon.scr is left as it was\n"),
              std::string::npos)
        << run.output;
  } else {
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.substr(std::min(run.output.size(), kBannerBytes)),
              std::string(kCopyFailedLine) + "\r\n" + std::string(kCopyFailedLine) + "\r\n");
  }
  EXPECT_EQ(Take(board.dir() / Board::Screen(0)), before[0]);
  EXPECT_EQ(Take(board.dir() / Board::Screen(1)), before[1]);
}

INSTANTIATE_TEST_SUITE_P(Lock, LockHeld,
                         ::testing::Values(HeldCase{"Unattended", true, false}, HeldCase{"Attended", false, false},
                                           HeldCase{"LockFileUnattended", true, true}),
                         [](const ::testing::TestParamInfo<HeldCase>& param) { return std::string(param.param.name); });

// A lock let go within the bound: the run waited for it, then rotated.
// Both screens of `board` hold one entry's, which a run rotated in.
void ExpectRotated(const Board& board) {
  const int bbs = board.Holds(0);
  EXPECT_GT(bbs, 0) << "not rotated";
  EXPECT_EQ(board.Holds(1), bbs);
}

// An unattended run of the board's list as nobody: it ends well, says
// nothing and rotates.
void ExpectNightRotatesAsNobody(const Board& board) {
  const RunResult run = RunAsNobody({.args = {"rot.lst"}, .workingDirectory = board.dir().path(),
                                     .env = {"KESTRUNE_UNATTENDED=1"}});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  ExpectRotated(board);
}

TEST(LockHeldBriefly, TheRunWaitsThenRotates) {
  const Board board(Way::kStandIn);
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int directory = open(board.board().c_str(), O_RDONLY | O_DIRECTORY);
    if (flock(directory, LOCK_EX) != 0) _exit(1);
    (void)!write(ready[1], "", 1);
    usleep(1000000);
    _exit(0);  // the lock goes with the process
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = board.dir().path(),
                                    .env = {"KESTRUNE_UNATTENDED=1"}});
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(WaitForProgram(holder, 5).exitCode, 0);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_GE(waited, 0.8);
  EXPECT_LT(waited, kLockWaitSeconds);
  ExpectRotated(board);
}

// An unattended run keeps the board locked until its record is written,
// so that the records of runs at once come in the order their screens went
// up: here its record waits in a full pipe, the screens already rotated,
// and another run could not take the lock meanwhile.
TEST(LockHeldForTheRecord, UntilTheRecordIsTaken) {
  const Board board(Way::kStandIn);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (write(out[1], block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(fcntl(out[1], F_SETFL, 0), 0);  // the run writes to it as to any pipe
  const pid_t child = StartProgram({.args = {"rot.lst"}, .workingDirectory = board.dir().path(),
                                    .env = {"KESTRUNE_UNATTENDED=1"}},
                                   {.output = out[1]});
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while ((board.Holds(0) <= 0 || board.Holds(1) != board.Holds(0)) && std::chrono::steady_clock::now() < deadline)
    usleep(10000);
  ExpectRotated(board);
  const int directory = open(board.board().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(flock(directory, LOCK_EX | LOCK_NB), -1) << "the lock was let go before the record";
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
    else if (errno != EAGAIN) break;
    else usleep(1000);
  close(out[0]);
  const RunResult run = WaitForProgram(child, 10);
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_NE(output.find(": entry "), std::string::npos) << output.substr(output.size() - std::min<size_t>(output.size(), 200));
  EXPECT_EQ(flock(directory, LOCK_EX | LOCK_NB), 0);
  close(directory);
}

// A directory the account may search but neither read nor write: it can be
// locked neither itself nor through a file in it, and is replaced unlocked,
// in place, as before locks: the night is not lost to it.
TEST(LockRefused, ADirectoryThatTakesNoLockIsReplacedAsBefore) {
  if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  const Board board(Way::kLockedDirectory);
  ASSERT_EQ(chmod(board.board().c_str(), 0711), 0);
  ExpectNightRotatesAsNobody(board);
}

// Another account's lock file, which this account may read but not write,
// locks all the same: the run rotates.
TEST(LockFile, AnotherAccountsLocksAllTheSame) {
  if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  const Board board(Way::kLockedDirectory);
  board.dir().Write("board/.kestrune.lock", "");
  ASSERT_EQ(chmod((board.board() + "/.kestrune.lock").c_str(), 0644), 0);
  ASSERT_EQ(chmod(board.board().c_str(), 0333), 0);
  ExpectNightRotatesAsNobody(board);
}


// Nodes whose lists spell a screen that is not made yet in two letter
// cases, started at once: the first run makes it, and every other run,
// looking again under the lock, replaces that one, as runs one after the
// other do; no second pair in the other case is ever made.
TEST(NewTargets, SpelledInTwoCasesAreMadeOnce) {
  ScratchDir dir;
  dir.Write("e1.bbs", "new bbs");
  dir.Write("e1.scr", "new scr");
  dir.Write("upper.lst", "1\r\nBOTH\r\nBOARD\\LOGON\r\nE1\r\n");
  dir.Write("lower.lst", "1\r\nBOTH\r\nboard\\logon\r\nE1\r\n");
  for (int round = 0; round < 20; ++round) {
    std::filesystem::remove_all(dir / "board");
    std::filesystem::create_directory(dir / "board");
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    std::vector<pid_t> runs;
    for (int n = 0; n < 8; ++n)
      runs.push_back(StartProgram({.args = {n % 2 ? "upper.lst" : "lower.lst"},
                                   .workingDirectory = dir.path(),
                                   .env = {"KESTRUNE_UNATTENDED=1"}},
                                  {.gate = gate[0]}));
    close(gate[0]);
    ASSERT_EQ(write(gate[1], "gggggggg", 8), 8);
    close(gate[1]);
    for (const pid_t run : runs) EXPECT_EQ(WaitForProgram(run, 60).exitCode, 0) << "round " << round;
    const std::vector<std::string> made = Names(dir / "board");
    ASSERT_EQ(made.size(), 2u) << "round " << round << ": " << made.front() << ", " << made.back();
  }
}

}  // namespace
}  // namespace test
