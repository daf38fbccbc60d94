// What --now says: which entry each target of a list holds now, told by
// its bytes, and since when; and, where the draw need not repeat, which
// entry a run then takes in place of the one that is up.
#pragma once

#include <string>
#include <string_view>

#include "list/rotation_list.h"
#include "rotate/held_entry.h"

/// What --now prints for `list` (`loaded`: read whole), whose targets hold
/// `held`, host paths shown from `workingDirectory`; with `noRepeat`, which
/// entry a run takes for a draw of each entry that is up.
std::string NowReport(const RotationListRecord& list, bool loaded, const HeldEntries& held, bool noRepeat,
                      std::string_view workingDirectory);
