#include "driver/driver.h"

#include "console/banner.h"
#include "console/console.h"
#include "console/console_state.h"
#include "driver/end_run.h"
#include "driver/run_account.h"
#include "driver/start_up.h"
#include "failure/call_site.h"
#include "ground/shown_text.h"
#include "host/process.h"
#include "host/standard_output.h"
#include "list/list_file.h"
#include "list/list_file_name.h"
#include "list/list_owner.h"
#include "list/rotation_list.h"
#include "rotate/random_source.h"
#include "rotate/rotate_screens.h"
#include "rotate/target_lock.h"

namespace {

// The driver's steps, from seeding to the rotation, for the list file
// named `listFileName` (`asTyped` before it was upper-cased): they return,
// or end the run by EndProgram or a raised failure, `account` saying what
// they did, the targets locked by `lock`.
void RunDriver(host::FileServices& files, const std::string& listFileName, const std::string& asTyped,
               RunAccount& account, TargetLock& lock) {
  AtSite(CallSite::kDriverSeed, [] { SeedRandom(static_cast<double>(SecondsSinceMidnight())); });
  AtSite(CallSite::kDriverDiscard, [] { NextRandom(1.0f); });
  AtSite(CallSite::kDriverShowBanner, [] { ShowBanner(); });
  // Once the list is open, before its first byte is read: whose list it
  // is decides as whom the run goes on.
  LoaderHooks hooks;
  hooks.afterOpen = [&] {
    if (const std::string why = ActForListOwner(files, *ListFile); !why.empty()) {
      host::WriteProgramError(ShownHostText(asTyped) + ": list refused: " + why);  // named as the sysop did
      account.listRefused = true;
      RaiseFailure(FailureCode::kPathFileAccessError);
    }
  };
  AtSite(CallSite::kDriverLoadList, [&] { LoadRotationList(files, listFileName, asTyped, hooks); });
  AtSite(CallSite::kDriverRotate, [&] { RotateScreens(files, lock, &account.rotation); });
}

// An unattended run's end: its lines, its record, then the end sequence;
// the status tells how it went.  The targets stay locked until the record
// is written, so that the records of runs at once come in the order their
// screens went up, and an ending signal that waited for the pair of
// screens acts only then, so that the record says which entry is up (its
// write bounded by the streams' wait).
int EndUnattended(host::FileServices& files, const RunAccount& account, RunEnd how, TargetLock& lock) {
  bool recorded = true;
  try {
    SayEnd(files, account);
    // A record its log could not take (a full disk) is said, and is no success.
    recorded = host::WriteAnswer("kestrune", RecordLine(files, account) + "\n");
  } catch (const CriticalError&) {  // a disk that fails its look-ups now: the status still tells
  }
  lock.Release();
  EndRun(how);
  const int status = AccountStatus(account);
  return !recorded && status == kRunDone ? kCopyFailed : status;
}

}  // namespace

int RunProgram(host::FileServices& files, const std::string& commandTail) {
  // The standard streams are held first, so that nothing the run opens
  // takes their place; then the signals, so that no break key ends the run
  // and no output stream past the file-size limit kills it, from its first
  // line on.
  host::HoldStandardStreams();
  host::TakeOverSignals();
  if (!LoadEnvironment(files)) return kMalformedEnvironment;
  RunAccount account;
  account.listName = ListFileNameAsTyped(commandTail);
  RunEnd how = RunEnd::kNormal;
  TargetLock lock(files);
  try {
    AtSite(CallSite::kStartUp, [] { StartUp(); });
    RunDriver(files, ListFileName(commandTail), account.listName, account, lock);
    // The steps done, the run ends normally, as EndProgram ends it from
    // deep within a step (the list's count), without unwinding to get here.
  } catch (const ProgramEnd&) {
  } catch (const Failure& failure) {
    how = RunEnd::kReported;
    account.failure = failure;
    if (!Console.Unattended) ReportFailure(failure.code(), failure.location());
  }
  if (Console.Unattended) return EndUnattended(files, account, how, lock);
  // The run's lines out first, then a signal held for the pair acts: before the key prompt, which may wait for ever.
  FlushConsole();
  lock.Release();
  return EndRun(how);
}
