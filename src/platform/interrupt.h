// The signals that would end the program (SIGINT, SIGTERM, SIGHUP, Ctrl-\'s SIGQUIT,
// SIGUSR1, SIGALRM, SIGXCPU and the others whose default is to end a process) end the
// run cleanly instead: the handler only notes the signal; the next step, or a wait for
// the operator, throws RunInterrupted, which unwinds to main so that the printer is
// flushed, the source closed and the terminal restored before the program exits with
// 128 + the signal.
#pragma once

#include <atomic>
#include <csignal>

struct pollfd;

namespace fxref {

// Also thrown, as SIGPIPE, when the reader of a printer pipe has gone: the run ends
// as a program in a pipeline does when its reader quits.
struct RunInterrupted {
  int signal;
};

// Installs the handlers (without SA_RESTART, so that a blocking read is interrupted) on
// every such signal that was at its default when the program started: one that was
// ignored (nohup) stays ignored. Ignores SIGPIPE, and lets the SIGXFSZ that the
// program's own write past the file-size limit raises pass, so that a printer pipe
// that closes early and a printer file that reaches the limit are write errors; a
// SIGXFSZ sent by another process ends the run like the rest.
void installInterruptHandlers();
// Ends the run as if the signal had arrived, from any thread of the program: a view
// that writes to standard output after its reader has gone ends the run as SIGPIPE.
void noteInterrupt(int signal);
namespace interrupt_detail {
// The first signal that arrived, or 0; set by the handler and by noteInterrupt.
extern std::atomic<int> arrived;
// How many such signals have arrived; counted by the handler and by noteInterrupt.
extern std::atomic<int> arrivals;
// Atomics that take no lock may be used in a signal handler.
static_assert(std::atomic<int>::is_always_lock_free);
[[noreturn]] void throwInterrupted(int signal);
}  // namespace interrupt_detail

// The signal that arrived, or 0.
inline int pendingInterrupt() { return interrupt_detail::arrived.load(std::memory_order_relaxed); }
// How many terminating signals have arrived so far: a wait that the first one made
// short can be cut at once by the next.
inline int interruptCount() { return interrupt_detail::arrivals; }
// Waits as poll(2) does, for at most timeoutMs milliseconds (-1: without bound), but
// returns -1 with errno EINTR, without waiting, once more than seen terminating signals
// have arrived: every signal is held back from that test to the start of the wait, so
// that none can slip in between and be missed. watches may be null when count is 0.
int pollUntilInterrupted(struct pollfd* watches, unsigned long count, int timeoutMs, int seen);
// A descriptor that is readable once a terminating signal has arrived (made at the first
// call, kept for the process's life): a wait that watches it, after asking
// pendingInterrupt(), misses no signal without holding signals back around the wait.
// What it holds means nothing; whoever waits on it may read it empty.
int interruptWake();
// In a child that fork made: the child's signals wake its parent no more.
void forgetInterruptWake();
// Throws RunInterrupted when a signal has arrived. Every step asks, so the question is
// a load and a test, and the throw is out of line.
inline void throwIfInterrupted() {
  if (const int signal = pendingInterrupt(); signal != 0) [[unlikely]] {
    interrupt_detail::throwInterrupted(signal);
  }
}

}  // namespace fxref
