/*
 * Serves named byte strings as files: the public operations count a call, which may throw, and
 * then hand over to BlockSourceFile, while openFile and readBlock supply the bytes.
 */
#include "testing/scripted_source_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/failure_codes.h"

namespace fxref {

void ScriptedSourceFile::open(const std::string& name) {
  opened_.push_back(name);
  count(Operation::Open);
  BlockSourceFile::open(name);
}

bool ScriptedSourceFile::atEnd() {
  count(Operation::AtEnd);
  return BlockSourceFile::atEnd();
}

void ScriptedSourceFile::readLine(std::string& line) {
  count(Operation::ReadLine);
  BlockSourceFile::readLine(line);
}

void ScriptedSourceFile::close() {
  // Closing a file that is not open is not counted, so it uses up no planned failure.
  if (!isOpen()) return;
  count(Operation::Close);
  identity_.reset();
  BlockSourceFile::close();
}

void ScriptedSourceFile::openFile(const std::string& name) {
  const auto file = files_.find(name);
  if (file == files_.end()) throw PlatformFailure{FILE_NOT_FOUND};
  current_ = &file->second;
  offset_ = 0;
  identity_ = SourceIdentity{0, std::hash<std::string>{}(file->first)};
}

std::size_t ScriptedSourceFile::readBlock(char* data, std::size_t size) {
  // Ten bytes asked for seven at a time give 7, 3, then 0.
  const std::size_t n = std::min(size, current_->size() - offset_);
  std::memcpy(data, current_->data() + offset_, n);
  offset_ += n;
  return n;
}

}  // namespace fxref
