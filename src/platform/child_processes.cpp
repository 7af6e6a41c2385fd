#include "platform/child_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "platform/interrupt.h"

namespace fxref {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A child hands back records: what a job said (kind SAID, then length bytes of lines),
// and how it ended (kind its status, length 0). This process hands a child the number
// of its next job; the end of that pipe tells the child to exit.
constexpr std::int32_t SAID = -1;
struct RecordHead {
  std::uint64_t job;
  std::int32_t kind;
  std::uint32_t length;
};

// Writes all of bytes to fd; false when it cannot (this process's parent has gone).
bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Reads exactly size bytes; false at the end of the pipe or when a terminating signal
// has arrived.
bool readAll(int fd, char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got < 0 && errno == EINTR && pendingInterrupt() == 0) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

struct Child {
  pid_t pid;
  int jobs;     // this process writes the numbers of the child's jobs here
  int records;  // and reads what the child hands back here; its end: the child has gone
  // The jobs handed to the child and not yet ended, in order: the first is the one it
  // runs, the others wait in its pipe, so that it never waits for this process.
  std::deque<std::size_t> handed;
  std::string received;  // records not yet whole
};

// The numbers of a child's jobs, read from their pipe as many at a time as are there.
class JobNumbers {
 public:
  explicit JobNumbers(int fd) : fd_(fd) {}
  // The next number; false at the end of the pipe or when a terminating signal has
  // arrived.
  bool next(std::uint64_t& job) {
    if (at_ == count_) {
      const ssize_t got = readSome();
      if (got <= 0) return false;
      std::size_t bytes = static_cast<std::size_t>(got);
      // A number cut in two by the pipe is completed.
      if (bytes % sizeof job != 0 &&
          !readAll(fd_, reinterpret_cast<char*>(numbers_) + bytes,
                   sizeof job - bytes % sizeof job)) {
        return false;
      }
      count_ = (bytes + sizeof job - 1) / sizeof job;
      at_ = 0;
    }
    job = numbers_[at_++];
    return true;
  }

 private:
  ssize_t readSome() {
    for (;;) {
      const ssize_t got = ::read(fd_, numbers_, sizeof numbers_);
      if (got < 0 && errno == EINTR && pendingInterrupt() == 0) continue;
      return got;
    }
  }

  int fd_;
  std::uint64_t numbers_[64];
  std::size_t at_ = 0;
  std::size_t count_ = 0;
};

// The child's life: runs the jobs it is handed until that pipe ends, or until a
// terminating signal has ended one.
[[noreturn]] void serve(int jobs, int records, const ChildProcesses::Job& run) {
  JobNumbers numbers(jobs);
  for (;;) {
    std::uint64_t job;
    if (!numbers.next(job)) break;
    int status = 3;
    try {
      const ChildProcesses::Outbox outbox(records, static_cast<std::size_t>(job));
      status = run(static_cast<std::size_t>(job), outbox);
    } catch (...) {
    }
    const RecordHead end{job, static_cast<std::int32_t>(status & 0xff), 0};
    if (!writeAll(records, reinterpret_cast<const char*>(&end), sizeof end)) break;
    if (pendingInterrupt() != 0) break;
  }
  ::_exit(pendingInterrupt() != 0 ? 128 + pendingInterrupt() : 0);
}

// Makes a child that serves jobs; false (with errno set) when no pipe or process could
// be made.
bool startChild(const ChildProcesses::Job& run, const std::vector<Child>& others, Child& child) {
  int jobs[2];
  int records[2];
  if (::pipe2(jobs, O_CLOEXEC) != 0) return false;
  if (::pipe2(records, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(jobs[0]);
    ::close(jobs[1]);
    errno = error;
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    for (int fd : {jobs[0], jobs[1], records[0], records[1]}) ::close(fd);
    errno = error;
    return false;
  }
  if (pid == 0) {
    forgetInterruptWake();
    // The other children's pipes are not this one's: held here, a child's pipe of jobs
    // would never end when this process closes it.
    for (const Child& other : others) {
      ::close(other.jobs);
      ::close(other.records);
    }
    ::close(jobs[1]);
    ::close(records[0]);
    serve(jobs[0], records[1], run);
  }
  ::close(jobs[0]);
  ::close(records[1]);
  ::fcntl(records[0], F_SETFL, ::fcntl(records[0], F_GETFL) | O_NONBLOCK);
  child = Child{pid, jobs[1], records[0], {}, {}};
  return true;
}

// Hands the child these jobs, in one write; false when the child has gone.
bool handOut(Child& child, const std::vector<std::uint64_t>& jobs) {
  if (!writeAll(child.jobs, reinterpret_cast<const char*>(jobs.data()),
                jobs.size() * sizeof jobs[0])) {
    return false;
  }
  child.handed.insert(child.handed.end(), jobs.begin(), jobs.end());
  return true;
}

// Lets an idle child go: the end of its pipe of jobs.
void release(Child& child) {
  if (child.jobs < 0) return;
  ::close(child.jobs);
  child.jobs = -1;
}

// Hands on the whole records the child has sent; false when its pipe has ended.
bool receive(Child& child, ChildProcesses::Events& events) {
  char block[16384];
  bool open = true;
  for (;;) {
    const ssize_t got = ::read(child.records, block, sizeof block);
    if (got > 0) {
      child.received.append(block, static_cast<std::size_t>(got));
      // Less than asked for: the pipe is empty for now. Its end, if it comes, is seen
      // at the next wait.
      if (static_cast<std::size_t>(got) < sizeof block) break;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  std::size_t at = 0;
  while (child.received.size() - at >= sizeof(RecordHead)) {
    RecordHead head;
    std::memcpy(&head, child.received.data() + at, sizeof head);
    if (child.received.size() - at - sizeof head < head.length) break;
    const std::string_view body(child.received.data() + at + sizeof head, head.length);
    at += sizeof head + head.length;
    if (head.kind == SAID) {
      events.said(static_cast<std::size_t>(head.job), body);
    } else {
      if (!child.handed.empty()) child.handed.pop_front();
      events.ended(static_cast<std::size_t>(head.job), head.kind);
    }
  }
  child.received.erase(0, at);
  return open;
}

// Waits until a child has sent something or gone, the deadline passes or a signal
// arrives. A signal that arrives after the test for one makes wake readable, so that
// none can slip in between and be missed; without wake (-1), every signal is held back
// from the test to the start of the wait instead.
void awaitChildren(const std::vector<Child>& children, int wake,
                   SteadyClock::time_point deadline) {
  std::vector<pollfd> watch;
  watch.reserve(children.size() + 1);
  for (const Child& child : children) watch.push_back({child.records, POLLIN, 0});
  const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - SteadyClock::now());
  const long long nanoseconds = left.count() > 0 ? left.count() : 0;
  const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                         static_cast<long>(nanoseconds % 1000000000)};
  if (wake >= 0) {
    watch.push_back({wake, POLLIN, 0});
    if (pendingInterrupt() == 0) ::ppoll(watch.data(), watch.size(), &timeout, nullptr);
    if ((watch.back().revents & POLLIN) != 0) {
      // A child's signal before it forgot the wake, or this process's, now noted.
      char drained[64];
      while (::read(wake, drained, sizeof drained) > 0) {
      }
    }
    return;
  }
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  if (pendingInterrupt() == 0) ::ppoll(watch.data(), watch.size(), &timeout, &previous);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void ChildProcesses::Outbox::send(std::string_view lines) const {
  if (lines.empty()) return;
  std::string record(sizeof(RecordHead), '\0');
  const RecordHead head{job_, SAID, static_cast<std::uint32_t>(lines.size())};
  std::memcpy(record.data(), &head, sizeof head);
  record.append(lines);
  writeAll(fd_, record.data(), record.size());
}

void ChildProcesses::runAll(std::size_t count, int limit, const Job& job, Events& events,
                            std::chrono::milliseconds tick) {
  if (limit < 1) limit = 1;
  std::vector<Child> children;
  std::size_t next = 0;
  // Jobs handed to a child that a fault ended, behind the one it ran: handed out again
  // first.
  std::deque<std::size_t> returned;
  const auto left = [&] { return returned.size() + (count - next); };
  const auto take = [&] {
    if (!returned.empty()) {
      const std::size_t job = returned.front();
      returned.pop_front();
      return job;
    }
    return next++;
  };
  // How many jobs a child holds at a time: several while many are left, so that no
  // child waits for this process between two of them; one at the end, so that the
  // last jobs are shared out among the children.
  const auto depth = [&] {
    return std::clamp<std::size_t>(left() / (4 * static_cast<std::size_t>(limit)), 1, 16);
  };
  const int wake = interruptWake();  // before any child is made, which forgets it
  std::vector<std::uint64_t> handing;
  int passedOn = 0;  // the signal sent on to the children, once
  SteadyClock::time_point nextTick = SteadyClock::now() + tick;
  for (;;) {
    if (const int signal = pendingInterrupt(); signal != 0 && passedOn == 0) [[unlikely]] {
      passedOn = signal;
      for (const Child& child : children) ::kill(child.pid, signal);
    }
    for (Child& child : children) {
      if (child.jobs < 0) continue;
      // Filled up once it holds half of what it may, so that this process writes to it
      // once for several jobs.
      if (passedOn == 0 && left() > 0 && 2 * child.handed.size() <= depth()) {
        handing.clear();
        const std::size_t room = depth() - child.handed.size();
        while (left() > 0 && handing.size() < room) handing.push_back(take());
        if (!handOut(child, handing)) {
          returned.insert(returned.begin(), handing.begin(), handing.end());
        }
      }
      if (child.handed.empty()) release(child);
    }
    while (passedOn == 0 && left() > 0 && children.size() < static_cast<std::size_t>(limit)) {
      Child child;
      if (!startChild(job, children, child)) {
        // With other children left, the job waits for one of them.
        if (children.empty()) events.notStarted(take(), errno);
        break;
      }
      children.push_back(std::move(child));
      handing.assign(1, take());
      if (!handOut(children.back(), handing)) {
        returned.push_front(static_cast<std::size_t>(handing.front()));
        break;
      }
    }
    if (children.empty()) {
      if (passedOn != 0 || left() == 0) break;
      continue;
    }
    awaitChildren(children, wake, nextTick);
    for (std::size_t i = 0; i < children.size();) {
      if (receive(children[i], events)) {
        ++i;
        continue;
      }
      Child& gone = children[i];
      int waitStatus = 0;
      while (::waitpid(gone.pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      release(gone);
      ::close(gone.records);
      // A child that a fault ended takes the job it ran with it; those it held behind
      // that one go to another.
      std::optional<std::size_t> lost;
      if (!gone.handed.empty()) {
        lost = gone.handed.front();
        gone.handed.pop_front();
        returned.insert(returned.begin(), gone.handed.begin(), gone.handed.end());
      }
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      if (lost && WIFSIGNALED(waitStatus)) {
        events.lost(*lost, WTERMSIG(waitStatus));
      } else if (lost) {
        events.ended(*lost, WEXITSTATUS(waitStatus));
      }
    }
    if (SteadyClock::now() >= nextTick) {
      events.tick();
      nextTick = SteadyClock::now() + tick;
    }
  }
  throwIfInterrupted();
}

}  // namespace fxref
