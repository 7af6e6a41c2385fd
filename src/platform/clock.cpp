/*
 * Breaks a moment down in UTC when SOURCE_DATE_EPOCH gives it as a whole number, zero or more, and
 * the present moment in local time otherwise.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace fxref {

ClockReading SystemClock::now() {
  std::time_t t = std::time(nullptr);
  std::tm parts{};
  bool utc = false;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // An overflow shows only in errno, cleared above; text after the digits leaves end short of
    // the NUL.
    if (errno == 0 && *end == '\0' && seconds >= 0) {
      t = static_cast<std::time_t>(seconds);
      utc = true;
    }
  }
  if (utc) {
    gmtime_r(&t, &parts);
  } else {
    localtime_r(&t, &parts);
  }
  return {parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900,
          parts.tm_hour,    parts.tm_min,  parts.tm_sec};
}

}  // namespace fxref
