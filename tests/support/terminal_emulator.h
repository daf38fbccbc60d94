// A terminal emulator for tests: libvterm, fed the bytes a program writes,
// read back cell by cell.
//
// It interprets what it is fed as an xterm-like terminal does (UTF-8,
// ECMA-48 and the usual DEC modes) and keeps what it would say back, such as
// the answer to a cursor-position query, for its owner to deliver.  Rows and
// columns count from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace test {

/// One screen cell as the user sees it.  Colours are palette indexes 0-15
/// (8-15 the bright ones), or kDefaultColour for the terminal's own colour.
struct ScreenCell {
  char32_t glyph = U' ';
  int foreground = -1;
  int background = -1;
  bool blink = false;
};

constexpr int kDefaultColour = -1;

struct CursorPosition {
  int row = 1;
  int column = 1;
  bool operator==(const CursorPosition&) const = default;
};

class TerminalEmulator {
 public:
  TerminalEmulator(int rows, int columns);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  /// Interprets bytes as output to the terminal.
  void Feed(std::string_view bytes);

  /// Everything the terminal has said back since the last call.
  std::string TakeReplies();
  /// How many cursor-position answers the terminal has given so far.
  int cursorReports() const { return cursorReports_; }

  ScreenCell Cell(int row, int column) const;
  /// The row's characters in UTF-8, trailing blanks dropped.
  std::string RowText(int row) const;
  CursorPosition Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }

 private:
  friend struct EmulatorCallbacks;

  int rows_;
  int columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::string replies_;
  int cursorReports_ = 0;
  bool cursorVisible_ = true;
};

/// The UTF-8 form of `text` repeated `count` times; for building expected rows.
std::string Repeat(std::string_view text, size_t count);

}  // namespace test
