#include "rotate/source_opening.h"

#include "dos/dos_names.h"

namespace {

host::DosStatus Resolve(std::string_view name, std::string& path) {
  return dos::ResolveDosName(name, dos::NameUse::kExisting, path);
}

// Fills `opening` step by step, so that a hardware failure leaves in it
// what was found before.
void Foresee(std::string_view name, SourceOpening& opening) {
  opening.status = Resolve(name, opening.path);
  opening.resolved = opening.status.ok();
  if (!opening.resolved) return;
  opening.identified = host::Files().IdentifyPath(opening.path, opening.identity).ok();
  if (!opening.identified || !opening.identity.regular) return;
  host::Handle handle = host::kNoHandle;
  opening.status = host::Files().OpenRead(opening.path, handle);
  if (opening.status.ok()) (void)host::Files().Close(handle);  // only read from, nothing to lose
}

}  // namespace

host::DosStatus OpenSource(std::string_view name, host::Handle& handle) {
  std::string path;
  const host::DosStatus resolved = Resolve(name, path);
  if (!resolved.ok()) return resolved;
  return host::Files().OpenRead(path, handle);
}

SourceOpening ForeseeSourceOpening(std::string_view name) {
  SourceOpening opening;
  (void)host::LinkRefused();  // one met before is no concern of this source
  try {
    Foresee(name, opening);
  } catch (const host::CriticalError& critical) {
    opening.critical = critical;
  }
  if (!opening.resolved || !opening.identified || !opening.status.ok()) opening.refusedLink = host::LinkRefused();
  return opening;
}
