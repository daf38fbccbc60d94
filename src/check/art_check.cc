/*
 * Judges the screens of a list's entries and words what a caller would see go wrong. SeeScreen
 * turns one file's bytes into a ScreenArt: the findings that file earns by itself, its sizes,
 * whether it shows anything, and a digest. CheckArt then works from those results alone, without
 * the bytes, and adds what only a comparison can tell: the two screens of an entry far apart in
 * size, and entries that share a screen. SeeScreen therefore has to run first; a screen whose art
 * is unset is passed over. No state is kept between calls.
 */
#include "check/art_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>

#include "check/art_screen.h"
#include "check/findings.h"
#include "check/sauce.h"
#include "check/utf8_text.h"
#include "ground/cp437.h"

namespace {

std::string Times(size_t n) { return n == 2 ? "twice" : std::to_string(n) + " times"; }

std::string ByItsRecord(bool fromSauce) { return fromSauce ? " (by its SAUCE record)" : ""; }

// The record's texts that name the art, where it gives them.
std::string SauceNames(const SauceRecord& sauce) {
  std::string names;
  const auto add = [&](std::string_view field, const std::string& value) {
    if (value.empty()) return;
    names += (names.empty() ? "" : ", ") + std::string(field) + " " + ShownDosName(value);
  };
  // The quotes go on only around a title that is there; a quoted empty title would not be empty,
  // and add would list it.
  add("title", sauce.title.empty() ? "" : "\"" + sauce.title + "\"");
  add("author", sauce.author);
  add("group", sauce.group);
  add("font", sauce.font);
  return names.empty() ? "" : " (" + names + ")";
}

// Needs split.sauce to be set. The byte count given to truncate is the size of the art alone, so
// the command cuts the record and its comments together.
std::string SauceText(const SaucedFile& split) {
  std::string text = "ends in a SAUCE record" + SauceNames(*split.sauce);
  if (split.commentLines > 0) text += " and " + Quantity(split.commentLines, "line") + " of comments";
  return text +
         ": some boards send it to callers, who then see its text after the art; keep the art alone, its "
         "first " +
         Quantity(split.art.size(), "byte") + " (truncate -s " + std::to_string(split.art.size()) + " FILE)";
}

std::string Utf8TextFinding(std::string_view art, const Utf8Text& utf8) {
  // DecodeUtf8 moves end past the character it reads, so first to end spans exactly the first
  // character beyond ASCII, whatever its length.
  size_t end = utf8.first;
  DecodeUtf8(art, end);
  const std::string_view first = art.substr(utf8.first, end - utf8.first);
  return "is UTF-8, not code page 437: a caller's terminal shows each of its " + Quantity(utf8.characters, "character") +
         " beyond ASCII as two or three others (the first, " + ShownHostText(first) + ", as " + ShownDosName(first) +
         "); convert it: iconv -f UTF-8 -t CP437";
}

// The line feeds in `art` that no CR comes before.
size_t BareLineFeeds(std::string_view art) {
  size_t bare = 0;
  // The step past each hit keeps find from returning the same LF again, and the test for 0 keeps
  // art[at - 1] inside the text. "a\r\nb\n" gives 1: the LF at 2 follows a CR, the one at 4
  // follows 'b'.
  for (size_t at = 0; (at = art.find('\n', at)) != std::string_view::npos; ++at)
    if (at == 0 || art[at - 1] != '\r') ++bare;
  return bare;
}

// The checks are independent, so one file can earn several findings, in this fixed order. The
// texts spell out 80 columns and 25 rows; they must change along with kArtColumns and kArtRows.
std::vector<std::string> FindingsOf(std::string_view file, const SaucedFile& split, const ArtMeasure& measure) {
  std::vector<std::string> findings;
  const std::string_view fix =
      ": a caller is shown a blank screen; draw the screen into it, or take the entry out "
      "of the list";
  if (!measure.shows) findings.push_back((file.empty() ? "is empty" : "shows nothing but blanks") + std::string(fix));
  if (measure.width > kArtColumns)
    findings.push_back("is " + Quantity(measure.width, "column") + " wide" + ByItsRecord(measure.widthFromSauce) +
                       ": a caller's 80-column terminal wraps each row past column 80 onto the next, and some "
                       "boards cut it there; keep it to 80 columns");
  if (measure.height > kArtRows) {
    // Cannot wrap below zero, as the height is already known to be greater. With a limit of 25, 27
    // rows lose 2.
    const uint64_t lost = measure.height - kArtRows;
    findings.push_back("is " + Quantity(measure.height, "row") + " tall" + ByItsRecord(measure.heightFromSauce) +
                       ": its first " + (lost == 1 ? std::string("row scrolls") : Quantity(lost, "row") + " scroll") +
                       " off a caller's 25-row screen before the last is shown; keep it to 25 rows");
  }
  if (const size_t bare = BareLineFeeds(split.art); bare > 0)
    findings.push_back("has " + Quantity(bare, "line") +
                       " ending in LF alone: a caller's terminal takes LF one row "
                       "down without going back to column 1, so the lines after it step to the right; save it with CR "
                       "LF line ends (unix2dos)");
  if (split.sauce) findings.push_back(SauceText(split));
  if (const Utf8Text utf8 = ReadAsUtf8(split.art); utf8.utf8) findings.push_back(Utf8TextFinding(split.art, utf8));
  return findings;
}

std::string PairText(const ScreenArt& smaller, const ScreenFile& larger) {
  return "holds " + Quantity(smaller.artBytes, "byte") + " of art, and " + larger.name +
         ", the entry's other screen, " + std::to_string(larger.art->artBytes) + ", more than " +
         std::to_string(kPairSizeFactor) +
         " times as many: callers shown the one see another screen than those "
         "shown the other; make sure both are the same screen";
}

std::string SameBytesText(const EntryScreens& first, bool second, size_t holders) {
  const ScreenFile& file = second ? *first.second : first.first;
  return "holds the same bytes as entry " + std::to_string(first.entry) + "'s " + file.name +
         ": that screen is drawn " + Times(holders) +
         " as often as a screen of one entry; make it a screen of its own, or take the entry out "
         "of the list";
}

}  // namespace

// Words are read in the machine's own byte order, so digests are for comparing within one run, not
// for storing or exchanging.
std::array<uint64_t, 2> ContentDigest(std::string_view bytes) {
  // Four lanes over 32-byte blocks, each taking one 8-byte word of a block
  // and none waiting for another, so that a block costs the time of one
  // lane; the last block padded with zeros.  Then two halves, each folding
  // all four lanes in its own way, the size, and a final mix that spreads
  // every bit over the whole half.
  constexpr uint64_t kFirst = 0x9E3779B185EBCA87, kSecond = 0xC2B2AE3D27D4EB4F;
  // Each step can be undone (a shift folded in, a product with an odd number), so two different
  // inputs never mix to the same value.
  const auto mix = [](uint64_t h) {
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCD;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53;
    return h ^ (h >> 33);
  };
  uint64_t lane0 = kFirst + kSecond, lane1 = kSecond, lane2 = 0, lane3 = 0 - kFirst;
  const auto round = [](uint64_t lane, const char* word) {
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for a
    // 64-bit word.
    uint64_t value = 0;
    std::memcpy(&value, word, sizeof value);
    return std::rotl(lane + value * kSecond, 31) * kFirst;
  };
  const auto take = [&](const char* block) {
    lane0 = round(lane0, block);
    lane1 = round(lane1, block + 8);
    lane2 = round(lane2, block + 16);
    lane3 = round(lane3, block + 24);
  };
  const size_t whole = bytes.size() / 32 * 32;
  for (size_t at = 0; at < whole; at += 32) take(bytes.data() + at);
  // For 40 bytes, whole is 32 and the last 8 go in with 24 zeros. A size that is a multiple of 32,
  // or 0, adds no padded block.
  if (whole < bytes.size()) {
    char last[32] = {};
    std::memcpy(last, bytes.data() + whole, bytes.size() - whole);
    take(last);
  }
  uint64_t a = std::rotl(lane0, 1) + std::rotl(lane1, 7) + std::rotl(lane2, 12) + std::rotl(lane3, 18);
  uint64_t b = mix(lane0 ^ mix(lane1 ^ mix(lane2 ^ mix(lane3))));
  // The size tells apart contents that padding makes alike, such as "a" and "a" followed by a zero
  // byte.
  a = mix(a ^ bytes.size());
  b = mix(b ^ bytes.size() * kFirst);
  return {a, b};
}

ScreenArt SeeScreen(std::string_view file) {
  const SaucedFile split = SplitSauce(file);
  // Measured on the whole file, not on split.art, because width and height may come from the SAUCE
  // record.
  const ArtMeasure measure = MeasureArt(file);
  return {FindingsOf(file, split, measure), split.art.size(), measure.shows, file.size(), ContentDigest(file)};
}

// Works in two passes: the holders of every content must be known before the first finding is
// worded, because its text gives their total number.
std::vector<ArtFinding> CheckArt(const std::vector<EntryScreens>& entries) {
  // For the first screens and the second, the entries (by index) whose
  // screen shows a caller each content, by its size and digest.
  using Content = std::pair<uint64_t, std::array<uint64_t, 2>>;
  // Null when the entry has no second screen or the screen has no art; callers test for it before
  // use.
  const auto screenOf = [&](size_t i, int which) -> const ScreenFile* {
    const ScreenFile* file = which == 0 ? &entries[i].first : entries[i].second ? &*entries[i].second : nullptr;
    return file != nullptr && file->art ? file : nullptr;
  };
  // First and second screens are kept apart, so a first screen equal to another entry's second is
  // not reported. Indexes are added in ascending order, which makes front() the earliest holder.
  std::map<Content, std::vector<size_t>> holders[2];
  for (size_t i = 0; i < entries.size(); ++i)
    for (int which = 0; which < 2; ++which)
      if (const ScreenFile* file = screenOf(i, which); file != nullptr && file->art->shows)
        holders[which][{file->art->size, file->art->digest}].push_back(i);
  std::vector<ArtFinding> findings;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int16_t entry = entries[i].entry;
    for (int which = 0; which < 2; ++which)
      if (const ScreenFile* file = screenOf(i, which))
        for (const std::string& text : file->art->findings) findings.push_back({entry, which == 1, text});
    const ScreenFile* first = screenOf(i, 0);
    const ScreenFile* second = screenOf(i, 1);
    if (first != nullptr && second != nullptr && first->art->shows && second->art->shows) {
      // The finding goes to the smaller screen. With 4000 bytes in the first and 300 in the
      // second, firstSmaller is false and the finding is marked as the second's.
      const bool firstSmaller = first->art->artBytes < second->art->artBytes;
      const ScreenFile& smaller = firstSmaller ? *first : *second;
      const ScreenFile& larger = firstSmaller ? *second : *first;
      if (larger.art->artBytes > kPairSizeFactor * smaller.art->artBytes)
        findings.push_back({entry, !firstSmaller, PairText(*smaller.art, larger), false});
    }
    for (int which = 0; which < 2; ++which) {
      const ScreenFile* file = screenOf(i, which);
      if (file == nullptr || !file->art->shows) continue;
      // Never empty here: the first pass entered i under this same key and the same conditions.
      const std::vector<size_t>& same = holders[which][{file->art->size, file->art->digest}];
      // The earliest holder is not reported. If entries 2, 5 and 7 share a screen, 5 and 7 each
      // name entry 2 and say "3 times".
      if (same.front() != i)
        findings.push_back({entry, which == 1, SameBytesText(entries[same.front()], which == 1, same.size()), false});
    }
  }
  return findings;
}
