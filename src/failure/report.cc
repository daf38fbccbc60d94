/*
 * Builds the report complete in memory before a single call writes it; the class of the code
 * decides how much follows the text.
 */
#include "failure/report.h"

#include "console/console.h"
#include "failure/message_catalogue.h"

namespace {

// Gives four digits with the high one first, so 0x1F80 reads "1F80" and 5 reads "0005".
void AppendHex4(uint16_t value, std::string& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string FormatReport(FailureCode code, const FailureLocation& location) {
  const FailureClass kind = ClassOf(code);
  if (kind == FailureClass::kLowLevel) return std::string(kRunTimeError) + std::string(FailureText(code));
  std::string report = "\r\n";
  report += FailureText(code);
  // A start-up failure stops after its text: no module, no address and no closing line break.
  if (kind == FailureClass::kStartUp) return report;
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

void ReportFailure(FailureCode code, const FailureLocation& location) {
  DosConsoleOutput(FormatReport(code, location));
}
