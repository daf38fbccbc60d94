#include "rotate/held_entry.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "ground/shown_text.h"
#include "host/process.h"
#include "rotate/rotate_screens.h"

namespace {

constexpr size_t kCompareBlock = 4096;
using Block = std::array<unsigned char, kCompareBlock>;

// Up to a block from `handle`, in as many reads as it takes: a file system
// may hand out a read in pieces.  False when a read fails.
bool ReadBlock(host::FileServices& files, host::Handle handle, Block& block, size_t& got) {
  got = 0;
  while (got < block.size()) {
    size_t piece = 0;
    if (!files.Read(handle, block.data() + got, block.size() - got, piece).ok()) return false;
    if (piece == 0) break;
    got += piece;
  }
  return true;
}

// The two open files hold the same bytes; false too when a read fails.
bool SameBytes(host::FileServices& files, host::Handle a, host::Handle b) {
  Block one, other;
  for (;;) {
    size_t gotOne = 0, gotOther = 0;
    if (!ReadBlock(files, a, one, gotOne) || !ReadBlock(files, b, other, gotOther)) return false;
    if (gotOne != gotOther || std::memcmp(one.data(), other.data(), gotOne) != 0) return false;
    if (gotOne < kCompareBlock) return true;
  }
}

// A file opened for reading through its place, closed with it.
class OpenedFile {
 public:
  OpenedFile(host::FileServices& files, const host::Place& place) : files_(files) {
    FileIdentity opened;
    ok_ = files.Open(place, host::Access::kRead, handle_, opened).ok() && opened.regular;
  }
  ~OpenedFile() {
    if (handle_ != host::kNoHandle) (void)files_.Close(handle_);  // only read from
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  bool ok() const { return ok_; }
  host::Handle handle() const { return handle_; }

 private:
  host::FileServices& files_;
  host::Handle handle_ = host::kNoHandle;
  bool ok_ = false;
};

// The target's first block, read once for all the sources of its size:
// most sources that differ differ there, and need no second open of it.
struct FirstBlock {
  bool read = false;   // tried
  bool whole = false;  // read without a failure
  Block bytes;
  size_t got = 0;
};

// Whether the files of `target` and `source` (of one size) hold the same
// bytes; false too when a read fails.  Nullopt where either cannot be
// opened.  The target's first block is read once, into `first`; a source
// whose first block is the same is compared on from the start, both files
// opened afresh.
std::optional<bool> SameScreen(host::FileServices& files, const host::Place& target, const host::Place& source,
                               FirstBlock& first) {
  if (!first.read) {
    first.read = true;
    const OpenedFile opened(files, target);
    if (!opened.ok()) return std::nullopt;
    first.whole = ReadBlock(files, opened.handle(), first.bytes, first.got);
  }
  const OpenedFile other(files, source);
  if (!other.ok()) return std::nullopt;
  Block block;
  size_t got = 0;
  if (!first.whole || !ReadBlock(files, other.handle(), block, got)) return false;
  if (got != first.got || std::memcmp(block.data(), first.bytes.data(), got) != 0) return false;
  if (got < kCompareBlock) return true;
  const OpenedFile one(files, target), again(files, source);
  if (!one.ok() || !again.ok()) return std::nullopt;
  return SameBytes(files, one.handle(), again.handle());
}

// What each name resolved to, so that none is resolved twice.
using Plans = std::map<std::string, SourcePlan, std::less<>>;

const SourcePlan& PlanOf(host::FileServices& files, const std::string& name, Plans& plans) {
  auto known = plans.find(name);
  if (known == plans.end()) known = plans.emplace(name, PlanSource(files, name)).first;
  return known->second;
}

bool RegularFile(const SourcePlan& plan) { return plan.resolved.ok() && plan.kind == SourceKind::kRegular; }

// Compares target `held` with `sources`' slots 1 to `last`.
void Compare(host::FileServices& files, const EntrySlots& sources, int16_t last, Plans& plans, HeldScreen& held) {
  held.plan = PlanOf(files, held.name, plans);
  const SourcePlan& target = held.plan;
  if (!target.resolved.ok() || !target.place.present) {
    held.look = target.place.refused ? HeldLook::kUnreadable : HeldLook::kMissing;
    return;
  }
  if (target.kind != SourceKind::kRegular) {
    held.look = HeldLook::kNotAFile;
    return;
  }
  held.look = HeldLook::kRead;
  FirstBlock first;
  for (int16_t slot = 1; slot <= last; ++slot) {
    const std::string& name = sources[static_cast<size_t>(slot)];
    if (name.empty()) continue;
    const SourcePlan& source = PlanOf(files, name, plans);
    if (!RegularFile(source) || source.place.identity.size != target.place.identity.size) continue;
    const std::optional<bool> same = SameFile(source.place.identity, target.place.identity)
                                         ? true
                                         : SameScreen(files, target.place, source.place, first);
    if (!same) {
      held.look = HeldLook::kUnreadable;
      held.entries = 0;
      return;
    }
    if (*same) held.entries |= EntrySet{1} << slot;
  }
}

void CompareSafely(host::FileServices& files, const EntrySlots& sources, int16_t last, Plans& plans,
                   HeldScreen& held) {
  try {
    Compare(files, sources, last, plans, held);
  } catch (const CriticalError&) {  // what a run's copy meets there is its own
    held.look = HeldLook::kUnreadable;
    held.entries = 0;
  }
}

}  // namespace

bool NoRepeatChosen() { return host::EnvironmentSet(kNoRepeatVariable.data()); }

HeldEntries FindHeldEntries(host::FileServices& files, const RotationListRecord& list) {
  HeldEntries found;
  const int16_t last = CanDrawEntry(list.EntryCount) ? LastDrawnSlot(list.EntryCount) : int16_t{0};
  Plans plans;
  found.first.name = list.FirstTarget;
  CompareSafely(files, list.FirstSources, last, plans, found.first);
  found.pair = list.SecondTarget != list.FirstTarget || list.SecondSources != list.FirstSources;
  if (!found.pair) {
    found.second = found.first;
    return found;
  }
  found.second.name = list.SecondTarget;
  CompareSafely(files, list.SecondSources, last, plans, found.second);
  return found;
}

int16_t EntryTaken(int16_t drawn, EntrySet held, float entryCount) {
  const int16_t last = LastDrawnSlot(entryCount);
  int16_t slot = drawn;
  while (Holds(held, slot)) {
    slot = slot >= last ? int16_t{1} : static_cast<int16_t>(slot + 1);
    if (slot == drawn) break;
  }
  return slot;
}

std::string ShownEntry(const RotationListRecord& list, int16_t slot) {
  const uint32_t line = list.Places[static_cast<size_t>(EntryField(slot))].line;
  // A count that is no whole number may draw the entry after the last one read.
  if (line == 0) return "entry " + std::to_string(slot) + ", which the list does not have";
  std::string name = list.FirstSources[static_cast<size_t>(slot)];
  if (const ModeKeyword* mode = KnownModeKeyword(list.ModeKeyword); mode && name.ends_with(mode->firstExtension))
    name.resize(name.size() - mode->firstExtension.size());
  return "entry " + std::to_string(slot) + ", " + ShownDosName(name) + " (line " + std::to_string(line) + ")";
}
