// Fuzz target: kestrune-check's findings on the bytes of a whole list file.
//
// The input is the content of the list file LIST.TXT in the screen kit
// held in memory (screen_kit.h), checked as kestrune-check checks it from
// the kit's directory, with --at at a time of day taken from the input's
// length.  Defects besides crashes (a failure the check lets out is one):
// a finding that does not name the list and a line within it, from 1 to
// the list's line count as the checker counts lines (every LF ends one);
// findings out of the order of their lines; a status that is not 1 exactly
// when a finding is an error; a file of the kit changed, added or removed;
// a handle left open.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "check/check_program.h"
#include "fuzz_outcome.h"
#include "screen_kit.h"
#include "support/memory_file_services.h"

namespace {

constexpr std::string_view kListName = "LIST.TXT";

test::MemoryFileServices& Files() {
  static test::MemoryFileServices files;
  return files;
}

// Reads the line number of finding `line`, "LIST.TXT:N: ...", into
// `number`, and whether it is an error; false when it names no line.
bool ReadFinding(std::string_view line, uint64_t& number, bool& error) {
  if (line.substr(0, kListName.size()) != kListName || line.substr(kListName.size(), 1) != ":") return false;
  line.remove_prefix(kListName.size() + 1);
  size_t digits = 0;
  number = 0;
  while (digits < line.size() && digits < 12 && line[digits] >= '0' && line[digits] <= '9')
    number = number * 10 + static_cast<uint64_t>(line[digits++] - '0');
  if (digits == 0 || line.substr(digits, 2) != ": ") return false;
  line.remove_prefix(digits + 2);
  error = line.substr(0, 9) != "warning: " && line.substr(0, 6) != "note: ";
  return true;
}

// Checks the findings at the head of `text`, up to the --at report.
void CheckFindings(std::string_view text, uint64_t lines, int status) {
  fuzz::Expect(text.empty() || text.back() == '\n', "the report ends with a line end");
  uint64_t previous = 1;
  bool failing = false;
  while (!text.empty()) {
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(line.size() + 1);
    if (line.substr(0, 3) == "at ") break;  // what --at asked for follows the findings
    uint64_t number = 0;
    bool error = false;
    fuzz::Expect(ReadFinding(line, number, error), "a finding names the list and a line");
    fuzz::Expect(number >= 1 && number <= lines, "a finding's line lies within the list");
    fuzz::Expect(number >= previous, "the findings are in the order of their lines");
    previous = number;
    failing = failing || error;
  }
  fuzz::Expect(status == (failing ? kCheckFailing : kCheckClean), "the status is 1 exactly when a finding is an error");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  fuzz::MakeScreenKit(Files(), list);
  const std::map<std::string, std::string> before = Files().Contents();
  CheckOptions options;
  options.commandTail = kListName;
  options.at.push_back({static_cast<uint8_t>(size % 24), static_cast<uint8_t>(size % 60),
                        static_cast<uint8_t>(size / 60 % 60), static_cast<uint8_t>(size % 100)});
  const CheckReport report = CheckList(Files(), options);
  uint64_t lines = 1;
  for (const char byte : list) lines += byte == '\n';
  CheckFindings(report.text, lines, report.status);
  fuzz::Expect(Files().Contents() == before, "the check changes no file");
  fuzz::Expect(Files().OpenHandles() == 0, "the check leaves no handle open");
  return 0;
}
