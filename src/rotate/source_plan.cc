#include "rotate/source_plan.h"

#include "dos/dos_names.h"
#include "host/account.h"
#include "ground/file_identity.h"
#include "host/process.h"

namespace {

SourceKind KindOf(const FileIdentity& identity) {
  if (identity.regular) return SourceKind::kRegular;
  if (identity.directory) return SourceKind::kDirectory;
  return WaitsForEver(identity) ? SourceKind::kPipe : SourceKind::kDevice;
}

void Plan(host::FileServices& files, std::string_view name, SourcePlan& plan) {
  plan.resolved = dos::ResolveDosName(files, name, dos::NameUse::kExisting, plan.place);
  if (plan.resolved.ok() && (AnothersFileAsRoot(plan.place) || HiddenFromWriters(plan.place)))
    plan.resolved = {kAccessDenied, kAccessDenied};
  if (plan.resolved.ok()) plan.kind = KindOf(plan.place.identity);
}

}  // namespace

bool AnothersFileAsRoot(host::Place& place) {
  // Root's rule alone can refuse; the user is asked only where it would.
  if (!place.present || MayUseFile(0, place.identity, place.holder) || host::EffectiveUser() != 0) return false;
  place.refused = Refused(place.path, place.identity, place.holder);
  return true;
}

bool HiddenFromWriters(host::Place& place) {
  // Where an account but root may have renamed a directory on the way, only its own file, or one every account
  // may read, passes.
  const bool readable = (place.identity.mode & 0004) != 0 ||
                        (ReadableByWriters(place.identity, place.holder) &&
                         (!place.swapper || *place.swapper == place.identity.owner));
  if (!place.present || !place.identity.regular || readable || host::EffectiveUser() != 0) return false;
  place.refused = Refused(place.path, place.identity, place.holder);
  place.refused->unread = true;
  return true;
}

bool BeyondLimit(const FileIdentity& file, uint64_t limit) { return file.regular && file.size > limit; }

bool SourcePlan::beyondLimit() const { return BeyondLimit(place.identity, limit); }

int16_t SourcePlan::failure() const {
  if (!resolved.ok()) return static_cast<int16_t>(resolved.code);
  const bool fails = kind == SourceKind::kDirectory || kind == SourceKind::kPipe || beyondLimit();
  return fails ? int16_t{-1} : int16_t{0};
}

SourcePlan PlanSource(host::FileServices& files, std::string_view name) {
  SourcePlan plan;
  Plan(files, name, plan);
  if (plan.kind == SourceKind::kRegular) plan.limit = host::FileSizeLimit();
  return plan;
}

SourcePlan ForeseeSource(host::FileServices& files, std::string_view name, uint64_t limit) {
  SourcePlan plan;
  try {
    Plan(files, name, plan);
  } catch (const CriticalError& critical) {
    plan.critical = critical;
  }
  if (plan.kind == SourceKind::kRegular) plan.limit = limit;
  return plan;
}

std::optional<std::string> ReadSource(host::FileServices& files, SourcePlan& plan, uint64_t most) {
  if (plan.failure() != 0 || plan.critical || plan.kind != SourceKind::kRegular || !plan.readable.ok())
    return std::nullopt;
  host::Handle handle = host::kNoHandle;
  std::string bytes;
  bool whole = false;
  try {
    if (plan.place.identity.size > most) {
      plan.readable = files.MayOpen(plan.place, host::Access::kRead);
      return std::nullopt;
    }
    FileIdentity opened;
    plan.readable = files.Open(plan.place, host::Access::kRead, handle, opened);
    if (!plan.readable.ok()) return std::nullopt;
    // One read of all it held when looked at, asked for one byte more: a
    // regular file that gives that much and no more is at its end.  One
    // cut short or grown meanwhile is read on, up to `most`.
    bytes.resize(std::min<uint64_t>(opened.size, most) + 1);
    size_t held = 0;
    while (!whole) {
      if (held == bytes.size()) {
        if (held > most) break;
        bytes.resize(std::min<uint64_t>(uint64_t{held} * 2, most + 1));
      }
      const size_t asked = bytes.size() - held;
      size_t got = 0;
      if (!files.Read(handle, bytes.data() + held, asked, got).ok()) break;
      held += got;
      whole = got == 0 || (held == opened.size && got < asked);
    }
    bytes.resize(held);
  } catch (const CriticalError& critical) {
    plan.critical = critical;
    whole = false;
  }
  try {
    if (handle != host::kNoHandle) (void)files.Close(handle);  // only read from
  } catch (const CriticalError&) {
  }
  return whole ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}
