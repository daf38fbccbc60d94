#include "host/terminal_modes.h"

#include <unistd.h>

#include <atomic>

namespace host {

namespace {

// Fixed storage, filled before it is armed, so that a signal handler reads
// no half-written modes and allocates nothing.  The screen's terminal is
// kept for the run, and a list or the key prompt read from a terminal
// inside it, so the entries stack: the latest is put back first.
struct KeptModes {
  std::atomic<int> fd{-1};  ///< -1: free or forgotten
  termios modes{};
};

struct TerminalModesRecord {
  static constexpr int kMost = 3;
  KeptModes kept[kMost];
  std::atomic<int> depth{0};
};
static_assert(std::atomic<int>::is_always_lock_free);

TerminalModesRecord modesRecord;

}  // namespace

bool InForeground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

void KeepTerminalModes(int fd, const termios& modes) {
  const int depth = modesRecord.depth.load(std::memory_order_relaxed);
  if (depth == TerminalModesRecord::kMost) return;
  KeptModes& entry = modesRecord.kept[depth];
  entry.modes = modes;
  entry.fd.store(fd, std::memory_order_release);
  modesRecord.depth.store(depth + 1, std::memory_order_release);
}

void ForgetTerminalModes(int fd) {
  int depth = modesRecord.depth.load(std::memory_order_relaxed);
  for (int i = depth - 1; i >= 0; --i) {
    if (modesRecord.kept[i].fd.load(std::memory_order_relaxed) != fd) continue;
    modesRecord.kept[i].fd.store(-1, std::memory_order_release);
    break;  // the latest kept: one terminal may be kept twice
  }
  while (depth > 0 && modesRecord.kept[depth - 1].fd.load(std::memory_order_relaxed) < 0) --depth;
  modesRecord.depth.store(depth, std::memory_order_release);
}

void RestoreTerminalModesOnSignal() {
  for (int i = modesRecord.depth.load(std::memory_order_acquire) - 1; i >= 0; --i) {
    const int fd = modesRecord.kept[i].fd.load(std::memory_order_acquire);
    if (fd < 0) continue;
    // TCSAFLUSH would wait for the output to drain, for ever where it is
    // paused (Ctrl-S); the input is discarded on its own instead.
    (void)tcsetattr(fd, TCSANOW, &modesRecord.kept[i].modes);
    (void)tcflush(fd, TCIFLUSH);
  }
}

}  // namespace host
