// Whose list a run as root reads.
//
// A list names the files a run overwrites, so a run as root does no more
// than the list's owner could: a list of another account's is read as that
// account, and a list of root's that another account may change is not
// read at all.  The rule and its reasons: docs/decisions.md.
#pragma once

#include <string_view>

#include "host/file_services.h"

/// For a run as root, before the first byte of the open regular file
/// `handle` of `identity` (host path `path`) is read as a list: takes on
/// its owner's identity when another account owns it.  Raises
/// kPathFileAccessError, after one line on standard error that says why,
/// when root owns it and another account may write it, or when the owner's
/// identity cannot be taken.  Any other run, and any other file, is read as
/// it stands.
void ActForListOwner(host::Handle handle, const host::FileIdentity& identity, std::string_view path);
