// kestrune-check's output is safe to read at a terminal, whatever the names
// it echoes hold, and it names its working directory however it stands.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace test {
namespace {

// The first byte of `text` that a terminal would act on: a control byte
// other than the line end, DEL, a C1 control in UTF-8 or a byte that is no
// UTF-8; npos when there is none.
size_t FirstUnsafe(const std::string& text) {
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return at;
    if (byte < 0x80) continue;
    const size_t length = byte >= 0xC2 && byte < 0xE0   ? 2
                          : byte >= 0xE0 && byte < 0xF0 ? 3
                          : byte >= 0xF0 && byte < 0xF5 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size()) return at;
    if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return at;
    for (size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return at;
    at += length - 1;
  }
  return std::string::npos;
}

RunResult Check(const std::string& directory, std::vector<std::string> args) {
  return RunProgram({.args = std::move(args), .workingDirectory = directory, .program = KESTRUNE_CHECK_BINARY});
}

TEST(CheckEscapes, NoEscapeReachesTheOutput) {
  ScratchDir dir;
  // Names that set the title, clear the screen, hold a C1 control and bytes
  // that are no UTF-8: in the list's keyword, its target, its entries and
  // the host file one of them finds, and in a list's own name (which no DOS
  // name can hold: it cannot be opened).
  const std::string title = "\x1b]0;owned\x07";
  dir.Write("rot.lst", "2\r\nB" + title + "OTH\r\nMENU\x1b[2J\r\nMENUA" + title + "\r\n" +
                           "SUB\\X\x7f\x01\r\n\x1b[2Jextra\r\n");
  dir.Write("MENU\x1b[2J.bbs", "old");
  dir.Write("SUB/\xc2\x9b" "2J\xff", "");
  const std::string oddName = "rot" + title + "\xc2\x9b" "2J\xff.lst";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"rot.lst"}, {"--at", "12:00:00", "rot.lst"}, {"--day", "rot.lst"}, {oddName}}) {
    const RunResult run = Check(dir.path(), args);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.output.empty());
    EXPECT_EQ(FirstUnsafe(run.output), std::string::npos) << run.output;
  }
  EXPECT_NE(Check(dir.path(), {oddName}).output.find("rot\\x1b]0;owned\\x07\\xc2\\x9b2J\\xff.lst:"),
            std::string::npos);
  EXPECT_NE(Check(dir.path(), {"rot.lst"}).output.find("MENU\\x1b[2J"), std::string::npos);
}

TEST(CheckEscapes, TheWorkingDirectoryIsNamedEscaped) {
  ScratchDir dir;
  dir.Write("odd\x1b[2J/rot.lst", "1\r\nBBS\r\nMENU\r\nMENUA\r\n");
  const RunResult run = Check(dir / "odd\x1b[2J", {"rot.lst"});
  EXPECT_NE(run.output.find("working directory, " + dir.path() + "/odd\\x1b[2J, not from"), std::string::npos)
      << run.output;
  EXPECT_EQ(FirstUnsafe(run.output), std::string::npos);
}

// Started in a directory that has since been removed, it says which.
TEST(CheckEscapes, ARemovedWorkingDirectoryIsNamed) {
  ScratchDir dir;
  dir.Write("rot.lst", "1\r\nBBS\r\nMENU\r\nMENUA\r\n");
  const std::string gone = dir / "gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  const RunResult run = RunProgram({.args = {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" \"$3\"", "sh", gone,
                                             KESTRUNE_CHECK_BINARY, dir / "rot.lst"},
                                    .program = "/bin/sh"});
  EXPECT_FALSE(Exists(gone));
  EXPECT_NE(run.output.find("working directory, " + gone + " (deleted), not from"), std::string::npos) << run.output;
}

// In a working directory that may be searched but not read, a screen named
// in another letter case than on disk is an access error, not missing.
TEST(CheckEscapes, AnUnreadableWorkingDirectoryIsNoMissingFile) {
  if (const std::string cannot = CannotRunAsNobody(); !cannot.empty()) GTEST_SKIP() << cannot;
  ScratchDir dir;
  dir.Write("rot.lst", "1\r\nBBS\r\nMENU\r\nMENUA\r\n");
  dir.Write("MENU.BBS", "old");
  dir.Write("MENUA.BBS", "new");
  for (const char* name : {"rot.lst", "MENU.BBS", "MENUA.BBS"}) chmod((dir / name).c_str(), 0644);
  chmod(dir.path().c_str(), 0711);
  const RunResult run =
      RunAsNobody({.args = {"rot.lst"}, .workingDirectory = dir.path(), .program = KESTRUNE_CHECK_BINARY});
  EXPECT_EQ(run.output.find("no such file"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("entry 1: MENUA.bbs: MENUA.bbs cannot be looked at: " + dir.path() +
                            " may not be searched by this user (or, for a name in another letter case, read): "
                            "Permission denied; give the account that permission on " + dir.path() +
                            " (chmod, chgrp)\n"),
            std::string::npos)
      << run.output;
}

// A target in a directory the account may not search: its host name, the
// host's words and what to do, as for a source.
TEST(CheckEscapes, ATargetInADirectoryThatMayNotBeSearched) {
  if (const std::string cannot = CannotRunAsNobody(); !cannot.empty()) GTEST_SKIP() << cannot;
  ScratchDir dir;
  dir.Write("rot.lst", "1\r\nBBS\r\nS\\MENU\r\nMENUA\r\n");
  dir.Write("s/MENU.bbs", "old");
  dir.Write("menua.bbs", "new");
  for (const char* name : {"", "rot.lst", "s", "s/MENU.bbs", "menua.bbs"})
    ASSERT_EQ(chown((dir / name).c_str(), 65534, 65534), 0) << name;
  chmod((dir / "s").c_str(), 0);
  const RunResult run =
      RunAsNobody({.args = {"rot.lst"}, .workingDirectory = dir.path(), .program = KESTRUNE_CHECK_BINARY});
  EXPECT_NE(run.output.find("\nrot.lst:3: target S\\MENU.bbs: s/MENU.bbs cannot be looked at: s may not be "
                            "searched by this user (or, for a name in another letter case, read): Permission denied; "
                            "give the account that permission on s (chmod, chgrp)\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
}  // namespace test
