// The accounts a run acts for: root, or the account it takes on.
#pragma once

#include <sys/types.h>

namespace host {

/// True while the process's effective user is root.
bool RunsAsRoot();
/// The process's effective user.
uid_t EffectiveUser();

}  // namespace host
