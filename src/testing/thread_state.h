// Whether a thread of this test program is waiting for input or output, as /proc shows
// it: a test that acts on a waiting operation (types a key, sends a signal) waits for
// this state first, instead of for time to pass.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace fxref::test_support {

// This thread's id, for a thread that will look at it.
inline pid_t threadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Whether the thread is in poll or ppoll now ("running" when it is not in a call).
inline bool isInPoll(pid_t thread) {
  std::ifstream call("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  if (!(call >> number)) return false;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// Waits until the thread is in poll; false when it is not within a minute, so that a
// thread which never gets there fails the test instead of hanging it.
inline bool waitUntilInPoll(pid_t thread) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!isInPoll(thread)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace fxref::test_support
