// The accounts a run acts for: root, or the account it takes on.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace host {

/// True while the process's effective user is root.
bool RunsAsRoot();
/// The process's effective user.
uid_t EffectiveUser();

/// Why TakeOnAccount refused a user the account database lacks.
constexpr std::string_view kNoAccount = "it has no account in the account database";

/// Takes on for good `user`'s identity and groups: "", or why not (kNoAccount: nothing changed; else: stop).
std::string TakeOnAccount(uid_t user);

}  // namespace host
