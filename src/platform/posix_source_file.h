// The source program read from a file on disk, by the reading rules of
// BlockSourceFile, in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/block_source_file.h"
#include "platform/file_identity.h"

namespace fxref {

class PosixSourceFile : public BlockSourceFile {
 public:
  PosixSourceFile() = default;
  explicit PosixSourceFile(std::size_t blockSize) : BlockSourceFile(blockSize) {}
  ~PosixSourceFile() override;

  // The file that opening name would read, when there is one that printing into would
  // change (a regular file or a FIFO): the name as formed, or its one match ignoring case.
  static std::optional<FileIdentity> identify(const std::string& name);
  // True when opening name would find something that is not a directory: the name as
  // formed, or its one match ignoring case. Whether it can be read is not asked.
  static bool findable(const std::string& name);
  // From now on a file for which isPrinterFile is true is not opened: the open fails
  // with SOURCE_IS_PRINTER_FILE, and the file is left as it is.
  void refuse(std::function<bool(const FileIdentity&)> isPrinterFile) {
    isPrinterFile_ = std::move(isPrinterFile);
  }
  // The device and inode of the open file.
  std::optional<SourceIdentity> identity() const override { return identity_; }

 protected:
  // Opens the name exactly as formed; where no such file exists, the one file of that
  // directory whose name matches it ignoring ASCII case (prog.for for PROG.FOR).
  // A FIFO is opened at once, without waiting for a writer, and read as the writer
  // delivers; it ends when the writer closes it.
  // Throws PlatformFailure: 52 an empty base name (".FOR"), a name holding a NUL
  // byte, a name too long, a directory or anything else that is neither a file, a FIFO
  // nor a character device; 53 no such file (also when two or more names match ignoring
  // case); 70 a read-only disk; 71 no permission, a device not ready or busy, no
  // medium; 72 any other error; SOURCE_IS_PRINTER_FILE a refused file.
  void openFile(const std::string& name) override;
  // Reads the next block; 0 at the end. Waits for a FIFO's writer as for a slow disk;
  // before a FIFO or a device is waited for, beforeWaiting() is called.
  // Throws PlatformFailure (72) on a read error, RunInterrupted when a terminating
  // signal arrives while it waits.
  std::size_t readBlock(char* data, std::size_t size) override;
  // Closes the file. A file opened for reading loses nothing when closing fails, so
  // that is not reported.
  void closeFile() override;

 private:
  std::function<bool(const FileIdentity&)> isPrinterFile_;
  int fd_ = -1;
  std::optional<SourceIdentity> identity_;
  bool isFifo_ = false;
  bool isDevice_ = false;
  bool writerCame_ = false;  // a FIFO's read that gives 0 is its end only after a writer came
  // A regular file's size when it was opened, and how much of it has been read: a read
  // that gives less than it was asked for and brings the file to that size has met its
  // end, which is not read again.
  std::uint64_t fileSize_ = 0;
  std::uint64_t readSoFar_ = 0;
  bool metEnd_ = false;
};

}  // namespace fxref
