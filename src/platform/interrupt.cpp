#include "platform/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace fxref {

namespace interrupt_detail {

volatile std::sig_atomic_t arrived = 0;

void throwInterrupted(int signal) { throw RunInterrupted{signal}; }

}  // namespace interrupt_detail

namespace {

using interrupt_detail::arrived;

// A signal that was ignored when the program started (nohup, a background job) stays
// ignored: whoever started the program asked for that.
struct StartingDispositions {
  StartingDispositions() {
    for (int i = 0; i < 3; ++i) {
      struct sigaction current {};
      sigaction(SIGNALS[i], nullptr, &current);
      ignored[i] = current.sa_handler == SIG_IGN;
    }
  }
  static constexpr int SIGNALS[3] = {SIGINT, SIGTERM, SIGHUP};
  bool ignored[3] = {};
};

const StartingDispositions& startingDispositions() {
  static const StartingDispositions dispositions;
  return dispositions;
}

void note(int signal) {
  if (arrived == 0) arrived = signal;
}

}  // namespace

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  const StartingDispositions& start = startingDispositions();
  for (int i = 0; i < 3; ++i) {
    if (!start.ignored[i]) sigaction(StartingDispositions::SIGNALS[i], &action, nullptr);
  }
  // A printer that can take no more must be a write error (25, or 27 when a file has
  // reached the size limit), not the end of the program: a pipe whose reader has gone
  // would raise SIGPIPE, a file at the file-size limit SIGXFSZ.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &ignore, nullptr);
}

}  // namespace fxref
