// Fuzz target: the art of a screen file, as kestrune-check reads it.
//
// The input is a screen file's bytes: measured (MeasureArt), checked alone
// (SeeScreen) and as the first screen of one entry beside a second
// made of its second half, and an entry with its first half (CheckArt),
// and previewed (PreviewArt).  Defects besides crashes and hangs: ANSI art
// without SAUCE measured wider than 80 columns; a measure that is not the
// screen's (ShowArt's) where no SAUCE gives the size; a preview that is not 25
// lines of 80 characters in valid UTF-8, with no control byte but the ESC
// of its SGR sequences and the line feeds, each line ending with the
// colours reset.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/art_check.h"
#include "check/art_preview.h"
#include "check/art_screen.h"
#include "check/sauce.h"
#include "fuzz_outcome.h"
#include "ground/cp437.h"

namespace {

// Checks one line of the preview: SGR sequences and 80 characters.
void CheckLine(std::string_view line) {
  constexpr std::string_view kReset = "\x1b[0m";
  fuzz::Expect(line.size() >= kReset.size() && line.substr(line.size() - kReset.size()) == kReset,
               "each line ends with the colours reset");
  size_t characters = 0;
  for (size_t at = 0; at < line.size();) {
    if (line[at] == '\x1b') {
      const size_t end = line.find('m', at);
      fuzz::Expect(end != std::string_view::npos && line.substr(at, 2) == "\x1b[", "an escape begins an SGR");
      for (size_t i = at + 2; i < end; ++i)
        fuzz::Expect((line[i] >= '0' && line[i] <= '9') || line[i] == ';', "an SGR holds numbers alone");
      at = end + 1;
      continue;
    }
    const char32_t c = DecodeUtf8(line, at);
    fuzz::Expect(c < kStrayByte, "the preview is UTF-8");
    fuzz::Expect(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F), "the preview sends no control character");
    ++characters;
  }
  fuzz::Expect(characters == kArtColumns, "each line holds 80 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const ArtMeasure measure = MeasureArt(file);
  const SaucedFile split = SplitSauce(file);
  if (!split.sauce && split.art.find('\x1b') != std::string_view::npos)
    fuzz::Expect(measure.width <= kArtColumns, "ANSI art is measured on the wrapping screen");
  if (!measure.widthFromSauce && !measure.heightFromSauce) {
    const bool text = split.art.find('\x1b') == std::string_view::npos;
    const ArtScreen screen =
        ShowArt(split.art, {.asText = text, .iceColours = split.sauce && IceColours(*split.sauce)});
    fuzz::Expect(measure.width == screen.width && measure.height == screen.height && measure.shows == screen.shows,
                 "the art is measured as the screen shows it");
  }
  const ScreenArt art = SeeScreen(file);
  const ScreenArt half = SeeScreen(file.substr(size / 2));
  CheckArt({{1, {"A.bbs", art, {}}, ScreenFile{"A.scr", half, {}}},
            {2, {"B.bbs", SeeScreen(file.substr(0, size / 2)), {}}, std::nullopt}});

  const std::string preview = PreviewArt(file);
  std::string_view rest = preview;
  size_t lines = 0;
  for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1), ++lines)
    CheckLine(rest.substr(0, end));
  fuzz::Expect(rest.empty() && lines == kArtRows, "the preview is 25 lines, each ended by a line feed");
  return 0;
}
