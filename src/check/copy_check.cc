#include "check/copy_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "check/hints.h"
#include "dos/dos_names.h"
#include "dos/drive_map.h"
#include "failure/call_site.h"
#include "failure/failure_report.h"
#include "ground/host_path.h"
#include "host/account.h"
#include "host/dos_error.h"
#include "host/process.h"
#include "rotate/source_plan.h"
#include "rotate/target_replacement.h"

namespace {

struct Context {
  host::FileServices& files;
  const std::string& workingDirectory;
  Findings& findings;
  uint64_t limit;  // the file-size limit, asked once
  int shownEntry;  // whose screens' bytes are kept
  bool relativeNoted = false;
  bool ownerWarned = false;
  std::vector<FileIdentity> standInsSought;  // the targets' directories listed for stand-ins left

  std::string Shown(const std::string& path) const { return ShownHostPath(path, workingDirectory); }
};

// A name a run takes from the working directory: no drive, or the current
// one, and no separator first.
bool TakenFromWorkingDirectory(host::FileServices& files, std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') {
    if (dos::NamedDrive(name[0]) != dos::CurrentDrive(files)) return false;
    name.remove_prefix(2);
  }
  return !name.empty() && !dos::IsDosSeparator(name.front());
}

void NoteWorkingDirectory(std::string_view name, uint32_t line, Context& context) {
  if (context.relativeNoted || !TakenFromWorkingDirectory(context.files, name)) return;
  context.relativeNoted = true;
  context.findings.Add(line, Severity::kNote,
                       "names without a drive or a leading \\ are taken from the working directory, " +
                           ShownHostText(context.workingDirectory) +
                           ", not from the list's directory: a run started elsewhere looks elsewhere");
}

// A DOS name in a finding; an empty one is said to be so.
std::string Named(const std::string& name) { return name.empty() ? "(an empty name)" : ShownDosName(name); }

std::string Refusal(const DosStatus& status) {
  switch (status.code) {
    case kFileNotFound:
      return "no such file";
    case kPathNotFound:
      return "no such directory";
    case kAccessDenied:
      return "a directory on the way may not be searched (or, for a name in another letter case, read)";
    default:
      return "refused (DOS error " + std::to_string(status.code) + ")";
  }
}

// A directory as a finding shows it: the working directory by its whole path.
std::string ShownDirectory(const std::string& directory, const Context& context) {
  return directory == context.workingDirectory ? ShownHostText(directory) : context.Shown(directory);
}

// The deepest directory on the way of `name` that resolves, as its host
// path, and the rest of the name below it; none where not even the
// drive's current directory does.
std::optional<std::pair<std::string, std::string_view>> DeepestDirectory(std::string_view name,
                                                                        const Context& context) {
  host::Place place;
  const auto resolves = [&](const std::string& dosName) {
    return dos::ResolveDosName(context.files, dosName, dos::NameUse::kExisting, place).ok();
  };
  const size_t start = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  for (size_t end = name.size(); end-- > start;) {
    if (!dos::IsDosSeparator(name[end])) continue;
    // The root is named by its separator and ".".
    const std::string directory = end == start ? std::string(name.substr(0, end + 1)) + "." : std::string(name.substr(0, end));
    if (resolves(directory)) return std::pair{place.path, name.substr(end + 1)};
  }
  // The first part is missing from the drive's current directory.
  if (start < name.size() && resolves(std::string(name.substr(0, start)) + "."))
    return std::pair{place.path, name.substr(start)};
  return std::nullopt;
}

// Where the resolver looked for `name`: the file it would create, or the
// deepest directory on the way that exists and the part it lacks.
std::string LookedFor(std::string_view name, const Context& context) {
  host::Place place;
  if (dos::ResolveDosName(context.files, name, dos::NameUse::kCreate, place).ok())
    return " (looked for " + context.Shown(place.path) + ")";
  const auto deepest = DeepestDirectory(name, context);
  if (!deepest) return {};
  const std::string_view rest = deepest->second;
  const std::string_view missing = rest.substr(0, std::min(rest.find('\\'), rest.find('/')));
  return " (" + ShownDirectory(deepest->first, context) + " has no " + ShownDosName(missing) + ")";
}

// Why the host refused to look `name` up (`status`, access denied): the
// directory it lies in, the deepest on the way that resolves, may not be
// searched, or listed for a name in another letter case; empty where no
// directory on the way resolves.
std::string NotLookedAt(const DosStatus& status, std::string_view name, const Context& context) {
  const auto deepest = DeepestDirectory(name, context);
  if (!deepest) return {};
  std::string rest(deepest->second);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  const std::string directory = ShownDirectory(deepest->first, context);
  return context.Shown(ChildPath(deepest->first, rest)) + " cannot be looked at: " + directory +
         " may not be searched by this user (or, for a name in another letter case, read): " +
         (status.cause != 0 ? host::ErrorText(status.cause) : std::string("Permission denied")) +
         "; give the account that permission on " + directory + " (chmod, chgrp)";
}

// Why a run looks for `name` in no directory, by the resolver's own rule,
// in the words of the run's line and what a run makes of it; empty when it
// is looked for.
std::string NotLookedFor(std::string_view name, const Context& context) {
  const dos::NotSought why = dos::WhyNotSought(context.files, name);
  if (why.text.empty()) return {};
  if (why.workingDirectory)
    return why.text +
           ": cd to the board's directory first (the unit's WorkingDirectory=, cd /srv/bbs && in the crontab)";
  if (why.drive == dos::DriveFault::kNoRoot)
    return why.text + ", and from there a run takes a name starting with \\ for one on no drive (path not found)";
  if (dos::DriveMap.drives.empty()) return why.text + " (path not found)";
  return why.text +
         ", and a run takes a letter it does not map, C: too, for a drive that does not exist (path not found)";
}

// The numbered error a run reports for hardware failure `critical`.
std::string CriticalText(const CriticalError& critical) {
  try {
    CriticalErrorHandler(critical);
  } catch (const Failure& failure) {
    const bool readOnly = critical.code == kWriteProtected;
    return (readOnly ? "its file system may not be written" : "the host reports a hardware failure") +
           std::string(": a run reports ") + std::string(FailureText(failure.code())) + " (error " +
           std::to_string(FailureNumber(failure.code())) + ") and ends" + (readOnly ? ReadWritePathsHint() : "");
  }
  return {};
}

// Why the resolver refused `name`: on no drive, or Refusal(`status`) and
// where it looked; a hardware failure on the way is what a run meets there.
std::string NotResolved(const DosStatus& status, std::string_view name, const Context& context) {
  try {
    const bool unseen = status.code == kPathNotFound || status.code == kAccessDenied;
    if (const std::string why = unseen ? NotLookedFor(name, context) : std::string(); !why.empty()) return why;
    const std::string denied = status.code == kAccessDenied ? NotLookedAt(status, name, context) : std::string();
    if (!denied.empty()) return denied + DriveMapHint(name) + Utf8NameHint(name);
    return Refusal(status) + LookedFor(name, context) + DriveMapHint(name) + Utf8NameHint(name);
  } catch (const CriticalError& critical) {
    return CriticalText(critical);
  }
}

// What the checker learnt of one target, for the copies to it.
struct TargetState {
  ReplacementPlan plan;
  std::string shown;  ///< the host file as shown, or empty where the name does not resolve
};

// " is a named pipe ...": what a run does with a file that may wait for ever.
std::string PipeOrSocket(const FileIdentity& identity) {
  return std::string(identity.fifo ? " is a named pipe" : " is a socket") +
         ", which a run never opens, as it could wait for ever: the copy fails";
}

// Why the plan refuses a target; a directory is said to be one, whatever
// refused it first.  (The checker's plan knows no source, so no target is
// refused as the source itself; a hardware failure is said apart.)
std::string TargetRefusal(const ReplacementPlan& plan, const std::string& shown, std::string_view name,
                          const Context& context) {
  if (plan.kind == TargetKind::kDirectory) return shown + " is a directory";
  if (plan.place.refused) return RefusedLinkText(*plan.place.refused, context.workingDirectory);
  if (plan.kind == TargetKind::kPipe) return shown + PipeOrSocket(plan.place.identity);
  switch (plan.reason) {
    case TargetReason::kNoWriteBit:
      return shown + " is read-only (no write permission at all), which a run never replaces, not even as root";
    case TargetReason::kFileAttribute: {
      const auto [attribute, off] = FixingAttributes(plan.place.identity);
      return shown + " is " + attribute + ", which no account may empty, not even root: the copy fails; take it off " +
             "(chattr " + off + ") to have the screen rotated";
    }
    case TargetReason::kDirectoryAttribute: {
      const auto [attribute, off] = FixingAttributes(plan.place.holder);
      return "a run does not create " + shown + ": its directory is " + attribute +
             ", where a new screen could be neither renamed into place nor removed; take it off the directory "
             "(chattr " + off + ") to have the screen made";
    }
    case TargetReason::kNotThisUser:
      return shown + " may not be written by this user";
    case TargetReason::kDirectoryLocked:
      return "a run cannot create " + shown + ": this user may not write its directory";
    case TargetReason::kNameNotMade:
      return "a run does not create " + shown + ": its name holds a control byte, * or ?, of which DOS makes no name";
    default:  // the name does not resolve, or may not be looked up
      return NotResolved(plan.resolved, name, context);
  }
}

// A screen of another account's, met by a run as root: once a check.
void WarnOfOwner(const ReplacementPlan& plan, const std::string& shown, const std::string& who, uint32_t line,
                 Context& context) {
  if (context.ownerWarned || !plan.othersFileAsRoot()) return;
  context.ownerWarned = true;
  context.findings.Add(line, Severity::kWarning,
                       who + shown + " belongs to user " + std::to_string(plan.place.identity.owner) +
                           ": a run as root replaces it with root's rights; run the rotation as that account "
                           "(the unit's User=, that account's crontab)");
}

// The stand-ins that copies which never ended (a run killed by SIGKILL, a
// machine stopped) left beside target `plan`: once for each directory that
// may be read.
void NoteStandInsLeft(const ReplacementPlan& plan, uint32_t line, Context& context) {
  if (!plan.resolved.ok() || plan.place.directory == host::kNoHandle) return;
  const host::Place directory = host::DirectoryPlace(plan.place);
  for (const FileIdentity& sought : context.standInsSought)
    if (SameFile(sought, directory.identity)) return;
  context.standInsSought.push_back(directory.identity);
  const std::vector<std::string>* names = nullptr;
  if (!context.files.List(directory, names).ok()) return;
  const auto left = std::ranges::count_if(*names, [](const std::string& name) { return IsStandInName(name); });
  if (left == 0) return;
  const std::string& first = *std::ranges::find_if(*names, [](const std::string& name) { return IsStandInName(name); });
  const std::string shown = context.Shown(ChildPath(directory.path, first));
  if (directory.identity.appendOnly || directory.identity.immutable) {
    // Where no name may be removed, a run could remove no stand-in it made there.
    const auto [name, off] = FixingAttributes(directory.identity);
    const std::string shownDirectory = ShownDirectory(directory.path, context);
    context.findings.Add(line, Severity::kWarning,
                         (left == 1 ? shown + " is a stand-in" : shown + " and " + std::to_string(left - 1) +
                                                                     " more beside it are stand-ins") +
                             " that no run could remove: " + shownDirectory + " is " + name +
                             ", where no name may be renamed over or removed; no run reads " +
                             (left == 1 ? "it" : "them") + "; take the attribute off (chattr " + off + " " +
                             shownDirectory + "), delete " + (left == 1 ? "it" : "them") +
                             ", and put the attribute back");
    return;
  }
  context.findings.Add(line, Severity::kWarning,
                       left == 1 ? shown + " is the stand-in of a copy that never ended (a run killed by SIGKILL, or "
                                           "the machine stopped, in the middle of it), or of a run at work now: no "
                                           "run reads it; delete it while no run is at work"
                                 : shown + " and " + std::to_string(left - 1) +
                                       " more beside it are the stand-ins of copies that never ended (runs killed by "
                                       "SIGKILL, or the machine stopped, in the middle of them), or of runs at work "
                                       "now: no run reads them; delete them while no run is at work");
}

TargetState CheckTarget(const std::string& name, uint32_t line, Context& context) {
  TargetState state;
  const std::string who = "target " + Named(name) + ": ";
  NoteWorkingDirectory(name, line, context);
  state.plan = ForeseeReplacement(context.files, name);
  const ReplacementPlan& plan = state.plan;
  if (plan.resolved.ok()) state.shown = context.Shown(plan.place.path);
  WarnOfOwner(plan, state.shown, who, line, context);
  NoteStandInsLeft(plan, line, context);
  if (plan.critical) {
    context.findings.Add(line, Severity::kError,
                         who + (state.shown.empty() ? "" : state.shown + ": ") + CriticalText(*plan.critical));
  } else if (plan.way == ReplaceWay::kRefused) {
    context.findings.Add(line, Severity::kError, who + TargetRefusal(plan, state.shown, name, context));
  } else if (plan.kind == TargetKind::kNew) {
    context.findings.Add(line, Severity::kWarning,
                         who + "no such file yet: a run creates " + state.shown + Utf8NameHint(name));
  } else if (plan.reason == TargetReason::kDirectoryLocked || plan.reason == TargetReason::kDirectoryAttribute) {
    const auto [attribute, off] = FixingAttributes(plan.place.holder);
    const bool fixed = plan.reason == TargetReason::kDirectoryAttribute;
    const std::string why = fixed ? "the directory of " + state.shown + " is " + attribute +
                                        ", where a run may neither rename a new screen over it nor remove one it leaves"
                                  : "this user may not write the directory of " + state.shown +
                                        ", so a run cannot make the new screen beside it and rename it over,";
    const std::string fix = fixed ? "take the attribute off that directory (chattr " + off + ")"
                                  : "give the account write permission on that directory (chmod, chgrp)";
    // Only a file's owner (or root) may give it a date of its choosing.
    const bool othersFile = !host::RunsAsRoot() && plan.place.identity.owner != host::EffectiveUser();
    context.findings.Add(line, Severity::kWarning,
                         who + why + (fixed ? ", so it" : " and") + " writes it into " + state.shown +
                             " in place: the screen is no longer always whole, old or new; a crash, a kill or a "
                             "full disk in the middle of the copy leaves it torn, and a caller shown it meanwhile "
                             "sees a half-written screen" +
                             (othersFile ? "; and, being user " + std::to_string(plan.place.identity.owner) +
                                               "'s, it gets the time of the run, not the source's"
                                         : std::string()) +
                             "; " + fix + " to have it replaced whole again",
                         true);
  } else if (plan.reason == TargetReason::kSharedDirectory) {
    context.findings.Add(line, Severity::kWarning,
                         who + state.shown +
                             " is another account's, in a shared sticky directory, which a run may not rename over: "
                             "it writes the new screen into it in place, from a complete copy beside it, and the "
                             "screen keeps its owner but gets the time of the run, not the source's",
                         true);
  }
  return state;
}

// What the checker learnt of one source: whether the copy can use it.
struct SourceState {
  SourcePlan plan;
  std::optional<std::string> bytes;  // where it is regular, and read
  bool usable = false;
};

// The devices that a read never ends on.
constexpr std::string_view kEndlessDevices[] = {"/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"};

// A device as a copy's source, `named` as the finding starts: said under
// -q, as no screen file is; false where the copy fails.
bool CheckDeviceSource(const FileIdentity& identity, const std::string& named, uint32_t line, Context& context) {
  const auto isDevice = [&](std::string_view dosName) {
    std::string path;
    return dos::HostDevice(dosName, path) && dos::IsDeviceAt(context.files, identity, path);
  };
  if (isDevice("CON")) {
    context.findings.Add(line, Severity::kError,
                         named + " is the console: a run copies what is typed at it until a Ctrl-Z, and without a "
                                 "terminal (cron, a systemd unit) it reports " +
                             std::string(FailureText(FailureCode::kDeviceUnavailable)) + " (error " +
                             std::to_string(FailureNumber(FailureCode::kDeviceUnavailable)) +
                             ") and ends; name a screen file");
    return false;
  }
  if (std::ranges::any_of(kEndlessDevices, [&](std::string_view path) {
        return dos::IsDeviceAt(context.files, identity, path);
      })) {
    context.findings.Add(line, Severity::kError,
                         named + " never ends: a run fills the target from it until the file-size limit (ulimit -f, "
                                 "LimitFSIZE=) or a full disk stops the copy, which then fails (No space left on "
                                 "device); name a screen file");
    return false;
  }
  context.findings.Add(line, Severity::kWarning,
                       named + (isDevice("NUL") ? " is the null device, which reads as empty: a run makes the "
                                                  "target an empty screen"
                                                : " is a device, not a file: a run reads it until it ends, and a "
                                                  "serial port or a terminal may never end, so the run may wait "
                                                  "for ever"),
                       true);
  return true;
}

SourceState CheckSource(const std::string& name, int entry, uint32_t line, Context& context) {
  SourceState state;
  const std::string who = "entry " + std::to_string(entry) + ": " + Named(name) + ": ";
  NoteWorkingDirectory(name, line, context);
  state.plan = ForeseeSource(context.files, name, context.limit);
  state.bytes = ReadSource(context.files, state.plan, kMostArtBytes);  // also finds whether it may be read
  const SourcePlan& plan = state.plan;
  const std::string shown = plan.resolved.ok() ? context.Shown(plan.place.path) : std::string();
  const auto error = [&](const std::string& text) { context.findings.Add(line, Severity::kError, who + text); };
  if (plan.critical) {
    error(CriticalText(*plan.critical));
  } else if (plan.place.refused) {
    error(RefusedLinkText(*plan.place.refused, context.workingDirectory));
  } else if (!plan.resolved.ok()) {
    error(NotResolved(plan.resolved, name, context));
  } else if (plan.kind == SourceKind::kDirectory) {
    error(shown + " is a directory");
  } else if (plan.kind == SourceKind::kPipe) {
    error(shown + PipeOrSocket(plan.place.identity));
  } else if (plan.kind == SourceKind::kDevice) {
    state.usable = CheckDeviceSource(plan.place.identity, who + shown, line, context);
  } else if (plan.beyondLimit()) {
    error(shown + " is " + Quantity(plan.place.identity.size, "byte") + ", more than the file-size limit of " +
          Quantity(plan.limit, "byte") + " (ulimit -f, LimitFSIZE=): the copy fails, and the old screen is kept");
  } else if (plan.readable.replaced()) {
    error(shown + " was replaced while it was checked: check again");
  } else if (!plan.readable.ok()) {
    error(shown + " may not be read by this user");
  } else {
    state.usable = true;
  }
  return state;
}

// True when both names lead to one file, there or to be made.
bool SameTarget(const TargetState& a, const TargetState& b) {
  const ReplacementPlan &one = a.plan, &other = b.plan;
  if (!one.resolved.ok() || !other.resolved.ok() || one.exists() != other.exists()) return false;
  return one.exists() ? SameFile(one.place.identity, other.place.identity) : one.place.path == other.place.path;
}

// Checks one copy; `screen` gets the source's art where the copy can
// read it.
CopyPlan CheckCopy(const std::string& source, const std::string& target, const TargetState& targetState, int entry,
                   uint32_t line, Context& context, ScreenFile& screen) {
  CopyPlan plan;
  plan.source = source;
  plan.target = target;
  SourceState sourceState = CheckSource(source, entry, line, context);
  const SourcePlan& sourcePlan = sourceState.plan;
  plan.sourceFile = sourcePlan.resolved.ok() ? context.Shown(sourcePlan.place.path) : ShownDosName(source);
  plan.targetFile = targetState.shown.empty() ? ShownDosName(target) : targetState.shown;
  screen.name = plan.sourceFile;
  if (sourceState.usable && targetState.plan.exists() &&
      SameFile(sourcePlan.place.identity, targetState.plan.place.identity)) {
    context.findings.Add(line, Severity::kError,
                         "entry " + std::to_string(entry) + ": " + ShownDosName(source) + " is the target " +
                             ShownDosName(target) + " itself (" + plan.targetFile + "): the copy fails");
    return plan;
  }
  plan.fails = !sourceState.usable || targetState.plan.way == ReplaceWay::kRefused;
  if (sourceState.usable && sourcePlan.kind == SourceKind::kRegular) {
    plan.sourceSize = sourcePlan.place.identity.size;
    if (sourceState.bytes) {
      screen.art = SeeScreen(*sourceState.bytes);
      if (entry == context.shownEntry) screen.bytes = std::move(sourceState.bytes);
    }
  }
  return plan;
}

// The copies of one entry in the order a run makes them, each with its
// target, checked for room: a stand-in needs a free file entry, which a
// new screen keeps, and the whole new screen beside the old one, which
// goes only once it is renamed over; a screen written in place needs what
// the run's own count asks of it (InPlaceNeed), and one written from a
// complete stand-in both.  Each copy that does not fit is an error (a mode
// of one file, whose second copy meets what the first met, says it once),
// and leaves the disk as it found it.
void CheckRoom(const std::array<std::pair<const CopyPlan*, const TargetState*>, 2>& copies, int entry,
               uint32_t line, Context& context) {
  std::string said;  // the error of the copy before
  const auto error = [&](std::string text) {
    if (text != said) context.findings.Add(line, Severity::kError, text);
    said = std::move(text);
  };
  std::map<uint64_t, uint64_t> left;             // by file system: the bytes still free
  std::map<uint64_t, uint64_t> entriesLeft;      // by file system: the files that may still be made
  std::map<const TargetState*, uint64_t> holds;  // by target: its screen's bytes
  std::set<const TargetState*> written;          // the targets a copy before wrote
  for (const auto& [copy, target] : copies) {
    const ReplacementPlan& plan = target->plan;
    if (copy->fails || plan.kind == TargetKind::kDevice) continue;
    const bool there = plan.exists() || written.contains(target);
    const std::string fails = std::string(": the copy fails (No space left on device) and ") +
                              (there ? "the old screen is kept" : "no screen is made");
    const std::string who = "entry " + std::to_string(entry) + ": ";
    if (plan.room && plan.room->entries && plan.way != ReplaceWay::kInPlace) {
      uint64_t& free = entriesLeft.try_emplace(plan.place.holder.device, *plan.room->entries).first->second;
      if (free == 0) {
        error(who + "a run makes the stand-in of the new screen beside " + copy->targetFile +
              " where its file system has no free file entries (inodes) left" + fails +
              "; delete files there, or give it more inodes (df -i)");
        continue;
      }
      if (!there) --free;
    }
    written.insert(target);
    if (!copy->sourceSize || !plan.room) continue;
    const FreeRoom& room = *plan.room;
    const uint64_t block = std::max<uint64_t>(room.block, 1);
    uint64_t& free = left.try_emplace(plan.place.holder.device, room.bytes).first->second;
    uint64_t& old = holds.try_emplace(target, plan.exists() ? plan.place.identity.size : 0).first->second;
    const uint64_t size = InBlocks(*copy->sourceSize, block);
    const uint64_t inPlace = InPlaceNeed(room, old, *copy->sourceSize);
    const uint64_t need = plan.way == ReplaceWay::kStandIn   ? size
                          : plan.way == ReplaceWay::kInPlace ? inPlace
                                                             : size + inPlace;
    if (need > free) {
      const std::string inPlaceWhat =
          room.copiesUp ? "the larger of the old screen, which the overlay copies up whole first, and the new one"
                        : "what it grows by";
      const std::string put = plan.way == ReplaceWay::kStandIn ? " beside " + copy->targetFile +
                                                                     " (the new screen whole"
                              : plan.way == ReplaceWay::kInPlace
                                  ? (room.copiesUp ? " into " : " more into ") + copy->targetFile + ", in place (" +
                                        inPlaceWhat
                                  : " beside and into " + copy->targetFile + " (the new screen whole, then " +
                                        inPlaceWhat + " in place";
      error(who + copy->sourceFile + " is " + Quantity(*copy->sourceSize, "byte") + ", and a run writes " +
            std::to_string(need) + put + ", in blocks of " + std::to_string(block) + ") where its file system has " +
            Quantity(free, "byte") + " free" + (host::RunsAsRoot() ? "" : " for this user") + fails +
            "; free space there");
      continue;
    }
    free = free + GivenBack(room, old) - size;
    old = *copy->sourceSize;
  }
}

}  // namespace

EntryPlans CheckCopies(host::FileServices& files, const RotationListRecord& list, int entriesRead,
                       const std::string& workingDirectory, Findings& findings, std::vector<EntryScreens>& screens,
                       int shownEntry) {
  Context context{files, workingDirectory, findings, host::FileSizeLimit(), shownEntry, false, false, {}};
  const uint32_t targetLine = list.Places[kTargetField].line;
  const TargetState firstTarget = CheckTarget(list.FirstTarget, targetLine, context);
  std::optional<TargetState> otherTarget;
  if (list.SecondTarget != list.FirstTarget) otherTarget = CheckTarget(list.SecondTarget, targetLine, context);
  // One state for one file, whatever names it: the second copy meets what the first left there.
  const TargetState& secondTarget = otherTarget && !SameTarget(firstTarget, *otherTarget) ? *otherTarget : firstTarget;
  EntryPlans plans;
  for (int entry = 1; entry <= entriesRead; ++entry) {
    const auto slot = static_cast<size_t>(entry);
    const uint32_t line = list.Places[static_cast<size_t>(EntryField(entry))].line;
    EntryPlan& plan = plans[slot];
    EntryScreens& screen = screens.emplace_back();
    screen.entry = static_cast<int16_t>(entry);
    plan.first = CheckCopy(list.FirstSources[slot], list.FirstTarget, firstTarget, entry, line, context, screen.first);
    plan.sameCopy = list.FirstSources[slot] == list.SecondSources[slot] && list.FirstTarget == list.SecondTarget;
    if (plan.sameCopy)
      plan.second = plan.first;
    else
      plan.second = CheckCopy(list.SecondSources[slot], list.SecondTarget, secondTarget, entry, line, context,
                              screen.second.emplace());
    CheckRoom({{{&plan.first, &firstTarget}, {&plan.second, &secondTarget}}}, entry, line, context);
  }
  return plans;
}
