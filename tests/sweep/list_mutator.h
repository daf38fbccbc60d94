// The bad list files of the sweep: real lists and the field reader's
// awkward cases, or lists composed from tables of counts, keywords and
// names of the screen kit (sweep_kit.h), each mutated a few times.
//
// The mutations work on bytes (a byte changed, inserted or dropped, a
// token put in, the data cut short), on lines (swapped, doubled, dropped,
// joined by a comma, quoted, padded with blanks and tabs) and on the whole
// file (CR LF turned into LF or CR alone, a Ctrl-Z put in).  The same seed
// and number always give the same list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sweep {

/// List file number `index` of the sweep with `seed`, made from `bases`
/// (real lists) or composed.  `attempt` gives another list for the same
/// number, for one that was refused.
std::string MakeList(uint64_t seed, uint64_t index, int attempt, const std::vector<std::string>& bases);

/// False when `list` holds, in any letter case, AUX, COM, PRN or LPT: the
/// device names that would reach the host's serial ports or printers.
bool AvoidsHardwareDevices(std::string_view list);

}  // namespace sweep
