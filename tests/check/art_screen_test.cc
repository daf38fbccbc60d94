// Art measured as a caller's ANSI terminal shows it: the columns and rows
// it writes to, whether it shows anything, and a SAUCE record's size where
// it gives one; any bytes at all read to their end.
#include "check/art_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sauce_bytes.h"

namespace {

// The end is added after every row, the last one too. An empty end joins the rows: Rows(25, x80,
// "") is 2000 characters with no break. With ";" it builds a list of 1000 parameters instead of
// rows.
std::string Rows(int rows, const std::string& row, const std::string& end = "\r\n") {
  std::string text;
  for (int i = 0; i < rows; ++i) text += row + end;
  return text;
}

// A file without an escape sequence is measured as plain text: a line of 100 stays 100 wide, and
// LF alone goes back to the first column. With one it is art, which wraps at column 80 and whose
// LF keeps the column, so "ab", LF, "cd" is 4 wide instead of 2. Hence many art cases begin with
// ESC[0m.
TEST(ArtMeasure, WidthHeightAndWhetherItShows) {
  const std::string x80(80, 'x');
  struct {
    const char* what;
    // A std::string built with its length keeps the NUL bytes that a C string would end at. One
    // literal is split before its "7", since \x1b7 would be read as a single hex escape.
    std::string file;
    // The furthest column and row written to, not where the cursor went. A row of 80, CR LF and
    // "x" is 2 rows high: the wrap waits for the next character, so CR LF adds no empty row. A
    // SAUCE size replaces each number by itself: a width of 0 leaves the measured 2 beside the
    // record's 30.
    uint64_t width, height;
    // Independent of the size: black on black is 6 wide yet shows nothing, and a screen cleared to
    // blue is 0 by 0 yet shows.
    bool shows;
  } cases[] = {
      {"nothing", "", 0, 0, false},
      {"a word", "hello", 5, 1, true},
      {"a line end after the last row", "hello\r\n", 5, 1, true},
      {"blanks and line ends", "   \r\n\t\r\n", 3, 1, false},
      {"24 text lines", Rows(24, "text"), 4, 24, true},
      {"a text line of 100", Rows(3, "abc") + std::string(100, 'y') + "\r\n", 100, 4, true},
      {"text lines ended by LF alone", "ab\ncd\nef", 2, 3, true},
      {"a text of 30 lines", Rows(30, "line"), 4, 30, true},
      {"a tab", "\tx", 9, 1, true},
      {"backspaces", "abc\b\bX", 3, 1, true},
      {"NUL and BEL show nothing", std::string("\0\0\a", 3), 0, 0, false},
      {"art: 100 characters wrap", "\x1b[0m" + std::string(100, 'x'), 80, 2, true},
      {"art: 250 characters wrap onto a fourth row", "\x1b[0m" + std::string(250, 'x'), 80, 4, true},
      {"art: blanks over a row, then a character", "\x1b[0m" + std::string(85, ' ') + "x", 80, 2, true},
      {"art: characters from the last column", "\x1b[1;80Hxy", 80, 2, true},
      {"art: a full screen without line ends", "\x1b[0m" + Rows(25, x80, ""), 80, 25, true},
      {"art: a full screen and a line end", "\x1b[0m" + Rows(25, x80, "") + "\r\n", 80, 25, true},
      {"art: a full row and CR LF", "\x1b[0m" + x80 + "\r\nx", 80, 2, true},
      {"art: 30 rows", "\x1b[0m" + Rows(30, "row"), 3, 30, true},
      {"art: LF keeps the column", "\x1b[0mab\ncd", 4, 2, true},
      {"art: a cursor position", "\x1b[10;70Hx", 70, 10, true},
      {"art: a cursor position past the screen", "\x1b[99;999Hx", 80, 25, true},
      {"art: cursor forward", "\x1b[5Cx\x1b[200Cy", 80, 1, true},
      {"art: up, down, back", "\x1b[3Bab\x1b[2A\x1b[1Dc\x1b[9Ad", 3, 4, true},
      {"art: saved and restored", "\x1b[5;5H\x1b[s\x1b[20;1Hzz\x1b[ux", 5, 20, true},
      {"art: a cleared screen", "\x1b[2J", 0, 0, false},
      {"art: a blue cleared screen", "\x1b[44m\x1b[2J", 0, 0, true},
      {"art: a blue erased line", "\x1b[44m\x1b[K", 0, 0, true},
      {"art: black on black", "\x1b[30mhidden", 6, 1, false},
      {"art: bold black is dark grey", "\x1b[1;30mx", 1, 1, true},
      {"art: concealed", "\x1b[8mhidden\x1b[28m ", 7, 1, false},
      {"art: reverse video", "\x1b[7m ", 1, 1, true},
      {"art: a private mode and an unknown sequence",
       "\x1b[?7h\x1b[=3h\x1b(B\x1b"
       "7",
       0, 0, false},
      {"art: bytes within a sequence", "\x1b[1\x80x", 2, 1, true},
      {"art: a sequence cut short", "ab\x1b[1;3", 2, 1, true},
      {"art: ESC at the end", "ab\x1b", 2, 1, true},
      {"art: huge parameters", "\x1b[99999999999999999999999Ax\x1b[999999999999999999B", 1, 1, true},
      {"art: many parameters", "\x1b[" + Rows(1000, "1", ";") + "mx", 1, 1, true},
      {"art: an extended colour", "\x1b[38;5;8m\x1b[48;2;0;0;0mx", 1, 1, true},
      {"the art ends at the end-of-file byte", "ab\x1a" + Rows(40, x80), 2, 1, true},
      {"SAUCE: character art's size", "x\x1a" + test::SauceBytes({.tInfo1 = 132, .tInfo2 = 50}), 132, 50, true},
      {"SAUCE: a width of 0 says nothing", "xy\x1a" + test::SauceBytes({.tInfo1 = 0, .tInfo2 = 30}), 2, 30, true},
      {"SAUCE: RIP's size is in pixels", "xy\x1a" + test::SauceBytes({.fileType = 3, .tInfo1 = 640}), 2, 1, true},
      {"SAUCE: the record shows nothing", "\x1a" + test::SauceBytes({.title = "TITLE"}), 80, 25, false},
  };
  for (const auto& c : cases) {
    const ArtMeasure measure = MeasureArt(c.file);
    EXPECT_EQ(measure.width, c.width) << c.what;
    EXPECT_EQ(measure.height, c.height) << c.what;
    EXPECT_EQ(measure.shows, c.shows) << c.what;
  }
}

// A megabyte of line ends scrolls a megabyte of rows, in one pass.
TEST(ArtMeasure, ScrollsWithoutRedrawing) {
  // LF keeps the column in art, so the "x" after 1048576 line ends still stands in column 1.
  const ArtMeasure measure = MeasureArt("\x1b[0m" + std::string(1 << 20, '\n') + "x");
  // Rows scrolled off the top still count, where a cursor position would be held to row 25.
  EXPECT_EQ(measure.height, (1u << 20) + 1);
  EXPECT_EQ(measure.width, 1u);
}

}  // namespace
