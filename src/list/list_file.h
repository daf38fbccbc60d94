// ListFile: the one file the field reader has open, and the character
// source over it.
//
// The record exists from OpenListFile to CloseListFile.  A disk file is
// read in blocks of 512 bytes and its data ends at a Ctrl-Z; a character
// device, the keyboard and a serial port are read one byte at a time and a
// Ctrl-Z is an ordinary byte there.  The keyboard and the serial ports
// never run out of data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/file_services.h"
#include "ground/raise.h"

/// Where the data comes from: a file opened by path name (a character
/// device such as CON included), the keyboard, or serial port 1 or 2.
enum class ListFileKind { kDisk, kKeyboard, kSerial1, kSerial2 };

/// A disk file is read in blocks of this size.
constexpr uint16_t kListBlockSize = 512;

/// Where a scanned field stands in the file.  Lines are counted as editors
/// count them: the first is line 1, and every LF byte handed out ends one
/// (a CR alone ends a field but not a line).  Nothing a run reads or prints
/// depends on these; the checker names its findings by them.
struct FieldPlace {
  uint32_t line = 0;       ///< the line of the field's first byte; 0: not read
  uint32_t lastLine = 0;   ///< the line of its last byte of text
  bool lineFeeds = false;  ///< it took in an LF with no CR before it
  bool ranOn = false;      ///< and had text both before and after that LF
  bool shared = false;     ///< it ended at a blank or a closing quotation mark,
                           ///< and text after that on its line is the next field
};

struct ListFileRecord {
  ListFileKind Kind = ListFileKind::kDisk;
  host::FileServices* Files = nullptr;  ///< the services it is read through
  host::Handle Handle = host::kNoHandle;
  host::Place Place;                 ///< where a file opened by path name was found
  FileIdentity Identity;       ///< what the open handle holds
  std::array<uint8_t, kListBlockSize> Buffer{};
  uint16_t BufferSize = kListBlockSize;  ///< 1 for a character device
  uint16_t Filled = 0;               ///< bytes the last refill delivered
  uint16_t Position = 0;             ///< index of the next byte to hand out
  bool MoreData = true;              ///< cleared for good when the data ends
  bool RawDevice = false;            ///< a character device, read raw
  std::string FullPath;              ///< the name as handed to the host
  uint32_t Line = 1;                 ///< the line of the next byte
  FieldPlace LastField;              ///< the field scanned last; for a 62, its
                                     ///< Line is where the data ended
};

/// The open list file, if any.
extern std::optional<ListFileRecord> ListFile;

/// What NextChar gives when the data has ended.
constexpr int kEndOfData = -1;

/// The next byte of the open file (0 to 255), or kEndOfData.  A read that
/// fails raises 70 for a sharing or lock violation, 75 for any other
/// refusal, 57 on a character device; the keyboard or a serial port that
/// delivers nothing raises 57.  With no file open: 52.
int NextChar();

/// Gives back the byte that NextChar has just delivered.
void UnreadChar();

/// The error for a refused read or close: 57 on a character device, 70
/// for a sharing or lock violation, 75 otherwise.
FailureCode TransferFailure(const DosStatus& status, bool characterDevice);
