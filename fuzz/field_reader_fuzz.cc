// Fuzz target: the field reader and the number reader on the bytes of a
// list file.
//
// The input is the whole content of a list file.  It is read as the loader
// reads a list, one number field and then text fields until the data runs
// out: as a disk file, as a character device (read raw, one byte at a
// time, a Ctrl-Z being an ordinary byte there), and as the keys typed at
// the keyboard (KYBD:, which never runs out of data: a run that has read
// every key fails with 57).  ParseNumber also
// gets the raw bytes, beyond what the scanner lets through.  Defects besides
// crashes: a number that is not finite, a text longer than a counted
// string, a request after the end of the data that does not fail with 62,
// a handle left open, and data without a Ctrl-Z that reads differently in
// 512-byte blocks than one byte at a time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"
#include "fuzz_outcome.h"
#include "ground/counted_string.h"
#include "list/field_reader.h"
#include "list/list_file.h"
#include "list/parse_number.h"
#include "support/memory_file_services.h"

namespace {

// Field 1 is the count; at most 2 + 25 text fields follow in a list.
constexpr int kTextFields = 27;

test::MemoryFileServices& Files() {
  static test::MemoryFileServices files;
  return files;
}

// What one reading gave: the fields, a number as its bit pattern, and the
// failure that ended it.
struct Reading {
  std::vector<std::string> fields;
  int outcome = 0;

  bool operator==(const Reading&) const = default;
};

std::string Bits(float value) {
  std::string bits(sizeof value, '\0');
  std::memcpy(bits.data(), &value, sizeof value);
  return bits;
}

Reading ReadLikeALoader(const char* name) {
  Reading reading;
  fuzz::Expect(fuzz::Outcome([&] { OpenListFile(Files(), name); }) == 0, "the list file opens");
  reading.outcome = fuzz::Outcome([&] {
    const float count = ReadNumberField();
    fuzz::Expect(std::isfinite(count), "a number field is finite");
    reading.fields.push_back(Bits(count));
  });
  for (int field = 0; reading.outcome == 0 && field < kTextFields; ++field) {
    reading.outcome = fuzz::Outcome([&] {
      reading.fields.push_back(ReadStringField());
      fuzz::Expect(reading.fields.back().size() <= kMaxStringLength, "a text fits a counted string");
    });
  }
  if (reading.outcome == FailureNumber(FailureCode::kInputPastEndOfFile))
    fuzz::Expect(fuzz::Outcome([] { ReadStringField(); }) == FailureNumber(FailureCode::kInputPastEndOfFile),
                 "every request after the end of the data fails with 62");
  CloseListFileQuietly();
  fuzz::Expect(Files().OpenHandles() == 0, "closing leaves no handle open");
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Files().AddFile("/fuzz/LIST.TXT", "");
  std::string device, keyboard;
  dos::HostDevice("NUL", device);  // a DOS device, whose bytes the tree sets
  Files().AddDevice(device, "");
  dos::HostDevice("CON", keyboard);
  Files().AddDevice(keyboard, "");
  Files().SetCurrentDirectory("/fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Files().DropPlaces();
  Files().SetContent("/fuzz/LIST.TXT", bytes);
  std::string device, keyboard;
  dos::HostDevice("NUL", device);
  Files().SetContent(device, bytes);
  dos::HostDevice("CON", keyboard);
  Files().SetContent(keyboard, bytes);
  const Reading disk = ReadLikeALoader("LIST.TXT");
  const Reading raw = ReadLikeALoader("NUL");
  if (bytes.find('\x1a') == std::string_view::npos)
    fuzz::Expect(disk == raw, "blocks of 512 bytes and single bytes read alike");
  const Reading keys = ReadLikeALoader("KYBD:");
  fuzz::Expect(keys.outcome != FailureNumber(FailureCode::kInputPastEndOfFile), "the keyboard never runs out of data");
  fuzz::Outcome([&] { fuzz::Expect(std::isfinite(ParseNumber(bytes)), "a number is finite"); });
  return 0;
}
