// The PC text screen's cells drawn on the terminal that standard output is,
// with ECMA-48 control sequences: each cell a code page 437 byte, shown as
// its Unicode glyph, in a PC attribute (foreground 0-15, background 0-7,
// blink).  The terminal's bottom row plays the PC's row 25 and every row
// above it forms the text window, which the terminal scrolls itself inside
// a scroll region (host/text_screen.h takes it over).  Rows and columns
// count from 1; cells beyond the terminal's width are not drawn.
#pragma once

#include <cstdint>
#include <string_view>

/// The PC text screen's width.
constexpr unsigned kScreenColumns = 80;

/// Writes `bytes` into the cells of `row` from `column` on, in `attribute`,
/// on a terminal `width` columns wide.
void PutCells(uint8_t row, uint8_t column, uint8_t attribute, std::string_view bytes, unsigned width);

/// Scrolls the text window, rows 1 to `bottom`, up by one row; the vacated
/// bottom row becomes blanks in `attribute`.
void ScrollUp(uint8_t bottom, uint8_t attribute, unsigned width);

/// Moves the hardware cursor; it stops at the terminal's edge.
void SetCursor(uint8_t row, uint8_t column, unsigned width);
void ShowCursor(bool visible);

/// DOS console output at the hardware cursor: printable bytes as glyphs in
/// `attribute`, CR to column 1, LF one row down (scrolling the text window
/// at its bottom).
void WriteTeletype(std::string_view bytes, uint8_t attribute);
