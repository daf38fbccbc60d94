/*
 * Wraps a libvterm terminal so that tests can feed it output and inspect the resulting screen.
 * Feed drives the parser, which calls back into EmulatorCallbacks while it runs; those callbacks
 * store replies and cursor visibility in the emulator object. Cells and cursor position are
 * instead read from libvterm on demand, with its zero-based positions shifted to count from 1.
 */
#include "support/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>

#include "ground/cp437.h"

namespace test {

struct EmulatorCallbacks {
  static void Output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    std::string_view reply(bytes, length);
    self->replies_ += reply;
    // A cursor-position answer ends in R, as in ESC [ 5 ; 10 R, so counting that letter counts the
    // answers.
    self->cursorReports_ += static_cast<int>(std::count(reply.begin(), reply.end(), 'R'));
  }

  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<TerminalEmulator*>(user)->cursorVisible_ = value->boolean;
    return 1;
  }
};

namespace {

// Lives as long as the program because libvterm keeps the pointer, not a copy.
const VTermScreenCallbacks kScreenCallbacks = {.settermprop = EmulatorCallbacks::TermProp};

int PaletteIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // a direct RGB colour; the program never sets one
}

}  // namespace

// The callbacks hold this object's address, so it must stay where it was built.
TerminalEmulator::TerminalEmulator(int rows, int columns)
    : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)), screen_(vterm_obtain_screen(vt_)) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, EmulatorCallbacks::Output, this);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

// Frees the screen too, which belongs to the VTerm.
TerminalEmulator::~TerminalEmulator() { vterm_free(vt_); }

void TerminalEmulator::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

// Empties the stored replies but leaves the count of cursor reports running.
std::string TerminalEmulator::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

ScreenCell TerminalEmulator::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ScreenCell result;
  // An empty cell holds 0 and reads as a blank; combining characters after the first are left out.
  result.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.foreground = PaletteIndex(cell.fg, true);
  result.background = PaletteIndex(cell.bg, false);
  result.blink = cell.attrs.blink != 0;
  return result;
}

std::string TerminalEmulator::RowText(int row) const {
  std::string text;
  size_t kept = 0;
  for (int column = 1; column <= columns_; ++column) {
    char32_t glyph = Cell(row, column).glyph;
    AppendUtf8(glyph, text);
    // Remembers the length in bytes up to the last non-blank, so inner blanks survive: "a b"
    // followed by blanks keeps 3 bytes.
    if (glyph != U' ') kept = text.size();
  }
  text.resize(kept);
  return text;
}

CursorPosition TerminalEmulator::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string Repeat(std::string_view text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

}  // namespace test
