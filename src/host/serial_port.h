// The PC's serial ports on this host: the options written after a port's
// name, and a port opened raw for reading with them.
//
// The options take the usual comma-separated form speed,parity,data,stop
// (for example 9600,N,8,1).  Every field may be left empty or left out; it
// then keeps its default.  A port is opened without waiting for a carrier
// and reads ignore the modem lines.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "host/dos_error.h"
#include "host/file_services.h"

namespace host {

struct SerialSettings {
  unsigned speed = 9600;  ///< bits per second, one of the host's standard rates
  char parity = 'N';      ///< N none, E even, O odd, M mark, S space
  unsigned dataBits = 8;  ///< 5 to 8
  unsigned stopBits = 1;  ///< 1 or 2
};

/// Reads `options` into `settings`, starting from the defaults.  Blanks
/// around a field are ignored and letters may be in either case.  False
/// when a field is malformed or not supported, or more than four are given.
bool ParseSerialOptions(std::string_view options, SerialSettings& settings);

/// Sets terminal mode `mode` up raw for `settings`: speed, character
/// size, parity (checked on input), stop bits, modem lines ignored, and
/// reads that wait for one byte.
void ApplySerialSettings(const SerialSettings& settings, termios& mode);

/// Opens serial device `device` for reading and sets it up raw with
/// `settings`: no echo, no line editing, no translation, one byte at a
/// time.  A refusal of the open comes back as its DOS error (a missing
/// device is kFileNotFound); a device that cannot be set up is a hardware
/// failure of a character device, thrown as a CriticalError.
DosStatus OpenSerialPort(const std::string& device, const SerialSettings& settings, Handle& handle);

}  // namespace host
