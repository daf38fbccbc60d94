// A run killed at any instant of a copy leaves its target whole: all of its
// old content or all of the new, never anything between.  A signal that
// can be caught also takes the copy's stand-in with it, and one that comes
// while a target is written in place waits until it is whole.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <random>
#include <thread>

#include "rotate/copy_fixture.h"
#include "support/private_tmpfs.h"
#include "support/run_program.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// `command` (the built program, or a command that runs it) in `dir` on the
// list `list` (which names one screen to copy over screen.bbs); nothing on
// its standard streams, or its standard output to `output`.
pid_t StartRun(const std::string& dir, std::vector<std::string> command, const char* list, int output = -1) {
  command.push_back(list);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

pid_t StartRun(const ScratchDir& dir, const char* list, int output = -1) {
  return StartRun(dir.path(), {KESTRUNE_BINARY}, list, output);
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The one of `screens` that `path` holds whole, byte for byte; nullptr
// when it holds neither.
const std::string* Holds(const std::string& path, std::initializer_list<const std::string*> screens) {
  const auto size = static_cast<size_t>(StatOf(path).st_size);
  const std::string* screen = nullptr;
  for (const std::string* candidate : screens)
    if (candidate->size() == size) screen = candidate;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (screen == nullptr || file == nullptr) return nullptr;
  std::vector<char> chunk(1 << 20);
  size_t at = 0;
  while (const size_t got = std::fread(chunk.data(), 1, chunk.size(), file)) {
    if (at + got > size || std::memcmp(chunk.data(), screen->data() + at, got) != 0) break;
    at += got;
  }
  std::fclose(file);
  return at == size ? screen : nullptr;
}

bool Kept(const std::string& name) {
  for (const char* kept : {"a.bbs", "b.bbs", "screen.bbs", "a.lst", "b.lst"})
    if (name == kept) return true;
  return false;
}

// True when a stand-in lies beside the screens in `dir`.
bool StandInPresent(const std::string& dir) {
  for (const std::string& name : Names(dir))
    if (!Kept(name)) return true;
  return false;
}

// Removes whatever a killed copy left beside the screens; true if anything.
bool RemoveLeftovers(const std::string& dir) {
  bool any = false;
  for (const std::string& name : Names(dir)) {
    if (Kept(name)) continue;
    std::remove((dir + "/" + name).c_str());
    any = true;
  }
  return any;
}

std::string SignalName(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "RTMIN" + std::to_string(signal - SIGRTMIN);
  return sigabbrev_np(signal);
}

// How a run's copy reaches the target.
enum class Way {
  kStandIn,          ///< a stand-in renamed over it
  kLockedDirectory,  ///< in place: run as an account that may write the screen, not its directory
  kMountPoint,       ///< in place, from the complete stand-in: the screen is a file mounted over another
};

const char* WayName(Way way) {
  return way == Way::kStandIn ? "through a stand-in" : way == Way::kLockedDirectory ? "in place" : "through a mount";
}

struct KillCounts {
  int kills = 0;
  int midCopy = 0;    ///< kills that landed while a stand-in was there or the target was part written
  int waited = 0;     ///< of those, kills that came while the target was part written
  int torn = 0;       ///< targets left holding neither screen whole
  int standIns = 0;   ///< stand-ins left behind
};

// Where the kills run: a scratch directory, or one on a tmpfs of its own
// whose screen.bbs is another file mounted over it; and the command that
// starts the built program there.
struct KillKit {
  std::optional<ScratchDir> scratch, programs;
  std::optional<PrivateTmpfs> disk;
  std::string dir;
  std::vector<std::string> command = {KESTRUNE_BINARY};
  std::string unavailable;  ///< why the way cannot be had here

  KillKit(Way way, size_t screenSize) {
    if (way == Way::kMountPoint) {
      disk.emplace(8 * screenSize, 64);
      unavailable = disk->unavailable();
      dir = disk->dir() / "kit";
      if (unavailable.empty()) {
        EXPECT_EQ(mkdir(dir.c_str(), 0755), 0);
      }
      return;
    }
    scratch.emplace();
    dir = scratch->path();
    if (way != Way::kLockedDirectory) return;
    unavailable = CannotRunAsNobody();
    // The account may enter the directory and write the screen, not create a file beside it.
    chmod(dir.c_str(), 0755);
    programs.emplace();
    chmod(programs->path().c_str(), 0755);
    const std::string copy = *programs / "kestrune";
    const std::string program = ReadFile(KESTRUNE_BINARY);
    programs->Write("kestrune", program);
    chmod(copy.c_str(), 0755);
    command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy};
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = dir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return path;
  }
};

// Copies screens of about `screenSize` bytes back and forth, the way `way`
// says, ending `kills` runs (or more, see below) by `signal`, each at a
// random moment from the start to a quarter beyond the time a whole run takes.
KillCounts KillCopies(int signal, size_t screenSize, int kills, Way way = Way::kStandIn) {
  const bool caught = signal != SIGKILL;
  const rlimit noCore{0, 0};  // SIGQUIT and others would dump the run's core
  EXPECT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  KillCounts counts;
  KillKit kit(way, screenSize);
  if (!kit.unavailable.empty()) {
    [&] { GTEST_SKIP() << kit.unavailable; }();
    return counts;
  }
  // Two screens that differ in every byte and in length; each run puts the
  // one over the target that it does not hold.
  const std::string a = Pattern(screenSize, 1);
  const std::string b = Pattern(screenSize - 4095, 2);
  const std::string target = kit.Write("screen.bbs", b);
  kit.Write("a.bbs", a);
  kit.Write("b.bbs", b);
  kit.Write("a.lst", "1\r\nALL\r\nSCREEN.BBS\r\nA.BBS\r\n");
  kit.Write("b.lst", "1\r\nALL\r\nSCREEN.BBS\r\nB.BBS\r\n");
  if (way == Way::kLockedDirectory) chmod(target.c_str(), 0666);
  if (way == Way::kMountPoint) kit.disk->Bind(kit.disk->dir().Write("shown.bbs", b), target);

  const auto started = Clock::now();
  EXPECT_TRUE(WIFEXITED(Wait(StartRun(kit.dir, kit.command, "a.lst"))));
  const auto whole = Clock::now() - started;
  EXPECT_EQ(Holds(target, {&a, &b}), &a);
  EXPECT_FALSE(StandInPresent(kit.dir));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 chance(seed);
  const long span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 5 / 4;
  std::uniform_int_distribution<long> moment(0, span);
  bool holdsA = true;
  // On a busy machine the runs may take other times than the one timed
  // above, and every kill may then miss the copies: more are made, up to
  // four times as many, until one has landed during a copy (and, for a
  // screen written in place, while it was part written).
  const auto landed = [&] { return counts.midCopy > 0 && (way == Way::kStandIn || counts.waited > 0); };
  for (int round = 0; round < kills || (!landed() && round < 4 * kills); ++round) {
    const pid_t child = StartRun(kit.dir, kit.command, holdsA ? "b.lst" : "a.lst");
    std::this_thread::sleep_for(std::chrono::microseconds(moment(chance)));
    const auto size = static_cast<size_t>(StatOf(target).st_size);
    const bool partWritten = size != a.size() && size != b.size();
    if (StandInPresent(kit.dir) || partWritten) ++counts.midCopy;
    kill(child, signal);
    const int status = Wait(child);
    ++counts.kills;
    EXPECT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == signal)) << "round " << round;
    const std::string* held = Holds(target, {&a, &b});
    if (held == nullptr) {
      ++counts.torn;
      ADD_FAILURE() << "kill " << round << " left " << StatOf(target).st_size << " bytes";
      break;
    }
    if (partWritten && caught) {
      // The signal waited for the screen to be whole, then ended the run.
      ++counts.waited;
      EXPECT_EQ(held, holdsA ? &b : &a) << "round " << round;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "round " << round;
    }
    holdsA = held == &a;
    if (StandInPresent(kit.dir)) {
      ++counts.standIns;
      EXPECT_FALSE(caught) << "round " << round << " left its stand-in";
    }
    RemoveLeftovers(kit.dir);
  }
  // The kills did land while copies were under way.
  EXPECT_GT(counts.midCopy, 0);
  if (way != Way::kStandIn) {
    EXPECT_GT(counts.waited, 0);
  }
  std::printf("%s, %s: %d kills, %d during a copy, %d while written in place, %d torn, %d stand-ins left\n",
              SignalName(signal).c_str(), WayName(way), counts.kills, counts.midCopy, counts.waited, counts.torn,
              counts.standIns);
  return counts;
}

class CopyKill : public ::testing::TestWithParam<int> {};

TEST_P(CopyKill, TargetIsAlwaysWholeOldOrWholeNew) { KillCopies(GetParam(), 64u << 20, 60); }

INSTANTIATE_TEST_SUITE_P(Signals, CopyKill, ::testing::Values(SIGKILL, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& test) { return SignalName(test.param); });

// Every other signal whose default ends a process without a fault of its
// own: fewer kills of smaller copies each, as there are many.
std::vector<int> OtherEndingSignals() {
  std::vector<int> signals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                              SIGPWR,  SIGSYS,  SIGTRAP, SIGXCPU,   SIGSTKFLT};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

struct InPlaceCase {
  Way way;
  int signal;
};

std::string CaseName(const InPlaceCase& c) {
  return std::string(c.way == Way::kLockedDirectory ? "LockedDirectory" : "MountPoint") + SignalName(c.signal);
}

void PrintTo(const InPlaceCase& c, std::ostream* out) { *out << CaseName(c); }

class InPlaceKill : public ::testing::TestWithParam<InPlaceCase> {};

// Written in place, the screen is whole again before the signal acts: a
// kill that lands while it is part written ends the run once it holds the
// new screen.
TEST_P(InPlaceKill, TheSignalWaitsUntilTheScreenIsWhole) { KillCopies(GetParam().signal, 32u << 20, 40, GetParam().way); }

INSTANTIATE_TEST_SUITE_P(InPlace, InPlaceKill,
                         ::testing::Values(InPlaceCase{Way::kLockedDirectory, SIGTERM},
                                           InPlaceCase{Way::kLockedDirectory, SIGHUP},
                                           InPlaceCase{Way::kLockedDirectory, SIGUSR2},
                                           InPlaceCase{Way::kMountPoint, SIGTERM},
                                           InPlaceCase{Way::kMountPoint, SIGHUP},
                                           InPlaceCase{Way::kMountPoint, SIGALRM}),
                         [](const auto& test) { return CaseName(test.param); });

class EveryEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EveryEndingSignal, RemovesTheStandInAndLeavesTheTargetWhole) { KillCopies(GetParam(), 16u << 20, 16); }

INSTANTIATE_TEST_SUITE_P(Signals, EveryEndingSignal, ::testing::ValuesIn(OtherEndingSignals()),
                         [](const auto& test) { return SignalName(test.param); });

// Started with SIGHUP ignored (nohup, some BBS event runners), a run keeps
// ignoring it; SIGTERM still ends it.  Its output is a pipe that is full
// and never read, so the run waits in its first write.
TEST(EndSignals, AHangUpIgnoredAtStartStaysIgnored) {
  ScratchDir dir;
  dir.Write("a.lst", "1\r\nALL\r\nSCREEN.BBS\r\nA.BBS\r\n");
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
  const std::string fill(4096, 'x');
  while (write(pipeEnds[1], fill.data(), fill.size()) > 0) {
  }
  fcntl(pipeEnds[1], F_SETFL, 0);  // the run's writes wait
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previous);
  const pid_t child = StartRun(dir, "a.lst", pipeEnds[1]);
  sigaction(SIGHUP, &previous, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(child, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the hang-up ended the run";
  kill(child, SIGTERM);
  status = Wait(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}


// A signal that comes once the first screen of a pair is up waits for the
// second, so that the pair stays one entry's, and for the record of an
// unattended run, however the second copy ends: the night's log says which
// entry is up, then the run ends by the signal.  One that comes before
// anything is replaced (the lock waited for, or the first copy about to
// begin) ends the run at once, with no record.
TEST(EndSignals, ASignalOnceTheFirstScreenOfAPairIsUpWaitsForTheRecord) {
  const struct {
    const char* name;
    const char* before;  ///< KESTRUNE_BEFORE
    const char* fault;   ///< KESTRUNE_FAULT
    bool inPlace;        ///< the account may write the screens, not add a name beside them
    const char* record;  ///< how the record ends; empty: none
    const char* bbs;
    const char* scr;
  } cases[] = {
      {"just before the second source is opened", "openread:3:kill -TERM $PPID", "", false,
       "board/menu.bbs holds e1.bbs; board/menu.scr holds e1.scr\n", "new bbs", "new scr"},
      {"the second copy failing", "openread:3:kill -TERM $PPID", "write:2:short", false,
       "board/menu.bbs holds e1.bbs; board/menu.scr is left as it was\n", "new bbs", "old scr"},
      {"while the run waits for the targets' lock", "lock:2:kill -TERM $PPID", "lock:1:refusal:5/21", false, "",
       "old bbs", "old scr"},
      {"just before the first source is opened", "openread:2:kill -TERM $PPID", "", false, "", "old bbs", "old scr"},
      // last: it needs another account
      {"written in place, part of the first screen written", "write:1:kill -TERM $PPID", "", true,
       "board/menu.bbs holds e1.bbs; board/menu.scr holds e1.scr\n", "new bbs", "new scr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (const std::string why = CannotRunAsNobody(); c.inPlace && !why.empty()) GTEST_SKIP() << why;
    ScratchDir dir;
    WriteOneEntryBoard(dir);
    if (c.inPlace) {
      for (const std::string& path : {dir.path(), dir / "board"}) ASSERT_EQ(chmod(path.c_str(), 0755), 0);
      for (const char* screen : {"board/menu.bbs", "board/menu.scr"}) ASSERT_EQ(chmod((dir / screen).c_str(), 0666), 0);
    }
    const RunOptions options{.args = {"rot.lst"}, .workingDirectory = dir.path(),
                             .env = {"KESTRUNE_UNATTENDED=1", std::string("KESTRUNE_BEFORE=") + c.before,
                                     std::string("KESTRUNE_FAULT=") + c.fault},
                             .program = std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults"};
    const RunResult run = c.inPlace ? RunAsNobody(options) : RunProgram(options);
    EXPECT_EQ(run.signal, SIGTERM);
    if (*c.record == '\0')
      EXPECT_EQ(run.output, "");
    else
      EXPECT_TRUE(run.output.ends_with(std::string(" rot.lst: entry 1, E1 (line 4): ") + c.record)) << run.output;
    EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), c.bbs);
    EXPECT_EQ(ReadFile(dir / "board/menu.scr"), c.scr);
    EXPECT_EQ(Names(dir / "board"), (std::vector<std::string>{"menu.bbs", "menu.scr"}));
  }
}

// An attended run the held signal ends prints its lines first: the second
// copy's message, and a report that ends the run.
TEST(EndSignals, AnAttendedRunTheHeldSignalEndsPrintsItsLinesFirst) {
  const struct {
    const char* fault;
    const char* line;
  } cases[] = {
      {"openread:3:refusal:5/5", "Error Copying Files, Check your Config file.)\r\n"},
      {"write:2:hardware:2", "Disk not ready in module KSTRUN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ScratchDir dir;
    WriteOneEntryBoard(dir);
    const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(),
                                      .env = {"KESTRUNE_BEFORE=openread:3:kill -TERM $PPID",
                                              std::string("KESTRUNE_FAULT=") + c.fault},
                                      .program = std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults"});
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "new bbs");
    EXPECT_EQ(ReadFile(dir / "board/menu.scr"), "old scr");
  }
}

// A screen that is a device whose writes wait (a printer off line, a
// terminal nobody reads: here a pseudo-terminal whose other end is never
// read) keeps no ending signal waiting: a stop ends the run at once.
TEST(EndSignals, ADeviceScreenThatNeverTakesItsBytesKeepsNoSignalWaiting) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  ScratchDir dir;
  dir.Write("a.bbs", Pattern(1u << 20, 3));
  dir.Write("a.lst", "1\r\nBBS\r\nSCREEN\r\nA\r\n");
  ASSERT_EQ(symlink(ptsname(master), (dir / "screen.bbs").c_str()), 0);
  const pid_t child = StartRun(dir, "a.lst");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its write waits by then
  kill(child, SIGTERM);
  const auto sent = Clock::now();
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() - sent < std::chrono::seconds(3))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!WIFSIGNALED(status)) kill(child, SIGKILL), Wait(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the stop waited for the device";
  close(master);
}

// What SIGKILL leaves, a stand-in, no run reads or removes; the check names
// it, and the others beside it, and no file of the sysop's whose name merely
// begins alike.
TEST(KilledCopies, TheirStandInsAreNamedByTheCheck) {
  ScratchDir dir;
  const std::string a = Pattern(64u << 20, 1);
  dir.Write("a.bbs", a);
  dir.Write("screen.bbs", "old");
  dir.Write("a.lst", "1\r\nALL\r\nSCREEN.BBS\r\nA.BBS\r\n");
  dir.Write(".kestrune-notes", "the sysop's");
  const auto standIns = [&] {
    std::vector<std::string> found;
    for (const std::string& name : Names(dir.path()))
      if (!Kept(name) && name != ".kestrune-notes" && name != ".kestrune.lock") found.push_back(name);
    return found;
  };
  // Killed once a stand-in is there; a run that ends first is started again.
  const auto killMidCopy = [&] {
    const size_t before = standIns().size();
    for (int attempt = 0; attempt < 20 && standIns().size() == before; ++attempt) {
      const pid_t child = StartRun(dir, "a.lst");
      int status = 0;
      while (standIns().size() == before && waitpid(child, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      kill(child, SIGKILL);
      Wait(child);
      dir.Write("screen.bbs", "old");
    }
    return standIns();
  };
  const std::vector<std::string> first = killMidCopy();
  ASSERT_EQ(first.size(), 1u) << "no kill landed during a copy";
  const auto check = [&] {
    return RunProgram({.args = {"a.lst"}, .workingDirectory = dir.path(), .program = KESTRUNE_CHECK_BINARY});
  };
  RunResult checked = check();
  EXPECT_EQ(checked.exitCode, 0) << checked.output;
  EXPECT_NE(checked.output.find("a.lst:3: warning: " + first[0] +
                                " is the stand-in of a copy that never ended (a run killed by SIGKILL, or the "
                                "machine stopped, in the middle of it), or of a run at work now: no run reads it; "
                                "delete it while no run is at work\n"),
            std::string::npos)
      << checked.output;
  EXPECT_EQ(checked.output.find(".kestrune-notes"), std::string::npos) << checked.output;

  // A run that is not killed rotates beside them and leaves them be.
  EXPECT_TRUE(WIFEXITED(Wait(StartRun(dir, "a.lst"))));
  EXPECT_EQ(Holds(dir / "screen.bbs", {&a}), &a);
  EXPECT_EQ(standIns(), first);

  ASSERT_EQ(killMidCopy().size(), 2u) << "no second kill landed during a copy";
  checked = check();
  EXPECT_NE(checked.output.find(" and 1 more beside it are the stand-ins of copies that never ended"),
            std::string::npos)
      << checked.output;
}

}  // namespace
}  // namespace test
