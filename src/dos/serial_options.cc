/*
 * Splits the option text at commas and hands each field that is not blank to ParseField, which
 * reads it by its position: speed, parity, data bits, stop bits. Blank fields leave the defaults
 * set at the start.
 */
#include "dos/serial_options.h"

namespace dos {

namespace {

std::string_view Trimmed(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

// A whole number of at most six digits.
bool SmallNumber(std::string_view field, unsigned& value) {
  // Six digits end at 999999, so the sum below cannot overflow.
  if (field.empty() || field.size() > 6) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

bool ParseField(size_t index, std::string_view field, host::SerialSettings& settings) {
  unsigned value = 0;
  switch (index) {
    case 0:
      return SmallNumber(field, settings.speed) && host::SerialSpeedSupported(settings.speed);
    case 1: {
      // Clearing bit 0x20 makes "n" into 'N'; a field of any other length than one becomes '?',
      // which the list lacks.
      const char parity = field.size() == 1 ? static_cast<char>(field[0] & ~0x20) : '?';
      if (std::string_view("NEOMS").find(parity) == std::string_view::npos) return false;
      settings.parity = parity;
      return true;
    }
    case 2:
      if (!SmallNumber(field, value) || value < 5 || value > 8) return false;
      settings.dataBits = value;
      return true;
    case 3:
      if (!SmallNumber(field, value) || (value != 1 && value != 2)) return false;
      settings.stopBits = value;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ParseSerialOptions(std::string_view options, host::SerialSettings& settings) {
  // On a false return, fields read before the bad one stay changed in `settings`.
  settings = host::SerialSettings{};
  size_t index = 0;
  for (;;) {
    const size_t comma = options.find(',');
    const std::string_view field = Trimmed(options.substr(0, comma));
    if (!field.empty() && !ParseField(index, field, settings)) return false;
    // "9600,,7" ends at index 2 and is good; "9600,N,8,1," ends at index 4 and fails, though its
    // fifth field is empty.
    if (comma == std::string_view::npos) return index < 4;
    options.remove_prefix(comma + 1);
    ++index;
  }
}

}  // namespace dos
