// The field reader on real files: how fields are scanned and what they
// give, with CR LF, CR-only, LF-only and Ctrl-Z data.
#include "list/field_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "list/list_file.h"
#include "support/memory_file_services.h"
#include "support/faulty_file_services.h"
#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Closes the list file at the end of a test body, while the services it
// was opened through are still there.
struct ListClosed {
  // Locals are destroyed in reverse order, so a ListClosed declared after the services runs before
  // them. The fixture's TearDown would come too late for this, since it runs once the test body,
  // and the services local to it, are gone.
  ~ListClosed() { CloseListFileQuietly(); }
};

using namespace std::string_literals;

// The requests are made from left to right and stop at the first error, so a case that ends in one
// has fewer expected fields than requests: "TT" with {"a"} and 62 means that the second T raised
// 62.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::string requests;  ///< N a number field, T a text field
  std::vector<std::string> expected;
  uint16_t error = 0;  ///< raised by the request after the expected ones
};

// GoogleTest finds this overload by argument-dependent lookup and names the case with it;
// otherwise it would dump the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

// Nine significant digits tell any two floats apart, and %g drops trailing zeros, so 25.0f is
// shown as "25". Number and text fields can then be compared in one list of strings.
std::string Shown(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// The reader keeps its state in the global ListFile, so the fixture closes it after each test and
// a file left open by one case does not reach the next.
class ListFileTest : public ::testing::Test {
 protected:
  // This runs before the members are destroyed, so host_ still exists when a list opened through
  // it is closed. Tests that point files_ at services of their own need a ListClosed as well.
  void TearDown() override { CloseListFileQuietly(); }

  // Opens `name` through the files in use: the host's unless a test chose others.
  void Open(std::string_view name) { OpenListFile(*files_, name); }

  // Opens `bytes`, written to a file, by a relative upper-case name.
  void OpenBytes(const std::string& bytes) {
    // The name on disk is in lower case and the name opened below is in upper case, so these cases
    // also depend on the look-up ignoring letter case.
    dir_.Write("list.txt", bytes);
    Open("LIST.TXT");
  }

  // The order of these members matters: cwd_ is built from the path of dir_ and files_ from host_,
  // and destruction runs the other way round.
  test::ScratchDir dir_;
  test::ScopedWorkingDirectory cwd_{dir_.path()};
  std::unique_ptr<host::FileServices> host_ = host::HostFiles();
  // This does not own what it points to. A test may aim it at a local object, and it is not used
  // again once that object is gone, because each test gets a fresh fixture.
  host::FileServices* files_ = host_.get();
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that ListFileTest already has.
class FieldScan : public ListFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FieldScan, GivesTheFieldsInOrder) {
  const ReadCase& c = GetParam();
  OpenBytes(c.bytes);
  // The list is kept outside the lambda so that the fields read before an error are still there to
  // compare.
  std::vector<std::string> got;
  const uint16_t error = test::RaisedBy([&] {
    for (char request : c.requests)
      got.push_back(request == 'N' ? Shown(ReadNumberField()) : ReadStringField());
  });
  EXPECT_EQ(got, c.expected) << c.what;
  EXPECT_EQ(error, c.error) << c.what;
}

// With the CR after it this makes 512 bytes, one full block, so whatever follows the CR is the
// first byte of the next block.
const std::string k511(511, 'a');

// In "a,\r\nb\r\n" the comma ends "a", the line end then ends an empty field, and "b" comes third.
// In "a\nb\nc,d\n" the LFs are dropped, so the first field runs on to the comma as "abc". Literals
// are split after \x1a where a hex digit such as b or c follows, which would otherwise become part
// of the escape. The s suffix keeps the NULs, at which a plain C string would be cut. The longest
// text is 32767 bytes; one more raises 14, for number fields too when they are that long.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldScan,
    ::testing::Values(
        ReadCase{"a trailing blank is not part of a text", "both \r\n", "T", {"both"}},
        ReadCase{"a blank and a comma end a text", "both ,x\r\n", "TT", {"both", "x"}},
        ReadCase{"quotes keep a comma", "\"A,B\"\r\n", "T", {"A,B"}},
        ReadCase{"a blank ends a number; the line's rest is the next field",
                 "25 files\r\nnext\r\n", "NTT", {"25", "files", "next"}},
        ReadCase{"a tab does not end a number", "25\tfiles\r\nnext\r\n", "NT", {"25", "next"}},
        ReadCase{"an empty line, blanks or text read as the number 0", "\r\n   \r\nabc\r\n", "NNN",
                 {"0", "0", "0"}},
        ReadCase{"an empty line is the empty text and uses up its line end", "\r\nx\r\n", "TT",
                 {"", "x"}},
        ReadCase{"a comma at a line end adds an empty field", "a,\r\nb\r\n", "TTT", {"a", "", "b"}},
        ReadCase{"no field is left after the last line end", "a\r\n", "TT", {"a"}, 62},
        ReadCase{"an empty last line gives one more field", "a\r\n\r\n", "TTT", {"a", ""}, 62},
        ReadCase{"a Ctrl-Z ends the data", "a\r\n\x1a" "b\r\n", "TT", {"a"}, 62},
        ReadCase{"a Ctrl-Z inside a field ends it", "ab\x1a" "cd\r\n", "TT", {"ab"}, 62},
        ReadCase{"LF-only lines run together as text", "a\nb\nc,d\n", "TTT", {"abc", "d"}, 62},
        ReadCase{"LF-only lines in a number are ignored", "1\n2\n3 x\n", "NT", {"123", "x"}},
        ReadCase{"a CR right after LFs is dropped", "a\n\rb\r\nc\r\n", "TT", {"ab", "c"}},
        ReadCase{"a CR alone ends a line", "a\rb\r", "TTT", {"a", "b"}, 62},
        ReadCase{"a quoted field spans lines", "\"a\r\nb\"\r\nc\r\n", "TT", {"a\r\nb", "c"}},
        ReadCase{"a missing closing quote takes the rest", "\"abc\r\ndef", "TT", {"abc\r\ndef"}, 62},
        ReadCase{"text right after a closing quote is the next field", "\"AB\"CD\r\n", "TT",
                 {"AB", "CD"}},
        ReadCase{"blanks and a comma after a closing quote are consumed", "\"a\"  ,b\r\n", "TT",
                 {"a", "b"}},
        ReadCase{"a line's further fields are left to later requests", "a,b,c\r\nd\r\n", "TTTT",
                 {"a", "b", "c", "d"}},
        ReadCase{"leading tabs go, trailing tabs stay", "\t x \t \r\n", "T", {"x \t"}},
        ReadCase{"NULs are dropped", "a\0b\r\n\"c\0d\"\r\n"s, "TT", {"ab", "cd"}},
        ReadCase{"a quote after leading tabs starts the value", "\t\"A B\" C\r\n", "T", {"A B"}},
        ReadCase{"a quote is an ordinary character in a number", "\"5\",7\r\n", "NN", {"0", "7"}},
        ReadCase{"a lone quote at the end is an empty field", "\"", "TT", {""}, 62},
        ReadCase{"blanks after a number up to the end", "5  ", "NT", {"5"}, 62},
        ReadCase{"text after a number's suffix is ignored", "25%x\r\n", "N", {"25"}},
        ReadCase{"a suffix that does not fit", "2.5%\r\n", "N", {}, 13},
        ReadCase{"a number too large", "1E39\r\n", "N", {}, 6},
        ReadCase{"a CR that ends a block, its LF in the next", k511 + "\r\nb\r\n", "TT", {k511, "b"}},
        ReadCase{"a CR that ends a block, a field in the next", k511 + "\rb\r\n", "TT", {k511, "b"}},
        ReadCase{"a field longer than a block and the work area", std::string(1300, 'x') + ",y",
                 "TT", {std::string(1300, 'x'), "y"}},
        ReadCase{"a field as long as a counted string", std::string(32767, 'x'), "T",
                 {std::string(32767, 'x')}},
        ReadCase{"a field one byte longer", std::string(32768, 'x'), "T", {}, 14},
        ReadCase{"a field of 40000 bytes", std::string(40000, 'x') + "\r\n", "T", {}, 14},
        ReadCase{"a number field of 40000 bytes", "1" + std::string(39999, '0'), "N", {}, 14}));

// The keyboard and the serial ports hand out their own characters: a Ctrl-Z
// is data, the byte after a CR is not looked at, and the data never ends.
TEST_F(ListFileTest, KeyboardReadsRawAndNeverEnds) {
  test::MemoryFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  // The number ends at the first CR and BOTH at the second. The LF after that is left in the input
  // and met by the third request, which drops it and goes on to X.
  services.AddTerminal("/dev/tty", "2\rBOTH\r\nX\x1aY\r");
  files_ = &services;
  Open("KYBD:");
  EXPECT_EQ(ListFile->Kind, ListFileKind::kKeyboard);
  // With a buffer of one byte nothing is taken from the device beyond the byte being scanned.
  EXPECT_EQ(ListFile->BufferSize, 1);
  EXPECT_EQ(services.RawModeCount(), 1);
  EXPECT_EQ(ReadNumberField(), 2.0f);
  EXPECT_EQ(ReadStringField(), "BOTH");
  EXPECT_EQ(ReadStringField(), "X\x1aY");  // the LF after the CR is dropped as text
  // The supplied characters have run out. On a keyboard this is a device error and not the
  // past-end error of a disk file, because its data has no end to reach.
  EXPECT_EQ(test::RaisedBy([] { ReadStringField(); }), FailureNumber(FailureCode::kDeviceIoError));
}

TEST_F(ListFileTest, SerialPortIsOpenedWithItsOptionsAndReadRaw) {
  test::MemoryFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  // As on the keyboard, the LF after SCR stays in the input and is dropped at the start of the
  // next field. The Ctrl-Z after A is kept as data, and only the CR ends that field.
  services.AddTerminal("/dev/ttyS1", "1\rSCR\r\nA\x1a\r");
  files_ = &services;
  Open("COM2:2400,e,7");
  EXPECT_EQ(ListFile->Kind, ListFileKind::kSerial2);
  EXPECT_EQ(ListFile->BufferSize, 1);
  const host::SerialSettings* settings = services.SerialSettingsOf("/dev/ttyS1");
  // The pointer is used below, so a port that was not set up has to stop the test here.
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->speed, 2400u);
  // The name gives the parity as a small e; the settings hold the capital letter.
  EXPECT_EQ(settings->parity, 'E');
  EXPECT_EQ(settings->dataBits, 7u);
  // The name stops after the data bits, so this value is filled in and not read from it.
  EXPECT_EQ(settings->stopBits, 1u);
  EXPECT_EQ(ReadNumberField(), 1.0f);
  EXPECT_EQ(ReadStringField(), "SCR");
  EXPECT_EQ(ReadStringField(), "A\x1a");
  EXPECT_EQ(test::RaisedBy([] { ReadStringField(); }), FailureNumber(FailureCode::kDeviceIoError));
}

// A port the host lacks is unavailable; one that is no terminal is a
// device's hardware failure, and neither leaves a handle open.
TEST_F(ListFileTest, SerialPortMissingOrNoTerminal) {
  test::MemoryFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  // Only the first port is registered, and as a plain device. COM2 therefore fails when it is
  // looked for, while COM1 is found and fails later, when its terminal mode is to be set.
  services.AddDevice("/dev/ttyS0", "");
  files_ = &services;
  EXPECT_EQ(test::RaisedBy([&] { Open("COM2:"); }), FailureNumber(FailureCode::kDeviceUnavailable));
  // This failure leaves Open as a CriticalError, so the test checks its type and not an error
  // number.
  EXPECT_THROW(Open("COM1:"), CriticalError);
  EXPECT_EQ(services.OpenHandles(), 0u);
}

// The text after KYBD: is ignored, whereas the serial ports check theirs: COM1:FAST raises 64 in
// the name cases below. The device here is no terminal, which the keyboard accepts and COM1 in the
// test above does not.
TEST_F(ListFileTest, DeviceNamesIgnoreCaseAndTheirOptions) {
  test::MemoryFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  services.AddDevice("/dev/tty", "kybd\r");
  files_ = &services;
  Open("kybd:anything");
  EXPECT_EQ(ReadStringField(), "kybd");
}

// CON is resolved by name like a file, so the LF after a CR is consumed,
// but as a character device it is read raw and a Ctrl-Z is data.
TEST_F(ListFileTest, CharacterDeviceByPathNameIsReadRaw) {
  test::MemoryFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  // The first field takes CR and LF together, so the second starts at b. It runs through the
  // Ctrl-Z to the next CR and gives b, Ctrl-Z, c.
  services.AddTerminal("/dev/tty", "a\r\nb\x1a" "c\r\n");
  files_ = &services;
  Open("CON");
  // Kind and RawDevice are separate answers. Kind follows from how the name was resolved and
  // governs the LF after a CR and the error at the end; RawDevice follows from what was opened and
  // goes with raw mode and the one-byte buffer.
  EXPECT_EQ(ListFile->Kind, ListFileKind::kDisk);
  EXPECT_TRUE(ListFile->RawDevice);
  EXPECT_EQ(ListFile->BufferSize, 1);
  EXPECT_EQ(services.RawModeCount(), 1);
  EXPECT_EQ(ReadStringField(), "a");
  EXPECT_EQ(ReadStringField(), "b\x1a" "c");
  // Running out of data is the past-end error here, as on a disk file, and not the device error
  // that KYBD: gives.
  EXPECT_EQ(test::RaisedBy([] { ReadStringField(); }), FailureNumber(FailureCode::kInputPastEndOfFile));
}

// NUL names the device even with an extension and a directory in front, but the directory must
// exist: SUB\NUL.LST opens and is at its end at once, while NOSUCH\NUL raises the path error.
TEST_F(ListFileTest, NulInAnExistingDirectoryIsEmpty) {
  std::filesystem::create_directory(dir_ / "sub");
  Open("SUB\\NUL.LST");
  EXPECT_TRUE(ListFile->RawDevice);
  EXPECT_EQ(test::RaisedBy([] { ReadNumberField(); }), FailureNumber(FailureCode::kInputPastEndOfFile));
  CloseListFile();
  EXPECT_EQ(test::RaisedBy([&] { Open("NOSUCH\\NUL"); }), FailureNumber(FailureCode::kPathNotFound));
}

// The mode is set after the device has been opened, so a refusal finds a handle already in use.
// The failed open has to close it, hence the one close counted, and must leave ListFile empty.
TEST_F(ListFileTest, RawModeRefusedIsADeviceError) {
  test::FaultyFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  services.Fail(test::FileCall::kSetTerminal, 1, test::Fault::Refusal(kAccessDenied));
  files_ = &services;
  EXPECT_EQ(test::RaisedBy([&] { Open("NUL"); }), FailureNumber(FailureCode::kDeviceIoError));
  EXPECT_FALSE(ListFile.has_value());
  EXPECT_EQ(services.Count(test::FileCall::kClose), 1);
}

// The two blanks are kept in the stored path and yet do not count when the file is looked up, so
// LIST.TXT with blanks finds list.txt.
TEST_F(ListFileTest, TrailingBlanksStayInTheFullPathAndSelectTheSameFile) {
  dir_.Write("list.txt", "x\r\n");
  Open("LIST.TXT  ");
  EXPECT_EQ(ListFile->FullPath, test::DosSpelling(dir_.path()) + "\\LIST.TXT  ");
  EXPECT_EQ(ReadStringField(), "x");
}

// The working directory enters the full path as the host spells it, so a
// relative name works from any of them.
TEST_F(ListFileTest, RelativeNameWorksFromAnOddWorkingDirectory) {
  // As part of a list file name this directory would be refused: it is too long, and has bytes
  // above 0x7F and a backslash that would be read as a separator. It passes only because the rules
  // for names are not applied to the working directory.
  const std::string odd = "Long Name \\ w\xC3\xAFth UTF-8 ";
  dir_.Write(odd + "/sub/list.txt", "odd\r\n");
  test::ScopedWorkingDirectory inside(dir_ / (odd + "/sub"));
  // The name climbs out of sub and back into it, so the odd parent directory has to survive the
  // removal of the last component.
  Open("..\\SUB\\LIST.TXT");
  EXPECT_EQ(ReadStringField(), "odd");
}

// The nine characters are split after the eighth, which makes ABCDEFGH.I, the file written above.
TEST_F(ListFileTest, NinthCharacterBeginsTheExtension) {
  dir_.Write("abcdefgh.i", "nine\r\n");
  Open("ABCDEFGHI");
  EXPECT_EQ(ReadStringField(), "nine");
}

// Opening a directory succeeds; the error comes with the first read.
TEST_F(ListFileTest, DirectoryAsListCannotBeRead) {
  std::filesystem::create_directory(dir_ / "sub");
  Open("SUB");
  EXPECT_EQ(test::RaisedBy([] { ReadStringField(); }), FailureNumber(FailureCode::kPathFileAccessError));
}

// A second close raises nothing, shown by RaisedBy giving 0, but a read without an open list
// raises the bad file number error.
TEST_F(ListFileTest, CloseForgetsTheFileAndASecondCloseDoesNothing) {
  OpenBytes("x\r\n");
  CloseListFile();
  EXPECT_FALSE(ListFile.has_value());
  EXPECT_EQ(test::RaisedBy([] { CloseListFile(); }), 0);
  EXPECT_EQ(test::RaisedBy([] { ReadStringField(); }), FailureNumber(FailureCode::kBadFileNameOrNumber));
}

TEST_F(ListFileTest, OpeningNeverChangesTheFile) {
  const std::string path = dir_.Write("list.txt", "1\r\nBOTH\r\n");
  // The time is compared as well as the bytes, because writing the same content back would leave
  // the bytes equal.
  const auto before = std::filesystem::last_write_time(path);
  Open("LIST.TXT");
  ReadNumberField();
  ReadStringField();
  CloseListFile();
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  EXPECT_EQ(test::ReadFile(path), "1\r\nBOTH\r\n");
}

// An error of 0 means that the name opens.
struct NameCase {
  const char* name;
  uint16_t error;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class OpenName : public ListFileTest, public ::testing::WithParamInterface<NameCase> {};

// Both list.txt and the directory sub exist for each name, so the errors come from the name and
// not from an empty directory.
TEST_P(OpenName, RaisesItsError) {
  dir_.Write("list.txt", "x\r\n");
  std::filesystem::create_directory(dir_ / "sub");
  EXPECT_EQ(test::RaisedBy([&] { Open(GetParam().name); }), GetParam().error)
      << GetParam().name;
}

// A missing file raises 53, a missing directory 76, and so does LIST.TXT\X, where a file stands in
// place of a directory. A wildcard raises 64 in the last component but 76 in an earlier one.
// D:LIST.TXT raises 68 because it needs a current directory on D:, while D:\LIST.TXT has a full
// path and fails only when it is looked up, with 76.
INSTANTIATE_TEST_SUITE_P(
    Names, OpenName,
    ::testing::Values(NameCase{"", 52}, NameCase{"SCRN:", 54}, NameCase{"cons:", 54},
                      NameCase{"LPT1:", 54}, NameCase{"LPT2:", 54}, NameCase{"LPT3:X", 54},
                      NameCase{"PIPE:", 68}, NameCase{"COM1:FAST", 64},
                      NameCase{"COM2:9600,N,8,1,RS", 64}, NameCase{"COM3:", 64},
                      NameCase{"NOSUCH.LST", 53}, NameCase{"NOSUCH\\LIST.TXT", 76},
                      NameCase{"LIST.TXT\\X", 76}, NameCase{"*.TXT", 64}, NameCase{"SUB\\LIST.T?T", 64},
                      NameCase{"A*\\LIST.TXT", 76}, NameCase{"ABCDEFGHIJ.TXT", 64},
                      NameCase{"D:LIST.TXT", 68}, NameCase{"D:\\LIST.TXT", 76}, NameCase{"\\..\\X", 64},
                      NameCase{"LIST.TXT", 0}, NameCase{"list.txt", 0}, NameCase{".\\LIST.TXT", 0},
                      NameCase{"SUB\\..\\LIST.TXT", 0}, NameCase{"SUB/../LIST.TXT", 0}));

// The error is what the whole run of open, read and close raises, whichever call the fault
// strikes.
struct FaultCase {
  const char* what;
  test::FileCall call;
  test::Fault fault;
  uint16_t error;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class HostFault : public ListFileTest, public ::testing::WithParamInterface<FaultCase> {};

// The list is read to its end and closed, so the fault strikes the open,
// the read or the close.
TEST_P(HostFault, EndsTheRunWithItsError) {
  dir_.Write("list.txt", "x\r\n");
  test::FaultyFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  services.Fail(GetParam().call, 1, GetParam().fault);
  files_ = &services;
  EXPECT_EQ(test::RaisedBy([&] {
              Open("LIST.TXT");
              ReadStringField();
              CloseListFile();
            }),
            GetParam().error)
      << GetParam().what;
}

using test::Fault;
using test::FileCall;

// An access refusal alone gives 75, but 70 when a sharing or lock violation comes with it. Running
// out of handles is reported as 53, like a missing file. kDriveNotReady gives 71, or 24 in the
// case that passes false.
INSTANTIATE_TEST_SUITE_P(
    Faults, HostFault,
    ::testing::Values(
        FaultCase{"open: access denied", FileCall::kOpenRead, Fault::Refusal(kAccessDenied), 75},
        FaultCase{"open: sharing violation", FileCall::kOpenRead,
                  Fault::Refusal(kAccessDenied, kSharingViolation), 70},
        FaultCase{"open: lock violation", FileCall::kOpenRead,
                  Fault::Refusal(kAccessDenied, kLockViolation), 70},
        FaultCase{"open: no handle left", FileCall::kOpenRead,
                  Fault::Refusal(kTooManyOpenFiles), 53},
        FaultCase{"open: path not found", FileCall::kOpenRead, Fault::Refusal(kPathNotFound), 76},
        FaultCase{"open: drive not ready", FileCall::kOpenRead, Fault::Hardware(kDriveNotReady), 71},
        FaultCase{"open: unknown media", FileCall::kOpenRead, Fault::Hardware(kUnknownMedia), 72},
        FaultCase{"open: no such unit", FileCall::kOpenRead, Fault::Hardware(kUnknownUnit), 68},
        FaultCase{"look-up: drive not ready", FileCall::kResolve,
                  Fault::Hardware(kDriveNotReady), 71},
        FaultCase{"read: access denied", FileCall::kRead, Fault::Refusal(kAccessDenied), 75},
        FaultCase{"read: lock violation", FileCall::kRead,
                  Fault::Refusal(kAccessDenied, kLockViolation), 70},
        FaultCase{"read: read fault", FileCall::kRead, Fault::Hardware(kReadFault), 57},
        FaultCase{"read: sharing as hardware", FileCall::kRead, Fault::Hardware(kWriteProtected), 70},
        FaultCase{"read: device not ready", FileCall::kRead, Fault::Hardware(kDriveNotReady, false), 24},
        FaultCase{"close: access denied", FileCall::kClose, Fault::Refusal(kAccessDenied), 75},
        FaultCase{"close: sharing violation", FileCall::kClose,
                  Fault::Refusal(kAccessDenied, kSharingViolation), 70},
        FaultCase{"close: general failure", FileCall::kClose, Fault::Hardware(kGeneralFailure), 57}));

// The same refusals raise 70 for a read and 75 for a close on a disk file; on a character device
// both become the device error. The failed close must still empty ListFile, or the list would
// count as open afterwards.
TEST_F(ListFileTest, CharacterDeviceReadAndCloseFailuresAreDeviceErrors) {
  test::FaultyFileServices services;
  const ListClosed closed;  // before the services it was opened through go
  services.Fail(FileCall::kRead, 1, Fault::Refusal(kAccessDenied, kSharingViolation));
  services.Fail(FileCall::kClose, 1, Fault::Refusal(kAccessDenied));
  files_ = &services;
  Open("NUL");
  EXPECT_EQ(test::RaisedBy([] { ReadStringField(); }), FailureNumber(FailureCode::kDeviceIoError));
  EXPECT_EQ(test::RaisedBy([] { CloseListFile(); }), FailureNumber(FailureCode::kDeviceIoError));
  EXPECT_FALSE(ListFile.has_value());
}

}  // namespace
