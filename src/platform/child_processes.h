// Jobs run in child processes, a given number side by side. Each child is a fork of
// this process that runs the jobs it is handed one after the other, and each job's
// memory is given back before the next, so that every child stays as small as one job
// makes it. A child that a fault ends takes only the job it was running with it: another
// child takes its place. What a job has to say comes to this process, which hands it on
// whole, so that the lines of jobs running side by side never mix.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fxref {

class ChildProcesses {
 public:
  // Told, in this process, of what the children do.
  class Events {
   public:
    virtual ~Events() = default;
    // The job ended with this status (0 to 255). What it said has been handed on before.
    virtual void ended(std::size_t job, int status) = 0;
    // Signal N ended the child while it ran the job (a fault of its own, or a signal
    // sent to it alone); the job is lost, and another child runs the rest.
    virtual void lost(std::size_t job, int signal) = 0;
    // Lines that the job sent, as it sent them.
    virtual void said(std::size_t job, std::string_view lines) = 0;
    // No child could be made (error is the errno of fork or pipe) while none was left
    // to run the job; the job is given up.
    virtual void notStarted(std::size_t job, int error) = 0;
    // About every tick while children run.
    virtual void tick() = 0;
  };

  // Where a job in its child sends its lines.
  class Outbox {
   public:
    Outbox(int fd, std::size_t job) : fd_(fd), job_(job) {}
    virtual ~Outbox() = default;
    // Sends lines to this process's Events::said, in one piece.
    virtual void send(std::string_view lines) const;

   protected:
    Outbox() = default;

   private:
    int fd_ = -1;
    std::size_t job_ = 0;
  };

  // Runs in a child: returns the job's status (0 to 255).
  using Job = std::function<int(std::size_t job, const Outbox& outbox)>;

  // Runs the jobs 0 to count - 1, handed out in that order, in at most limit children,
  // and returns when every job has ended and every child is gone. When a terminating
  // signal arrives (see interrupt.h), no job is handed out any more, the signal is sent
  // on to the children, and when they have ended RunInterrupted is thrown. Standard
  // output and error are flushed before each fork. SIGPIPE must be ignored (as
  // installInterruptHandlers leaves it): the numbers of a child's next jobs may be sent
  // just as it is lost, and that write must fail, not end this process.
  static void runAll(std::size_t count, int limit, const Job& job, Events& events,
                     std::chrono::milliseconds tick);
};

}  // namespace fxref
