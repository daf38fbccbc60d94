#include "rotate/source_opening.h"

#include "dos/dos_names.h"

namespace {

// Fills `opening` step by step, so that a hardware failure leaves in it
// what was found before.
void Foresee(std::string_view name, SourceOpening& opening) {
  opening.status = dos::ResolveDosName(name, dos::NameUse::kExisting, opening.path);
  opening.resolved = opening.status.ok();
  if (!opening.resolved) return;
  opening.identified = host::Files().IdentifyPath(opening.path, opening.identity).ok();
  if (!opening.identified || !opening.identity.regular) return;
  host::Handle handle = host::kNoHandle;
  opening.status = host::Files().OpenRead(opening.path, handle);
  if (opening.status.ok()) (void)host::Files().Close(handle);  // only read from, nothing to lose
}

}  // namespace

bool MayWaitForEver(const host::FileIdentity& identity) { return identity.fifo || identity.socket; }

host::DosStatus OpenSource(std::string_view name, host::Handle& handle) {
  handle = host::kNoHandle;
  std::string path;
  std::optional<host::FileIdentity> seen;
  const host::DosStatus resolved = dos::ResolveDosName(name, dos::NameUse::kExisting, path, seen);
  if (!resolved.ok()) return resolved;
  // Looked at before it is opened (by the resolver, where it looked): a
  // socket cannot be opened at all, and a pipe's writer would be let
  // through.  The copy judges the open handle again.
  host::FileIdentity identity;
  if (seen) identity = *seen;
  else if (!host::Files().IdentifyPath(path, identity).ok()) identity = {};
  if (MayWaitForEver(identity)) return {};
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
