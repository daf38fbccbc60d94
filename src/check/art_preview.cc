/*
 * Writes the finished screen out row by row, with a colour sequence only where a cell's attribute
 * differs from the one before it.
 */
#include "check/art_preview.h"

#include "check/art_screen.h"
#include "check/sauce.h"
#include "ground/cp437.h"
#include "ground/pc_colour.h"

std::string PreviewArt(std::string_view file) {
  const SaucedFile split = SplitSauce(file);
  const bool iceColours = split.sauce && IceColours(*split.sauce);
  const ArtScreen screen = ShowArt(split.art, {.iceColours = iceColours});
  std::string out;
  for (const ArtRow& row : screen.rows) {
    int pen = -1;  // the attribute the terminal's pen holds, -1 its own
    for (const ArtCell& cell : row) {
      if (cell.attribute != pen) out += AttributeSgr(cell.attribute, iceColours);
      pen = cell.attribute;
      AppendUtf8(Cp437ToUnicode(cell.glyph), out);
    }
    // The reset drops the pen's colours, so each row begins again at -1.
    out += "\x1b[0m\n";
  }
  return out;
}
