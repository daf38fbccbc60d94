// The preview on a real terminal emulator (libvterm): the cells a caller
// sees, characters and colours, for art with colours, cursor moves and
// erasing, a line longer than 80 columns and more than 25 rows.
#include "check/art_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ground/cp437.h"
#include "support/sauce_bytes.h"
#include "support/terminal_emulator.h"

namespace {

// ANSI's palette, as the emulator gives it.
constexpr int kBlack = 0, kRed = 1, kBlue = 4, kGrey = 7, kBrightYellow = 11, kBrightBlue = 12, kWhite = 15;

struct Expected {
  int row, column;
  char32_t glyph;
  int foreground, background;
  bool blink = false;
};

// The preview of `file` on an emulator with a row to spare below the 25,
// each LF sent as a terminal's line discipline sends it (onlcr: CR LF).
class Preview {
 public:
  explicit Preview(const std::string& file) : output_(PreviewArt(file)) {
    std::string sent;
    for (const char c : output_) sent += c == '\n' ? "\r\n" : std::string(1, c);
    emulator_.Feed(sent);
  }

  void ExpectCells(const std::vector<Expected>& cells) const {
    for (const Expected& e : cells) {
      const test::ScreenCell cell = emulator_.Cell(e.row, e.column);
      const std::string where = std::to_string(e.row) + "," + std::to_string(e.column);
      EXPECT_EQ(cell.glyph, e.glyph) << where;
      EXPECT_EQ(cell.foreground, e.foreground) << where;
      EXPECT_EQ(cell.background, e.background) << where;
      EXPECT_EQ(cell.blink, e.blink) << where;
    }
  }

  std::string Row(int row) const { return emulator_.RowText(row); }
  const std::string& output() const { return output_; }

 private:
  std::string output_;
  test::TerminalEmulator emulator_{26, 80};
};

std::string Utf8(char32_t c) {
  std::string text;
  AppendUtf8(c, text);
  return text;
}

TEST(ArtPreview, ColoursAsTheCallerSeesThem) {
  const Preview preview("\x1b[1;33;44mAB\x1b[0;5;31mC\x1b[0m\xdb\x1b[7m\x01\x1b[0;1;37;40m!\r\n\x1b[8mhid");
  preview.ExpectCells({{1, 1, U'A', kBrightYellow, kBlue},
                       {1, 2, U'B', kBrightYellow, kBlue},
                       {1, 3, U'C', kRed, kBlack, true},
                       {1, 4, U'\u2588', kGrey, kBlack},  // a full block
                       {1, 5, U'\u263a', kBlack, kGrey},  // reverse video; 0x01 is a face
                       {1, 6, U'!', kWhite, kBlack},
                       {1, 7, U' ', kGrey, kBlack},
                       {1, 80, U' ', kGrey, kBlack},
                       {2, 1, U'h', kBlack, kBlack},  // concealed
                       {25, 80, U' ', kGrey, kBlack}});
  // Every line ends with the colours reset; the terminal's own below.
  EXPECT_EQ(preview.output().substr(preview.output().size() - 5), "\x1b[0m\n");
  EXPECT_EQ(std::count(preview.output().begin(), preview.output().end(), '\n'), 25);
  preview.ExpectCells({{26, 1, U' ', test::kDefaultColour, test::kDefaultColour}});
}

TEST(ArtPreview, CursorMovesAndErasing) {
  const Preview preview(
      "\x1b[10;70Hx\x1b[2;1Hy\x1b[5Cz\x1b[s\x1b[20;20Hq\x1b[uw\x1b[3;3H\x1b[A\x1b[Dv"
      "\x1b[12;1H\x1b[44mabcdef\x1b[12;3H\x1b[K\x1b[0m\x1b[13;1Hline\x1b[13;3H\x1b[1K\tt\bT");
  EXPECT_EQ(preview.Row(2), "yv    zw");
  EXPECT_EQ(preview.Row(10), std::string(69, ' ') + "x");
  EXPECT_EQ(preview.Row(20), std::string(19, ' ') + "q");
  preview.ExpectCells({{12, 1, U'a', kGrey, kBlue},
                       {12, 2, U'b', kGrey, kBlue},
                       {12, 3, U' ', kGrey, kBlue},
                       {12, 80, U' ', kGrey, kBlue},
                       {13, 1, U' ', kGrey, kBlack}});
  EXPECT_EQ(preview.Row(13), "   e    T");

  const Preview cleared("some text\r\n\x1b[41m\x1b[2Jx");
  cleared.ExpectCells({{1, 1, U'x', kGrey, kRed}, {1, 2, U' ', kGrey, kRed}, {25, 80, U' ', kGrey, kRed}});
}

// Wrapped where a line is longer than 80 columns, as the caller's terminal
// wraps it.
TEST(ArtPreview, ALongLineWraps) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += static_cast<char>('0' + i % 10);
  const Preview preview("\x1b[0m" + line + "\r\nnext");
  EXPECT_EQ(preview.Row(1), line.substr(0, 80));
  EXPECT_EQ(preview.Row(2), line.substr(80));
  EXPECT_EQ(preview.Row(3), "next");
}

// Taller than 25 rows: the screen as it stands at the end, the first rows
// scrolled off; a line end after the last row scrolls once more.
TEST(ArtPreview, MoreThan25RowsScroll) {
  std::string art;
  for (int i = 1; i <= 30; ++i) art += (i > 1 ? "\r\nline " : "line ") + std::to_string(i);
  const Preview preview(art);
  EXPECT_EQ(preview.Row(1), "line 6");
  EXPECT_EQ(preview.Row(25), "line 30");
  const Preview ended(art + "\r\n");
  EXPECT_EQ(ended.Row(1), "line 7");
  EXPECT_EQ(ended.Row(24), "line 30");
  EXPECT_EQ(ended.Row(25), "");

  const Preview blue("\x1b[44m" + art + "\r\n");  // rows scrolled in take the pen's background
  blue.ExpectCells({{25, 1, U' ', kGrey, kBlue}});
}

TEST(ArtPreview, TheSauceRecordIsLeftOutAndSaysIceColours) {
  const std::string art = "\x1b[5;44mX\x1b[0m\x8e";
  const Preview plain(art + "\x1a" + test::SauceBytes({.title = "TITLE", .comments = {"COMMENT"}}));
  plain.ExpectCells({{1, 1, U'X', kGrey, kBlue, true}, {1, 2, U'\u00c4', kGrey, kBlack}});
  EXPECT_EQ(plain.Row(1), "X" + Utf8(U'\u00c4'));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(plain.Row(row), "") << row;

  const Preview ice(art + "\x1a" + test::SauceBytes({.flags = 0x01}));
  ice.ExpectCells({{1, 1, U'X', kGrey, kBrightBlue, false}});
}

}  // namespace
