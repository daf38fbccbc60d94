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
  if (plan.resolved.ok() && AnothersFileAsRoot(plan.place)) plan.resolved = {kAccessDenied, kAccessDenied};
  if (!plan.resolved.ok()) return;
  plan.kind = KindOf(plan.place.identity);
  plan.limit = host::FileSizeLimit();
}

}  // namespace

bool MayUseFile(uint32_t user, const FileIdentity& file, const FileIdentity& holder) {
  return user != 0 || file.directory || holder.owner == 0 || file.owner == holder.owner;
}

bool AnothersFileAsRoot(host::Place& place) {
  if (!place.present || MayUseFile(host::EffectiveUser(), place.identity, place.holder)) return false;
  place.refused = RefusedLink{place.path, place.identity.owner, place.holder.owner, {}};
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
  return plan;
}

std::optional<std::string> ReadSource(host::FileServices& files, const SourcePlan& plan, uint64_t most) {
  if (plan.failure() != 0 || plan.critical || plan.kind != SourceKind::kRegular || !plan.readable.ok() ||
      plan.place.identity.size > most)
    return std::nullopt;
  host::Handle handle = host::kNoHandle;
  FileIdentity opened;
  if (!files.Open(plan.place, host::Access::kRead, handle, opened).ok()) return std::nullopt;
  std::string bytes;
  bool whole = opened.size <= most;
  try {
    char block[4096];
    for (size_t got = 1; whole && got != 0;) {
      whole = files.Read(handle, block, sizeof block, got).ok() && bytes.size() + got <= most;
      if (whole) bytes.append(block, got);
    }
  } catch (const CriticalError&) {
    whole = false;
  }
  try {
    (void)files.Close(handle);  // only read from
  } catch (const CriticalError&) {
  }
  return whole ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

SourcePlan ForeseeSource(host::FileServices& files, std::string_view name) {
  SourcePlan plan;
  try {
    Plan(files, name, plan);
    if (plan.kind == SourceKind::kRegular) plan.readable = files.MayOpen(plan.place, host::Access::kRead);
  } catch (const CriticalError& critical) {
    plan.critical = critical;
  }
  return plan;
}
