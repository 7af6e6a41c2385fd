// Jobs run each in a child process of its own, a given number at a time. A child is a
// fork of this process: it runs its one job and exits with the job's status, so that
// every child starts from the same small process and its memory ends with it. What a
// job has to say goes through a pipe of its own to this process, which hands it on a
// line at a time, so that the lines of jobs running side by side never mix.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace fxref {

class ChildProcesses {
 public:
  // Told, in this process, of what the children do.
  class Events {
   public:
    virtual ~Events() = default;
    // The job's child ended: its exit status, or 128 + N when signal N ended it. Every
    // line that the job sent has been handed on before.
    virtual void ended(std::size_t job, int status) = 0;
    // A line that the job sent, without its line end (the last one may lack it).
    virtual void said(std::size_t job, std::string_view line) = 0;
    // No child could be made for the job (error is the errno of fork or pipe) while no
    // other child was left to wait for; the job is given up.
    virtual void notStarted(std::size_t job, int error) = 0;
    // About every tick while children run.
    virtual void tick() = 0;
  };

  // Where a job in its child sends its lines.
  class Outbox {
   public:
    explicit Outbox(int fd) : fd_(fd) {}
    // Sends whole lines, each ended by a line end, in one piece.
    void send(std::string_view lines) const;

   private:
    int fd_;
  };

  // Runs in the child: returns the child's exit status (0 to 255).
  using Job = std::function<int(std::size_t job, const Outbox& outbox)>;

  // Runs the jobs 0 to count - 1, started in that order, at most limit at a time, and
  // returns when every child has ended. When fork fails while other children run, the
  // job is started again when one of them has ended. When a terminating signal
  // arrives (see interrupt.h), no job is started any more, the signal is sent on to the
  // children that run, and when they have ended RunInterrupted is thrown. Standard
  // output and error are flushed before each fork.
  static void runAll(std::size_t count, int limit, const Job& job, Events& events,
                     std::chrono::milliseconds tick);
};

}  // namespace fxref
