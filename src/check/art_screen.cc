#include "check/art_screen.h"

#include <algorithm>

#include "check/sauce.h"
#include "ground/pc_colour.h"

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint64_t kLastColumn = kArtColumns - 1;
constexpr uint64_t kLastRow = kArtRows - 1;
// A control sequence's parameters: how many are kept, and the largest value.
constexpr size_t kMostParameters = 16;
constexpr uint32_t kLargestParameter = 9999;

// What SGR sets, from which the attribute is made.
struct Pen {
  uint8_t foreground = 7;  // PC colours 0-7
  uint8_t background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool conceal = false;
};

struct ControlSequence {
  std::array<uint32_t, kMostParameters> parameters{};
  size_t count = 0;       // the parameters given, up to kMostParameters
  bool performed = true;  // false: a private or unknown form, read and skipped
  uint8_t final = 0;

  // Parameter `i` where given and not 0, else `standard`.
  uint32_t Or(size_t i, uint32_t standard) const { return i < count && parameters[i] != 0 ? parameters[i] : standard; }
};

// The screen's cells are kept only where `rows` is given: measuring needs
// no more than how far the art reaches and whether it shows anything.
struct Terminal {
  Terminal(const ArtFeed& given, std::array<ArtRow, kArtRows>* kept) : feed(given), rows(kept) {}

  ArtFeed feed;
  std::array<ArtRow, kArtRows>* rows;
  uint64_t width = 0;
  uint64_t height = 0;
  bool shows = false;
  uint64_t top = 0;          // the row, counted from the art's first, at the screen's top
  uint64_t row = 0;          // the cursor's, counted from the art's first
  uint64_t column = 0;       // from 0; on rows without an edge it may pass the last cell kept
  bool wrapPending = false;  // a character went into column 80; the next begins the next row
  Pen pen;
  uint8_t attribute = 0x07;
  uint64_t savedRow = 0;  // on the screen, from its top
  uint64_t savedColumn = 0;

  uint64_t Edge() const { return feed.asText ? UINT64_MAX : kLastColumn; }

  // Whether a cell holding `glyph` in `cellAttribute` shows anything on black.
  bool Shows(uint8_t glyph, uint8_t cellAttribute) const {
    const unsigned background = (cellAttribute >> 4 & 0x07) | (feed.iceColours && cellAttribute & 0x80 ? 8 : 0);
    const bool blank = glyph == ' ' || glyph == 0x00 || glyph == 0xFF;
    return background != 0 || (!blank && (cellAttribute & 0x0F) != background);
  }

  void Paint(uint64_t atRow, uint64_t atColumn, uint8_t glyph) {
    shows = shows || Shows(glyph, attribute);
    if (rows != nullptr && atColumn < kArtColumns) (*rows)[atRow % kArtRows][atColumn] = {glyph, attribute};
  }

  void Erase(uint64_t atRow, uint64_t from, uint64_t to) {
    if (rows == nullptr) {
      shows = shows || (from <= to && from < kArtColumns && Shows(' ', attribute));
      return;
    }
    for (uint64_t at = from; at <= to && at < kArtColumns; ++at) Paint(atRow, at, ' ');
  }

  void LineFeed() {
    wrapPending = false;
    if (row == top + kLastRow) {
      ++top;
      Erase(row + 1, 0, kLastColumn);
    }
    ++row;
  }

  void Put(uint8_t glyph) {
    if (wrapPending) {
      LineFeed();
      column = 0;
    }
    Paint(row, column, glyph);
    width = std::max(width, column + 1);
    height = std::max(height, row + 1);
    if (column == Edge())
      wrapPending = true;
    else
      ++column;
  }

  // Puts `glyphs` one after another, as Put does.  Measuring, once the art
  // shows something, a character only moves the cursor: a row's worth of
  // them is put at once.
  void PutRun(std::string_view glyphs) {
    size_t at = 0;
    while (at < glyphs.size() && (rows != nullptr || !shows)) Put(static_cast<uint8_t>(glyphs[at++]));
    while (at < glyphs.size()) {
      if (wrapPending) {
        LineFeed();
        column = 0;
      }
      const uint64_t left = glyphs.size() - at;
      const uint64_t beforeEdge = Edge() - column;  // the cells right of the cursor
      const bool fits = left <= beforeEdge;
      const uint64_t put = fits ? left : beforeEdge + 1;
      width = std::max(width, column + put);
      height = std::max(height, row + 1);
      at += put;
      column = fits ? column + put : Edge();
      wrapPending = !fits;
    }
  }

  void MoveTo(uint64_t toRow, uint64_t toColumn) {
    row = toRow;
    column = std::min(toColumn, Edge());
    wrapPending = false;
  }

  void EraseInDisplay(uint32_t part) {
    if (part == 0) {
      Erase(row, column, kLastColumn);
      for (uint64_t at = row + 1; at <= top + kLastRow; ++at) Erase(at, 0, kLastColumn);
    } else if (part == 1) {
      for (uint64_t at = top; at < row; ++at) Erase(at, 0, kLastColumn);
      Erase(row, 0, column);
    } else if (part == 2) {
      for (uint64_t at = top; at <= top + kLastRow; ++at) Erase(at, 0, kLastColumn);
      MoveTo(top, 0);
    }
  }

  void EraseInLine(uint32_t part) {
    if (part == 0) Erase(row, column, kLastColumn);
    if (part == 1) Erase(row, 0, column);
    if (part == 2) Erase(row, 0, kLastColumn);
  }

  void SelectGraphicRendition(const ControlSequence& sequence) {
    const size_t count = std::max<size_t>(sequence.count, 1);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = sequence.parameters[i];
      if (p == 0) pen = Pen{};
      if (p == 1) pen.bold = true;
      if (p == 22) pen.bold = false;
      if (p == 5 || p == 6) pen.blink = true;
      if (p == 25) pen.blink = false;
      if (p == 7) pen.reverse = true;
      if (p == 27) pen.reverse = false;
      if (p == 8) pen.conceal = true;
      if (p == 28) pen.conceal = false;
      if (p >= 30 && p <= 37) pen.foreground = SwapPcAnsiColour(static_cast<uint8_t>(p - 30));
      if (p == 39) pen.foreground = Pen{}.foreground;
      if (p >= 40 && p <= 47) pen.background = SwapPcAnsiColour(static_cast<uint8_t>(p - 40));
      if (p == 49) pen.background = Pen{}.background;
      // An extended colour's own parameters are no renditions of their own.
      if ((p == 38 || p == 48) && i + 1 < count) i += sequence.parameters[i + 1] == 5 ? 2 : 4;
    }
    uint8_t foreground = pen.reverse ? pen.background : pen.foreground;
    const uint8_t background = pen.reverse ? pen.foreground : pen.background;
    if (pen.conceal)
      foreground = background;
    else if (pen.bold)
      foreground |= 0x08;
    attribute = static_cast<uint8_t>(foreground | background << 4 | (pen.blink ? 0x80 : 0));
  }

  void Perform(const ControlSequence& sequence) {
    const uint32_t n = sequence.Or(0, 1);
    switch (sequence.final) {
      case 'A':
        MoveTo(row - std::min<uint64_t>(n, row - top), column);
        break;
      case 'B':
        MoveTo(std::min<uint64_t>(row + n, top + kLastRow), column);
        break;
      case 'C':
        MoveTo(row, column + n);
        break;
      case 'D':
        MoveTo(row, column - std::min<uint64_t>(n, column));
        break;
      case 'H':
      case 'f':
        MoveTo(top + std::min<uint64_t>(n, kArtRows) - 1, sequence.Or(1, 1) - 1);
        break;
      case 's':
        savedRow = row - top;
        savedColumn = column;
        break;
      case 'u':
        MoveTo(top + savedRow, savedColumn);
        break;
      case 'J':
        EraseInDisplay(sequence.Or(0, 0));
        break;
      case 'K':
        EraseInLine(sequence.Or(0, 0));
        break;
      case 'm':
        SelectGraphicRendition(sequence);
        break;
      default:
        break;
    }
  }
};

// Reads the control sequence whose parameters begin at `at` (just past
// ESC [) and performs it; returns where the input goes on.  A byte that no
// control sequence holds ends it unperformed and is read as input again.
size_t ReadControlSequence(std::string_view art, size_t at, Terminal& terminal) {
  ControlSequence sequence;
  bool anyParameter = false;
  for (; at < art.size(); ++at) {
    const auto byte = static_cast<uint8_t>(art[at]);
    if (byte >= '0' && byte <= '9') {
      anyParameter = true;
      if (sequence.count < kMostParameters) {
        uint32_t& value = sequence.parameters[sequence.count];
        value = std::min(value * 10 + (byte - '0'), kLargestParameter);
      }
    } else if (byte == ';') {
      anyParameter = true;
      ++sequence.count;
    } else if (byte >= 0x20 && byte <= 0x3F) {
      sequence.performed = false;  // a private parameter or an intermediate byte
    } else if (byte >= 0x40 && byte <= 0x7E) {
      sequence.final = byte;
      sequence.count = std::min(sequence.count + (anyParameter ? 1 : 0), kMostParameters);
      if (sequence.performed) terminal.Perform(sequence);
      return at + 1;
    } else {
      return at;
    }
  }
  return at;
}

// Reads the escape sequence at `at` (its ESC); returns where the input
// goes on.  Those other than ESC [ are skipped: intermediate bytes, then
// one final byte.
size_t ReadEscape(std::string_view art, size_t at, Terminal& terminal) {
  ++at;
  if (at < art.size() && art[at] == '[') return ReadControlSequence(art, at + 1, terminal);
  while (at < art.size() && art[at] >= 0x20 && art[at] <= 0x2F) ++at;
  if (at < art.size() && art[at] >= 0x30 && art[at] <= 0x7E) ++at;
  return at;
}

// Whether the terminal acts on `byte` (ESC and the controls Feed reads)
// rather than showing it as a character.
bool ActedOn(uint8_t byte) {
  constexpr uint32_t kActed =
      1u << 0x00 | 1u << 0x07 | 1u << '\b' | 1u << '\t' | 1u << '\n' | 1u << '\r' | 1u << kEscape;
  return byte < 32 && (kActed >> byte & 1) != 0;
}

// Feeds `art` to `terminal`.
void Feed(std::string_view art, Terminal& terminal) {
  const ArtFeed& feed = terminal.feed;
  for (size_t at = 0; at < art.size();) {
    const auto byte = static_cast<uint8_t>(art[at]);
    if (byte == kEscape) {
      at = ReadEscape(art, at, terminal);
      continue;
    }
    ++at;
    switch (byte) {
      case 0x00:
      case 0x07:
        break;
      case '\r':
        terminal.MoveTo(terminal.row, 0);
        break;
      case '\n':
        terminal.LineFeed();
        if (feed.asText) terminal.column = 0;
        break;
      case '\b':
        terminal.MoveTo(terminal.row, terminal.column - std::min<uint64_t>(1, terminal.column));
        break;
      case '\t':
        terminal.MoveTo(terminal.row, (terminal.column / 8 + 1) * 8);
        break;
      default: {
        size_t end = at;
        while (end < art.size() && !ActedOn(static_cast<uint8_t>(art[end]))) ++end;
        terminal.PutRun(art.substr(at - 1, end - at + 1));
        at = end;
        break;
      }
    }
  }
}

}  // namespace

ArtScreen ShowArt(std::string_view art, const ArtFeed& feed) {
  ArtScreen screen;
  Terminal terminal(feed, &screen.rows);
  Feed(art, terminal);
  std::rotate(screen.rows.begin(), screen.rows.begin() + static_cast<long>(terminal.top % kArtRows), screen.rows.end());
  screen.width = terminal.width;
  screen.height = terminal.height;
  screen.shows = terminal.shows;
  return screen;
}

ArtMeasure MeasureArt(std::string_view file) {
  const SaucedFile split = SplitSauce(file);
  const bool text = split.art.find(static_cast<char>(kEscape)) == std::string_view::npos;
  Terminal terminal({.asText = text, .iceColours = split.sauce && IceColours(*split.sauce)}, nullptr);
  Feed(split.art, terminal);
  ArtMeasure measure{.width = terminal.width, .height = terminal.height, .shows = terminal.shows};
  if (!split.sauce || !GivesCharacterSize(*split.sauce)) return measure;
  if (split.sauce->tInfo1 != 0) {
    measure.width = split.sauce->tInfo1;
    measure.widthFromSauce = true;
  }
  if (split.sauce->tInfo2 != 0) {
    measure.height = split.sauce->tInfo2;
    measure.heightFromSauce = true;
  }
  return measure;
}
