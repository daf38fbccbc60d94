// Whose list a run as root reads.
//
// A list names the files a run overwrites, so a run as root does no more
// than whoever could have made the list what it is: a list of another
// account's is read as that account, where no third account could have
// linked it in, and a list of root's is read only where root alone could
// have changed it, the list and every directory above it.  The rule and
// its reasons: docs/decisions.md.
#pragma once

#include <string>

#include "host/file_services.h"
#include "list/list_file.h"

/// For a run as root, before the first byte of open list `list` is read:
/// takes on its owner's identity when another account owns it (the places
/// let go first).  Returns an empty text, or why the list is refused, and
/// what to do: it is another account's file in a directory that a third
/// may have linked it into (as MayUseFile judges), or its owner has no
/// account, or its identity cannot be taken (the process must then not go
/// on), or root owns it but another account
/// may write it or a directory above it, or such a directory is not
/// root's.  Any other run, and a device, reads the list as it stands.
std::string ActForListOwner(host::FileServices& files, const ListFileRecord& list);
