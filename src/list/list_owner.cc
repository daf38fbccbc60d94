#include "list/list_owner.h"

#include <string>

#include "ground/raise.h"
#include "host/account.h"
#include "host/standard_output.h"

namespace {

[[noreturn]] void Refuse(std::string_view path, const std::string& why) {
  host::WriteProgramError(std::string(path) + ": list refused: " + why);
  RaiseFailure(FailureCode::kPathFileAccessError);
}

}  // namespace

void ActForListOwner(host::Handle handle, const host::FileIdentity& identity, std::string_view path) {
  if (!identity.regular || !host::RunsAsRoot()) return;
  if (identity.owner != 0) {
    const std::string failed = host::TakeOnAccount(identity.owner, identity.group);
    if (!failed.empty())
      Refuse(path, "the identity of its owner (user " + std::to_string(identity.owner) + ") cannot be taken on (" +
                       failed + ")");
    return;
  }
  bool others = false;
  const host::DosStatus status = host::Files().WritableByOthers(handle, others);
  if (!status.ok()) Refuse(path, "who may write it cannot be read");
  if (others)
    Refuse(path, "root owns it but another account may write it (a group or other write bit, or an entry of its "
                 "access control list); a run as root reads only a list that root alone may change");
}
