/*
 * Formats the report of a failure as bytes and writes nothing itself. FormatReport joins the text
 * that FailureText finds for the code with the module name and the address, which AppendHex4
 * spells out.
 */
#include "failure/failure_report.h"

namespace {

struct CatalogueEntry {
  FailureCode code;
  std::string_view text;
};

// MessageCatalogue: a text for every code this program raises.
constexpr CatalogueEntry kCatalogue[] = {
    {FailureCode::kIllegalFunctionCall, "Illegal function call"},
    {FailureCode::kOverflow, "Overflow"},
    {FailureCode::kOutOfMemory, "Out of memory"},
    {FailureCode::kTypeMismatch, "Type mismatch"},
    {FailureCode::kOutOfStringSpace, "Out of string space"},
    {FailureCode::kDeviceTimeout, "Device timeout"},
    {FailureCode::kDeviceFault, "Device fault"},
    {FailureCode::kOutOfPaper, "Out of paper"},
    {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
    {FailureCode::kFileNotFound, "File not found"},
    {FailureCode::kBadFileMode, "Bad file mode"},
    {FailureCode::kDeviceIoError, "Device I/O error"},
    {FailureCode::kInputPastEndOfFile, "Input past end of file"},
    {FailureCode::kBadFileName, "Bad file name"},
    {FailureCode::kDeviceUnavailable, "Device unavailable"},
    {FailureCode::kPermissionDenied, "Permission denied"},
    {FailureCode::kDiskNotReady, "Disk not ready"},
    {FailureCode::kDiskMediaError, "Disk-media error"},
    {FailureCode::kPathFileAccessError, "Path/File access error"},
    {FailureCode::kPathNotFound, "Path not found"},
};

constexpr std::string_view kUnprintableError = "Unprintable error";
constexpr std::string_view kReportIn = " in ";
constexpr std::string_view kReportModule = "module ";
constexpr std::string_view kReportAtAddress = " at address ";

// ModuleName: the 8-byte name of the program's code module, shown whole.
constexpr std::string_view kModuleName = "KSTRUN  ";

// Takes four bits at a time from the top, so leading zeros stay: 0x0047 gives 0, 0, 4, 7. The
// result is always four digits wide.
void AppendHex4(uint16_t value, std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

// Searches by code, so the rows may stand in any order; if a code had two rows, the first would
// win.
std::string_view FailureText(FailureCode code) {
  for (const CatalogueEntry& entry : kCatalogue)
    if (entry.code == code) return entry.text;
  return kUnprintableError;
}

// kOverflow at 1F80:0047 gives "Overflow in module KSTRUN   at address 1F80:0047" between two CR
// LF pairs.
std::string FormatReport(FailureCode code, const FailureLocation& location) {
  std::string report = "\r\n";
  report += FailureText(code);
  report += kReportIn;
  report += kReportModule;
  // The name's two padding blanks are kept, so three blanks stand before "at".
  report += kModuleName;
  report += kReportAtAddress;
  AppendHex4(location.Segment, report);
  report += ':';
  AppendHex4(location.Offset, report);
  report += "\r\n";
  return report;
}
