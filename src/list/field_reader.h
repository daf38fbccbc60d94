// The field reader: a sequential text file read as a stream of fields,
// each one asked for as a number or as a text.
//
// A comma and a line end separate fields alike; text left over on a line
// becomes the next field.  None of the operations returns a failure: each
// succeeds or ends the run with its numbered error.  Calling order:
// OpenListFile once, any sequence of reads, CloseListFile.  The file is
// only read, never changed.
#pragma once

#include <string>
#include <string_view>

/// Opens the file or device `name` (as the command tail gives it) for
/// reading.  Raises 52 for an empty name; 54 for the output-only devices
/// SCRN:, CONS:, LPT1: to LPT3:; 68 for PIPE: or a drive without a current
/// directory; 64 for a malformed path name; 76, 75, 70 or 53 when the host
/// refuses the open; 57 when a character device refuses raw mode.  KYBD:
/// reads the keyboard, COM1: and COM2: the serial ports (serial_port.h for
/// their options).  When the DOS form of a path name finds no file (53,
/// 76, or 64 for a name that breaks a DOS name rule) and `asTyped`, the
/// name as the user typed it, names a file the host has (looked up by the
/// resolver as it is, without the DOS name rules), that file is opened:
/// a long host name reaches the list.  Otherwise the DOS form's error stands.
void OpenListFile(std::string_view name, std::string_view asTyped = {});

/// The next field, scanned in number mode and converted to a
/// single-precision real.  Raises 62 when no field is left, 6 or 13 for a
/// number that does not fit (parse_number.h), 14 for a field longer than a
/// counted string holds.
float ReadNumberField();

/// The next field as a text.  Raises 62 when no field is left, 14 for a
/// field longer than a counted string holds.
std::string ReadStringField();

/// Closes the open file and forgets it; does nothing when none is open.  A
/// refused close raises 70, 75, or 57 for a character device.
void CloseListFile();
