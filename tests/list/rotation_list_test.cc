// The rotation list loader on real list files.
#include "list/rotation_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dos/dos_names.h"
#include "ground/counted_string.h"
#include "ground/letter_case.h"
#include "list/field_reader.h"
#include "list/list_file.h"
#include "support/faulty_file_services.h"
#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Closes the list file at the end of a test body, while the services it
// was opened through are still there.
struct ListClosed {
  // A test that opens the list through services local to its body declares this after them. Locals
  // go in reverse order, so the file is closed first; TearDown would come only after those
  // services are gone.
  ~ListClosed() { CloseListFileQuietly(); }
};

// One list and the record it must load into. The vectors start at 0 while the record's slots start
// at 1, so the test shifts them by one.
struct LoadCase {
  const char* what;
  std::string bytes;
  // A float, as the record keeps the count as it was read: 2.5 stays 2.5 although only two entries
  // are loaded.
  float count;
  std::string keyword, firstTarget, secondTarget;
  std::vector<std::string> firstSources, secondSources;  ///< slots 1 up
};

// GoogleTest finds this by argument-dependent lookup and names a case by its label instead of
// dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

// What a load raised, and where.
struct Raised {
  uint16_t code = 0;  ///< the failure's number
  // Compared with a CallSite cast to the same width, so it tells which call of the loader failed.
  uint16_t offset = 0;
};

class RotationListTest : public ::testing::Test {
 protected:
  // The loader fills the global RotationList, so what one test loaded would otherwise still be
  // there for the next.
  void SetUp() override { ResetRotationList(); }
  // A load that ends early can leave the global list file open. The members are destroyed after
  // TearDown, so host_ still exists here.
  void TearDown() override { CloseListFileQuietly(); }

  // Saves the list in lower case and loads it by its upper-case DOS name, found through the
  // working directory that cwd_ sets. Every call therefore also relies on the name being matched
  // without regard to case.
  Raised Load(const std::string& bytes) {
    dir_.Write("rotate.lst", bytes);
    try {
      LoadRotationList(*files_, "ROTATE.LST");
    } catch (const Failure& failure) {
      return {FailureNumber(failure.code()), failure.location().Offset};
    }
    // Code 0 stands for a load that raised no failure.
    return {};
  }

  // The order of these members matters. cwd_ needs the path of dir_, and files_ is taken from
  // host_. On destruction the old working directory is restored before dir_ goes.
  test::ScratchDir dir_;
  test::ScopedWorkingDirectory cwd_{dir_.path()};
  std::unique_ptr<host::FileServices> host_ = host::HostFiles();
  host::FileServices* files_ = host_.get();  // the host's, unless a test chose others
};

class Loads : public RotationListTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loads, FillTheRotationList) {
  const LoadCase& c = GetParam();
  // An assertion rather than an expectation: after a failed load the comparisons below would only
  // report a half-filled record.
  ASSERT_EQ(Load(c.bytes).code, 0) << c.what;
  EXPECT_EQ(RotationList.EntryCount, c.count);
  EXPECT_EQ(RotationList.ModeKeyword, c.keyword);
  EXPECT_EQ(RotationList.FirstTarget, c.firstTarget);
  EXPECT_EQ(RotationList.SecondTarget, c.secondTarget);
  // Only slots from 1 up are filled. Comparing the whole arrays then also catches an entry stored
  // in slot 0 or beyond the last one expected.
  EntrySlots first, second;
  std::copy(c.firstSources.begin(), c.firstSources.end(), first.begin() + 1);
  std::copy(c.secondSources.begin(), c.secondSources.end(), second.begin() + 1);
  EXPECT_EQ(RotationList.FirstSources, first);
  EXPECT_EQ(RotationList.SecondSources, second);
  EXPECT_FALSE(ListFile.has_value());  // closed
}

// Counts from 1, as the slots do: Numbered("E", 3, ".bbs") gives E1.bbs, E2.bbs and E3.bbs.
std::vector<std::string> Numbered(const char* prefix, int count, const char* extension) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(prefix + std::to_string(i) + extension);
  return names;
}

// The longest list the loader takes: a count of 25, the keyword, the target and then E1 to E25,
// one field to a line.
std::string TwentyFiveEntries() {
  std::string list = "25\r\nBOTH\r\nMENU\r\n";
  for (const std::string& name : Numbered("E", 25, "")) list += name + "\r\n";
  return list;
}

// The keyword is matched in upper case without trailing blanks. BOTH puts .bbs names in the first
// set and .scr names in the second; SCR and BBS put their one extension in both; another keyword
// leaves the names as listed. In "3 entries" the number ends at the blank, so the rest of that
// line is already the keyword and MENU on the next line is the target.
INSTANTIATE_TEST_SUITE_P(
    Lists, Loads,
    ::testing::Values(
        LoadCase{"both", "2\r\nboth\r\nMENU\r\nMENUA\r\nMENUB\r\n", 2, "BOTH", "MENU.bbs", "MENU.scr",
                 {"MENUA.bbs", "MENUB.bbs"}, {"MENUA.scr", "MENUB.scr"}},
        LoadCase{"Both with a trailing blank", "1\r\nBoth \r\nM\r\nA\r\n", 1, "BOTH", "M.bbs",
                 "M.scr", {"A.bbs"}, {"A.scr"}},
        LoadCase{"Scr", "1\r\nScr\r\nM\r\nA\r\n", 1, "SCR", "M.scr", "M.scr", {"A.scr"}, {"A.scr"}},
        LoadCase{"bbs", "1\r\nbbs\r\nM\r\nA\r\n", 1, "BBS", "M.bbs", "M.bbs", {"A.bbs"}, {"A.bbs"}},
        LoadCase{"another keyword: the names as listed", "1\r\nAll\r\nM.TXT\r\nA.TXT\r\n", 1, "ALL",
                 "M.TXT", "M.TXT", {"A.TXT"}, {"A.TXT"}},
        LoadCase{"2.5 reads two entries", "2.5\r\nSCR\r\nM\r\nA\r\nB\r\nC\r\n", 2.5f, "SCR", "M.scr",
                 "M.scr", {"A.scr", "B.scr"}, {"A.scr", "B.scr"}},
        LoadCase{"0 reads none", "0\r\nSCR\r\nM\r\n", 0, "SCR", "M.scr", "M.scr", {}, {}},
        LoadCase{"below 0 reads none", "-1\r\nSCR\r\nM\r\n", -1, "SCR", "M.scr", "M.scr", {}, {}},
        LoadCase{"text after the count is the keyword", "3 entries\r\nMENU\r\nA\r\nB\r\nC\r\n", 3,
                 "ENTRIES", "MENU", "MENU", {"A", "B", "C"}, {"A", "B", "C"}},
        LoadCase{"a count that is text reads as 0", "abc\r\nBOTH\r\nMENU\r\n", 0, "BOTH", "MENU.bbs",
                 "MENU.scr", {}, {}},
        LoadCase{"text after the last entry is never read", "1\r\nSCR\r\nM\r\nA\r\n\"stray\r\n", 1,
                 "SCR", "M.scr", "M.scr", {"A.scr"}, {"A.scr"}},
        LoadCase{"fields may share a line", "2,BBS,M,A,B\r\n", 2, "BBS", "M.bbs", "M.bbs",
                 {"A.bbs", "B.bbs"}, {"A.bbs", "B.bbs"}},
        LoadCase{"CR-only lines and a Ctrl-Z", "1\rSCR\rM\rA\r\x1a", 1, "SCR", "M.scr", "M.scr",
                 {"A.scr"}, {"A.scr"}},
        LoadCase{"25 entries", TwentyFiveEntries(), 25, "BOTH", "MENU.bbs", "MENU.scr",
                 Numbered("E", 25, ".bbs"), Numbered("E", 25, ".scr")}));

// A list that cannot be loaded, with the error number and the call it must be raised from.
struct FailCase {
  const char* what;
  std::string bytes;
  uint16_t code;
  CallSite site;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

class LoadFailures : public RotationListTest, public ::testing::WithParamInterface<FailCase> {};

// Number and place are checked together because several cases share number 62; only the call site
// shows which field was missing.
TEST_P(LoadFailures, EndTheRunAtTheirCall) {
  const Raised raised = Load(GetParam().bytes);
  EXPECT_EQ(raised.code, GetParam().code);
  EXPECT_EQ(raised.offset, static_cast<uint16_t>(GetParam().site));
}

// The cases with 62 run out of file at successive fields. LF does not end a field, so
// "2\nBOTH\nM\nA\nB\n" is used up by the count and the keyword finds nothing. 1E39 is beyond the
// largest float, about 3.4E38. A name of 32767 characters can still be read but cannot take four
// more for its extension, so it fails differently from one of 40000, which is too long to be read
// at all.
INSTANTIATE_TEST_SUITE_P(
    Lists, LoadFailures,
    ::testing::Values(
        FailCase{"an empty file", "", 62, CallSite::kLoadCount},
        FailCase{"a count too large", "1E39\r\n", 6, CallSite::kLoadCount},
        FailCase{"a count with a suffix that does not fit", "2.5%\r\n", 13, CallSite::kLoadCount},
        FailCase{"no keyword", "1\r\n", 62, CallSite::kLoadKeyword},
        FailCase{"no target", "1\r\nBOTH\r\n", 62, CallSite::kLoadTarget},
        FailCase{"fewer entries than counted", "3\r\nBOTH\r\nM\r\nA\r\nB\r\n", 62, CallSite::kLoadEntry},
        FailCase{"LF-only lines run into the count", "2\nBOTH\nM\nA\nB\n", 62, CallSite::kLoadKeyword},
        FailCase{"a target that leaves no room for its extension",
                 "1\r\nBOTH\r\n" + std::string(32767, 'M') + "\r\nA\r\n", 5, CallSite::kLoadTarget},
        FailCase{"an entry too long for a string",
                 "1\r\nSCR\r\nM\r\n" + std::string(40000, 'A') + "\r\n", 14, CallSite::kLoadEntry}));

TEST_F(RotationListTest, MissingListFailsAtTheOpen) {
  // Calls the loader directly, since Load asks for the file it has just written. The lambda lets
  // both outcomes initialise one constant.
  const Raised raised = [&] {
    try {
      LoadRotationList(*files_, "NOSUCH.LST");
    } catch (const Failure& failure) {
      return Raised{FailureNumber(failure.code()), failure.location().Offset};
    }
    return Raised{};
  }();
  EXPECT_EQ(raised.code, FailureNumber(FailureCode::kFileNotFound));
  EXPECT_EQ(raised.offset, static_cast<uint16_t>(CallSite::kLoadOpen));
}

TEST_F(RotationListTest, RefusedCloseFailsAtTheClose) {
  test::FaultyFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  // Refuses the first close. The count of 0 means that no entries are read, so the load goes from
  // the target to the close.
  services.Fail(test::FileCall::kClose, 1, test::Fault::Refusal(kAccessDenied));
  files_ = &services;
  const Raised raised = Load("0\r\nSCR\r\nM\r\n");
  EXPECT_EQ(raised.code, FailureNumber(FailureCode::kPathFileAccessError));
  EXPECT_EQ(raised.offset, static_cast<uint16_t>(CallSite::kLoadClose));
}

// The limit ends the program before anything after the count is read: a
// list of the count alone would otherwise end in "Input past end of file".
TEST_F(RotationListTest, MoreThan25EntriesEndTheProgram) {
  // 25.5 would read no more than 25 entries, yet it ends the program too: the limit is applied to
  // the count as read, not to its whole part.
  for (const char* count : {"26\r\n", "25.5"}) {
    ResetRotationList();
    dir_.Write("rotate.lst", count);
    EXPECT_THROW(LoadRotationList(*files_, "ROTATE.LST"), ProgramEnd) << count;
    EXPECT_GT(RotationList.EntryCount, 25.0f);
    // Still empty after the reset, so no keyword was stored before the program ended.
    EXPECT_EQ(RotationList.ModeKeyword, "");
    // The ended load leaves the file open; it is closed before the next pass writes and opens the
    // list again.
    CloseListFileQuietly();
  }
}

// A list as a sysop wrote it on DOS names its screens in upper case with
// C:\ paths; the files on this host are in lower case.
TEST_F(RotationListTest, DosWrittenListLoadsAgainstLowerCaseFiles) {
  // Each file holds its own name, so reading one back shows which file a DOS name led to.
  for (const char* name : {"menu.bbs", "menu.scr", "menua.bbs", "menua.scr", "menub.bbs", "menub.scr"})
    dir_.Write(std::string("screens/") + name, name);
  const std::string screens = UpperCase(test::DosSpelling(dir_ / "screens"));
  test::ScratchDir bbs;
  // The temporary stream closes at the end of this statement, so the list is complete on disk
  // before it is loaded.
  std::ofstream(bbs.path() + "/rotate.lst", std::ios::binary)
      << "2\r\nBOTH\r\n" + screens + "\\MENU\r\n" + screens + "\\MENUA\r\n" + screens +
             "\\MENUB\r\n\x1a";
  {
    // From the root neither scratch directory is the current one, so the list must be found by its
    // absolute path.
    test::ScopedWorkingDirectory elsewhere("/");
    const auto files = host::HostFiles();
    LoadRotationList(*files, UpperCase(test::DosSpelling(bbs.path() + "/rotate.lst")));
  }
  // The listed part keeps its upper case and the extension is added in lower case; names are not
  // folded when stored.
  EXPECT_EQ(RotationList.FirstSources[2], screens + "\\MENUB.bbs");
  const std::pair<std::string, const char*> expected[] = {
      {RotationList.FirstTarget, "menu.bbs"},       {RotationList.SecondTarget, "menu.scr"},
      {RotationList.FirstSources[1], "menua.bbs"},  {RotationList.SecondSources[1], "menua.scr"},
      {RotationList.FirstSources[2], "menub.bbs"},  {RotationList.SecondSources[2], "menub.scr"}};
  for (const auto& [dosName, file] : expected) {
    host::Place place;
    ASSERT_TRUE(dos::ResolveDosName(*host::HostFiles(), dosName, dos::NameUse::kExisting, place).ok()) << dosName;
    EXPECT_EQ(test::ReadFile(place.path), file);
  }
}

// A long directory name is out of reach of a list file name's own parts
// (the ninth character begins an extension) but not of the current
// directory, into which ".." may climb.
TEST_F(RotationListTest, LongDirectoryIsReachedThroughTheCurrentDirectory) {
  // A count of 26 ends the program as soon as it is read, so ProgramEnd below proves that the list
  // was found and opened.
  dir_.Write("nightowl-board/rotate.lst", "26");
  std::filesystem::create_directory(dir_ / "nightowl-board/screens");
  test::ScopedWorkingDirectory inside(dir_ / "nightowl-board/screens");
  const auto files = host::HostFiles();
  EXPECT_THROW(LoadRotationList(*files, "..\\ROTATE.LST"), ProgramEnd);
  CloseListFileQuietly();
  // NIGHTOWL is eight characters, so the hyphen is the ninth and the absolute spelling cannot name
  // this directory.
  const std::string spelled = UpperCase(test::DosSpelling(dir_ / "nightowl-board/rotate.lst"));
  EXPECT_EQ(test::RaisedBy([&] { LoadRotationList(*files, spelled); }), FailureNumber(FailureCode::kPathNotFound));
}

}  // namespace

// A failure leaves in the record where the loader was: the checker names
// the field by it.
TEST_F(RotationListTest, AFailureLeavesWhereTheLoaderWas) {
  // Each list stops one field later than the one before. The last counts three entries but holds
  // only A, so the loader is left reading entry 2.
  const struct {
    const char* bytes;  ///< nullptr: no list file
    LoaderStep step;
    int reading;
  } cases[] = {{nullptr, LoaderStep::kOpening, 0},
               {"", LoaderStep::kReading, kCountField},
               {"1\r\n", LoaderStep::kReading, kKeywordField},
               {"1\r\nBOTH\r\n", LoaderStep::kReading, kTargetField},
               {"3\r\nBOTH\r\nM\r\nA\r\n", LoaderStep::kReading, EntryField(2)}};
  for (const auto& c : cases) {
    // The case without a file asks for a name that is never written, so it does not depend on what
    // other passes leave in the directory.
    if (c.bytes) dir_.Write("rotate.lst", c.bytes);
    // A record of its own for each pass, so the step and field seen cannot come from an earlier
    // one.
    RotationListRecord list;
    EXPECT_THROW(ReadRotationList(*files_, c.bytes ? "ROTATE.LST" : "NOSUCH.LST", "", list), Failure);
    EXPECT_EQ(list.Step, c.step) << (c.bytes ? c.bytes : "no file");
    EXPECT_EQ(list.Reading, c.reading) << (c.bytes ? c.bytes : "no file");
    CloseListFileQuietly();
  }
  RotationListRecord loaded;
  dir_.Write("rotate.lst", "1\r\nBOTH\r\nM\r\nA\r\n");
  EXPECT_EQ(ReadRotationList(*files_, "ROTATE.LST", "", loaded), ListOutcome::kLoaded);
  EXPECT_EQ(loaded.Step, LoaderStep::kDone);
}
