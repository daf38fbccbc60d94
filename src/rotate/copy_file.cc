#include "rotate/copy_file.h"

#include <array>
#include <string_view>

#include "dos/dos_names.h"
#include "dos/working_directory.h"
#include "ground/letter_case.h"
#include "ground/shown_text.h"
#include "host/dos_error.h"
#include "host/file_services.h"
#include "host/process.h"
#include "rotate/source_plan.h"
#include "rotate/target_replacement.h"

namespace {

/// The copy reads and writes blocks of this size.
constexpr size_t kCopyBlockSize = 4096;

// The transfer buffer and the source's stamp, shared by the copies, which
// never overlap.
std::array<unsigned char, kCopyBlockSize> CopyBuffer{};
FileStamp SavedStamp{};

struct OpenCopy {
  host::FileServices& files;
  std::string_view sourceName, targetName;  ///< the DOS names
  host::Handle source = host::kNoHandle;
  Replacement target;
  CopyReport* report = nullptr;
  bool atSource = false;  ///< the source's read is under way, not the target's write
  bool planned = false;   ///< the target's plan is made: before it, a failure leaves the target unlooked at
};

// Refusal `status` in the host's words, as its own tools print them.
std::string Said(const DosStatus& status) {
  if (status.cause != 0) return host::ErrorText(status.cause);
  if (status.extended == kDiskFull) return "No space left on device";
  switch (status.code) {
    case kFileNotFound:
      return "No such file or directory";
    case kPathNotFound:
      return "No such directory on the way";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kAccessDenied:
      if (status.replaced()) return "Replaced by another file since it was looked at";
      return status.sharing() ? "Locked by another program" : "Permission denied";
    default:
      return "Refused (DOS error " + std::to_string(status.code) + ")";
  }
}

std::string PipeOrSocket(const FileIdentity& identity) {
  return identity.fifo ? "Is a named pipe, never opened: it could wait for ever"
                       : "Is a socket, never opened: it could wait for ever";
}

std::string Refused(host::FileServices& files, const RefusedLink& link) {
  return RefusedLinkText(link, dos::WorkingDirectory(files));
}

// Why DOS name `name` does not resolve (`status`): where it is looked for
// in no directory, the words the check says too, else the host's.
std::string Unresolved(host::FileServices& files, std::string_view name, const DosStatus& status) {
  std::string why = dos::WhyNotSought(files, name).text;
  if (why.empty()) return Said(status);
  why[0] = UpperCaseChar(why[0]);  // as the host's words begin
  return why;
}

// Why the source's plan for DOS name `name` fails the copy.
std::string SourceRefusal(host::FileServices& files, std::string_view name, const SourcePlan& plan) {
  if (plan.place.refused) return Refused(files, *plan.place.refused);
  if (!plan.resolved.ok()) return Unresolved(files, name, plan.resolved);
  if (plan.kind == SourceKind::kDirectory) return "Is a directory";
  if (plan.kind == SourceKind::kPipe) return PipeOrSocket(plan.place.identity);
  return "File too large: " + Quantity(plan.place.identity.size, "byte") + ", beyond the file-size limit of " +
         Quantity(plan.limit, "byte");
}

// Why the target's plan for DOS name `name` refuses it.
std::string TargetRefusal(host::FileServices& files, std::string_view name, const ReplacementPlan& plan) {
  if (plan.place.refused) return Refused(files, *plan.place.refused);
  switch (plan.reason) {
    case TargetReason::kSameFile:
      return "Is the copy's own source";
    case TargetReason::kNoWriteBit:
      return "Read-only: no write permission at all";
    case TargetReason::kFileAttribute: {
      const auto [flag, off] = FixingAttributes(plan.place.identity);
      return UpperCaseChar(flag[0]) + flag.substr(1) + ": no account may empty it, root neither; chattr " + off +
             " lets a run replace it";
    }
    case TargetReason::kDirectoryAttribute: {
      const auto [flag, off] = FixingAttributes(plan.place.holder);
      return "Its directory is " + flag + ", where a new screen could be neither renamed into place nor removed; "
             "chattr " + off + " on the directory lets a run make it";
    }
    case TargetReason::kNotThisUser:
      return "Permission denied";
    case TargetReason::kDirectory:
      return "Is a directory";
    case TargetReason::kPipe:
      return PipeOrSocket(plan.place.identity);
    case TargetReason::kDirectoryLocked:
      return "Permission denied to make it in its directory";
    case TargetReason::kNameNotMade:
      return "Bad file name: a control byte, * or ? in a name a run would make";
    default:
      return Unresolved(files, name, plan.resolved);
  }
}

// Fills the copy's report, where it has one, with a failure of the source
// (`atSource`) or the target, for `cause`.
void Say(OpenCopy& copy, bool atSource, const std::string& cause) {
  CopyReport* report = copy.report;
  if (report == nullptr) return;
  report->targetFailed = !atSource;
  report->cause = cause;
  // A target not yet looked at (a hardware failure while planning it) is
  // as it was, whatever it was.
  const Replacement& target = copy.target;
  report->state = target.torn                                           ? TargetState::kTorn
                  : !copy.planned || target.plan.exists() || atSource ? TargetState::kKept
                                                                        : TargetState::kNotMade;
}

// Reads blocks and writes each whole, until a read gives nothing or, once
// `whole` bytes are copied, gives less than a block: `whole` is a regular
// file's size when it was opened, since a file system may hand out any read
// in pieces, and 0 for a device, whose first short read is its end.
// `copied` counts the bytes; false when a read fails or a write is refused
// or short, said in the copy's report.  A hold of the ending signals ends
// once its bound has passed.
bool TransferBlocks(OpenCopy& copy, host::Handle from, host::Handle to, uint64_t whole, uint64_t& copied) {
  copied = 0;
  for (;;) {
    size_t got = 0;
    copy.atSource = true;
    if (const DosStatus read = copy.files.Read(from, CopyBuffer.data(), kCopyBlockSize, got); !read.ok()) {
      Say(copy, true, Said(read));
      return false;
    }
    if (got == 0) return true;
    size_t put = 0;
    copy.atSource = false;
    const DosStatus written = copy.files.Write(to, CopyBuffer.data(), got, put);
    if (!written.ok() || put != got) {  // short: the disk is full
      Say(copy, false, written.ok() ? "No space left on device" : Said(written));
      return false;
    }
    host::EndSignalHoldDue();
    copied += got;
    if (got < kCopyBlockSize && copied >= whole) return true;
  }
}

void CloseSource(OpenCopy& copy) {
  const host::Handle source = copy.source;
  copy.source = host::kNoHandle;
  (void)copy.files.Close(source);  // a refused close of the source changes no result
}

// Closes both files, leaves the target as it was and gives the result -1.
int16_t Failed(OpenCopy& copy) {
  AbandonReplacement(copy.files, copy.target);
  if (copy.source != host::kNoHandle) CloseSource(copy);
  return -1;
}

// The target's failure as the replacement's own refusal says it.
int16_t TargetFailed(OpenCopy& copy) {
  const Replacement& target = copy.target;
  Say(copy, false,
      target.plan.way == ReplaceWay::kRefused ? TargetRefusal(copy.files, copy.targetName, target.plan)
                                              : Said(target.failed));
  return Failed(copy);
}

// The target's disk is full: the copy fails before the target is written.
int16_t DiskFull(OpenCopy& copy) {
  copy.target.failed = {kAccessDenied, kDiskFull};
  return TargetFailed(copy);
}

int16_t CopyFromOpenSource(OpenCopy& copy, const SourcePlan& plan, const FileIdentity& source,
                           std::string_view targetName, const host::Place* targetPlace, PairPart pair) {
  SavedStamp = source.stamp;
  // Judged again on the handle: the file may have grown since its plan.
  if (BeyondLimit(source, plan.limit)) {
    SourcePlan grown = plan;
    grown.place.identity = source;
    Say(copy, true, SourceRefusal(copy.files, copy.sourceName, grown));
    return Failed(copy);
  }
  copy.target.plan = PlanReplacement(copy.files, targetName, &source, targetPlace);
  copy.target.pair = pair;
  copy.planned = true;
  if (copy.report && copy.target.plan.resolved.ok()) copy.report->target = copy.target.plan.place.path;
  // Written in place, a screen the disk has no room for would be torn:
  // it is kept whole instead, as a stand-in that does not fit keeps it.
  if (copy.target.plan.way == ReplaceWay::kInPlace && !RoomInPlace(copy.files, copy.target.plan, source.size))
    return DiskFull(copy);
  if (!OpenReplacement(copy.files, copy.target)) return TargetFailed(copy);
  uint64_t copied = 0;
  if (!TransferBlocks(copy, copy.source, copy.target.handle, source.size, copied)) return Failed(copy);
  CloseSource(copy);
  switch (CommitReplacement(copy.files, copy.target, SavedStamp)) {
    case Commit::kDone:
      return 0;
    case Commit::kFailed:
      return TargetFailed(copy);
    case Commit::kWriteInPlace:
      break;
  }
  // The target may not be renamed over: the complete stand-in is copied
  // into it, block by block in the same way, where the disk has room.
  if (!RoomInPlace(copy.files, copy.target.plan, copied)) return DiskFull(copy);
  if (!ReopenInPlace(copy.files, copy.target, copy.source)) return TargetFailed(copy);
  uint64_t rewritten = 0;
  if (!TransferBlocks(copy, copy.source, copy.target.handle, copied, rewritten)) return Failed(copy);
  CloseSource(copy);
  return CommitReplacement(copy.files, copy.target, SavedStamp) == Commit::kDone ? 0 : TargetFailed(copy);
}

}  // namespace

void CopyFile(host::FileServices& files, const std::string& source, const std::string& target, int16_t& result,
              CopyReport* report, const host::Place* targetPlace, PairPart pair) {
  OpenCopy copy{files, source, target, host::kNoHandle, {}, report};
  if (report) {
    *report = {};
    report->sourceName = source;
    report->targetName = target;
  }
  const SourcePlan plan = PlanSource(files, source);
  if (report && plan.resolved.ok()) report->source = plan.place.path;
  if (const int16_t refused = plan.failure(); refused != 0) {
    if (report) report->cause = SourceRefusal(files, source, plan);
    result = refused;
    return;
  }
  FileIdentity opened;
  if (const DosStatus status = files.Open(plan.place, host::Access::kRead, copy.source, opened); !status.ok()) {
    if (report) report->cause = Said(status);
    result = static_cast<int16_t>(status.code);
    return;
  }
  if (opened.characterDevice) host::LetEndSignalsThrough();  // a device's read may wait for ever: no signal waits
  try {
    result = CopyFromOpenSource(copy, plan, opened, target, targetPlace, pair);
    if (report) report->state = result == 0 ? TargetState::kReplaced : report->state;
  } catch (const CriticalError& critical) {
    Say(copy, copy.atSource, critical.cause != 0 ? host::ErrorText(critical.cause) : "Hardware failure");
    Failed(copy);
    throw;
  } catch (...) {
    Failed(copy);
    throw;
  }
}

std::string ShownFile(const std::string& path, const std::string& dosName, std::string_view workingDirectory) {
  if (path.empty() && dosName.empty()) return "(no name)";  // an entry the list does not have
  return path.empty() ? ShownDosName(dosName) : ShownHostPath(path, workingDirectory);
}

std::string CopyFailureText(const CopyReport& report, std::string_view workingDirectory) {
  const std::string target = ShownFile(report.target, report.targetName, workingDirectory);
  const std::string source = ShownFile(report.source, report.sourceName, workingDirectory);
  const std::string again = " made a second time; " + target + " holds " + source + " from the first";
  if (report.madeBefore && report.state == TargetState::kKept)
    return (report.targetFailed ? target : source) + ": " + report.cause + ", the copy" + again;
  // A target that is the file the first copy wrote keeps what it left.
  const std::string kept =
      report.firstSource.empty() ? ""
      : report.firstTorn         ? "holds part of the new screen"
                                 : "holds " + ShownHostPath(report.firstSource, workingDirectory) + " from the first copy";
  if (!report.targetFailed)
    return source + ": " + report.cause + "; " + target + " " + (kept.empty() ? "is left as it was" : kept);
  switch (report.state) {
    case TargetState::kTorn:
      return target + ": " + report.cause + "; it holds part of the new screen";
    case TargetState::kNotMade:
      return target + ": " + report.cause + "; no screen is made";
    default:
      return target + ": " + report.cause + (kept.empty() ? "; the old screen is kept" : "; it " + kept);
  }
}

void ResetCopyStorage() {
  CopyBuffer.fill(0);
  SavedStamp = {};
}
