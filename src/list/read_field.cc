// The two read operations of the field reader: a text value and a number
// value of the next field.
#include "list/field_reader.h"
#include "list/parse_number.h"
#include "list/scan_field.h"

namespace {

// An unquoted field loses its leading blanks and tabs and its trailing
// blanks (tabs stay).  If it then begins with a quotation mark, the value
// runs from there to the next one or to the end.
std::string TextValue(const ScannedField& field) {
  if (field.Quoted) return field.Text;
  std::string_view text = field.Text;
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  text.remove_suffix(text.size() - 1 - text.find_last_not_of(' '));
  if (text.front() != '"') return std::string(text);
  text.remove_prefix(1);
  return std::string(text.substr(0, text.find('"')));
}

}  // namespace

std::string ReadStringField() { return TextValue(ScanField(ScanMode::kText)); }

float ReadNumberField() { return ParseNumber(ScanField(ScanMode::kNumber).Text); }
