#include "platform/child_processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "testing/scratch_directory.h"

namespace fxref {
namespace {

using namespace std::chrono_literals;

struct Recorder : ChildProcesses::Events {
  void ended(std::size_t job, int status) override {
    statuses[job] = status;
    order.push_back("ended " + std::to_string(job));
  }
  void said(std::size_t job, std::string_view lines) override {
    text[job] += lines;
    order.push_back("said " + std::to_string(job));
  }
  void lost(std::size_t job, int signal) override {
    statuses[job] = 128 + signal;
    order.push_back("lost " + std::to_string(job));
  }
  void notStarted(std::size_t job, int) override { statuses[job] = -1; }
  void tick() override { ++ticks; }

  std::map<std::size_t, int> statuses;
  std::map<std::size_t, std::string> text;
  std::vector<std::string> order;
  int ticks = 0;
};

class ChildProcessesTest : public test_support::ScratchDirectoryTest {
 protected:
  // As in the program (installInterruptHandlers): a job number sent to a child that has
  // just been lost is a failed write, not the end of this process.
  static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }

  // Appends one mark to the shared log; returns the log's size afterwards.
  std::size_t mark(char what) const {
    const int fd = ::open(path("log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    (void)!::write(fd, &what, 1);
    ::close(fd);
    return contents(path("log")).size();
  }
};

// Each job's status and lines come back with its number, also from a child that runs
// several jobs; a child that a signal ends takes only its job with it, and the rest are
// run by another.
TEST_F(ChildProcessesTest, EachJobEndsWithItsOwnStatusAndItsOwnLines) {
  Recorder events;
  ChildProcesses::runAll(
      5, 3,
      [](std::size_t job, const ChildProcesses::Outbox& outbox) {
        if (job == 3) ::raise(SIGKILL);
        outbox.send("first of " + std::to_string(job) + "\nsecond of ");
        outbox.send(std::to_string(job) + "\n");
        if (job == 4) outbox.send("no line end");
        return static_cast<int>(job * 10);
      },
      events, 1h);
  EXPECT_EQ(events.statuses,
            (std::map<std::size_t, int>{{0, 0}, {1, 10}, {2, 20}, {3, 128 + SIGKILL}, {4, 40}}));
  for (std::size_t job : {0u, 1u, 2u}) {
    const std::string n = std::to_string(job);
    EXPECT_EQ(events.text[job], "first of " + n + "\nsecond of " + n + "\n");
  }
  EXPECT_EQ(events.text.count(3), 0u);
  EXPECT_EQ(events.text[4], "first of 4\nsecond of 4\nno line end");
  // A job's lines are all handed on before its end.
  for (std::size_t job = 0; job < 5; ++job) {
    bool ended = false;
    for (const std::string& event : events.order) {
      if (event == "ended " + std::to_string(job)) ended = true;
      if (event == "said " + std::to_string(job)) {
        EXPECT_FALSE(ended) << job;
      }
    }
  }
}

// A child holds several jobs while many are left; when a signal ends it, only the job
// it ran is lost, and those it held behind it are run by another child.
TEST_F(ChildProcessesTest, TheJobsHeldByALostChildAreRunByAnother) {
  Recorder events;
  ChildProcesses::runAll(
      200, 1,
      [](std::size_t job, const ChildProcesses::Outbox& outbox) {
        if (job == 2) ::raise(SIGKILL);
        outbox.send(std::to_string(job) + "\n");
        return 0;
      },
      events, 1h);
  ASSERT_EQ(events.statuses.size(), 200u);
  for (std::size_t job = 0; job < 200; ++job) {
    EXPECT_EQ(events.statuses[job], job == 2 ? 128 + SIGKILL : 0) << job;
    if (job != 2) {
      EXPECT_EQ(events.text[job], std::to_string(job) + "\n") << job;
    }
  }
}

// However many children there are, every job is run, once, and no job that is not there.
TEST_F(ChildProcessesTest, EveryJobRunsOnce) {
  for (const int limit : {1, 3, 8, 60}) {
    Recorder events;
    ChildProcesses::runAll(
        50, limit,
        [](std::size_t job, const ChildProcesses::Outbox& outbox) {
          outbox.send(std::to_string(job) + "\n");
          return job < 50 ? 0 : 1;
        },
        events, 1h);
    std::map<std::size_t, int> everyJobListed;
    for (std::size_t job = 0; job < 50; ++job) {
      everyJobListed[job] = 0;
      EXPECT_EQ(events.text[job], std::to_string(job) + "\n") << "limit " << limit;
    }
    EXPECT_EQ(events.statuses, everyJobListed) << "limit " << limit;
    EXPECT_EQ(events.order.size(), 100u) << "limit " << limit;
  }
}

TEST_F(ChildProcessesTest, OneAtATimeRunsTheJobsOneAfterTheOther) {
  Recorder events;
  ChildProcesses::runAll(
      4, 1,
      [&](std::size_t, const ChildProcesses::Outbox&) {
        mark('(');
        mark(')');
        return 0;
      },
      events, 1h);
  EXPECT_EQ(contents(path("log")), "()()()()");
}

// With a limit of three, three jobs run side by side: each waits until all three have
// begun, which would never happen with fewer at a time; the fourth starts only when
// one of them has ended.
TEST_F(ChildProcessesTest, ManyAtATimeRunTheJobsSideBySide) {
  Recorder events;
  ChildProcesses::runAll(
      4, 3,
      [&](std::size_t job, const ChildProcesses::Outbox&) {
        const std::size_t seen = mark('s');
        if (job == 3) return seen == 4 ? 0 : 1;
        for (int polls = 0; contents(path("log")).size() < 3; ++polls) {
          if (polls > 200000) return 2;  // never three at once
          ::usleep(50);
        }
        return 0;
      },
      events, 1h);
  EXPECT_EQ(events.statuses, (std::map<std::size_t, int>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

// A terminating signal that reaches this process is sent on to the children that run,
// no job starts after it, and when the children have ended it ends the run here too.
// In a child of its own (a death test): the handlers belong to the whole process.
TEST_F(ChildProcessesTest, ASignalIsSentOnToTheChildrenAndEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto interrupted = [] {
    std::signal(SIGTERM, SIG_DFL);
    installInterruptHandlers();
    Recorder events;
    try {
      ChildProcesses::runAll(
          3, 2,
          [](std::size_t job, const ChildProcesses::Outbox&) {
            if (job == 0) ::kill(::getppid(), SIGTERM);
            for (int polls = 0; pendingInterrupt() == 0; ++polls) {
              if (polls > 20000) return 1;  // the signal never came
              ::usleep(500);
            }
            return 128 + pendingInterrupt();
          },
          events, 1h);
    } catch (const RunInterrupted& end) {
      const bool asExpected =
          end.signal == SIGTERM &&
          events.statuses == std::map<std::size_t, int>{{0, 128 + SIGTERM}, {1, 128 + SIGTERM}};
      std::_Exit(asExpected ? 0 : 2);
    }
    std::_Exit(3);
  };
  EXPECT_EXIT(interrupted(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ChildProcessesTest, NoJobsNoChildren) {
  Recorder events;
  ChildProcesses::runAll(
      0, 4, [](std::size_t, const ChildProcesses::Outbox&) { return 1; }, events, 1h);
  EXPECT_TRUE(events.statuses.empty());
  EXPECT_EQ(events.ticks, 0);
}

}  // namespace
}  // namespace fxref
