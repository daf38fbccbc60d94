// DOS path names resolved against real host directories.
#include "dos/dos_names.h"
#include "dos/drive_map.h"
#include "dos/name_match.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "support/faulty_file_services.h"
#include "support/scratch_dir.h"
#include "support/working_directory.h"

namespace {

using dos::NameUse;

// Each case as a run looks names up, one by one, and as the check does,
// its directories listed.
class DosNames : public ::testing::TestWithParam<host::Lookups> {
 protected:
  DosNames() {
    for (const char* name : {"menu.bbs", "bbs/Screens/menua.scr", "m\xC3\xA4nu.bbs", "Mixed.Txt"})
      dir_.Write(name, "x");
  }

  // The services a test chose, or the host's, fresh for each look-up (a
  // test changes the working directory and the files between them).
  host::FileServices& Files() {
    if (chosen_) return *chosen_;
    fresh_ = host::HostFiles(GetParam());
    return *fresh_;
  }

  // The host path that DOS name `name` resolves to, or "error N".
  std::string Resolve(const std::string& name, NameUse use = NameUse::kExisting) {
    host::Place place;
    const DosStatus status = dos::ResolveDosName(Files(), name, use, place);
    return status.ok() ? place.path : "error " + std::to_string(status.code);
  }

  // `relative` written as a DOS path under the scratch directory.
  std::string Dos(const std::string& relative) { return dos_ + "\\" + relative; }
  std::string Host(const std::string& relative) { return dir_ / relative; }

  test::ScratchDir dir_;
  std::string dos_ = test::DosSpelling(dir_.path());
  host::FileServices* chosen_ = nullptr;
  std::unique_ptr<host::FileServices> fresh_;
};

TEST_P(DosNames, EveryPartIsLookedUpWithoutRegardToCase) {
  EXPECT_EQ(Resolve(Dos("MENU.BBS")), Host("menu.bbs"));
  EXPECT_EQ(Resolve(Dos("BBS\\SCREENS\\MENUA.SCR")), Host("bbs/Screens/menua.scr"));
  EXPECT_EQ(Resolve(Dos("mixed.TXT")), Host("Mixed.Txt"));
  std::string upper = dos_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Resolve("c:" + upper.substr(2) + "\\MENU.BBS"), Host("menu.bbs"));
}

TEST_P(DosNames, ExactMatchWinsThenTheSmallSpellingThenTheFirstInByteOrder) {
  for (const char* name : {"case.txt", "CASE.txt", "Case.txt", "MORE.txt", "More.txt"}) dir_.Write(name, "x");
  EXPECT_EQ(Resolve(Dos("Case.txt")), Host("Case.txt"));
  EXPECT_EQ(Resolve(Dos("case.txt")), Host("case.txt"));
  EXPECT_EQ(Resolve(Dos("CASE.TXT")), Host("case.txt"));
  EXPECT_EQ(Resolve(Dos("cAsE.TxT")), Host("case.txt"));
  EXPECT_EQ(Resolve(Dos("more.TXT")), Host("MORE.txt"));
  EXPECT_EQ(Resolve(Dos("M\x84NU.BBS")), Host("m\xC3\xA4nu.bbs"));  // small form of a code page 437 letter
}

// A link that leads nowhere is a name like any other: a target written in
// another case takes its spelling, and the copy replaces the link, not a
// second file beside it.
TEST_P(DosNames, ALinkThatLeadsNowhereIsANameInAnyCase) {
  std::filesystem::create_symlink("missing.scr", dir_ / "LINK.SCR");
  for (const char* name : {"LINK.SCR", "link.scr", "Link.Scr"})
    EXPECT_EQ(Resolve(Dos(name), NameUse::kCreate), Host("LINK.SCR")) << name;
  EXPECT_EQ(Resolve(Dos("link.scr")), Host("LINK.SCR"));
}

TEST(NameMatch, PickFollowsTheSameOrderAsTheLookUps) {
  std::string found;
  ASSERT_TRUE(dos::PickHostName({"CASE.txt", "case.txt", "Case.txt"}, "CASE.TXT", found));
  EXPECT_EQ(found, "case.txt");
  ASSERT_TRUE(dos::PickHostName({"More.txt", "MORE.txt"}, "more.TXT", found));
  EXPECT_EQ(found, "MORE.txt");
  EXPECT_FALSE(dos::PickHostName({"other.txt"}, "more.TXT", found));
  EXPECT_EQ(dos::SmallSpelling("\xC3\x89T\xC3\x97\xFF"), "\xC3\xA9t\xC3\x97\xFF");
}

TEST_P(DosNames, SlashAndBackslashBothSeparate) {
  EXPECT_EQ(Resolve(Dos("bbs/screens\\MENUA.SCR")), Host("bbs/Screens/menua.scr"));
  EXPECT_EQ(Resolve(dir_.path() + "/BBS/SCREENS/MENUA.SCR"), Host("bbs/Screens/menua.scr"));
}

TEST_P(DosNames, TrailingBlanksOfAPartAreIgnored) {
  EXPECT_EQ(Resolve(Dos("MENU.BBS   ")), Host("menu.bbs"));
  EXPECT_EQ(Resolve(Dos("BBS  \\SCREENS \\MENUA.SCR")), Host("bbs/Screens/menua.scr"));
  EXPECT_EQ(Resolve(Dos("MENU.BBS "), NameUse::kCreate), Host("menu.bbs"));
  EXPECT_EQ(Resolve(Dos("New.BBS  "), NameUse::kCreate), Host("New.BBS"));
}

// DOS keeps no empty extension: a part whose extension is empty once its
// blanks are dropped names the file without the point, in every part.
TEST_P(DosNames, AnEmptyExtensionIsNoExtension) {
  for (const char* name : {"rot", "bbs/rotate", "bbs/subdir12/rot.lst", "dotted.", "a.b."}) dir_.Write(name, "x");
  struct {
    const char* name;
    const char* host;
  } cases[] = {
      {"ROT.", "rot"},
      {"ROT. ", "rot"},
      {"BBS\\ROTATE  . ", "bbs/rotate"},
      {"BBS.\\SUBDIR12. \\ROT.LST", "bbs/subdir12/rot.lst"},
      {"BBS\\SUBDIR12  .  \\ROT.LST", "bbs/subdir12/rot.lst"},
      {"A.B.", "a.b."},  // an extension "B.", not an empty one
      {"DOTTED.", nullptr},  // a host name with its point is no DOS name
      {"BBS\\ROTATE.X", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Resolve(Dos(c.name)), c.host == nullptr ? "error 2" : Host(c.host)) << c.name;
  EXPECT_EQ(Resolve(Dos("New. "), NameUse::kCreate), Host("New"));
  EXPECT_EQ(Resolve(Dos("BBS\\.")), Host("bbs"));
  EXPECT_EQ(Resolve(Dos("BBS\\SUBDIR12\\..")), Host("bbs"));
}

TEST_P(DosNames, CodePage437BytesMatchUtf8Names) {
  EXPECT_EQ(Resolve(Dos("M\x84NU.BBS")), Host("m\xC3\xA4nu.bbs"));  // 0x84 is a-umlaut
  EXPECT_EQ(Resolve(Dos("M\x8ENU.BBS")), Host("m\xC3\xA4nu.bbs"));  // 0x8E, A-umlaut
  EXPECT_EQ(Resolve(Dos("\x81.BBS"), NameUse::kCreate), Host("\xC3\xBC.BBS"));  // u-umlaut
  EXPECT_EQ(Resolve(Dos("M\x94NU.BBS")), "error 2");                           // o-umlaut
}

TEST_P(DosNames, RefusalsAreThoseOfDos) {
  EXPECT_EQ(Resolve(Dos("NOSUCH.BBS")), "error 2");
  EXPECT_EQ(Resolve(Dos("NOSUCH\\MENU.BBS")), "error 3");
  EXPECT_EQ(Resolve(Dos("MENU.BBS\\X")), "error 3");  // a file is no directory
  EXPECT_EQ(Resolve(Dos("NOSUCH\\NEW.BBS"), NameUse::kCreate), "error 3");
  EXPECT_EQ(Resolve("D:\\TMP"), "error 3");
  EXPECT_EQ(Resolve("D:MENU.BBS"), "error 3");
  EXPECT_EQ(Resolve("C:\\..\\TMP"), "error 3");
  EXPECT_EQ(Resolve(Dos("BBS\\\\SCREENS\\MENUA.SCR")), "error 3");  // an empty part
  EXPECT_EQ(Resolve(Dos("")), "error 2");
}

TEST_P(DosNames, RelativeNamesStartInTheWorkingDirectory) {
  test::ScopedWorkingDirectory cwd(dir_ / "bbs");
  EXPECT_EQ(Resolve("SCREENS\\MENUA.SCR"), Host("bbs/Screens/menua.scr"));
  EXPECT_EQ(Resolve("C:SCREENS\\..\\..\\MENU.BBS"), Host("menu.bbs"));
  EXPECT_EQ(Resolve(".\\SCREENS\\.\\MENUA.SCR"), Host("bbs/Screens/menua.scr"));
  EXPECT_EQ(Resolve("..\\MENU.BBS"), Host("menu.bbs"));
  EXPECT_EQ(Resolve("SCREENS\\NewOne.Scr", NameUse::kCreate), Host("bbs/Screens/NewOne.Scr"));
  EXPECT_EQ(Resolve("..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\X"), "error 3");
}

// The current directory as the host spells it, which a name written from
// it repeats: blanks, a backslash, a UTF-8 byte and letter case that a
// lookup of DOS parts could not find.
TEST_P(DosNames, CurrentDirectoryPartsAreTakenAsTheHostSpellsThem) {
  const std::string odd = "Odd \\ d\xC3\xA9r ";
  dir_.Write(odd + "/list.txt", "x");
  test::ScopedWorkingDirectory cwd(dir_ / odd);
  std::vector<std::string> parts;
  ASSERT_TRUE(dos::CurrentDirectoryParts(Files(), 'C', parts));
  EXPECT_EQ(parts.back(), odd);
  EXPECT_EQ(Resolve(Dos(odd + "\\LIST.TXT")), Host(odd + "/list.txt"));
  EXPECT_EQ(Resolve("LIST.TXT"), Host(odd + "/list.txt"));
  EXPECT_FALSE(dos::CurrentDirectoryParts(Files(), 'D', parts));
}

TEST_P(DosNames, DeviceNamesInAnyExistingDirectoryWithAnyExtension) {
  EXPECT_EQ(Resolve("NUL"), "/dev/null");
  EXPECT_EQ(Resolve(Dos("BBS\\nul.txt")), "/dev/null");
  EXPECT_EQ(Resolve(Dos("NUL  .X")), "/dev/null");
  EXPECT_EQ(Resolve(Dos("NOSUCH\\NUL")), "error 3");
  EXPECT_EQ(Resolve("CON"), "/dev/tty");
  // A device the host does not have names no file, not even one to make.
  const auto device = [](const char* path) { return test::Exists(path) ? std::string(path) : "error 2"; };
  EXPECT_EQ(Resolve("AUX"), device("/dev/ttyS0"));
  EXPECT_EQ(Resolve("COM2.LST"), device("/dev/ttyS1"));
  EXPECT_EQ(Resolve("PRN"), device("/dev/lp0"));
  EXPECT_EQ(Resolve("LPT3", NameUse::kCreate), device("/dev/lp2"));
  EXPECT_EQ(Resolve(Dos("NULL")), "error 2");
  EXPECT_EQ(Resolve(Dos("COM5")), "error 2");
}

TEST_P(DosNames, DirectoryThatCannotBeListedStillFindsTheNameAsWrittenOrInSmallLetters) {
  test::FaultyFileServices services;
  services.FailFrom(test::FileCall::kList, 1, test::Fault::Refusal(kAccessDenied));
  chosen_ = &services;
  EXPECT_EQ(Resolve(dir_.path() + "/menu.bbs"), Host("menu.bbs"));
  EXPECT_EQ(Resolve(dir_.path() + "/MENU.BBS"), Host("menu.bbs"));
  // Any other spelling may be there: access is denied, not "not found".
  EXPECT_EQ(Resolve(dir_.path() + "/MIXED.TXT"), "error 5");
  EXPECT_EQ(services.Count(test::FileCall::kList), 1);
}

// A directory that cannot be listed for want of a handle (the run's limit
// of open files, the host's) hides no name that is missing: the refusal is
// "too many open files", for the last part and for a directory part.
TEST_P(DosNames, AListingRefusedForWantOfAHandleIsNoMissingName) {
  test::FaultyFileServices services;
  services.FailFrom(test::FileCall::kList, 1, test::Fault::Refusal(kTooManyOpenFiles));
  chosen_ = &services;
  EXPECT_EQ(Resolve(dir_.path() + "/menu.bbs"), Host("menu.bbs"));
  EXPECT_EQ(Resolve(dir_.path() + "/MIXED.TXT"), "error 4");
  EXPECT_EQ(Resolve(dir_.path() + "/MIXED/MENU.BBS"), "error 4");
}

// A directory that may not be searched refuses every look-up in it: that
// refusal is access denied, for the last part and for a directory part,
// and the directory is not listed instead.
TEST_P(DosNames, ARefusedLookUpIsAccessDeniedNotAMissingName) {
  test::FaultyFileServices services;
  services.FailFrom(test::FileCall::kResolve, 1, test::Fault::Refusal(kAccessDenied));
  chosen_ = &services;
  EXPECT_EQ(Resolve(dir_.path() + "/MENU.BBS"), "error 5");
  EXPECT_EQ(Resolve(dir_.path() + "/NOSUCH.BBS"), "error 5");
  EXPECT_EQ(Resolve(dir_.path() + "/BBS/SCREENS/MENUA.SCR"), "error 5");
  EXPECT_EQ(Resolve(dir_.path() + "/NEW.BBS", NameUse::kCreate), "error 5");
  EXPECT_EQ(services.Count(test::FileCall::kList), 0);
}

std::string LookupsName(const ::testing::TestParamInfo<host::Lookups>& info) {
  return info.param == host::Lookups::kEach ? "Each" : "Listed";
}
INSTANTIATE_TEST_SUITE_P(Lookups, DosNames, ::testing::Values(host::Lookups::kEach, host::Lookups::kListed),
                         LookupsName);

TEST(DosNameMatch, FoldsLettersOfBothCases) {
  EXPECT_TRUE(dos::SameButForCase("\xC3\x89T\xC3\xA9", "\xC3\xA9t\xC3\x89"));  // E-acute
  EXPECT_FALSE(dos::SameButForCase("\xC3\x97", "\xC3\xB7"));  // the multiplication sign
  EXPECT_FALSE(dos::SameButForCase("ab", "abc"));
  EXPECT_TRUE(dos::SameButForCase("a\xFF", "A\xFF"));   // a stray byte matches itself
  EXPECT_FALSE(dos::SameButForCase("a\xFF", "A\xFE"));
}

}  // namespace

// Drive letters mapped onto directories of the scratch tree.
class MappedDrives : public DosNames {
 protected:
  MappedDrives() { std::filesystem::create_directories(dir_ / "d/sub"); }
  ~MappedDrives() override { dos::ResetDriveMap(); }

  void Map(const std::string& value) { ASSERT_EQ(dos::ParseDriveMap(Files(), value, dos::DriveMap.drives), "") << value; }

  // Resolve for the list's own name, as the sysop typed it.
  std::string Typed(const std::string& name) {
    host::Place place;
    const DosStatus status =
        dos::ResolveDosName(Files(), name, NameUse::kExisting, place, dos::NameSource::kCommandLine);
    return status.ok() ? place.path : "error " + std::to_string(status.code);
  }
};

TEST_P(MappedDrives, LettersNameTheirDirectoriesAndDotDotStopsAtTheirRoot) {
  Map("C=" + (dir_ / "bbs") + ":d=" + (dir_ / "d"));
  EXPECT_EQ(Resolve("c:\\screens\\MENUA.SCR"), Host("bbs/Screens/menua.scr"));
  EXPECT_EQ(Resolve("D:\\SUB\\.."), Host("d"));
  EXPECT_EQ(Resolve("C:\\SCREENS\\..\\..\\MENU.BBS"), "error 3");
  EXPECT_EQ(Resolve("E:\\MENU.BBS"), "error 3");  // not mapped: no such drive, as without the variable
  EXPECT_EQ(Resolve(std::string("\0:\\MENU.BBS", 12)), "error 3");  // the host's drive has no letter
}

TEST_P(MappedDrives, WorkingDirectoryChoosesTheCurrentDrive) {
  Map("C=" + (dir_ / "bbs") + ":E=" + (dir_ / "bbs/Screens"));
  std::vector<std::string> parts;
  {
    test::ScopedWorkingDirectory cwd(dir_ / "bbs/Screens");
    EXPECT_EQ(dos::CurrentDrive(Files()), 'E');  // the deeper of the two
    EXPECT_EQ(Resolve("MENUA.SCR"), Host("bbs/Screens/menua.scr"));
    EXPECT_EQ(Resolve("..\\MENU.BBS"), "error 3");
    ASSERT_TRUE(dos::CurrentDirectoryParts(Files(), 'C', parts));
    EXPECT_TRUE(parts.empty());  // a mapped letter that is not current stands at its root
  }
  {
    test::ScopedWorkingDirectory cwd(dir_ / "d/sub");
    EXPECT_EQ(dos::CurrentDrive(Files()), dos::kHostDrive);  // outside every mapping, with C: mapped
    EXPECT_EQ(Resolve("..\\..\\MENU.BBS"), Host("menu.bbs"));
    EXPECT_EQ(Resolve("C:SCREENS\\MENUA.SCR"), Host("bbs/Screens/menua.scr"));
    EXPECT_EQ(Resolve(Dos("MENU.BBS").substr(2)), "error 3");  // the host's root, which a list cannot name
  }
  Map("E=" + (dir_ / "d"));
  test::ScopedWorkingDirectory cwd(dir_ / "d/sub");
  EXPECT_EQ(dos::CurrentDrive(Files()), 'E');
  // The list's own name: C:, not mapped, is the host's root, as always.
  ASSERT_TRUE(dos::CurrentDirectoryParts(Files(), 'C', parts, dos::NameSource::kCommandLine));
  std::string joined;
  for (const std::string& part : parts) joined += "/" + part;
  EXPECT_EQ(joined, Host("d/sub"));
  EXPECT_FALSE(dos::CurrentDirectoryParts(Files(), 'C', parts));  // a name from a list: no drive C:
}

// With drives mapped, a name from a list reaches no drive that the mapping
// lacks, C: included, nor, outside every mapped directory, the host's root;
// the list's own name still may.
TEST_P(MappedDrives, ANameFromAListReachesOnlyTheMappedDrivesAndTheWorkingDirectory) {
  Map("E=" + (dir_ / "bbs"));
  struct Case {
    std::string name, fromList, typed;
    dos::DriveFault fault;
  };
  const std::string rooted = Dos("MENU.BBS").substr(2);  // \...\MENU.BBS, without its drive
  const Case outside[] = {
      {Dos("MENU.BBS"), "error 3", Host("menu.bbs"), dos::DriveFault::kNoSuchDrive},
      {rooted, "error 3", Host("menu.bbs"), dos::DriveFault::kNoRoot},
      {"D:\\MENU.BBS", "error 3", "error 3", dos::DriveFault::kNoSuchDrive},
      {"..\\..\\MENU.BBS", Host("menu.bbs"), Host("menu.bbs"), dos::DriveFault::kNone},
      {"E:\\SCREENS\\MENUA.SCR", Host("bbs/Screens/menua.scr"), Host("bbs/Screens/menua.scr"),
       dos::DriveFault::kNone},
  };
  {
    test::ScopedWorkingDirectory cwd(dir_ / "d/sub");
    EXPECT_EQ(dos::CurrentDrive(Files()), dos::kHostDrive);
    EXPECT_EQ(dos::CurrentDrive(Files(), dos::NameSource::kCommandLine), 'C');
    for (const Case& c : outside) {
      EXPECT_EQ(Resolve(c.name), c.fromList) << c.name;
      EXPECT_EQ(Resolve(c.name, NameUse::kCreate), c.fromList) << c.name;
      EXPECT_EQ(Typed(c.name), c.typed) << c.name;
      EXPECT_EQ(dos::WhyNotSought(Files(), c.name).drive, c.fault) << c.name;
    }
  }
  // Inside E:, a leading backslash is E:'s root.
  test::ScopedWorkingDirectory cwd(dir_ / "bbs/Screens");
  EXPECT_EQ(Resolve("\\SCREENS\\MENUA.SCR"), Host("bbs/Screens/menua.scr"));
  EXPECT_EQ(dos::WhyNotSought(Files(), Dos("MENU.BBS")).drive, dos::DriveFault::kNoSuchDrive);
  EXPECT_EQ(Typed(Dos("MENU.BBS")), Host("menu.bbs"));
}

// A mapping written through a symbolic link still holds the working
// directory, which the host reports with the link followed, as it reports
// every place a name reaches.
TEST_P(MappedDrives, MappingThroughASymbolicLinkHoldsTheWorkingDirectory) {
  std::filesystem::create_directory_symlink(dir_ / "d", dir_ / "link");
  Map("D=" + (dir_ / "link"));
  test::ScopedWorkingDirectory cwd(dir_ / "d/sub");
  EXPECT_EQ(dos::CurrentDrive(Files()), 'D');
  EXPECT_EQ(Resolve("."), Host("d/sub"));
  EXPECT_EQ(Resolve("D:\\SUB"), Host("d/sub"));
}

INSTANTIATE_TEST_SUITE_P(Lookups, MappedDrives, ::testing::Values(host::Lookups::kEach, host::Lookups::kListed),
                         LookupsName);
