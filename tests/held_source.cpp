// A source that delivers on the test's command and never ends: a pseudo-terminal in
// raw mode, which fxref reads as a character device. Prints the path of the device on
// standard output, passes what comes on standard input to the device unchanged, and
// then holds the device open, so that a run reading it waits there for more instead of
// reaching the end of its program. Ends when it is killed.
//
//   fxref_held_source <BYTES >DEVICE_NAME &
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

int fail(const char* what) {
  std::fprintf(stderr, "fxref_held_source: %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

int main() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    return fail("no pseudo-terminal");
  const char* device = ::ptsname(master);
  if (device == nullptr) return fail("no pseudo-terminal");
  // Held open for the life of the program: the raw modes stay as set while the reader
  // opens and closes the device.
  const int terminal = ::open(device, O_RDWR | O_NOCTTY);
  if (terminal < 0) return fail(device);
  termios modes{};
  if (::tcgetattr(terminal, &modes) != 0) return fail("tcgetattr");
  ::cfmakeraw(&modes);  // every byte as it is: no line editing, echo or CR translation
  if (::tcsetattr(terminal, TCSANOW, &modes) != 0) return fail("tcsetattr");

  // The name is there only once the device is ready.
  std::printf("%s\n", device);
  std::fflush(stdout);
  ::close(STDOUT_FILENO);

  char block[4096];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!writeAll(master, block, static_cast<std::size_t>(got))) return fail("write");
  }
  for (;;) ::pause();
}
