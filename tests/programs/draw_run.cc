// Draws the picture of a run for the README: the built kestrune on the
// terminal harness, started below a shell session's old text with a list
// saved with LF line ends, caught while its report waits at the key prompt.
// The screen's cells, with their glyphs and colours, are written out as SVG.
//
//   draw_run OUTPUT.svg
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/vterm_harness.h"

namespace {

// Sizes in SVG units. A screen of 80 by 25 cells would come out as 80 * 9 + 24 = 744 wide and 25 *
// 18 + 24 = 474 high.
constexpr int kCellWidth = 9, kCellHeight = 18, kMargin = 12;

// The PC's 16 colours, as a VGA card shows them; then the terminal's own.
const char* const kPalette[16] = {"#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa",
                                  "#00aaaa", "#aaaaaa", "#555555", "#ff5555", "#55ff55", "#ffff55",
                                  "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};
const char* const kDefaultForeground = "#d8d8d8";
const char* const kDefaultBackground = "#242424";

// An index outside 0 to 15, as for a cell in the terminal's default colour, gets the fallback, so
// the palette is never read out of range.
const char* Colour(int index, const char* fallback) { return index < 0 || index > 15 ? fallback : kPalette[index]; }

// Encodes in one, two or three bytes, which covers code points up to U+FFFF. The full block
// U+2588, for one, becomes E2 96 88.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Replaces the characters that XML would take for markup. Quotes can stay, as the result is used
// only as element text, not inside an attribute.
std::string Escaped(char32_t c) {
  switch (c) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    default: return Utf8(c);
  }
}

// Each row's backgrounds as rectangles, then its glyphs in runs of one colour.
std::string Svg(const test::TerminalEmulator& screen) {
  const int width = screen.columns() * kCellWidth + 2 * kMargin;
  const int height = screen.rows() * kCellHeight + 2 * kMargin;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" " +
                    "font-size=\"15\">\n<rect width=\"100%\" height=\"100%\" rx=\"6\" fill=\"" +
                    kDefaultBackground + "\"/>\n";
  // The harness counts rows and columns from 1, hence the subtractions wherever a position is
  // worked out.
  for (int row = 1; row <= screen.rows(); ++row) {
    const int y = kMargin + (row - 1) * kCellHeight;
    // The loop has no step of its own: the first cell always matches itself, so end moves on by at
    // least one.
    for (int column = 1; column <= screen.columns();) {
      const int background = screen.Cell(row, column).background;
      int end = column;
      while (end <= screen.columns() && screen.Cell(row, end).background == background) ++end;
      // Runs in the default background need no rectangle, as the one behind the whole picture
      // already shows there.
      if (background != test::kDefaultColour)
        svg += "<rect x=\"" + std::to_string(kMargin + (column - 1) * kCellWidth) + "\" y=\"" + std::to_string(y) +
               "\" width=\"" + std::to_string((end - column) * kCellWidth) + "\" height=\"" +
               std::to_string(kCellHeight) + "\" fill=\"" + Colour(background, kDefaultBackground) + "\"/>\n";
      column = end;
    }
    // A second pass over the row, because SVG paints in document order and a later rectangle would
    // cover the glyphs.
    for (int column = 1; column <= screen.columns();) {
      const int foreground = screen.Cell(row, column).foreground;
      // One x position for each character pins every glyph to its cell, whatever advance width the
      // viewer's font has.
      std::string xs, text;
      bool visible = false;
      int end = column;
      for (; end <= screen.columns() && screen.Cell(row, end).foreground == foreground; ++end) {
        const char32_t glyph = screen.Cell(row, end).glyph;
        if (!xs.empty()) xs += ' ';
        xs += std::to_string(kMargin + (end - 1) * kCellWidth);
        // An empty cell still adds a blank, or the characters after it would take the wrong
        // positions from the list.
        text += Escaped(glyph == 0 ? U' ' : glyph);
        visible = visible || (glyph != U' ' && glyph != 0);
      }
      // Runs of blanks alone are left out. The added 14 puts the baseline inside the 18-unit cell,
      // leaving room below for descenders.
      if (visible)
        svg += "<text xml:space=\"preserve\" y=\"" + std::to_string(y + 14) + "\" x=\"" + xs + "\" fill=\"" +
               Colour(foreground, kDefaultForeground) + "\">" + text + "</text>\n";
      column = end;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: draw_run OUTPUT.svg\n";
    return 2;
  }
  test::ScratchDir board;
  // The list as a Linux editor saves it: LF line ends, so it reads as one field.
  (void)board.Write("welcome.lst", "3\nBOTH\nSCREENS\\WELCOME\nSCREENS\\WELCOME1\nSCREENS\\WELCOME2\nSCREENS\\WELCOME3\n");
  // The screens exist as the session text claims, although the run stops at the list before it
  // could copy one.
  for (const char* name : {"welcome", "welcome1", "welcome2", "welcome3"}) {
    (void)board.Write(std::string("screens/") + name + ".bbs", "screen\r\n");
    (void)board.Write(std::string("screens/") + name + ".scr", "screen\r\n");
  }
  const std::vector<std::string> session = {
      "sysop@bbs:/srv/bbs$ ls screens",
      "welcome.bbs   welcome1.bbs  welcome2.bbs  welcome3.bbs",
      "welcome.scr   welcome1.scr  welcome2.scr  welcome3.scr",
      "sysop@bbs:/srv/bbs$ cat welcome.lst",
      "3",
      "BOTH",
      "SCREENS\\WELCOME",
      "SCREENS\\WELCOME1",
      "SCREENS\\WELCOME2",
      "SCREENS\\WELCOME3",
      "sysop@bbs:/srv/bbs$ kestrune welcome.lst",
  };
  std::string before;
  // Places each line by an escape sequence with its row, counted from 1, so no line depends on
  // where the last one ended. The eleven lines fill rows 1 to 11 and the cursor is left at the
  // start of row 12.
  for (size_t n = 0; n < session.size(); ++n) before += "\x1b[" + std::to_string(n + 1) + ";1H" + session[n];
  before += "\x1b[" + std::to_string(session.size() + 1) + ";1H";

  test::VtermHarness term({.args = {"welcome.lst"}, .workingDirectory = board.path(), .screenBefore = before});
  // Searches every row, since the prompt's place depends on the text above it.
  const auto prompting = [&term] {
    for (int row = 1; row <= term.screen().rows(); ++row)
      if (term.screen().RowText(row).find("Hit any key to return to system") != std::string::npos) return true;
    return false;
  };
  if (!term.WaitUntil(prompting)) {
    std::cerr << "draw_run: the run never reached the key prompt\n";
    return 1;
  }
  // Drawn before the key is sent: Enter lets the run finish, and the screen might then no longer
  // show the waiting prompt.
  const std::string svg = Svg(term.screen());
  term.Type("\r");
  (void)term.WaitForExit();
  // Opened only now, so a run that never reaches the prompt leaves an earlier picture as it was.
  std::ofstream out(argv[1], std::ios::binary);
  out << svg;
  return out.good() ? 0 : 1;
}
