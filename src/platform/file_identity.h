// Which file of the file system an open file or a name leads to: its device and inode,
// the same through every hard or symbolic link. The printer and the source program are
// compared by it, so that the run never writes over the program it lists.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace fxref {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of a file whose contents printing into it would change: a regular file
// or a FIFO. A device (a terminal, /dev/null) has none: reading from one and printing
// on it destroys nothing.
inline std::optional<FileIdentity> contentsIdentity(const struct stat& status) {
  if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

// The identity of the file that path names as it stands (links followed), when it is one
// whose contents printing into it would change.
inline std::optional<FileIdentity> contentsIdentityOf(const char* path) {
  struct stat status {};
  if (::stat(path, &status) != 0) return std::nullopt;
  return contentsIdentity(status);
}

}  // namespace fxref
