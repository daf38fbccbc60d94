// The checker's findings on real lists and screens in a scratch directory:
// the text, the line and the status of each, case by case.
#include "check/check_program.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/copy_check.h"
#include "host/account.h"
#include "list/field_reader.h"
#include "support/faulty_file_services.h"
#include "support/memory_file_services.h"
#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Where a relative name is taken from: "{cwd}" in an expected text.
const std::string kNote =
    "note: names without a drive or a leading \\ are taken from the working directory, {cwd}, not from the "
    "list's directory: a run started elsewhere looks elsewhere";

// One list and all that the checker must say of it. The members are filled by position, so their
// order matters; only the last has a default, for the cases that remove nothing.
struct CheckCase {
  const char* what;
  std::string list;                ///< rot.lst's bytes
  std::vector<std::string> lines;  ///< the findings, without "rot.lst:"
  // 0 where the findings are only notes and warnings, 1 as soon as one of them is an error.
  int status;
  std::vector<std::string> missing = {};  ///< screens removed from the kit first
};

// GoogleTest finds this by the argument's type. Without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

std::string Lines(std::initializer_list<const char*> fields) {
  std::string bytes;
  for (const char* field : fields) bytes += std::string(field) + "\r\n";
  return bytes;
}

// Checks real files through the host's own file services, with the scratch directory as the
// working directory. Each test gets a new directory, so a screen removed or made read-only in one
// case is whole again in the next.
class CheckListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes eight small screens, s/m.bbs to s/c.scr, in lower case, while the lists write S\M: a
    // finding must name the file as it is on the disk. S\D and S\NEW are left out on purpose, as
    // the names that are not there.
    for (const char* name : {"m", "a", "b", "c"})
      for (const char* ext : {".bbs", ".scr"}) dir_.Write(std::string("s/") + name + ext, std::string(name) + ext);
  }
  // The list file's state is kept outside this fixture, so it must be closed here or it could
  // reach the next test. TearDown runs before the members are destroyed, so the directory still
  // exists at this point.
  void TearDown() override { CloseListFileQuietly(); }

  // Checks rot.lst holding `list`, "{abs}" in it the scratch directory's DOS name.
  CheckReport Check(std::string list, std::vector<host::SystemTime> at = {}) {
    // Replaces one mark a turn, searching again from the start, until none is left; 5 is the
    // length of "{abs}". The name put in must not hold the mark itself, or the loop would not end.
    for (size_t found; (found = list.find("{abs}")) != std::string::npos;)
      list.replace(found, 5, test::DosSpelling(dir_.path()));
    // Written before the check, and over an earlier list of the same name.
    dir_.Write("rot.lst", list);
    CheckOptions options;
    // A bare name, found through the working directory. The findings repeat it as typed, which is
    // why they begin with "rot.lst" and no path.
    options.commandTail = "rot.lst";
    options.at = std::move(at);
    return CheckList(*host::HostFiles(), options);
  }

  // The expected findings as printed.
  std::string Expected(const std::vector<std::string>& lines) const {
    // Turns ":3: text" into "rot.lst:3: text" and a line feed. An empty vector gives an empty
    // text, as for the list of absolute names, which must bring no finding, not even the note.
    std::string text;
    // Taken by copy, as the mark is replaced in it while the case's own lines are const.
    for (std::string line : lines) {
      // Replaces one mark in a line. A finding that names the working directory twice would need a
      // loop here, as Check has for the list.
      if (const size_t at = line.find("{cwd}"); at != std::string::npos) line.replace(at, 5, dir_.path());
      text += "rot.lst" + line + "\n";
    }
    return text;
  }

  // Must stay above cwd_, which is built from its path. Members are destroyed in reverse order, so
  // cwd_ goes while dir_ still exists.
  test::ScratchDir dir_;
  // Relative names in a list, and rot.lst itself, are looked for from here.
  test::ScopedWorkingDirectory cwd_{dir_.path()};
};

// A suite of its own, because the tests written with TEST_F on CheckListTest take no parameter.
class Findings : public CheckListTest, public ::testing::WithParamInterface<CheckCase> {};

// Runs once for each CheckCase below, each time on a new fixture.
TEST_P(Findings, NameTheLineAndSetTheStatus) {
  const CheckCase& c = GetParam();
  // The names are spelled as on the disk, since unlink knows nothing of DOS names. A failure ends
  // the case here, as a check of the full kit would prove nothing about a missing screen.
  for (const std::string& name : c.missing) ASSERT_EQ(unlink((dir_ / name).c_str()), 0);
  const CheckReport report = Check(c.list);
  // The whole report is compared, so a finding too many, one missing or two in another order fails
  // the case. The cases give them in the order of the list's lines.
  EXPECT_EQ(report.text, Expected(c.lines)) << c.what;
  EXPECT_EQ(report.status, c.status) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Findings,
    ::testing::Values(
        CheckCase{"a good list", Lines({"3", "BOTH", "S\\M", "S\\A", "S\\B", "S\\C"}), {":3: " + kNote}, 0},
        CheckCase{"a missing entry names the DOS name and the host file",
                  Lines({"3", "Both", "S\\M", "S\\A", "S\\D", "S\\C"}),
                  {":3: " + kNote, ":5: entry 2: S\\D.bbs: no such file (looked for s/D.bbs)",
                   ":5: entry 2: S\\D.scr: no such file (looked for s/D.scr)"},
                  1},
        CheckCase{"one screen of a pair missing", Lines({"2", "BOTH", "S\\M", "S\\A", "S\\B"}),
                  {":3: " + kNote, ":5: entry 2: S\\B.scr: no such file (looked for s/B.scr)"}, 1, {"s/b.scr"}},
        CheckCase{"a missing directory", Lines({"1", "SCR", "S\\M", "T\\U\\A"}),
                  {":3: " + kNote, ":4: entry 1: T\\U\\A.scr: no such directory ({cwd} has no T)"}, 1},
        CheckCase{"an entry naming the target", Lines({"2", "BBS", "S\\M", "S\\A", "s\\m"}),
                  {":3: " + kNote, ":5: entry 2: s\\m.bbs is the target S\\M.bbs itself (s/m.bbs): the copy fails"},
                  1},
        CheckCase{"a target that does not exist yet", Lines({"1", "BOTH", "S\\NEW", "S\\A"}),
                  {":3: " + kNote, ":3: warning: target S\\NEW.bbs: no such file yet: a run creates s/NEW.bbs",
                   ":3: warning: target S\\NEW.scr: no such file yet: a run creates s/NEW.scr"},
                  0},
        CheckCase{"a target in a missing directory", Lines({"1", "SCR", "X\\M", "S\\A"}),
                  {":3: " + kNote, ":3: target X\\M.scr: no such directory ({cwd} has no X)"}, 1},
        CheckCase{"an unusual keyword uses the names as written", Lines({"1", "all", "S\\M.BBS", "S\\A.BBS"}),
                  {":2: warning: the mode keyword \"ALL\" is none of BOTH, SCR and BBS: the names are used as "
                   "written, with no extension added, and each entry's one copy is made twice",
                   ":3: " + kNote},
                  0},
        CheckCase{"an empty entry", Lines({"1", "all", "S\\M.BBS", ""}),
                  {":2: warning: the mode keyword \"ALL\" is none of BOTH, SCR and BBS: the names are used as "
                   "written, with no extension added, and each entry's one copy is made twice",
                   ":3: " + kNote, ":4: entry 1: (an empty name): no such file"},
                  1},
        CheckCase{"a word after the count that is a keyword", Lines({"1 BOTH", "S\\M", "S\\A"}),
                  {":1: warning: the text after the count on this line is read as the mode keyword, \"BOTH\": the "
                   "mode is BOTH; the next field, line 2, is the target's name",
                   ":2: " + kNote},
                  0},
        CheckCase{"a word after the count that is none",
                  Lines({"2 entries", "BOTH", "S\\M", "S\\A"}),
                  {":1: warning: the text after the count on this line is read as the mode keyword, \"ENTRIES\", "
                   "which is none of BOTH, SCR and BBS: the names are used as written, with no extension added, "
                   "and each entry's one copy is made twice; the next field, line 2, is the target's name",
                   ":2: " + kNote, ":2: warning: target BOTH: no such file yet: a run creates BOTH",
                   ":3: entry 1: S\\M: no such file (looked for s/M)",
                   ":4: entry 2: S\\A: no such file (looked for s/A)"},
                  1},
        CheckCase{"a count above 25", Lines({"26", "BOTH", "S\\M"}),
                  {":1: the count is 26, above 25: a run prints \"Only 25 files may be swapped by Kestrune\" and "
                   "copies nothing"},
                  1},
        // Text that is no number reads as 0: it is quoted as read, its bytes
        // beyond ASCII escaped, and a byte-order mark that begins it named.
        CheckCase{"a count that is no number", Lines({"abc", "BOTH", "S\\M"}),
                  {":1: the count reads as 0, as its text, \"abc\", is no number: a run prints \"No files to swap, "
                   "Check your Config file.\" and copies nothing",
                   ":3: " + kNote},
                  1},
        CheckCase{"a count in quotation marks", Lines({"\"1\"", "BOTH", "S\\M"}),
                  {":1: the count reads as 0, as its text, \"\"1\"\", is no number: a run prints \"No files to "
                   "swap, Check your Config file.\" and copies nothing",
                   ":3: " + kNote},
                  1},
        CheckCase{"an empty count", Lines({"", "BOTH", "S\\M"}),
                  {":1: the count reads as 0, as its field is empty: a run prints \"No files to swap, Check your "
                   "Config file.\" and copies nothing",
                   ":3: " + kNote},
                  1},
        CheckCase{"a long count text, cut", std::string(50, 'x') + "\r\n" + Lines({"BOTH", "S\\M"}),
                  {":1: the count reads as 0, as its text, \"" + std::string(40, 'x') +
                       "\"..., is no number: a run prints \"No files to swap, Check your Config file.\" and copies "
                       "nothing",
                   ":3: " + kNote},
                  1},
        CheckCase{"a list saved as UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + Lines({"1", "BOTH", "S\\M", "S\\A"}),
                  {":1: the count reads as 0, as its text, \"\\xef\\xbb\\xbf1\", is no number (it begins with a "
                   "UTF-8 byte-order mark, EF BB BF, which editors do not show: save the list as plain text without "
                   "one): a run prints \"No files to swap, Check your Config file.\" and copies nothing; in "
                   "Notepad, Save As with the encoding \"ANSI\", or remove the mark: sed -i "
                   "'1s/^\\xef\\xbb\\xbf//' rot.lst",
                   ":3: " + kNote},
                  1},
        CheckCase{"a list saved as UTF-16", "\xFF\xFE" + Lines({"1", "BOTH", "S\\M", "S\\A"}),
                  {":1: the count reads as 0, as its text, \"\\xff\\xfe1\", is no number (it begins with a "
                   "UTF-16 byte-order mark, FF FE, which editors do not show: save the list as plain text without "
                   "one): a run prints \"No files to swap, Check your Config file.\" and copies nothing; in "
                   "Notepad, Save As with the encoding \"ANSI\", or convert the list: iconv -f UTF-16 -t CP437 "
                   "rot.lst > rot.lst.new && mv rot.lst.new rot.lst",
                   ":3: " + kNote},
                  1},
        CheckCase{"a count of -0, a number", Lines({"-0", "BOTH", "S\\M"}),
                  {":1: the count reads as -0: a run prints \"No files to swap, Check your Config file.\" and copies "
                   "nothing",
                   ":3: " + kNote},
                  1},
        CheckCase{"a count that is not whole", Lines({"1.5", "BOTH", "S\\M", "S\\A"}),
                  {":1: the count 1.5 is not a whole number: a run reads 1 entry but may draw entry 2, which is "
                   "empty, and then both its copies fail",
                   ":3: " + kNote},
                  1},
        // Names that name screens: a count not raised, an error with -q or
        // without; other text after the last entry is only never read.
        CheckCase{"names of screens after the last entry", Lines({"1", "BOTH", "S\\M", "S\\A", "S\\B", "", "S\\C"}),
                  {":3: " + kNote,
                   ":5: the count is 1, but S\\B (line 5) after the last entry names the screens s/b.bbs, s/b.scr, "
                   "which a run never shows: a count that was not raised when the entry was added; raise it to 3"},
                  1},
        CheckCase{"a name of a screen after other text", Lines({"1", "SCR", "S\\M", "S\\A", "end", "S\\C"}),
                  {":3: " + kNote,
                   ":6: the count is 1, but S\\C (line 6) after the last entry names the screens s/c.scr, "
                   "which a run never shows: a count that was not raised when the entry was added; raise it to 3"},
                  1},
        CheckCase{"other names after the last entry", Lines({"1", "BOTH", "S\\M", "S\\A", "S\\D", "", "end"}),
                  {":3: " + kNote,
                   ":5: warning: the count is 1, but 2 more names follow the last entry (lines 5 to 7), which a run "
                   "never reads"},
                  0},
        CheckCase{"fewer entries than the count", Lines({"3", "BOTH", "S\\M", "S\\A"}),
                  {":5: Input past end of file (error 62): the list ends before entry 2's name (the count is 3)"}, 1},
        CheckCase{"the list ends before the target", Lines({"2", "BOTH"}),
                  {":3: Input past end of file (error 62): the list ends before the target's name"}, 1},
        CheckCase{"an empty list", "", {":1: Input past end of file (error 62): the list ends before the count"}, 1},
        CheckCase{"a count too large", Lines({"1E39"}), {":1: Overflow (error 6): the count is too large a number"},
                  1},
        CheckCase{"LF line ends that run together", "2\nBOTH\nS\\M\nS\\A\nS\\B\n",
                  {":1: lines 1 to 5 end in LF alone and run together into one field (an LF alone ends no field; "
                   "CR LF or a comma does): save the list with CR LF line ends (unix2dos, or :set ff=dos in vim), "
                   "or write its fields on one line, separated by commas",
                   ":6: Input past end of file (error 62): the list ends before the mode keyword"},
                  1},
        CheckCase{"LF line ends after the count alone", "1\r\nBOTH\nS\\M\nS\\A\r\n",
                  {":2: lines 2 to 4 end in LF alone and run together into one field (an LF alone ends no field; "
                   "CR LF or a comma does): save the list with CR LF line ends (unix2dos, or :set ff=dos in vim), "
                   "or write its fields on one line, separated by commas",
                   ":2: warning: the mode keyword \"BOTHS\\MS\\A\" is none of BOTH, SCR and BBS: the names are "
                   "used as written, with no extension added, and each entry's one copy is made twice",
                   ":5: Input past end of file (error 62): the list ends before the target's name"},
                  1},
        CheckCase{"one line of commas ended by an LF still reads right", "1,BOTH,S\\M,S\\A\n",
                  {":1: warning: line 1 ends in LF alone; the list still reads as meant, but an LF alone ends no "
                   "field: save the list with CR LF line ends (unix2dos, or :set ff=dos in vim), or write its "
                   "fields on one line, separated by commas",
                   ":1: " + kNote},
                  0},
        CheckCase{"absolute names need no working directory", Lines({"1", "BOTH", "{abs}\\S\\M", "{abs}\\S\\A"}),
                  {}, 0}));

// The list file itself: the DOS error of the open, with no line.
TEST_F(CheckListTest, AListThatCannotBeOpened) {
  CheckOptions options;
  // No such file is written in this test, so the open itself fails and no line has been read that
  // the finding could name.
  options.commandTail = "nosuch.lst";
  const CheckReport report = CheckList(*host::HostFiles(), options);
  // Written out in full, since Expected would put "rot.lst" before it.
  EXPECT_EQ(report.text, "nosuch.lst: File not found (error 53): the list file cannot be opened (a name without a "
                         "drive is looked for from the working directory, " + dir_.path() + ")\n");
  EXPECT_EQ(report.status, 1);
}

// Without any write bit a target is read-only for root too; a source that
// is a directory cannot be copied.
TEST_F(CheckListTest, AReadOnlyTargetAndADirectoryAsSource) {
  // Takes the write bit from everyone, the owner too. Only s/m.scr is changed, and the list below
  // uses mode SCR, so s/m.bbs plays no part.
  ASSERT_EQ(chmod((dir_ / "s/m.scr").c_str(), 0444), 0);
  // The directory bears the extension because mode SCR adds .scr to S\D: the name is found, but as
  // the wrong kind of file.
  ASSERT_EQ(mkdir((dir_ / "s/d.scr").c_str(), 0755), 0);
  const CheckReport report = Check(Lines({"1", "SCR", "S\\M", "S\\D"}));
  // Both errors are expected from one check: a target that cannot be replaced does not keep the
  // entries from being looked at.
  EXPECT_EQ(report.text, Expected({":3: " + kNote,
                                   ":3: target S\\M.scr: s/m.scr is read-only (no write permission at all), which a "
                                   "run never replaces, not even as root",
                                   ":4: entry 1: S\\D.scr: s/d.scr is a directory"}));
  EXPECT_EQ(report.status, 1);
}

// The room a run needs beside a target, on a tree whose free space the
// test sets: a stand-in takes the whole new screen while the old one is
// still there, and mode SCR makes the copy twice.  And a screen too large
// to be one is not read for its art.
class CheckOnATree : public ::testing::Test {
 protected:
  // Leaves out s/a.scr, the list's only entry: each test that uses this list adds the source it
  // needs.
  void SetUp() override {
    // The list and its names are relative, so they are found under /b, and the note names /b as
    // the working directory.
    files_.SetCurrentDirectory("/b");
    files_.AddFile("/b/rot.lst", Lines({"1", "SCR", "S\\M", "S\\A"}));
    // Exactly one block of the 4096 that the space test sets, so replacing this screen gives back
    // 4096 bytes.
    files_.AddFile("/b/s/m.scr", std::string(4096, 'm'));
  }
  // Closes the list before files_, from which it was opened, is destroyed.
  void TearDown() override { CloseListFileQuietly(); }
  // Checks the same list again at each call. The tree keeps its state in between, so a test
  // changes one setting and calls it again.
  CheckReport Check() {
    CheckOptions options;
    options.commandTail = "rot.lst";
    options.notesAlone = false;
    return CheckList(files_, options);
  }
  test::MemoryFileServices files_;
};

TEST_F(CheckOnATree, TheSecondCopyOfTheSameScreenNeedsRoomAgain) {
  // Each turn adds four bytes, ESC [ H and a letter, which write the top left cell again. After
  // 3000 turns the length is exactly 12000, while the art stays one cell in size and brings no
  // finding of its own.
  std::string art;  // 12000 bytes that write one cell
  while (art.size() < 12000) art += "\x1b[Ha";
  files_.AddFile("/b/s/a.scr", art);
  // 12000 bytes take three blocks, 12288. The first copy leaves 16384 - 12288 = 4096 free, and the
  // old screen's block makes it 8192: too little for the second copy, which needs 12288 again.
  files_.SetFreeSpace(16384, 4096);
  const CheckReport report = Check();
  // The free space told to an ordinary user can differ from root's, so the report says "for this
  // user" unless it runs as root. The test must pass under both.
  EXPECT_EQ(report.text,
            std::string("rot.lst:3: note: names without a drive or a leading \\ are taken from the working directory, "
                        "/b, not from the list's directory: a run started elsewhere looks elsewhere\n") +
                "rot.lst:4: entry 1: s/a.scr is 12000 bytes, and a run writes 12288 beside s/m.scr (the new screen "
                "whole, in blocks of 4096) where its file system has 8192 bytes free" +
                (host::RunsAsRoot() ? "" : " for this user") +
                ": the copy fails (No space left on device) and the old screen is kept; free space there\n");
  EXPECT_EQ(report.status, kCheckFailing);
  // One block more: 20480 - 12288 + 4096 = 12288, exactly what the second copy needs, so room that
  // just suffices is enough.
  files_.SetFreeSpace(20480, 4096);
  EXPECT_EQ(Check().status, kCheckClean);
  // On an overlay the old screen lies below, taking none of the room: the
  // first copy gives none back for the second.
  files_.SetCopiesUp(true);
  // The same 20480 bytes now fail: without the old screen's block only 8192 are left for the
  // second copy.
  EXPECT_EQ(Check().status, kCheckFailing);
  // Twice 12288, so both copies fit with nothing given back.
  files_.SetFreeSpace(24576, 4096);
  EXPECT_EQ(Check().status, kCheckClean);
}

// A device as a source, said under -q: the console and a device that
// never ends fail the copy, the null device empties the screen, and any
// other may keep a run waiting.  By device, whatever name reaches it.
TEST_F(CheckOnATree, ADeviceAsASource) {
  // The lists below use the keyword "any" so that no extension is added and a device's name
  // reaches the checker as written. That brings this warning, which is expected only beside an
  // error.
  const std::string keywordWarning =
      "rot.lst:2: warning: the mode keyword \"ANY\" is none of BOTH, SCR and BBS: the names are used as written, with "
      "no extension added, and each entry's one copy is made twice\n";
  // The devices must be in the tree, as the DOS names lead to them: CON to /dev/tty, NUL to
  // /dev/null and COM1 to /dev/ttyS0.
  for (const char* device : {"/dev/tty", "/dev/null", "/dev/zero", "/dev/ttyS0"}) files_.AddDevice(device, "");
  files_.AddDirectory("/b/s");
  // CON and S\CON.SCR must bring the same finding: a directory and an extension do not make a
  // device's name a file's. The finding quotes the source as the list spells it, then the device
  // it reached.
  const struct {
    const char* source;
    std::string said;
    int status;
  } cases[] = {
      {"CON", "rot.lst:4: entry 1: CON: /dev/tty is the console: a run copies what is typed at it until a Ctrl-Z, and "
              "without a terminal (cron, a systemd unit) it reports Device unavailable (error 68) and ends; name a "
              "screen file",
       kCheckFailing},
      {"S\\CON.SCR", "rot.lst:4: entry 1: S\\CON.SCR: /dev/tty is the console: a run copies what is typed at it "
                     "until a Ctrl-Z, and without a terminal (cron, a systemd unit) it reports Device unavailable "
                     "(error 68) and ends; name a screen file",
       kCheckFailing},
      {"/DEV/ZERO", "rot.lst:4: entry 1: /DEV/ZERO: /dev/zero never ends: a run fills the target from it until the "
                    "file-size limit (ulimit -f, LimitFSIZE=) or a full disk stops the copy, which then fails (No "
                    "space left on device); name a screen file",
       kCheckFailing},
      {"NUL", "rot.lst:4: warning: entry 1: NUL: /dev/null is the null device, which reads as empty: a run makes the "
              "target an empty screen",
       kCheckClean},
      {"COM1", "rot.lst:4: warning: entry 1: COM1: /dev/ttyS0 is a device, not a file: a run reads it until it ends, "
               "and a serial port or a terminal may never end, so the run may wait for ever",
       kCheckClean},
  };
  for (const auto& c : cases) {
    // Replaces the list from SetUp. The target carries its extension here, as this keyword adds
    // none.
    files_.AddFile("/b/rot.lst", Lines({"1", "any", "S\\M.SCR", c.source}));
    CheckOptions options;
    options.commandTail = "rot.lst";
    // Keeps the working-directory note out of the report, but not the warnings about a device.
    options.quiet = true;
    const CheckReport report = CheckList(files_, options);
    // A list with errors keeps the warning of how its keyword is read.
    const std::string keyword = c.status == kCheckClean ? "" : keywordWarning;
    // Compared whole, so the note or a second finding about the device would fail the case.
    EXPECT_EQ(report.text, keyword + c.said + "\n") << c.source;
    EXPECT_EQ(report.status, c.status) << c.source;
  }
}

// Each stand-in needs a free file entry, which a new screen keeps: where
// none is left, the copy fails as for bytes.  A file system that counts
// no entries has no limit.
TEST_F(CheckOnATree, EachStandInNeedsAFreeFileEntry) {
  // One byte each, so that what runs out is the file entries and not the room. The .bbs file
  // serves the case of mode BOTH, which needs a source for each extension.
  files_.AddFile("/b/s/a.scr", "a");
  files_.AddFile("/b/s/a.bbs", "a");
  // The findings share this text and the next; only the words between them differ, on whether an
  // old screen is kept or no screen is made.
  const std::string none = " where its file system has no free file entries (inodes) left: the copy fails (No "
                           "space left on device) and ";
  const std::string after = "; delete files there, or give it more inodes (df -i)\n";
  const struct {
    const char* what;
    std::string list;
    // Zero and no value are different: 0 is a file system with no entry left, nullopt one that
    // does not count them.
    std::optional<uint64_t> entries;
    std::string said;  // the error, empty for none
  } cases[] = {
      {"an old screen, no entry left", Lines({"1", "SCR", "S\\M", "S\\A"}), 0,
       "rot.lst:4: entry 1: a run makes the stand-in of the new screen beside s/m.scr" + none +
           "the old screen is kept" + after},
      {"an old screen, one entry", Lines({"1", "SCR", "S\\M", "S\\A"}), 1, ""},
      {"not counted", Lines({"1", "SCR", "S\\M", "S\\A"}), std::nullopt, ""},
      // The first copy's new screen keeps the entry; the second copy's stand-in finds none.
      {"a new screen made twice, one entry", Lines({"1", "SCR", "S\\NEW", "S\\A"}), 1,
       "rot.lst:4: entry 1: a run makes the stand-in of the new screen beside s/NEW.scr" + none +
           "the old screen is kept" + after},
      {"a new screen made twice, two entries", Lines({"1", "SCR", "S\\NEW", "S\\A"}), 2, ""},
      {"two new screens, one entry", Lines({"1", "BOTH", "S\\NEW", "S\\A"}), 1,
       "rot.lst:4: entry 1: a run makes the stand-in of the new screen beside s/NEW.scr" + none +
           "no screen is made" + after},
  };
  // One tree serves all the cases, which rely on a check creating nothing: s/NEW.scr must still be
  // missing when the next case needs it to be new.
  for (const auto& c : cases) {
    files_.AddFile("/b/rot.lst", c.list);
    files_.SetFreeEntries(c.entries);
    CheckOptions options;
    options.commandTail = "rot.lst";
    // Drops the note and the warning that a target does not exist yet, so that a case without an
    // error has an empty report.
    options.quiet = true;
    const CheckReport report = CheckList(files_, options);
    EXPECT_EQ(report.text, c.said) << c.what;
    EXPECT_EQ(report.status, c.said.empty() ? kCheckClean : kCheckFailing) << c.what;
  }
}

// A source that another file takes the name of between the look and the
// read is no screen this user may not read: the check says what happened.
TEST_F(CheckOnATree, ASourceReplacedWhileCheckedIsNamedSo) {
  // As long as the "new" that takes its place, so the size alone cannot tell the two files apart.
  files_.AddFile("/b/s/a.scr", "old");
  // Passes the calls on to files_ and runs the test's own step before a chosen one. The step
  // changes files_ directly, as another program would.
  test::FaultyFileServices faulty(files_);
  // The change is set before each of the five opens that follow, so the test need not know which
  // one reads the source, and a second try meets a new file again.
  for (int nth = 2; nth <= 6; ++nth)  // the list's own open is the first
    faulty.Before(test::FileCall::kOpenRead, nth, [this] { files_.ReplaceFile("/b/s/a.scr", "new"); });
  CheckOptions options;
  options.commandTail = "rot.lst";
  // Called with the wrapped services; the fixture's Check would go to files_ directly and never
  // meet the change.
  const CheckReport report = CheckList(faulty, options);
  // Searched for instead of compared whole, as other findings may stand beside it.
  EXPECT_NE(report.text.find("rot.lst:4: entry 1: S\\A.scr: s/a.scr was replaced while it was checked: check again\n"),
            std::string::npos)
      << report.text;
  // An open that fails to give the expected file must not be taken for missing permission, which
  // would send the user to the wrong cure.
  EXPECT_EQ(report.text.find("may not be read"), std::string::npos) << report.text;
  EXPECT_EQ(report.status, kCheckFailing);
}

TEST_F(CheckOnATree, AScreenLargerThanAnyIsNotReadForItsArt) {
  // The limit itself is still read; one byte more is not. Both sides are tried, so a comparison
  // off by one fails here.
  for (const uint64_t size : {kMostArtBytes, kMostArtBytes + 1}) {
    // All blanks, so that reading the art must bring a finding: its absence shows that the file
    // was not read.
    files_.AddFile("/b/s/a.scr", std::string(size, ' '));
    const CheckReport report = Check();
    // Compares two truths: the finding is there exactly when the size is the limit.
    EXPECT_EQ(report.text.find("shows nothing but blanks") != std::string::npos, size == kMostArtBytes) << size;
    // Looked at before TearDown closes anything, so the check itself must have closed the list and
    // the screen, whether it read the art or passed it over.
    EXPECT_EQ(files_.OpenHandles(), 0u);
  }
}

}  // namespace
