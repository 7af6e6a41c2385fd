// The system clock, read for the page header.
#pragma once

namespace fxref {

struct ClockReading {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int year = 1970;
  int hour = 0;  // 0 to 23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading now() = 0;
};

// Local time; when SOURCE_DATE_EPOCH is set to a number of seconds, that moment in UTC,
// so that printed output can be reproduced byte for byte.
class SystemClock : public Clock {
 public:
  ClockReading now() override;
};

// Always the same reading; for tests.
class FixedClock : public Clock {
 public:
  explicit FixedClock(ClockReading reading) : reading_(reading) {}
  ClockReading now() override { return reading_; }

 private:
  ClockReading reading_;
};

}  // namespace fxref
