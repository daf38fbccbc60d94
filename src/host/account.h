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
/// and its supplementary groups from the account database, or, for a user
/// the database lacks, group `group` alone and no supplementary groups;
/// user, effective and saved IDs alike.  Returns an empty string once the
/// process can no longer act as root; else the call that failed and why
/// (the process may then be part changed and must not go on).
std::string TakeOnAccount(uid_t user, gid_t group);

}  // namespace host
