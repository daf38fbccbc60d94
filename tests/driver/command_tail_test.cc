/*
 * Checks that the command tail leaves out argv[0] and is empty without further arguments.
 */
#include <gtest/gtest.h>

#include "host/process.h"

namespace {

TEST(CommandTail, JoinsTheArgumentsWithSingleBlanks) {
  const char* argv[] = {"kestrune", "list.cfg", "extra", "more"};
  EXPECT_EQ(host::CommandTail(4, argv), "list.cfg extra more");
  EXPECT_EQ(host::CommandTail(1, argv), "");
}

}  // namespace
