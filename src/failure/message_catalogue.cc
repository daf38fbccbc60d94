/*
 * Holds the message texts and finds one by its failure code. The lookup cannot fail: a code
 * without a row gets kUnprintableError.
 */
#include "failure/message_catalogue.h"

namespace {

// `text` views a string literal, so it stays valid for the whole run and ends in a null byte,
// which Failure::what relies on when it returns the bare pointer.
struct CatalogueEntry {
  FailureCode code;
  std::string_view text;
};

// The R6000 texts carry their own CR LF pairs, unlike the other rows. Codes 7 and 0x9802 share the
// text "Out of memory", so a text does not identify its code.
constexpr CatalogueEntry kCatalogue[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kDivisionByZero, "Division by zero"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kStringFormulaTooComplex, "String formula too complex"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kDeviceIoError, "Device I/O error"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {kStringSpaceCorrupt, "String space corrupt"},
    {kOutOfStackSpace, "Out of stack space"},
    {kRequiresDos210, "Requires DOS 2.10 or later"},
    {kStartUpOutOfMemory, "Out of memory"},
    {kDosMemoryArenaError, "DOS memory-arena error"},
    {kFarHeapCorrupt, "Far heap corrupt"},
    {kStackOverflowR6000, "R6000\r\n- stack overflow\r\n"},
    {kFloatingPointNotLoadedR6002, "R6002\r\n- floating point not loaded\r\n"},
    {kIntegerDivideByZeroR6003, "R6003\r\n- integer divide by 0\r\n"},
};

}  // namespace

std::string_view FailureText(FailureCode code) {
  // A linear search is enough for a table this short, and it leaves the rows free of any order. A
  // new code needs a row here to get a text of its own.
  for (const CatalogueEntry& entry : kCatalogue)
    if (entry.code == code) return entry.text;
  return kUnprintableError;
}
