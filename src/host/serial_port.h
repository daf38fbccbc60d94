// The PC's serial ports on this host: the settings a port is read with and
// the terminal mode they give.  The file services open a port with them
// (FileServices::OpenSerialPort); the options a list file name writes after
// the port's name are read in dos/serial_options.h.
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

/// Sets terminal mode `mode` up raw for `settings`: speed, character
/// size, parity (checked on input), stop bits, modem lines ignored, and
/// reads that wait for one byte.
void ApplySerialSettings(const SerialSettings& settings, termios& mode);

}  // namespace host
