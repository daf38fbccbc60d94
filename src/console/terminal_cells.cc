#include "console/terminal_cells.h"

#include <string>

#include "ground/cp437.h"
#include "ground/pc_colour.h"
#include "host/standard_output.h"

namespace {

void WriteCursor(uint8_t row, uint8_t column) {
  host::WriteStandardOutput("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
}

void AppendGlyph(uint8_t b, std::string& out) { AppendUtf8(Cp437ToUnicode(b), out); }

}  // namespace

void PutCells(uint8_t row, uint8_t column, uint8_t attribute, std::string_view bytes, unsigned width) {
  if (column > width || bytes.empty()) return;
  bytes = bytes.substr(0, width - column + 1u);
  WriteCursor(row, column);
  std::string cells = AttributeSgr(attribute, false);
  for (char b : bytes) AppendGlyph(static_cast<uint8_t>(b), cells);
  host::WriteStandardOutput(cells);
}

void ScrollUp(uint8_t bottom, uint8_t attribute, unsigned width) {
  // The terminal fills the row it scrolls in with the pen's background; on
  // a terminal wider than the screen, the cells beyond column 80 are to
  // stay undrawn, so the pen goes back to the terminal's own colours first.
  host::WriteStandardOutput("\x1b[0m");
  WriteCursor(bottom, 1);
  host::WriteStandardOutput("\n");
  PutCells(bottom, 1, attribute, std::string(kScreenColumns, ' '), width);
}

void SetCursor(uint8_t row, uint8_t column, unsigned width) {
  WriteCursor(row, column > width ? static_cast<uint8_t>(width) : column);
}

void ShowCursor(bool visible) { host::WriteStandardOutput(visible ? "\x1b[?25h" : "\x1b[?25l"); }

void WriteTeletype(std::string_view bytes, uint8_t attribute) {
  std::string out = AttributeSgr(attribute, false);
  for (char b : bytes) {
    if (b == '\r' || b == '\n')
      out += b;
    else
      AppendGlyph(static_cast<uint8_t>(b), out);
  }
  host::WriteStandardOutput(out);
}
