#include "list/scan_field.h"

#include <array>

#include "ground/raise.h"
#include "ground/counted_string.h"
#include "list/list_file.h"

namespace {

constexpr size_t kWorkAreaSize = 255;

// The field's bytes collect in the work area, which is joined onto the
// text gathered so far whenever it is full.
struct WorkArea {
  std::array<char, kWorkAreaSize> bytes{};
  size_t used = 0;
  std::string gathered;
};

// Joins the work area onto the text gathered so far; a field that grows
// beyond a counted string raises 14 "Out of string space".
void JoinArea(WorkArea& area) {
  const std::string_view piece(area.bytes.data(), area.used);
  if (area.gathered.size() + piece.size() > kMaxStringLength) RaiseFailure(FailureCode::kOutOfStringSpace);
  area.gathered = JoinStrings(area.gathered, piece);
  area.used = 0;
}

void Collect(WorkArea& area, int c) {
  if (area.used == kWorkAreaSize) JoinArea(area);
  area.bytes[area.used++] = static_cast<char>(c);
}

// A CR has ended the field.  On a file opened by path name an LF after it
// is consumed too.
void EndLine() {
  if (ListFile->Kind != ListFileKind::kDisk) return;
  const int c = NextChar();
  if (c != '\n' && c != kEndOfData) UnreadChar();
}

// After a blank or a closing quotation mark: blanks, then a comma or a line
// end, are consumed; anything else begins the next field, on the same line.
void EndAfterField(FieldPlace& place) {
  int c;
  do c = NextChar();
  while (c == ' ');
  if (c == '\r') {
    EndLine();
  } else if (c != ',' && c != kEndOfData) {
    UnreadChar();
    place.shared = true;
  }
}

void ScanQuoted(int c, WorkArea& area, FieldPlace& place) {
  for (; c != kEndOfData; c = NextChar()) {
    if (c != '\n') place.lastLine = ListFile->Line;
    if (c == '"') return EndAfterField(place);
    if (c != '\0') Collect(area, c);
  }
}

// An LF and those that follow it; a CR directly after them is dropped.
// Returns the character after them.
int TakeLineFeeds(ScanMode mode, WorkArea& area) {
  int c = '\n';
  for (; c == '\n'; c = NextChar())
    if (mode == ScanMode::kNumber) Collect(area, c);
  return c == '\r' ? NextChar() : c;
}

void ScanUnquoted(int c, ScanMode mode, WorkArea& area, FieldPlace& place) {
  bool text = false;       // a byte other than an LF collected
  bool afterFeed = false;  // ... and an LF taken in since
  while (c != kEndOfData) {
    if (c == '\r') return EndLine();
    if (c == '\n') {
      place.lineFeeds = true;
      afterFeed = text;
      c = TakeLineFeeds(mode, area);
      continue;
    }
    if (c == ',') return;
    if (c == ' ' && mode == ScanMode::kNumber) return EndAfterField(place);
    if (c != '\0') {
      Collect(area, c);
      text = true;
      place.ranOn = place.ranOn || afterFeed;
      place.lastLine = ListFile->Line;
    }
    c = NextChar();
  }
}

}  // namespace

ScannedField ScanField(ScanMode mode) {
  int c;
  do c = NextChar();
  while (c == ' ');
  // NextChar has raised 52 unless a file is open.  The line of the byte
  // just read: an LF has already counted its own line end.
  FieldPlace& place = ListFile->LastField;
  place = FieldPlace{};
  place.line = place.lastLine = ListFile->Line - (c == '\n' ? 1u : 0u);
  if (c == kEndOfData) RaiseFailure(FailureCode::kInputPastEndOfFile);
  ScannedField field;
  WorkArea area;
  if (mode == ScanMode::kText && c == '"') {
    field.quoted = true;
    ScanQuoted(NextChar(), area, place);
  } else {
    ScanUnquoted(c, mode, area, place);
  }
  JoinArea(area);
  field.text = std::move(area.gathered);
  return field;
}
