/*
 * Reads the real-time clock as local time, in numbers or as text, and sleeps out a stated span.
 */
#include "host/clock.h"

#include <time.h>

#include <cerrno>

namespace host {

SystemTime GetSystemTime() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local {};
  localtime_r(&now.tv_sec, &local);
  // A leap second's 60 becomes 59; 987654321 ns gives 98 hundredths.
  return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
          static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

std::string LocalDateTime(const int64_t* seconds) {
  const time_t now = seconds ? static_cast<time_t>(*seconds) : time(nullptr);
  tm local {};
  char text[32];
  // A time whose year overflows `tm` gives "?".
  if (localtime_r(&now, &local) == nullptr || strftime(text, sizeof text, "%F %T", &local) == 0) return "?";
  return text;
}

void PauseFor(unsigned milliseconds) {
  // 1500 ms is 1 s and 500000000 ns; an interrupted sleep leaves its remainder in `left` for the
  // next.
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) continue;
}

}  // namespace host
