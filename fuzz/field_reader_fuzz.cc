// Fuzz target: the field reader and the number reader on the bytes of a
// list file.
//
// The input is the whole content of a list file.  It is read as the loader
// reads a list, one number field and then text fields until the data runs
// out: once as a disk file, and once as a character device (read raw, one
// byte at a time, a Ctrl-Z being an ordinary byte there).  ParseNumber also
// gets the raw bytes, beyond what the scanner lets through.  Defects besides
// crashes: a number that is not finite, a text longer than a counted
// string, a request after the end of the data that does not fail with 62,
// a handle left open.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_outcome.h"
#include "list/counted_string.h"
#include "list/field_reader.h"
#include "list/list_file.h"
#include "list/parse_number.h"
#include "memory_file_services.h"

namespace {

// Field 1 is the count; at most 2 + 25 text fields follow in a list.
constexpr int kTextFields = 27;

fuzz::MemoryFileServices& Files() {
  static fuzz::MemoryFileServices files;
  return files;
}

void ReadLikeALoader(const char* name) {
  int outcome = fuzz::Outcome([&] { OpenListFile(name); });
  fuzz::Expect(outcome == 0, "the list file opens");
  outcome = fuzz::Outcome([] {
    fuzz::Expect(std::isfinite(ReadNumberField()), "a number field is finite");
  });
  for (int field = 0; outcome == 0 && field < kTextFields; ++field) {
    outcome = fuzz::Outcome([] {
      fuzz::Expect(ReadStringField().size() <= kMaxStringLength, "a text fits a counted string");
    });
  }
  if (outcome == kInputPastEndOfFile)
    fuzz::Expect(fuzz::Outcome([] { ReadStringField(); }) == kInputPastEndOfFile,
                 "every request after the end of the data fails with 62");
  ResetListFile();
  fuzz::Expect(Files().OpenHandles() == 0, "closing leaves no handle open");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Files().AddFile("/fuzz/LIST.TXT", "");
  Files().AddDevice("/fuzz/DEVICE.TXT", "");
  Files().SetCurrentDirectory("/fuzz");
  static dos::ScopedFileServices scoped(Files());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Files().SetContent("/fuzz/LIST.TXT", bytes);
  Files().SetContent("/fuzz/DEVICE.TXT", bytes);
  ReadLikeALoader("LIST.TXT");
  ReadLikeALoader("DEVICE.TXT");
  fuzz::Outcome([&] { fuzz::Expect(std::isfinite(ParseNumber(bytes)), "a number is finite"); });
  return 0;
}
