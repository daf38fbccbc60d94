#include "sweep/list_model.h"

#include <gtest/gtest.h>

#include "list/field_reader.h"
#include "rotate/rotate_screens.h"
#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

// The model draws as the run does, N + 1 formed in extended precision: a
// count above 2^-64 lets entry 1 be drawn (and its empty names fail to
// copy), where N + 1 in double precision would still be 1 up to 2^-53.
TEST(ListModel, DrawsAsTheRunForCountsDownTo2ToTheMinus64) {
  test::ScratchDir dir;
  test::ScopedWorkingDirectory cwd{dir.path()};
  const struct {
    const char* count;
    int picked;
  } cases[] = {{"1E-16", 1}, {"1E-17", 1}, {"1E-19", 1}, {"6E-20", 1}, {"5E-20", 0}, {"0", 0}, {"1", 1}};
  for (const auto& c : cases) {
    dir.Write("rotate.lst", std::string(c.count) + "\r\nBOTH\r\nM\r\nA\r\n");
    const sweep::ListModel model = sweep::ModelList(*host::HostFiles(), "ROTATE.LST");
    EXPECT_EQ(model.end, sweep::ListModel::End::kLoaded) << c.count;
    EXPECT_EQ(model.picked, c.picked) << c.count;
    EXPECT_EQ(model.picked != 0, CanDrawEntry(model.count)) << c.count;
  }
}

}  // namespace
