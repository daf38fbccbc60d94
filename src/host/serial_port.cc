#include "host/serial_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/retry.h"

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
  for (const SpeedEntry& entry : kSpeeds) {
    if (entry.bits != bits) continue;
    code = entry.code;
    return true;
  }
  return false;
}

std::string_view Trimmed(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

// A whole number of at most six digits.
bool SmallNumber(std::string_view field, unsigned& value) {
  if (field.empty() || field.size() > 6) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

bool ParseField(size_t index, std::string_view field, SerialSettings& settings) {
  unsigned value = 0;
  speed_t code;
  switch (index) {
    case 0:
      return SmallNumber(field, settings.speed) && SpeedCode(settings.speed, code);
    case 1: {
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

tcflag_t CharacterSize(unsigned dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'E':
      return PARENB;
    case 'O':
      return PARENB | PARODD;
    case 'M':
      return PARENB | CMSPAR | PARODD;
    case 'S':
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

bool SetUp(int fd, const SerialSettings& settings) {
  termios mode {};
  if (tcgetattr(fd, &mode) != 0) return false;
  ApplySerialSettings(settings, mode);
  if (tcsetattr(fd, TCSANOW, &mode) != 0) return false;
  // Opened without waiting for a carrier; reads wait for data.
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

bool ParseSerialOptions(std::string_view options, SerialSettings& settings) {
  settings = SerialSettings{};
  size_t index = 0;
  for (;;) {
    const size_t comma = options.find(',');
    const std::string_view field = Trimmed(options.substr(0, comma));
    if (!field.empty() && !ParseField(index, field, settings)) return false;
    if (comma == std::string_view::npos) return index < 4;
    options.remove_prefix(comma + 1);
    ++index;
  }
}

void ApplySerialSettings(const SerialSettings& settings, termios& mode) {
  speed_t speed = B9600;
  SpeedCode(settings.speed, speed);
  cfmakeraw(&mode);
  mode.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS));
  mode.c_cflag |= CharacterSize(settings.dataBits) | ParityFlags(settings.parity) | CLOCAL | CREAD;
  if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
  if (settings.parity != 'N') mode.c_iflag |= INPCK;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
}

DosStatus OpenSerialPort(const std::string& device, const SerialSettings& settings, Handle& handle) {
  handle = kNoHandle;
  const int fd =
      RetryInterrupted([&] { return open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return RefusalOrThrow(errno, false, false);
  if (!SetUp(fd, settings)) {
    close(fd);
    throw CriticalError{kGeneralFailure, false};
  }
  handle = fd;
  return {};
}

}  // namespace host
