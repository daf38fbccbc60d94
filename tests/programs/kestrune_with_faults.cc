// The program itself, run on file services that fail one chosen call, so
// that end-to-end tests can meet the failures a real disk cannot make on
// demand.  KESTRUNE_FAULT names the call: CALL:NTH:KIND:CODE, where CALL is
// read, write, create or rename, NTH counts from 1, KIND is refusal, short
// or hardware and CODE is the DOS (or critical) error code in hex.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "host/process.h"
#include "driver/driver.h"
#include "support/faulty_file_services.h"

namespace {

bool Configure(test::FaultyFileServices& faulty, const std::string& plan) {
  const std::map<std::string, test::FileCall> calls = {{"read", test::FileCall::kRead},
                                                       {"write", test::FileCall::kWrite},
                                                       {"create", test::FileCall::kCreateNew},
                                                       {"rename", test::FileCall::kRename}};
  std::istringstream in(plan);
  std::string call, nth, kind, code;
  if (!std::getline(in, call, ':') || !std::getline(in, nth, ':') || !std::getline(in, kind, ':')) return false;
  std::getline(in, code, ':');
  auto found = calls.find(call);
  if (found == calls.end()) return false;
  const auto number = static_cast<uint16_t>(std::strtoul(code.c_str(), nullptr, 16));
  test::Fault fault = kind == "hardware" ? test::Fault::Hardware(static_cast<uint8_t>(number))
                      : kind == "short"  ? test::Fault::ShortTransfer()
                                         : test::Fault::Refusal(number);
  faulty.Fail(found->second, std::atoi(nth.c_str()), fault);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  test::FaultyFileServices faulty;
  const char* plan = std::getenv("KESTRUNE_FAULT");
  if (plan != nullptr && !Configure(faulty, plan)) return 2;
  host::ScopedFileServices scoped(faulty);
  return RunProgram(host::CommandTail(argc, argv));
}
