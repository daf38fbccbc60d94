// The built program on a file system that hands out reads in pieces (a
// preload shortens every read of the sources): each screen is copied
// whole, and kestrune-check, on the same list, finds nothing wrong.
#include <gtest/gtest.h>

#include <string>

#include "rotate/copy_fixture.h"
#include "support/run_program.h"

namespace test {
namespace {

constexpr size_t kBannerBytes = 492;

// The environment that shortens every read under `directory` to `bytes`.
std::vector<std::string> ShortReads(const std::string& directory, size_t bytes) {
  return {"LD_PRELOAD=" + std::string(KESTRUNE_TEST_PROGRAMS) + "/libshort_reads.so",
          "SHORT_READS_UNDER=" + directory + "/", "SHORT_READS_BYTES=" + std::to_string(bytes),
          // A sanitized binary must not refuse to start behind the preload.
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

class ShortReadsCase : public ::testing::TestWithParam<size_t> {};

// Sources of 100 000 bytes and of exactly three blocks, in slow/, over
// targets of other lengths: every piece is copied, the date with it.
TEST_P(ShortReadsCase, EveryScreenIsCopiedWhole) {
  ScratchDir dir;
  const std::string bbs = Pattern(100000, 1), scr = Pattern(3 * 4096, 2);
  SetModified(dir.Write("slow/e1.bbs", bbs), kSourceTime, kSourceNanos);
  SetModified(dir.Write("slow/e1.scr", scr), kSourceTime, kSourceNanos);
  dir.Write("menu.bbs", Pattern(5000, 3));
  dir.Write("menu.scr", Pattern(200000, 4));
  dir.Write("rot.lst", "1\r\nBOTH\r\nMENU\r\nSLOW\\E1\r\n");
  const std::vector<std::string> env = ShortReads(dir / "slow", GetParam());

  // The preload does shorten the reads there.
  const RunResult dd = RunProgram(
      {.args = {"if=" + (dir / "slow/e1.bbs"), "of=/dev/null", "bs=4096", "count=1"}, .env = env, .program = "/bin/dd"});
  EXPECT_NE(dd.errors.find("0+1 records in"), std::string::npos) << dd.errors;

  const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = env});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes), "");
  const Snapshot copied[] = {{bbs, {kSourceTime, kSourceNanos}}, {scr, {kSourceTime, kSourceNanos}}};
  EXPECT_EQ(Take(dir / "menu.bbs"), copied[0]);
  EXPECT_EQ(Take(dir / "menu.scr"), copied[1]);

  const RunResult check = RunProgram(
      {.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = env, .program = KESTRUNE_CHECK_BINARY});
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Pieces, ShortReadsCase, ::testing::Values(size_t{1}, size_t{1000}, size_t{3000}, size_t{4095}),
                         [](const auto& test) { return std::to_string(test.param) + "Bytes"; });

}  // namespace
}  // namespace test
