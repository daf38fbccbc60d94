// The full path of a list file name, from a known working directory.
#include "list/full_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Errors are turned into text such as "error 64", so one string comparison covers both outcomes
// and a wrong result shows in the failure message.
class FullPath : public ::testing::Test {
 protected:
  // The full path of `name`, or "error N".
  static std::string Made(const std::string& name) {
    std::string full;
    const uint16_t error = test::RaisedBy([&] { full = MakeFullPath(*host::HostFiles(), name); });
    return error == 0 ? full : "error " + std::to_string(error);
  }

  test::ScratchDir dir_;
  test::ScopedWorkingDirectory cwd_{dir_.path()};
  // The expected paths are built from the scratch directory, so dir_ has to be declared before
  // this and the next member.
  const std::string here_ = test::DosSpelling(dir_.path());
  const std::string parent_ = test::DosSpelling(std::filesystem::path(dir_.path()).parent_path());
};

TEST_F(FullPath, RelativeNamesFollowTheCurrentDirectory) {
  EXPECT_EQ(Made("list.txt"), here_ + "\\LIST.TXT");
  EXPECT_EQ(Made("A/B\\C"), here_ + "\\A/B\\C");  // separators stay as written
  EXPECT_EQ(Made(".\\A\\.\\B"), here_ + "\\A\\B");
  EXPECT_EQ(Made("A\\..\\B"), here_ + "\\B");
  EXPECT_EQ(Made("..\\B"), parent_ + "\\B");
  EXPECT_EQ(Made("C:"), here_ + "\\");
  EXPECT_EQ(Made("LIST  "), here_ + "\\LIST  ");
  EXPECT_EQ(Made("A*\\B"), here_ + "\\A*\\B");
}

// D:\X needs no current directory and is accepted, while D:X does and raises 68. Going up from A
// reaches the root and is allowed; one step more raises 64.
TEST_F(FullPath, AbsoluteNamesStartAtTheRoot) {
  EXPECT_EQ(Made("\\A"), "C:\\A");
  EXPECT_EQ(Made("c:/a"), "C:/A");
  EXPECT_EQ(Made("\\A\\.."), "C:\\");
  EXPECT_EQ(Made("D:\\X"), "D:\\X");
  EXPECT_EQ(Made("D:X"), "error 68");
  EXPECT_EQ(Made("\\..\\X"), "error 64");
  EXPECT_EQ(Made("C:\\A\\..\\..\\B"), "error 64");
}

// ABCDEFGHIJ becomes ABCDEFGH.IJ in any component, but ABCDEFGHIJ.TXT would then have two
// extensions and is refused. An extension longer than three characters is kept whole.
TEST_F(FullPath, NinthCharacterBeginsAnExtension) {
  EXPECT_EQ(Made("ABCDEFGHI"), here_ + "\\ABCDEFGH.I");
  EXPECT_EQ(Made("ABCDEFGHIJ\\X"), here_ + "\\ABCDEFGH.IJ\\X");
  EXPECT_EQ(Made("ABCDEFGH.IJKLMNOPQ"), here_ + "\\ABCDEFGH.IJKLMNOPQ");
  EXPECT_EQ(Made(".X"), here_ + "\\.X");
  EXPECT_EQ(Made("ABCDEFGHIJ.TXT"), "error 64");
  EXPECT_EQ(Made("A.B.C"), "error 64");
  EXPECT_EQ(Made("..."), "error 64");
  EXPECT_EQ(Made("..X"), "error 64");
}

TEST_F(FullPath, RefusedCharactersAndWildcards) {
  for (char c : std::string("\"+,:;<=>[]|\x01\x1F\x7F\x80\xFF"))
    EXPECT_EQ(Made(std::string("AB") + c + "C"), "error 64") << static_cast<int>(c);
  // The NUL is tested apart because it would end the literal in the loop above; the length of 3
  // keeps it in the string.
  EXPECT_EQ(Made(std::string("A\0B", 3)), "error 64");
  EXPECT_EQ(Made("A\\B*"), "error 64");
  EXPECT_EQ(Made("A\\B?"), "error 64");
}

// 129 characters at most, the current directory not counted.
TEST_F(FullPath, LengthLimit) {
  // The drive adds two characters to these 127, which makes 129.
  EXPECT_EQ(Made("\\A." + std::string(124, 'B')).size(), 129u);
  EXPECT_EQ(Made("\\A." + std::string(125, 'B')), "error 64");
  EXPECT_EQ(Made("A." + std::string(124, 'B')), here_ + "\\A." + std::string(124, 'B'));
  EXPECT_EQ(Made("A." + std::string(125, 'B')), "error 64");
}

}  // namespace
