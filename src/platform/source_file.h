// The source program as a text file read line by line.
//
// Reading rules: characters are 8-bit codes; NUL is dropped wherever it stands; a
// carriage return ends a line and a line feed right after it is consumed with it; a
// line feed that does not follow such a carriage return ends a line too (text files
// of this platform end their lines with LF alone); Ctrl-Z (code 26) ends the file,
// and nothing after it is ever read; a line ends after 255 characters and reading
// goes on with the next character as the start of the next line; the end of the
// file ends a begun line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fxref {

// Which file a source file has open: the same through every name that leads to it (on
// disk its device and inode), so that a file met again can be told.
struct SourceIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const SourceIdentity&) const = default;
};

class SourceFile {
 public:
  static constexpr int MAX_LINE_LENGTH = 255;

  virtual ~SourceFile() = default;

  // Opens the named file for reading. Throws PlatformFailure: 53 no such file, 52 a
  // name that cannot be used, 70, 71, 72 as the disk reports.
  virtual void open(const std::string& name) = 0;
  // True when no character is left before the physical end or a Ctrl-Z.
  virtual bool atEnd() = 0;
  // Reads the next line into line (its storage is reused). Precondition: !atEnd().
  virtual void readLine(std::string& line) = 0;
  // Closes the file; nothing happens when it is not open.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The identity of the open file; nothing when no file is open or it cannot be told.
  virtual std::optional<SourceIdentity> identity() const { return std::nullopt; }
  // True when reading the open file (or the last one) ended because it holds no text:
  // nothing but NULs, for as long as a reading gives up on them.
  virtual bool holdsNoText() const { return false; }
};

}  // namespace fxref
