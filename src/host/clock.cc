#include "host/clock.h"

#include <time.h>

#include <cerrno>

namespace host {

SystemTime GetSystemTime() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local {};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  SystemTime t;
  t.hours = static_cast<uint8_t>(local.tm_hour);
  t.minutes = static_cast<uint8_t>(local.tm_min);
  t.seconds = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  t.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
  return t;
}

void PauseFor(unsigned milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) continue;
}

}  // namespace host
