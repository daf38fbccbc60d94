/*
 * Translates serial settings into termios bits through small constant tables, changing only the
 * mode it is given and opening no device.
 */
#include "host/serial_port.h"

namespace host {

namespace {

struct SpeedEntry {
  unsigned bits;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},       {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},     {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

bool SpeedCode(unsigned bits, speed_t& code) {
  for (const SpeedEntry& entry : kSpeeds)
    if (entry.bits == bits) return code = entry.code, true;
  return false;
}

tcflag_t CharacterSize(unsigned dataBits) {
  constexpr tcflag_t kSizes[] = {CS5, CS6, CS7};
  // 7 gives index 2, CS7; anything outside 5 to 7 falls back to CS8.
  return dataBits >= 5 && dataBits <= 7 ? kSizes[dataBits - 5] : CS8;
}

tcflag_t ParityFlags(char parity) {
  // CMSPAR makes the parity bit constant: 1 (mark) with PARODD, 0 (space) without.
  constexpr struct {
    char letter;
    tcflag_t flags;
  } kParities[] = {{'E', PARENB}, {'O', PARENB | PARODD}, {'M', PARENB | CMSPAR | PARODD}, {'S', PARENB | CMSPAR}};
  for (const auto& entry : kParities)
    if (entry.letter == parity) return entry.flags;
  return 0;  // none
}

}  // namespace

bool SerialSpeedSupported(unsigned bitsPerSecond) {
  speed_t code;
  return SpeedCode(bitsPerSecond, code);
}

void ApplySerialSettings(const SerialSettings& settings, termios& mode) {
  // Stays 9600 for a rate not in the table, as SpeedCode leaves its output untouched on a miss.
  speed_t speed = B9600;
  SpeedCode(settings.speed, speed);
  cfmakeraw(&mode);
  // Must follow cfmakeraw, which sets CS8: sizes are ORed in, so 7 data bits would otherwise
  // remain 8.
  mode.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS));
  mode.c_cflag |= CharacterSize(settings.dataBits) | ParityFlags(settings.parity) | CLOCAL | CREAD;
  if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
  if (settings.parity != 'N') mode.c_iflag |= INPCK;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
}

}  // namespace host
