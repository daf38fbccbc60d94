// The host's clock: the time of day, as DOS's get-system-time service
// gives it, and a pause of a stated length.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct SystemTime {
  uint8_t hours = 0;       ///< 0 to 23
  uint8_t minutes = 0;     ///< 0 to 59
  uint8_t seconds = 0;     ///< 0 to 59
  uint8_t hundredths = 0;  ///< 0 to 99, the fraction truncated
};

/// The local time of day: the real-time clock in the local time zone.
SystemTime GetSystemTime();

/// The local date and time to the second as a log line shows it, "2027-02-01 04:01:17": now, or at `seconds`.
std::string LocalDateTime(const int64_t* seconds = nullptr);

/// Waits `milliseconds`, however often a signal interrupts the wait.
void PauseFor(unsigned milliseconds);

}  // namespace host
