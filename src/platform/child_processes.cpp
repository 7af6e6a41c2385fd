#include "platform/child_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/interrupt.h"

namespace fxref {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct Child {
  std::size_t job;
  pid_t pid;
  int messages;  // the read end of the child's pipe; its end means the child has ended
  std::string pending;  // a line begun and not yet ended
};

int exitStatusOf(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WEXITSTATUS(waitStatus);
}

// Starts job in a child; the child never returns from here. Returns the parent's record
// of it, or the errno when no pipe or no process could be made.
int start(std::size_t job, const ChildProcesses::Job& run, const std::vector<Child>& running,
          Child& child) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return error;
  }
  if (pid == 0) {
    // The other children's pipes are none of this one's business.
    for (const Child& other : running) ::close(other.messages);
    ::close(pipeEnds[0]);
    int status = 3;
    try {
      status = run(job, ChildProcesses::Outbox(pipeEnds[1]));
    } catch (...) {
    }
    ::_exit(status);
  }
  ::close(pipeEnds[1]);
  ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  child = Child{job, pid, pipeEnds[0], {}};
  return 0;
}

// Hands on the complete lines the child has sent; false when its pipe has ended.
bool readMessages(Child& child, ChildProcesses::Events& events) {
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(child.messages, block, sizeof block);
    if (got > 0) {
      child.pending.append(block, static_cast<std::size_t>(got));
      std::size_t start = 0;
      for (std::size_t end; (end = child.pending.find('\n', start)) != std::string::npos;
           start = end + 1) {
        events.said(child.job, std::string_view(child.pending).substr(start, end - start));
      }
      child.pending.erase(0, start);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // The end of the pipe (or an error reading it): the child has gone.
    if (!child.pending.empty()) events.said(child.job, child.pending);
    child.pending.clear();
    return false;
  }
}

// Waits until a child's pipe has something, the deadline passes or a signal arrives.
// Every signal is held back from the test for one to the start of the wait, so that
// none can slip in between and be missed.
void awaitChildren(std::vector<Child>& running, SteadyClock::time_point deadline) {
  std::vector<pollfd> watch;
  watch.reserve(running.size());
  for (const Child& child : running) watch.push_back({child.messages, POLLIN, 0});
  const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - SteadyClock::now());
  const long long nanoseconds = left.count() > 0 ? left.count() : 0;
  const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                         static_cast<long>(nanoseconds % 1000000000)};
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  if (pendingInterrupt() == 0) ::ppoll(watch.data(), watch.size(), &timeout, &previous);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void ChildProcesses::Outbox::send(std::string_view lines) const {
  while (!lines.empty()) {
    const ssize_t written = ::write(fd_, lines.data(), lines.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // this process's parent has gone: nobody to tell
    lines.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ChildProcesses::runAll(std::size_t count, int limit, const Job& job, Events& events,
                            std::chrono::milliseconds tick) {
  if (limit < 1) limit = 1;
  std::vector<Child> running;
  std::size_t next = 0;
  int passedOn = 0;  // the signal sent on to the children, once
  SteadyClock::time_point nextTick = SteadyClock::now() + tick;
  while ((next < count && passedOn == 0) || !running.empty()) {
    const int signal = pendingInterrupt();
    if (signal != 0 && passedOn == 0) [[unlikely]] {
      passedOn = signal;
      for (const Child& child : running) ::kill(child.pid, signal);
    }
    while (passedOn == 0 && next < count && running.size() < static_cast<std::size_t>(limit)) {
      Child child;
      const int error = start(next, job, running, child);
      if (error != 0) {
        if (!running.empty()) break;  // when one of them ends, this one is tried again
        events.notStarted(next++, error);
        continue;
      }
      running.push_back(std::move(child));
      ++next;
    }
    if (running.empty()) continue;
    awaitChildren(running, nextTick);
    for (std::size_t i = 0; i < running.size();) {
      if (readMessages(running[i], events)) {
        ++i;
        continue;
      }
      int waitStatus = 0;
      while (::waitpid(running[i].pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      ::close(running[i].messages);
      const std::size_t ended = running[i].job;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      events.ended(ended, exitStatusOf(waitStatus));
    }
    if (SteadyClock::now() >= nextTick) {
      events.tick();
      nextTick = SteadyClock::now() + tick;
    }
  }
  throwIfInterrupted();
}

}  // namespace fxref
