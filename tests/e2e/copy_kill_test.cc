// A copy killed at any instant leaves its target whole: all of its old
// content or all of the new, never anything between.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <thread>

#include "rotate/copy_fixture.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kScreenSize = 64u << 20;
constexpr int kKills = 60;

pid_t StartCopy(const std::string& source, const std::string& target) {
  std::string program = std::string(KESTRUNE_TEST_PROGRAMS) + "/copy_screen";
  std::vector<char*> argv = {program.data(), const_cast<char*>(source.c_str()),
                             const_cast<char*>(target.c_str()), nullptr};
  pid_t child = 0;
  EXPECT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return child;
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

// Removes whatever a killed copy left beside the screens; true if anything.
bool RemoveLeftovers(const ScratchDir& dir) {
  bool any = false;
  for (const std::string& name : Names(dir.path())) {
    if (name == "a.bbs" || name == "b.bbs" || name == "screen.bbs") continue;
    std::remove((dir / name).c_str());
    any = true;
  }
  return any;
}

TEST(CopyKill, TargetIsAlwaysWholeOldOrWholeNew) {
  ScratchDir dir;
  // Two screens that differ in every byte and in length; each copy puts the
  // one over the target that it does not hold.
  const std::string a = Pattern(kScreenSize, 1);
  const std::string b = Pattern(kScreenSize - 4095, 2);
  const std::string target = dir.Write("screen.bbs", b);
  dir.Write("a.bbs", a);
  dir.Write("b.bbs", b);

  const auto started = Clock::now();
  ASSERT_TRUE(WIFEXITED(Wait(StartCopy(dir / "a.bbs", target))));
  const auto whole = Clock::now() - started;
  ASSERT_EQ(Holds(target, {&a, &b}), &a);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 chance(seed);
  // Any moment from the start to a quarter beyond the time a whole copy takes.
  const long span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 5 / 4;
  std::uniform_int_distribution<long> moment(0, span);
  int caughtMidCopy = 0;
  bool holdsA = true;
  for (int round = 0; round < kKills; ++round) {
    const pid_t child = StartCopy(dir / (holdsA ? "b.bbs" : "a.bbs"), target);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(chance)));
    kill(child, SIGKILL);
    Wait(child);
    const std::string* held = Holds(target, {&a, &b});
    ASSERT_NE(held, nullptr) << "kill " << round << " left " << StatOf(target).st_size << " bytes";
    holdsA = held == &a;
    if (RemoveLeftovers(dir)) ++caughtMidCopy;
  }
  // The kills did land while copies were under way.
  EXPECT_GT(caughtMidCopy, 0);
}

}  // namespace
}  // namespace test
