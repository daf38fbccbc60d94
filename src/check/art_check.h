// The art checks: what a caller would be shown of each entry's screens,
// found in their bytes, which the caller of these checks reads; warnings
// whose texts say what is wrong and what to do, to follow the screen's
// name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// More than this many times the bytes of art of the other screen of its
/// pair is a size that differs wildly.
constexpr uint64_t kPairSizeFactor = 8;

/// A screen as the checks keep it once it is read: what is found in it
/// alone, and what the checks across entries compare.
struct ScreenArt {
  std::vector<std::string> findings;  ///< on the screen alone, in their order
  uint64_t artBytes = 0;              ///< its art's (a SAUCE record left out)
  bool shows = false;                 ///< it shows a caller anything (ArtScreen::shows)
  uint64_t size = 0;                  ///< all its bytes'
  std::array<uint64_t, 2> digest{};   ///< of all its bytes (ContentDigest)
};

/// A 128-bit digest of `bytes`: two screens of the same size and digest
/// hold the same bytes (two that differ share one by chance about once in
/// 2^128; it is no cryptographic digest, and art made to collide would be
/// said to be the same, which only adds a warning).
std::array<uint64_t, 2> ContentDigest(std::string_view bytes);

/// Screen file `file` seen for the checks: its findings alone are that it
/// shows a caller nothing; it is wider than 80 columns or taller than 25
/// rows (MeasureArt); lines end in LF alone; it ends in a SAUCE record; it
/// is UTF-8, not code page 437.
ScreenArt SeeScreen(std::string_view file);

/// One screen of an entry, as read for the checks.
struct ScreenFile {
  std::string name;                  ///< as the findings show it (ShownDosName of the source)
  std::optional<ScreenArt> art;      ///< none where it could not be read
  std::optional<std::string> bytes;  ///< its bytes, kept only for a screen to be shown (--show)
};

/// An entry's screens: the first copy's source, and the second copy's where
/// the mode copies two files (BOTH).
struct EntryScreens {
  int16_t entry = 0;  ///< its slot, 1 to 25
  ScreenFile first;
  std::optional<ScreenFile> second;
};

/// A finding on one screen of an entry.
struct ArtFinding {
  int16_t entry = 0;
  bool second = false;  ///< on the entry's second screen, else on its first
  std::string text;
  bool ownScreen = true;  ///< what a caller shown this screen meets, not how it stands beside the others
};

/// The findings on the screens of one list's `entries`, in their order:
/// each screen's own (SeeScreen); the smaller of an entry's two
/// screens that show something where the other holds more than
/// kPairSizeFactor times its bytes of art; and a screen that holds the same
/// bytes as the same screen of an earlier entry, which is then drawn as
/// often as all the entries that hold it.
std::vector<ArtFinding> CheckArt(const std::vector<EntryScreens>& entries);
