// The reading rules of the source file over any supplier of blocks of bytes. The
// real file and the in-memory file of the tests differ only in where blocks come
// from, so both read lines by exactly the same rules.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/source_file.h"

namespace fxref {

class BlockSourceFile : public SourceFile {
 public:
  // A NUL is skipped wherever it stands; a Ctrl-Z ends the file.
  static constexpr unsigned char NUL = 0;
  static constexpr unsigned char CTRL_Z = 26;
  // So many NULs in a row, and no other byte among them, are no text: a source that
  // delivers them (/dev/zero) would otherwise be read for ever. The read that meets the
  // last of them throws PlatformFailure{BAD_FILE_NUMBER}, as a name that cannot be read
  // as a program does, and holdsNoText() tells why.
  static constexpr std::size_t MAX_NUL_RUN = 1024 * 1024;

  // The block's storage is left as it comes: only what a read has filled is ever looked
  // at, and a run over many files makes a source file for each.
  explicit BlockSourceFile(std::size_t blockSize = 256 * 1024)
      : buffer_(std::make_unique_for_overwrite<char[]>(blockSize)), size_(blockSize) {}

  void open(const std::string& name) override;
  bool atEnd() override;
  void readLine(std::string& line) override;
  void close() override;
  bool isOpen() const override { return open_; }
  // True when reading the open file (or the last one) ended at MAX_NUL_RUN NULs: the
  // file "holds no text".
  bool holdsNoText() const override { return holdsNoText_; }

 protected:
  // Opens the named file (throws PlatformFailure with the open's code).
  virtual void openFile(const std::string& name) = 0;
  // Reads up to size bytes into data; 0 at the physical end. Throws PlatformFailure.
  virtual std::size_t readBlock(char* data, std::size_t size) = 0;
  virtual void closeFile() = 0;
  // The most that one readBlock is asked for.
  std::size_t blockSize() const { return size_; }

 private:
  // The next character that counts (NULs skipped), or -1 at the physical end or at a
  // Ctrl-Z, after which nothing more is ever read. Most of the time that is simply the
  // next byte of the block.
  int peek() {
    if (!ended_ && position_ < filled_) [[likely]] {
      const auto c = static_cast<unsigned char>(buffer_[position_]);
      if (c != NUL && c != CTRL_Z) [[likely]]
        return c;
    }
    return peekFurther();
  }
  // peek() at a NUL, a Ctrl-Z, the end of the block or the end of the file.
  int peekFurther();

  std::unique_ptr<char[]> buffer_;
  std::size_t size_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  bool open_ = false;
  bool holdsNoText_ = false;
};

}  // namespace fxref
