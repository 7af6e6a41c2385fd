#include "platform/posix_source_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/before_waiting.h"
#include "platform/failure_codes.h"
#include "platform/interrupt.h"

namespace fxref {
namespace {

enum class Stage { Open, Read };

// The failure code of an error number of the source file.
int failureCode(Stage stage, int error) {
  if (stage == Stage::Read) return DISK_MEDIA_ERROR;
  switch (error) {
    case ENAMETOOLONG:
    case EISDIR:
      return BAD_FILE_NUMBER;
    case ENOENT:
    case ENOTDIR:
      return FILE_NOT_FOUND;
    case EROFS:
      return DISK_WRITE_PROTECT;
    case EACCES:
    case ENXIO:
    case EBUSY:
    case ENOMEDIUM:
      return DISK_NOT_READY;
    default:
      return DISK_MEDIA_ERROR;
  }
}

std::size_t baseStart(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The base name without its extension: empty for ".FOR", the name formed from an
// empty reply.
std::string_view stem(std::string_view name) {
  const std::string_view base = name.substr(baseStart(name));
  return base.substr(0, base.rfind('.'));
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The path of the one entry in the name's directory whose name matches the base name
// ignoring ASCII case; empty when there is none or more than one.
std::string matchIgnoringCase(const std::string& name) {
  const std::size_t start = baseStart(name);
  const std::string directory = start == 0 ? "." : name.substr(0, start);
  const std::string_view base = std::string_view(name).substr(start);
  DIR* entries = ::opendir(directory.c_str());
  if (entries == nullptr) return {};
  std::string found;
  int matches = 0;
  while (const dirent* entry = ::readdir(entries)) {
    if (!equalIgnoringAsciiCase(entry->d_name, base)) continue;
    if (++matches > 1) break;
    found = entry->d_name;
  }
  ::closedir(entries);
  if (matches != 1) return {};
  return name.substr(0, start) + found;
}

// O_NONBLOCK, so that a FIFO named as the program cannot hang the open: it is opened
// at once, and its reads wait for the writer.
int openForReading(const std::string& path) {
  int fd;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
    throwIfInterrupted();
  }
  return fd;
}

// Refuses (closing fd) what cannot be read as a program: a directory, socket or disk.
// A character device is read as it delivers, waiting for it; a FIFO too, but it stays
// non-blocking (see waitForWriter). A file larger than one read of block bytes is read
// ahead. Fills status.
void prepareForReading(int fd, struct stat& status, std::size_t block) {
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    throw PlatformFailure{failureCode(Stage::Open, error), error};
  }
  if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
    ::close(fd);
    throw PlatformFailure{BAD_FILE_NUMBER, S_ISDIR(status.st_mode) ? EISDIR : 0};
  }
  if (S_ISCHR(status.st_mode)) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > block) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

// Waits until the FIFO has something to say: data, or the end of a writer; false when
// another signal than a terminating one cut the wait short. Until a writer has opened
// it, a FIFO reads as ended (read returns 0), but poll reports nothing. A terminating
// signal ends the wait; every signal is held back from the test for it to the start of
// the wait, so that none can slip in between and be missed.
bool waitForWriter(int fd) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  int ready = 0;
  if (pendingInterrupt() == 0) {
    beforeWaiting();
    pollfd watch{fd, POLLIN, 0};
    ready = ::ppoll(&watch, 1, nullptr, &previous);
  }
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  throwIfInterrupted();
  if (ready < 0 && error != EINTR) throw PlatformFailure{failureCode(Stage::Read, error), error};
  return ready > 0;
}

}  // namespace

PosixSourceFile::~PosixSourceFile() { closeFile(); }

std::optional<FileIdentity> PosixSourceFile::identify(const std::string& name) {
  if (stem(name).empty() || name.find('\0') != std::string::npos) return std::nullopt;
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) {
    if (errno != ENOENT) return std::nullopt;
    const std::string other = matchIgnoringCase(name);
    if (other.empty() || ::stat(other.c_str(), &status) != 0) return std::nullopt;
  }
  return contentsIdentity(status);
}

bool PosixSourceFile::findable(const std::string& name) {
  if (stem(name).empty() || name.find('\0') != std::string::npos) return false;
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) {
    if (errno != ENOENT) return false;
    const std::string other = matchIgnoringCase(name);
    if (other.empty() || ::stat(other.c_str(), &status) != 0) return false;
  }
  return !S_ISDIR(status.st_mode);
}

void PosixSourceFile::openFile(const std::string& name) {
  closeFile();
  // A NUL byte (a reply can hold one) would end the name early: PROG\0.FOR must not
  // open PROG.
  if (stem(name).empty() || name.find('\0') != std::string::npos) {
    throw PlatformFailure{BAD_FILE_NUMBER};
  }
  int fd = openForReading(name);
  int error = errno;
  if (fd < 0 && error == ENOENT) {
    if (const std::string other = matchIgnoringCase(name); !other.empty()) {
      fd = openForReading(other);
      error = errno;
    }
  }
  if (fd < 0) throw PlatformFailure{failureCode(Stage::Open, error), error};
  struct stat status {};
  prepareForReading(fd, status, blockSize());
  // Checked on the open file itself, so that no link or rename can slip another in.
  if (const auto file = contentsIdentity(status); file && isPrinterFile_ && isPrinterFile_(*file)) {
    ::close(fd);
    throw PlatformFailure{SOURCE_IS_PRINTER_FILE};
  }
  isFifo_ = S_ISFIFO(status.st_mode);
  isDevice_ = S_ISCHR(status.st_mode);
  writerCame_ = false;
  fileSize_ = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  readSoFar_ = 0;
  metEnd_ = false;
  identity_ = SourceIdentity{static_cast<std::uint64_t>(status.st_dev),
                             static_cast<std::uint64_t>(status.st_ino)};
  fd_ = fd;
}

std::size_t PosixSourceFile::readBlock(char* data, std::size_t size) {
  // A device that never ends (nothing but NULs) still gives way to a terminating signal.
  throwIfInterrupted();
  if (isDevice_) {
    // A device read waits until it has something: what is held back is shown first.
    // The wait is a poll that a terminating signal cuts short, with every signal held
    // back from the test for it to the start of the wait: a signal that came just
    // before a blocking read would otherwise leave the read waiting for ever.
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, 0) == 0) {
      beforeWaiting();
      while (pollUntilInterrupted(&watch, 1, -1, 0) < 0 && errno == EINTR) throwIfInterrupted();
    }
  }
  if (metEnd_) return 0;
  for (;;) {
    const ssize_t count = ::read(fd_, data, size);
    if (count > 0 || (count == 0 && (!isFifo_ || writerCame_))) {
      readSoFar_ += static_cast<std::uint64_t>(count);
      metEnd_ = !isFifo_ && !isDevice_ && static_cast<std::size_t>(count) < size &&
                readSoFar_ == fileSize_;
      return static_cast<std::size_t>(count);
    }
    if (count == 0 || errno == EAGAIN) {
      // A FIFO without a writer yet, or with one that has written nothing yet (EAGAIN).
      if (count < 0) writerCame_ = true;
      if (waitForWriter(fd_)) writerCame_ = true;
    } else if (errno == EINTR) {
      throwIfInterrupted();
    } else {
      throw PlatformFailure{failureCode(Stage::Read, errno), errno};
    }
  }
}

void PosixSourceFile::closeFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  identity_.reset();
}

}  // namespace fxref
