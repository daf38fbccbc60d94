// The utility's actual work: one entry of the loaded rotation list picked at
// random, and its two screens copied over the two targets.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/file_services.h"
#include "rotate/copy_file.h"
#include "rotate/random_source.h"
#include "rotate/target_lock.h"

/// What a run prints for each copy that fails.
constexpr std::string_view kCopyFailedLine = "Error Copying Files, Check your Config file.)";

/// What a run prints when its count lets no entry be drawn.
constexpr std::string_view kNoFilesLine = "No files to swap, Check your Config file.";

/// True when count `entryCount` lets a draw pass: N + 1, formed in
/// extended precision as all real arithmetic is, is above 1.
bool CanDrawEntry(float entryCount);

/// The slot of the entry a run copies: numbers r = FloorReal(x * 26) drawn
/// from `source` until 0 < r < N + 1, r rounded to an index.
/// CanDrawEntry(`entryCount`) must hold.  The run draws from RunRandom, a
/// replay of a run from a source of its own.
int16_t DrawEntry(RandomSource& source, float entryCount);

/// The highest slot DrawEntry may give for count `entryCount`: the last r
/// below N + 1, at most MaxEntries.  CanDrawEntry(`entryCount`) must hold.
int16_t LastDrawnSlot(float entryCount);

/// What a run's rotation did, for an unattended run's record.
struct Rotation {
  bool drawn = false;       ///< an entry was drawn
  int16_t slot = 0;         ///< its slot: the entry taken
  int16_t skipped = 0;      ///< the entry the clock drew, where the targets held it and the
                            ///< run took another (NoRepeatChosen); else 0
  int copies = 0;           ///< the copies tried, 0 to 2 (a hardware failure ends the run in one)
  int16_t results[2] = {};  ///< each copy's result
  CopyReport reports[2];    ///< what each copy met
};

/// Draws entry numbers until one lies in 1 to N, then, with the targets'
/// directories locked against other runs by `lock` (which the caller lets
/// go: an unattended run once its record is written; an ending signal that
/// comes once the first screen of a pair is up waits for it), where the draw
/// need not repeat (NoRepeatChosen, held_entry.h) takes the entry EntryTaken
/// gives for what the targets hold, and copies that
/// entry's first and second source over the first and second target
/// through `files`, printing kCopyFailedLine for each copy that fails (an
/// unattended run: its line on standard error).  A count whose N + 1,
/// formed in extended precision, is not above 1 (N of 0 or less, or a
/// positive N of 2^-64 or less) lets no draw pass: it prints kNoFilesLine
/// and copies nothing.  Prints at most two lines and never ends the run
/// itself; a hardware failure during a copy is raised and ends it.  What
/// it did goes into `rotation`, where given.
void RotateScreens(host::FileServices& files, TargetLock& lock, Rotation* rotation = nullptr);
