/*
 * Checks how the program's arguments become the name of the list file. CommandTail leaves out the
 * first argument and joins the others; ListFileName skips leading blanks, cuts at a CR or NUL and
 * capitalizes a to z. ListFileNameAsTyped makes the same cut but keeps the case.
 */
#include "list/list_file_name.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandTail, JoinsTheArgumentsWithSingleBlanks) {
  const char* argv[] = {"kestrune", "list.cfg", "extra", "more"};
  EXPECT_EQ(CommandTail(4, argv), "list.cfg extra more");
  EXPECT_EQ(CommandTail(1, argv), "");
}

TEST(ListFileName, FollowsTheCommandTailRule) {
  EXPECT_EQ(ListFileName("  list.cfg"), "LIST.CFG");
  EXPECT_EQ(ListFileName("list.cfg extra"), "LIST.CFG EXTRA");
  EXPECT_EQ(ListFileName("\tlist"), "\tLIST");  // a tab is not skipped
  EXPECT_EQ(ListFileName("a.b  "), "A.B  ");    // trailing blanks stay
  EXPECT_EQ(ListFileName("one\rtwo"), "ONE");
  // The explicit length carries the NUL into the string.
  EXPECT_EQ(ListFileName(std::string("one\0two", 7)), "ONE");
  EXPECT_EQ(ListFileName("c:\\bbs\\m\xe4nu"), "C:\\BBS\\M\xe4NU");  // only a-z change
  EXPECT_EQ(ListFileName(""), "");
  EXPECT_EQ(ListFileName("   "), "");
}

TEST(ListFileNameAsTyped, CutsAsListFileNameButKeepsTheLetterCase) {
  EXPECT_EQ(ListFileNameAsTyped("  Logon-Screens.lst\rrest"), "Logon-Screens.lst");
  EXPECT_EQ(ListFileNameAsTyped("night-owl/ansi.lst extra"), "night-owl/ansi.lst extra");
  EXPECT_EQ(ListFileNameAsTyped(std::string("a\0b", 3)), "a");
  EXPECT_EQ(ListFileNameAsTyped("   "), "");
}

}  // namespace
