// The options a list file name writes after a serial port's name
// ("COM1:9600,N,8,1"): pure text, read into the settings the host opens the
// port with.
//
// The options take the usual comma-separated form speed,parity,data,stop.
// Every field may be left empty or left out; it then keeps its default.
#pragma once

#include <string_view>

#include "host/serial_port.h"

namespace dos {

/// Reads `options` into `settings`, starting from the defaults.  Blanks
/// around a field are ignored and letters may be in either case.  False
/// when a field is malformed or not supported, or more than four are given.
bool ParseSerialOptions(std::string_view options, host::SerialSettings& settings);

}  // namespace dos
