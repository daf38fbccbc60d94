// The program itself, run on file services that fail chosen calls, or run
// a command just before one, so that end-to-end tests can meet the failures
// a real disk cannot make on demand and the races another account could
// start at any moment.
//   KESTRUNE_FAULT=CALL:NTH:KIND:CODE[;...]  fails call NTH (from 1) of
//       CALL as KIND (refusal, short or hardware) with CODE, the DOS (or
//       critical) error code in hex, and for a refusal its extended code
//       after a slash (5/1f);
//   KESTRUNE_BEFORE=CALL:NTH:COMMAND  runs /bin/sh -c COMMAND just before.
// CALL is read, write, create, rename, openread, openwrite, attributes or lock.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "host/process.h"
#include "driver/driver.h"
#include "list/list_file_name.h"
#include "support/faulty_file_services.h"

namespace {

const std::map<std::string, test::FileCall> kCalls = {
    {"read", test::FileCall::kRead},           {"write", test::FileCall::kWrite},
    {"create", test::FileCall::kCreate},       {"rename", test::FileCall::kRename},
    {"openread", test::FileCall::kOpenRead},   {"openwrite", test::FileCall::kOpenWrite},
    {"attributes", test::FileCall::kCopyAttributes}, {"lock", test::FileCall::kLock}};

bool Fault(test::FaultyFileServices& faulty, const std::string& plan) {
  std::istringstream in(plan);
  std::string call, nth, kind, code;
  if (!std::getline(in, call, ':') || !std::getline(in, nth, ':') || !std::getline(in, kind, ':')) return false;
  std::getline(in, code, ':');
  auto found = kCalls.find(call);
  if (found == kCalls.end()) return false;
  char* rest = nullptr;
  const auto number = static_cast<uint16_t>(std::strtoul(code.c_str(), &rest, 16));
  const auto extended = static_cast<uint16_t>(*rest == '/' ? std::strtoul(rest + 1, nullptr, 16) : 0);
  test::Fault fault = kind == "hardware" ? test::Fault::Hardware(static_cast<uint8_t>(number))
                      : kind == "short"  ? test::Fault::ShortTransfer()
                                         : test::Fault::Refusal(number, extended);
  faulty.Fail(found->second, std::atoi(nth.c_str()), fault);
  return true;
}

bool Before(test::FaultyFileServices& faulty, const std::string& plan) {
  const size_t first = plan.find(':'), second = plan.find(':', first + 1);
  if (second == std::string::npos) return false;
  auto found = kCalls.find(plan.substr(0, first));
  if (found == kCalls.end()) return false;
  const std::string command = plan.substr(second + 1);
  faulty.Before(found->second, std::atoi(plan.substr(first + 1).c_str()),
                [command] { (void)!std::system(command.c_str()); });
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  test::FaultyFileServices faulty;
  if (const char* plans = std::getenv("KESTRUNE_FAULT")) {
    std::istringstream in(plans);
    for (std::string plan; std::getline(in, plan, ';');)
      if (!Fault(faulty, plan)) return 2;
  }
  if (const char* plan = std::getenv("KESTRUNE_BEFORE"); plan != nullptr && !Before(faulty, plan)) return 2;
  return RunProgram(faulty, CommandTail(argc, argv));
}
