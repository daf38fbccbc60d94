// A caller's ANSI terminal fed a screen file's art: an 80-column, 25-row
// screen of code page 437 cells, and how far the art reaches on it.
//
// It acts on CR, LF (a row down, the column kept), backspace and tab, and
// on the control sequences that BBS art uses: ESC [ with the cursor moves
// A B C D H f, s and u (save and restore the cursor), J and K (erase, in
// the pen's colours; 2J also homes the cursor) and m (the 16 colours, bold
// as bright, blink, reverse and concealed).  Every other sequence is read
// to its end and skipped; NUL and BEL show nothing; every other byte is a
// character.  A character in column 80 leaves the cursor there until the
// next one, which begins the next row; a line feed on the bottom row
// scrolls the screen up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

constexpr unsigned kArtColumns = 80;
constexpr unsigned kArtRows = 25;

struct ArtCell {
  uint8_t glyph = ' ';       ///< code page 437
  uint8_t attribute = 0x07;  ///< the PC's: foreground 0-15, background 0-7, bit 7 blink
};

using ArtRow = std::array<ArtCell, kArtColumns>;

struct ArtScreen {
  std::array<ArtRow, kArtRows> rows{};  ///< the screen once the art is shown, top row first
  uint64_t width = 0;                   ///< the columns the art writes characters to, from column 1
  uint64_t height = 0;                  ///< the rows it writes characters to, from the first (those that
                                        ///< scrolled off counted); a line end after the last is not
  bool shows = false;                   ///< it put a character other than a blank, or a background other
                                        ///< than black, on some cell
};

/// How the screen is fed.
struct ArtFeed {
  bool asText = false;      ///< a text measured as written: rows have no right edge, and
                            ///< LF also goes back to column 1 (a terminal wraps the first
                            ///< and steps the second); cells past column 80 are not kept,
                            ///< but what they show counts
  bool iceColours = false;  ///< bit 7 of an attribute is a bright background, not blink
};

/// The screen once `art` (the art proper: no SAUCE) is shown on it, from a
/// blank screen in light grey on black with the cursor at the top left.
ArtScreen ShowArt(std::string_view art, const ArtFeed& feed);

/// A screen file's art measured.
struct ArtMeasure {
  uint64_t width = 0;           ///< in columns
  uint64_t height = 0;          ///< in rows
  bool widthFromSauce = false;  ///< given by the file's SAUCE record, not measured
  bool heightFromSauce = false;
  bool shows = false;  ///< it shows a caller anything (ArtScreen::shows)
};

/// Measures the art of screen file `file`: its width and height are a
/// SAUCE record's TInfo1 and TInfo2 where it is of character art and gives
/// them; else they are measured on the screen: as a text for art without
/// an ESC (written line by line), as a terminal shows it for art with one
/// (ANSI editors save a full row without a line end, letting it wrap, so
/// that its bytes cannot tell a longer line from two rows).
ArtMeasure MeasureArt(std::string_view file);
