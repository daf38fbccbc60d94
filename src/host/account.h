// The accounts a run acts for: root, or the account it takes on.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

/// True while the process's effective user is root.
bool RunsAsRoot();
/// The process's effective user.
uid_t EffectiveUser();

/// Takes on, for good, the identity of account `user`: its primary group
/// and its supplementary groups from the account database; user, effective
/// and saved IDs alike.  Returns an empty string once the process can no
/// longer act as root; else why not: the user has no account (nothing is
/// changed), or the call that failed (the process may then be part changed
/// and must not go on).
std::string TakeOnAccount(uid_t user);

}  // namespace host
