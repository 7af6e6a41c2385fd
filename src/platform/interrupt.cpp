#include "platform/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

namespace fxref {

namespace interrupt_detail {

std::atomic<int> arrived = 0;
std::atomic<int> arrivals = 0;

void throwInterrupted(int signal) { throw RunInterrupted{signal}; }

}  // namespace interrupt_detail

namespace {

using interrupt_detail::arrivals;
using interrupt_detail::arrived;

// The pipe of interruptWake: the handler writes a byte into its writing end.
int wakeEnds[2] = {-1, -1};
volatile std::sig_atomic_t wakeWriter = -1;

// Every signal whose default action ends the process and that comes from outside the
// program's own doing: the terminal (Ctrl-C, Ctrl-\, a hang-up), another process,
// the timers and the CPU and file-size limits. The faults of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGABRT) are not among them: no
// step can go on after one. SIGPIPE is not among them either: it stays ignored, so
// that a printer pipe or console whose reader has gone is a write error (EPIPE) that
// the printer or the console reports.
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT, SIGXCPU, SIGXFSZ};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

// The signals as the program found them. Only a signal at its default is taken over:
// one that was ignored (nohup, a background job) stays ignored, since whoever started
// the program asked for that, and one that already had a handler before main (a
// profiler's SIGPROF) keeps it.
struct StartingDispositions {
  StartingDispositions() {
    for (int signal : endingSignals()) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
          current.sa_handler == SIG_DFL) {
        takenOver.push_back(signal);
      }
    }
  }
  std::vector<int> takenOver;
};

const StartingDispositions& startingDispositions() {
  static const StartingDispositions dispositions;
  return dispositions;
}

void note(int signal, siginfo_t* info, void*) {
  // A write of the program's own past the file-size limit raises SIGXFSZ as if the
  // program had sent it to itself; that write fails with EFBIG, which the printer
  // reports (a full disk, the repair dialogue). Only a SIGXFSZ from elsewhere ends
  // the run.
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == ::getpid()) {
    return;
  }
  noteInterrupt(signal);
}

}  // namespace

void noteInterrupt(int signal) {
  int none = 0;
  arrived.compare_exchange_strong(none, signal);
  arrivals.fetch_add(1);
  // A wait for the children (pollUntilInterrupted's callers) wakes up.
  if (const int fd = wakeWriter; fd >= 0) {
    const int error = errno;
    (void)!::write(fd, "", 1);  // a full pipe is readable already
    errno = error;
  }
}

int pollUntilInterrupted(struct pollfd* watches, unsigned long count, int timeoutMs, int seen) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  int ready = -1;
  int error = EINTR;
  if (arrivals <= seen) {
    timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    ready = ::ppoll(watches, count, timeoutMs < 0 ? nullptr : &limit, &previous);
    error = errno;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return ready;
}

int interruptWake() {
  if (wakeEnds[0] < 0 && ::pipe2(wakeEnds, O_CLOEXEC | O_NONBLOCK) == 0) wakeWriter = wakeEnds[1];
  return wakeEnds[0];
}

void forgetInterruptWake() {
  if (wakeEnds[0] < 0) return;
  wakeWriter = -1;
  ::close(wakeEnds[0]);
  ::close(wakeEnds[1]);
  wakeEnds[0] = wakeEnds[1] = -1;
}

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_sigaction = note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  for (int signal : startingDispositions().takenOver) sigaction(signal, &action, nullptr);
  // A printer that can take no more must be a write error (25), not the end of the
  // program: a pipe whose reader has gone would raise SIGPIPE.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace fxref
