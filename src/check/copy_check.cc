#include "check/copy_check.h"

#include "dos/dos_names.h"
#include "host/account.h"
#include "host/file_services.h"
#include "failure/call_site.h"
#include "failure/failure_report.h"
#include "rotate/target_replacement.h"

namespace {

struct Context {
  const std::string& workingDirectory;
  Findings& findings;
  bool relativeNoted = false;
  bool ownerWarned = false;

  std::string Shown(const std::string& path) const { return ShownHostPath(path, workingDirectory); }
};

// What the checker learnt of one file.
struct FileState {
  bool usable = false;  ///< the copy can use it
  bool exists = false;
  host::FileIdentity identity;
  std::string path;  ///< the host path
};

// A name a run takes from the working directory: no drive, or the current
// one, and no separator first.
bool TakenFromWorkingDirectory(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') {
    if (dos::NamedDrive(name[0]) != dos::CurrentDrive()) return false;
    name.remove_prefix(2);
  }
  return !name.empty() && !dos::IsDosSeparator(name.front());
}

void NoteWorkingDirectory(std::string_view name, uint32_t line, Context& context) {
  if (context.relativeNoted || !TakenFromWorkingDirectory(name)) return;
  context.relativeNoted = true;
  context.findings.Add(line, Severity::kNote,
                       "names without a drive or a leading \\ are taken from the working directory, " +
                           context.workingDirectory +
                           ", not from the list's directory: a run started elsewhere looks elsewhere");
}

// A DOS name in a finding; an empty one is said to be so.
std::string Named(const std::string& name) { return name.empty() ? "(an empty name)" : ShownDosName(name); }

std::string Refusal(const host::DosStatus& status) {
  switch (status.code) {
    case host::kFileNotFound:
      return "no such file";
    case host::kPathNotFound:
      return "no such directory";
    case host::kAccessDenied:
      return "a directory on the way may not be searched";
    default:
      return "refused (DOS error " + std::to_string(status.code) + ")";
  }
}

// " (DIRECTORY has no PART)", PART the first part of `rest`.
std::string Lacks(const std::string& directory, std::string_view rest, const Context& context) {
  const std::string_view missing = rest.substr(0, std::min(rest.find('\\'), rest.find('/')));
  const std::string shown = directory == context.workingDirectory ? directory : context.Shown(directory);
  return " (" + shown + " has no " + ShownDosName(missing) + ")";
}

// Where the resolver looked for `name`: the file it would create, or the
// deepest directory on the way that exists and the part it lacks.
std::string LookedFor(std::string_view name, const Context& context) {
  std::string path;
  if (dos::ResolveDosName(name, dos::NameUse::kCreate, path).ok())
    return " (looked for " + context.Shown(path) + ")";
  const size_t start = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  for (size_t end = name.size(); end-- > start;) {
    if (!dos::IsDosSeparator(name[end])) continue;
    // The root is named by its separator and ".".
    const std::string directory = end == start ? std::string(name.substr(0, end + 1)) + "." : std::string(name.substr(0, end));
    if (dos::ResolveDosName(directory, dos::NameUse::kExisting, path).ok()) return Lacks(path, name.substr(end + 1), context);
  }
  // The first part is missing from the drive's current directory.
  if (start < name.size() && dos::ResolveDosName(std::string(name.substr(0, start)) + ".", dos::NameUse::kExisting, path).ok())
    return Lacks(path, name.substr(start), context);
  return {};
}

// The numbered error a run reports for hardware failure `critical`.
std::string CriticalText(const host::CriticalError& critical) {
  try {
    CriticalErrorHandler(critical);
  } catch (const Failure& failure) {
    const std::string cause = critical.code == host::kWriteProtected ? "its file system may not be written"
                                                                     : "the host reports a hardware failure";
    return cause + ": a run reports " + std::string(FailureText(failure.code())) + " (error " +
           std::to_string(failure.code()) + ") and ends";
  }
  return {};
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A screen of another account's, met by a run as root: once a check.
void WarnOfOwner(const FileState& state, const std::string& who, uint32_t line, Context& context) {
  if (context.ownerWarned || !host::RunsAsRoot() || state.identity.owner == 0) return;
  context.ownerWarned = true;
  context.findings.Add(line, Severity::kWarning,
                       who + context.Shown(state.path) + " belongs to user " + std::to_string(state.identity.owner) +
                           ": a run as root replaces it with root's rights; run the rotation as that account "
                           "(the unit's User=, that account's crontab)");
}

FileState CheckTarget(const std::string& name, uint32_t line, Context& context) {
  FileState state;
  const std::string who = "target " + Named(name) + ": ";
  NoteWorkingDirectory(name, line, context);
  (void)RefusedLinkText(context.workingDirectory);  // one met before is no concern of this name
  try {
    std::string named;
    const host::DosStatus resolved = dos::ResolveDosName(name, dos::NameUse::kCreate, named);
    if (!resolved.ok()) {
      const std::string link = RefusedLinkText(context.workingDirectory);
      context.findings.Add(line, Severity::kError,
                           who + (link.empty() ? Refusal(resolved) + LookedFor(name, context) : link));
      return state;
    }
    state.path = LinkTarget(named);
    state.exists = host::Files().IdentifyPath(state.path, state.identity).ok();
    if (std::string link = RefusedLinkText(context.workingDirectory); !link.empty()) {
      context.findings.Add(line, Severity::kError, who + link);
      return state;
    }
    const std::string shown = context.Shown(state.path);
    if (state.exists) WarnOfOwner(state, who, line, context);
    if (state.exists && state.identity.directory) {
      context.findings.Add(line, Severity::kError, who + shown + " is a directory");
      return state;
    }
    if (state.exists && ReadOnly(state.path, state.identity)) {
      context.findings.Add(line, Severity::kError,
                           who + shown +
                               ((state.identity.mode & 0222) == 0
                                    ? " is read-only (no write permission at all), which a run never replaces, "
                                      "not even as root"
                                    : " may not be written by this user"));
      return state;
    }
    if (!state.exists) {
      if (!host::Files().MayWrite(DirectoryOf(state.path)).ok()) {
        context.findings.Add(line, Severity::kError,
                             who + "a run cannot create " + shown + ": this user may not write its directory");
        return state;
      }
      context.findings.Add(line, Severity::kWarning, who + "no such file yet: a run creates " + shown);
    }
    state.usable = true;
  } catch (const host::CriticalError& critical) {
    context.findings.Add(line, Severity::kError,
                         who + (state.path.empty() ? "" : context.Shown(state.path) + ": ") + CriticalText(critical));
  }
  return state;
}

FileState CheckSource(const std::string& name, int entry, uint32_t line, Context& context) {
  FileState state;
  const std::string who = "entry " + std::to_string(entry) + ": " + Named(name) + ": ";
  NoteWorkingDirectory(name, line, context);
  (void)RefusedLinkText(context.workingDirectory);  // one met before is no concern of this name
  try {
    const host::DosStatus resolved = dos::ResolveDosName(name, dos::NameUse::kExisting, state.path);
    if (!resolved.ok()) {
      const std::string link = RefusedLinkText(context.workingDirectory);
      context.findings.Add(line, Severity::kError,
                           who + (link.empty() ? Refusal(resolved) + LookedFor(name, context) : link));
      return state;
    }
    const std::string shown = context.Shown(state.path);
    state.exists = host::Files().IdentifyPath(state.path, state.identity).ok();
    if (!state.exists) {
      const std::string link = RefusedLinkText(context.workingDirectory);
      context.findings.Add(line, Severity::kError, who + (link.empty() ? shown + " cannot be looked at" : link));
      return state;
    }
    if (state.identity.directory) {
      context.findings.Add(line, Severity::kError, who + shown + " is a directory");
      return state;
    }
    if (!state.identity.regular) {
      // Opening a pipe would wait for its writer; a device is copied as read.
      context.findings.Add(line, Severity::kWarning,
                           who + shown + " is not a regular file: a run copies what it reads from it");
      state.usable = true;
      return state;
    }
    host::Handle handle = host::kNoHandle;
    if (!host::Files().OpenRead(state.path, handle).ok()) {
      const std::string link = RefusedLinkText(context.workingDirectory);
      context.findings.Add(line, Severity::kError, who + (link.empty() ? shown + " may not be read by this user" : link));
      return state;
    }
    (void)host::Files().Close(handle);
    state.usable = true;
  } catch (const host::CriticalError& critical) {
    context.findings.Add(line, Severity::kError, who + CriticalText(critical));
  }
  return state;
}

CopyPlan CheckCopy(const std::string& source, const std::string& target, const FileState& targetState, int entry,
                   uint32_t line, Context& context) {
  CopyPlan plan;
  plan.source = source;
  plan.target = target;
  const FileState sourceState = CheckSource(source, entry, line, context);
  plan.sourceFile = sourceState.path.empty() ? ShownDosName(source) : context.Shown(sourceState.path);
  plan.targetFile = targetState.path.empty() ? ShownDosName(target) : context.Shown(targetState.path);
  if (sourceState.usable && targetState.exists && SameFile(sourceState.identity, targetState.identity)) {
    context.findings.Add(line, Severity::kError,
                         "entry " + std::to_string(entry) + ": " + ShownDosName(source) + " is the target " +
                             ShownDosName(target) + " itself (" + plan.targetFile + "): the copy fails");
    return plan;
  }
  plan.fails = !sourceState.usable || !targetState.usable;
  return plan;
}

}  // namespace

EntryPlans CheckCopies(const RotationListRecord& list, int entriesRead, const std::string& workingDirectory,
                       Findings& findings) {
  Context context{workingDirectory, findings};
  const uint32_t targetLine = list.Places[kTargetField].line;
  const FileState firstTarget = CheckTarget(list.FirstTarget, targetLine, context);
  const FileState secondTarget =
      list.SecondTarget == list.FirstTarget ? firstTarget : CheckTarget(list.SecondTarget, targetLine, context);
  EntryPlans plans;
  for (int entry = 1; entry <= entriesRead; ++entry) {
    const auto slot = static_cast<size_t>(entry);
    const uint32_t line = list.Places[static_cast<size_t>(EntryField(entry))].line;
    EntryPlan& plan = plans[slot];
    plan.first = CheckCopy(list.FirstSources[slot], list.FirstTarget, firstTarget, entry, line, context);
    plan.sameCopy = list.FirstSources[slot] == list.SecondSources[slot] && list.FirstTarget == list.SecondTarget;
    plan.second = plan.sameCopy ? plan.first
                                : CheckCopy(list.SecondSources[slot], list.SecondTarget, secondTarget, entry, line,
                                            context);
  }
  return plans;
}
