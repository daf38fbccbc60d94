// The accounts a run acts for: root, or the account it takes on.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

/// True while the process's effective user is root.
bool RunsAsRoot();
/// The process's effective user.
uid_t EffectiveUser();

/// Takes on for good account `user`'s identity and groups; "" once root is gone, else why not
/// (no account: nothing changed; a call that failed: the process must not go on).
std::string TakeOnAccount(uid_t user);

}  // namespace host
