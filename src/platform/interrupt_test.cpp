#include "platform/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"

namespace fxref {
namespace {

// Each case runs in a child of its own (a death test), since the handlers and the
// signals' dispositions belong to the whole process.

// Sends signal to this process from another one, as kill(1) or a terminal does, and
// waits until that process is gone: the signal has then been handled.
void sendFromElsewhere(int signal) {
  const pid_t target = ::getpid();
  const pid_t sender = ::fork();
  if (sender < 0) std::_Exit(10);
  if (sender == 0) {
    ::kill(target, signal);
    std::_Exit(0);
  }
  int status = 0;
  while (::waitpid(sender, &status, 0) < 0) {
    if (errno != EINTR) std::_Exit(11);
  }
}

std::vector<int> signalsThatEndAProcess() {
  return {SIGHUP, SIGINT, SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,      SIGVTALRM, SIGPROF,
          SIGIO,  SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
}

TEST(InterruptTest, EverySignalThatWouldEndTheProgramIsNotedInstead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : signalsThatEndAProcess()) {
    auto noted = [signal] {
      // At its default, as a shell starts a program (the death test's start ignores
      // SIGPROF).
      std::signal(signal, SIG_DFL);
      installInterruptHandlers();
      sendFromElsewhere(signal);
      std::_Exit(pendingInterrupt() == signal ? 0 : 1);
    };
    EXPECT_EXIT(noted(), ::testing::ExitedWithCode(0), "") << "signal " << signal;
  }
}

TEST(InterruptTest, TheFirstSignalIsTheOneThatCounts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto firstCounts = [] {
    installInterruptHandlers();
    sendFromElsewhere(SIGQUIT);  // Ctrl-\ at the terminal
    sendFromElsewhere(SIGTERM);
    try {
      throwIfInterrupted();
    } catch (const RunInterrupted& interrupted) {
      std::_Exit(interrupted.signal == SIGQUIT ? 0 : 1);
    }
    std::_Exit(2);
  };
  EXPECT_EXIT(firstCounts(), ::testing::ExitedWithCode(0), "");
}

// The wake is quiet until a signal arrives, then readable; a child that forgot it
// wakes nobody with its own signals.
TEST(InterruptTest, TheWakeIsReadableOnceASignalHasArrived) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto woken = [] {
    installInterruptHandlers();
    const int wake = interruptWake();
    if (wake < 0 || interruptWake() != wake) std::_Exit(1);
    pollfd watch{wake, POLLIN, 0};
    if (::poll(&watch, 1, 0) != 0) std::_Exit(2);
    const pid_t child = ::fork();
    if (child < 0) std::_Exit(3);
    if (child == 0) {
      forgetInterruptWake();
      ::raise(SIGUSR1);
      std::_Exit(pendingInterrupt() == SIGUSR1 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) std::_Exit(4);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::_Exit(5);
    if (::poll(&watch, 1, 0) != 0) std::_Exit(6);
    sendFromElsewhere(SIGTERM);
    std::_Exit(::poll(&watch, 1, 0) == 1 && (watch.revents & POLLIN) != 0 ? 0 : 7);
  };
  EXPECT_EXIT(woken(), ::testing::ExitedWithCode(0), "");
}

TEST(InterruptTest, ASignalIgnoredAtTheStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : signalsThatEndAProcess()) {
    auto stillIgnored = [signal] {
      std::signal(signal, SIG_IGN);
      installInterruptHandlers();
      struct sigaction now {};
      sigaction(signal, nullptr, &now);
      sendFromElsewhere(signal);
      std::_Exit(now.sa_handler == SIG_IGN && pendingInterrupt() == 0 ? 0 : 1);
    };
    EXPECT_EXIT(stillIgnored(), ::testing::ExitedWithCode(0), "") << "signal " << signal;
  }
}

class InterruptFileTest : public test_support::ScratchDirectoryTest {};

// The kernel raises SIGXFSZ for a write of the program's own past the file-size limit:
// that write fails with EFBIG, a full disk for the printer, and the run goes on.
TEST_F(InterruptFileTest, TheProgramsOwnWritePastTheSizeLimitIsNoInterruption) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string file = path("limited");
  auto writePastTheLimit = [&] {
    installInterruptHandlers();
    const rlimit limit{4096, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::_Exit(4);
    const std::string block(4096, 'B');
    if (::write(fd, block.data(), block.size()) != 4096) std::_Exit(5);
    const bool refused = ::write(fd, block.data(), block.size()) < 0 && errno == EFBIG;
    ::close(fd);
    std::_Exit(refused && pendingInterrupt() == 0 ? 0 : 1);
  };
  EXPECT_EXIT(writePastTheLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(InterruptTest, SigpipeStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto brokenPipe = [] {
    installInterruptHandlers();
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(3);
    ::close(ends[0]);
    const bool refused = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
    std::_Exit(refused && pendingInterrupt() == 0 ? 0 : 1);
  };
  EXPECT_EXIT(brokenPipe(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace fxref
