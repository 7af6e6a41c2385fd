// A source file for tests: named files held in memory, served in blocks of a chosen
// size, with failures on command.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/block_source_file.h"
#include "testing/scripted_faults.h"

namespace fxref {

class ScriptedSourceFile : public BlockSourceFile {
 public:
  enum class Operation { Open, AtEnd, ReadLine, Close };

  explicit ScriptedSourceFile(std::size_t blockSize = 7) : BlockSourceFile(blockSize) {}

  void addFile(std::string name, std::string bytes) { files_[std::move(name)] = std::move(bytes); }
  // A new file, not open, over the same named files and without the faults: what a
  // run opens a second file with (an INCLUDE line's).
  std::unique_ptr<ScriptedSourceFile> sibling() const {
    auto file = std::make_unique<ScriptedSourceFile>();
    file->files_ = files_;
    return file;
  }
  // The nth call (counted from 1) of the operation throws PlatformFailure{code}.
  void failOn(Operation operation, int nth, int code) { faults_.failOn(operation, nth, code); }

  // The names open was called with, in order.
  const std::vector<std::string>& opened() const { return opened_; }
  int calls(Operation operation) const { return faults_.calls(operation); }

  void open(const std::string& name) override;
  bool atEnd() override;
  void readLine(std::string& line) override;
  void close() override;
  // Told by the name the file was added under.
  std::optional<SourceIdentity> identity() const override { return identity_; }

 protected:
  void openFile(const std::string& name) override;
  std::size_t readBlock(char* data, std::size_t size) override;
  void closeFile() override {}

 private:
  void count(Operation operation) { faults_.count(operation); }

  std::map<std::string, std::string> files_;
  ScriptedFaults<Operation, 4> faults_;
  std::vector<std::string> opened_;
  const std::string* current_ = nullptr;
  std::optional<SourceIdentity> identity_;
  std::size_t offset_ = 0;
};

}  // namespace fxref
