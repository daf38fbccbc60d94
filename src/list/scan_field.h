// Scanning one field of the open list file: where it starts, where it
// ends, and what is consumed after it.
#pragma once

#include <string>

/// Number mode ends an unquoted field at a comma or a blank; text mode only
/// at a comma.  Only text mode knows quoted fields.
enum class ScanMode { kNumber, kText };

struct ScannedField {
  std::string text;     ///< the bytes collected, NULs dropped
  bool quoted = false;  ///< the field began with a quotation mark
};

/// Scans the next field from the open list file.  Leading blanks are
/// skipped; a CR ends the field and the LF after it is consumed (not on the
/// keyboard or a serial port); an LF does not end a field (number mode
/// keeps it, text mode drops it).  After a field that ended at a blank or a
/// closing quotation mark, blanks and one comma or line end that follow are
/// consumed.  Raises 62 when only blanks, or nothing, are left before the
/// end of the data, and 14 when the field grows beyond what a counted
/// string holds.  Where the field stands is left in ListFile->LastField.
ScannedField ScanField(ScanMode mode);
