// The hold of the ending signals while a screen is torn, in a child that
// has taken the signals over as a run does: a signal waits for the hold's
// end and then ends the child as it would have, or is let through once the
// bound has passed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "host/process.h"
#include "support/scratch_dir.h"

namespace test {
namespace {

using std::chrono::milliseconds;

struct Ended {
  std::string said;  ///< what the child wrote before it ended
  int signal = 0;    ///< the signal that ended it, or 0
};

// Runs `body` in a child that has taken the signals over, with `say`
// writing a word to the parent; the child exits 0 after it.
Ended InChild(const std::function<void(const std::function<void(const char*)>& say)>& body) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    host::TakeOverSignals();
    body([&](const char* word) { (void)!write(ends[1], word, std::char_traits<char>::length(word)); });
    _exit(0);
  }
  close(ends[1]);
  Ended ended;
  char buffer[256];
  while (const ssize_t n = read(ends[0], buffer, sizeof buffer)) {
    if (n < 0) break;
    ended.said.append(buffer, static_cast<size_t>(n));
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

// Sleeps `time` whatever interrupts it.
void Pause(milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

// Spends `time` as a copy writing in place does: block after block, each
// followed by the hold's check of its bound.
void Write(milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    Pause(milliseconds(5));
    host::EndSignalHoldDue();
  }
}

// Held, SIGTERM and SIGHUP wait for the hold's end, then act as they would
// have: the file named for an ending signal is removed and the child ends
// by the signal, right there.
TEST(EndSignalHold, ASignalWaitsForTheEndOfTheHoldThenActs) {
  for (int signal : {SIGTERM, SIGHUP, SIGRTMIN}) {
    ScratchDir dir;
    const std::string standIn = dir.Write("stand-in", "x");
    const Ended ended = InChild([&](const auto& say) {
      host::RemoveOnEndSignalAt(open(dir.path().c_str(), O_PATH | O_DIRECTORY), "stand-in");
      host::HoldEndSignals(milliseconds(60000));
      kill(getpid(), signal);
      Write(milliseconds(100));
      say("held ");
      host::LetEndSignalsThrough();
      say("let through");
    });
    EXPECT_EQ(ended.said, "held ") << signal;
    EXPECT_EQ(ended.signal, signal);
    EXPECT_FALSE(Exists(standIn));
  }
}

// A hold that outlasts its bound lets a signal through at the next block
// written, whether it came before the bound or after.
TEST(EndSignalHold, PastTheBoundASignalActsAsItComes) {
  Ended ended = InChild([&](const auto& say) {
    host::HoldEndSignals(milliseconds(200));
    kill(getpid(), SIGTERM);
    say("held ");
    Write(milliseconds(10000));
    say("outlived the bound");
  });
  EXPECT_EQ(ended.said, "held ");
  EXPECT_EQ(ended.signal, SIGTERM);

  ended = InChild([&](const auto& say) {
    host::HoldEndSignals(milliseconds(100));
    Write(milliseconds(300));
    say("past the bound ");
    kill(getpid(), SIGUSR1);
    Write(milliseconds(10000));
    say("outlived the signal");
  });
  EXPECT_EQ(ended.said, "past the bound ");
  EXPECT_EQ(ended.signal, SIGUSR1);
}

// The hold takes nothing the host could run out of: with no room left for
// a pending signal of its own (ulimit -i 0), a signal still waits for the
// screen to be whole.
TEST(EndSignalHold, HoldsWithNoRoomForPendingSignals) {
  const Ended ended = InChild([&](const auto& say) {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_SIGPENDING, &none) != 0) say("no limit ");
    host::HoldEndSignals(milliseconds(60000));
    kill(getpid(), SIGTERM);
    Write(milliseconds(100));
    say("held ");
    host::LetEndSignalsThrough();
    say("let through");
  });
  EXPECT_EQ(ended.said, "held ");
  EXPECT_EQ(ended.signal, SIGTERM);
}

// Without a signal the hold changes nothing: the child goes on to its end,
// and a signal after the hold acts at once.
TEST(EndSignalHold, AfterAHoldWithoutASignalTheSignalsActAsBefore) {
  const Ended ended = InChild([&](const auto& say) {
    host::HoldEndSignals(milliseconds(60000));
    host::LetEndSignalsThrough();
    host::LetEndSignalsThrough();  // a second end changes nothing
    say("through ");
    kill(getpid(), SIGTERM);
    Pause(milliseconds(10000));
    say("outlived the signal");
  });
  EXPECT_EQ(ended.said, "through ");
  EXPECT_EQ(ended.signal, SIGTERM);
}

}  // namespace
}  // namespace test
