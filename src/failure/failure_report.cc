#include "failure/failure_report.h"

namespace {

struct CatalogueEntry {
  FailureCode code;
  std::string_view text;
};

// MessageCatalogue: a text for every code this program raises.
constexpr CatalogueEntry kCatalogue[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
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
};

constexpr std::string_view kUnprintableError = "Unprintable error";
constexpr std::string_view kReportIn = " in ";
constexpr std::string_view kReportModule = "module ";
constexpr std::string_view kReportAtAddress = " at address ";

// ModuleName: the 8-byte name of the program's code module, shown whole.
constexpr std::string_view kModuleName = "KSTRUN  ";

void AppendHex4(uint16_t value, std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string_view FailureText(FailureCode code) {
  for (const CatalogueEntry& entry : kCatalogue)
    if (entry.code == code) return entry.text;
  return kUnprintableError;
}

std::string FormatReport(FailureCode code, const FailureLocation& location) {
  std::string report = "\r\n";
  report += FailureText(code);
  report += kReportIn;
  report += kReportModule;
  report += kModuleName;
  report += kReportAtAddress;
  AppendHex4(location.Segment, report);
  report += ':';
  AppendHex4(location.Offset, report);
  report += "\r\n";
  return report;
}
