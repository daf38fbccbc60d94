// The PC's serial ports on this host: the settings a port is read with
// (parsed from a list file name in dos/serial_options.h) and the terminal
// mode they give (FileServices::SetTerminal).
#pragma once

#include <termios.h>

namespace host {

struct SerialSettings {
  unsigned speed = 9600;  ///< bits per second, one of the host's standard rates
  char parity = 'N';      ///< N none, E even, O odd, M mark, S space
  unsigned dataBits = 8;  ///< 5 to 8
  unsigned stopBits = 1;  ///< 1 or 2
};

/// True when `bitsPerSecond` is one of the host's standard rates.
bool SerialSpeedSupported(unsigned bitsPerSecond);

/// Makes `mode` raw for `settings`: speed, size, parity checked, stop bits, no modem lines, one byte a read.
void ApplySerialSettings(const SerialSettings& settings, termios& mode);

}  // namespace host
