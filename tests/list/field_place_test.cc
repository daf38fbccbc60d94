// Where the field reader says each field stands: the line it starts on,
// lines counted as editors count them (each LF ends one), and how the field
// ended.  Nothing of this changes what a field reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/field_reader.h"
#include "list/list_file.h"
#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

// One field's place, written short: its line and last line, then the flags
// that are set, "L" LF line ends, "R" ran on, "S" shared its line.
struct Place {
  uint32_t line, lastLine;
  std::string flags;
  bool operator==(const Place&) const = default;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.line << "-" << p.lastLine << p.flags; }

Place Short(const FieldPlace& place) {
  std::string flags;
  if (place.lineFeeds) flags += 'L';
  if (place.ranOn) flags += 'R';
  if (place.shared) flags += 'S';
  return {place.line, place.lastLine, flags};
}

struct PlaceCase {
  const char* what;
  std::string bytes;
  std::string requests;  ///< N a number field, T a text field
  std::vector<Place> places;
  uint32_t endLine = 0;  ///< where the 62 after them says the data ended; 0: no 62
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

class FieldPlaces : public ::testing::TestWithParam<PlaceCase> {
 protected:
  void TearDown() override { CloseListFileQuietly(); }
  test::ScratchDir dir_;
  test::ScopedWorkingDirectory cwd_{dir_.path()};
  std::unique_ptr<host::FileServices> files_ = host::HostFiles();
};

TEST_P(FieldPlaces, NameTheLinesOfEachField) {
  const PlaceCase& c = GetParam();
  dir_.Write("list.txt", c.bytes);
  OpenListFile(*files_, "LIST.TXT");
  std::vector<Place> got;
  const uint16_t error = test::RaisedBy([&] {
    for (char request : c.requests) {
      request == 'N' ? (void)ReadNumberField() : (void)ReadStringField();
      got.push_back(Short(ListFile->LastField));
    }
    if (c.endLine != 0) ReadStringField();
  });
  EXPECT_EQ(got, c.places) << c.what;
  if (c.endLine != 0) {
    EXPECT_EQ(error, FailureNumber(FailureCode::kInputPastEndOfFile)) << c.what;
    EXPECT_EQ(ListFile->LastField.line, c.endLine) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldPlaces,
    ::testing::Values(
        PlaceCase{"CR LF lines, one field each", "4\r\nBOTH\r\nMENU\r\n", "NTT",
                  {{1, 1, ""}, {2, 2, ""}, {3, 3, ""}}, 4},
        PlaceCase{"fields on one line share it", "4,BOTH,MENU\r\nA\r\n", "NTTT",
                  {{1, 1, ""}, {1, 1, ""}, {1, 1, ""}, {2, 2, ""}}, 3},
        PlaceCase{"a word after the count", "2 BOTH\r\nMENU\r\n", "NTT", {{1, 1, "S"}, {1, 1, ""}, {2, 2, ""}}},
        PlaceCase{"blanks and a comma after the count share nothing", "2 , BOTH\r\n", "NT",
                  {{1, 1, ""}, {1, 1, ""}}},
        PlaceCase{"a blank and the line end after the count", "2 \r\nBOTH\r\n", "NT", {{1, 1, ""}, {2, 2, ""}}},
        PlaceCase{"text after a closing quote", "\"AB\"CD\r\n", "TT", {{1, 1, "S"}, {1, 1, ""}}},
        PlaceCase{"a CR alone ends a field but no line", "a\rb\rc\r\n", "TTT",
                  {{1, 1, ""}, {1, 1, ""}, {1, 1, ""}}, 2},
        PlaceCase{"LF-only lines run together", "4\nBOTH\nMENU\n", "N", {{1, 3, "LR"}}, 4},
        PlaceCase{"LF-only lines as text", "a\nb\nc,d\n", "TT", {{1, 3, "LR"}, {3, 3, "L"}}, 4},
        PlaceCase{"a last LF alone still reads right", "4,BOTH,MENU\n", "NTT",
                  {{1, 1, ""}, {1, 1, ""}, {1, 1, "L"}}, 2},
        PlaceCase{"an LF before the text reads right", "1\r\n\nMENU\r\n", "NT", {{1, 1, ""}, {2, 3, "L"}}, 4},
        PlaceCase{"a CR after LFs is dropped, and the field goes on", "a\n\rb\r\nc\r\n", "TT",
                  {{1, 2, "LR"}, {3, 3, ""}}},
        PlaceCase{"a quoted field over two lines", "\"a\r\nb\"\r\nc\r\n", "TT", {{1, 2, ""}, {3, 3, ""}}},
        PlaceCase{"empty lines are fields of their own", "\r\n\r\nx\r\n", "TTT",
                  {{1, 1, ""}, {2, 2, ""}, {3, 3, ""}}, 4},
        PlaceCase{"a line end split across blocks", std::string(511, 'a') + "\r\nb\r\n", "TT",
                  {{1, 1, ""}, {2, 2, ""}}, 3},
        PlaceCase{"the data ends without a line end", "a\r\nb", "TT", {{1, 1, ""}, {2, 2, ""}}, 2},
        PlaceCase{"the data ends at a Ctrl-Z", "a\r\n\x1a\r\nb\r\n", "T", {{1, 1, ""}}, 2}));

// The line of the next byte goes back with a byte given back.
TEST_F(FieldPlaces, AnLfGivenBackIsCountedOnce) {
  dir_.Write("list.txt", "a\nb");
  OpenListFile(*files_, "LIST.TXT");
  EXPECT_EQ(NextChar(), 'a');
  EXPECT_EQ(NextChar(), '\n');
  EXPECT_EQ(ListFile->Line, 2u);
  UnreadChar();
  EXPECT_EQ(ListFile->Line, 1u);
  EXPECT_EQ(NextChar(), '\n');
  EXPECT_EQ(NextChar(), 'b');
  EXPECT_EQ(ListFile->Line, 2u);
}

}  // namespace
