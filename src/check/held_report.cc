/*
 * Words what was already learned about the targets, touching no screen itself. Each target gets a
 * line from its look and the set of entries whose bytes it holds; a pair gets a second line and,
 * if mixed, a third. With the no-repeat setting, the entries up are passed through EntryTaken to
 * tell what a run would take.
 */
#include "check/held_report.h"

#include <vector>

#include "ground/shown_text.h"
#include "host/clock.h"

namespace {

// The entries of `entries`, lowest first.
std::vector<int16_t> Slots(EntrySet entries) {
  std::vector<int16_t> slots;
  for (int16_t slot = 1; slot <= MaxEntries; ++slot)
    if (Holds(entries, slot)) slots.push_back(slot);
  return slots;
}

// "entry 4" or "entries 4 and 6" or "entries 2, 4 and 6".
std::string Numbers(const std::vector<int16_t>& slots) {
  // The separator goes before each number but the first, and is " and " before the last: 2, 4, 6
  // gives "entries 2, 4 and 6". An empty list would leave "entries " with no number, so callers
  // pass at least one.
  std::string text = slots.size() == 1 ? "entry " : "entries ";
  for (size_t i = 0; i < slots.size(); ++i)
    text.append(i == 0 ? "" : i + 1 == slots.size() ? " and " : ", ").append(std::to_string(slots[i]));
  return text;
}

std::string Shown(const HeldScreen& screen, std::string_view workingDirectory) {
  // A name that did not resolve has no host path to show, so the DOS name stands in.
  return screen.plan.resolved.ok() ? ShownHostPath(screen.plan.place.path, workingDirectory)
                                   : ShownDosName(screen.name);
}

std::string Since(const HeldScreen& screen) {
  const int64_t seconds = screen.plan.place.identity.changed.tv_sec;
  return ", since " + host::LocalDateTime(&seconds);
}

// One target's line.
std::string ScreenLine(const RotationListRecord& list, const HeldScreen& screen, std::string_view workingDirectory) {
  std::string line = "now " + Shown(screen, workingDirectory);
  // Only a screen that was read goes past the switch, so the entries and the time of change are
  // not used for the other looks.
  switch (screen.look) {
    case HeldLook::kMissing:
      return line + " is not there: it holds no entry\n";
    case HeldLook::kNotAFile:
      return line + " is not a regular file: what it holds is not known\n";
    case HeldLook::kUnreadable:
      return line + " cannot be read, or an entry's screen of its size cannot: what it holds is not known\n";
    case HeldLook::kRead:
      break;
  }
  const std::vector<int16_t> slots = Slots(screen.entries);
  if (slots.empty()) return line + " holds none of the entries" + Since(screen) + "\n";
  // Entries with equal bytes cannot be told apart, so the lowest is named in full and the others
  // follow by number.
  line += " holds " + ShownEntry(list, slots.front());
  if (slots.size() > 1) line += ", the same bytes as " + Numbers({slots.begin() + 1, slots.end()});
  return line + Since(screen) + "\n";
}

// Which entry a run takes for a draw of each entry that is up.
std::string NoRepeatLine(const RotationListRecord& list, const HeldEntries& held) {
  const std::string with = "now with " + std::string(kNoRepeatVariable) + " set, ";
  const std::vector<int16_t> up = Slots(held.Held());
  if (up.empty())
    return with + "a run takes the entry it draws: no entry is up" + (held.pair ? " on both screens" : "") + "\n";
  std::string line = with + "a run that draws ";
  for (size_t i = 0; i < up.size(); ++i) {
    // Getting the drawn slot back means there was no other entry to move to, which is worded as
    // keeping it.
    const int16_t taken = EntryTaken(up[i], held.Held(), list.EntryCount);
    line += (i == 0 ? "" : ", or ") + Numbers({up[i]}) +
            (taken == up[i] ? " keeps it, as no other entry has other screens"
                            : " takes " + Numbers({taken}) + " instead");
  }
  return line + "\n";
}

}  // namespace

std::string NowReport(const RotationListRecord& list, bool loaded, const HeldEntries& held, bool noRepeat,
                      std::string_view workingDirectory) {
  if (!loaded) return "now no target is looked at: a run fails or stops while it reads the list\n";
  std::string report = ScreenLine(list, held.first, workingDirectory);
  if (held.pair) report += ScreenLine(list, held.second, workingDirectory);
  if (held.Mixed())
    report += "now the pair is mixed: its two screens hold different entries, so no entry is up on both\n";
  if (noRepeat) report += NoRepeatLine(list, held);
  return report;
}
