#include "reading/including_source.h"

#include "platform/failure_codes.h"

namespace fxref {
namespace {

// Why the rest of a file that was open is left out: a read failed, or it holds no text.
IncludeFiles::Outcome readFailure(const SourceFile& file, const PlatformFailure& failure) {
  if (failure.code == BAD_FILE_NUMBER && file.holdsNoText()) {
    return {IncludeFiles::Refusal::HoldsNoText, failure.code};
  }
  return {IncludeFiles::Refusal::CannotBeRead, failure.code};
}

}  // namespace

std::string_view IncludingSource::takeNotice() {
  if (notices_.empty()) return {};
  // Moved into a member first, since the view returned must outlive the queue element that
  // pop_front destroys.
  taken_ = std::move(notices_.front());
  notices_.pop_front();
  return taken_;
}

void IncludingSource::leaveOut(std::string_view name, IncludeFiles::Outcome outcome) {
  notices_.push_back(IncludeFiles::notice(name, outcome));
  ++leftOut_;
  if (outcome.refusal == IncludeFiles::Refusal::IsAnOutput) outputsIncluded_.emplace_back(name);
}

bool IncludingSource::atEnd() {
  if (hasPending_) {
    hasPending_ = false;
    const IncludeFiles::Outcome outcome = files_.open(pending_, program_, programPath_);
    if (outcome.refusal == IncludeFiles::Refusal::None) {
      if (names_.size() < static_cast<std::size_t>(files_.depth())) names_.emplace_back();
      names_[static_cast<std::size_t>(files_.depth() - 1)] = pending_;
    } else {
      leaveOut(pending_, outcome);
    }
  }
  while (SourceFile* file = files_.current()) {
    try {
      if (!file->atEnd()) return false;
    } catch (const PlatformFailure& failure) {
      leaveOut(names_[static_cast<std::size_t>(files_.depth() - 1)], readFailure(*file, failure));
    }
    files_.closeCurrent();
  }
  // Failures of the program go to the step that asked.
  return program_.atEnd();
}

void IncludingSource::readWhole(SourceFile& file, std::string& line) {
  file.readLine(line);
  constexpr auto PIECE = static_cast<std::size_t>(SourceFile::MAX_LINE_LENGTH);
  // A piece of the longest length may go on in the next one: the line ends with the
  // first shorter piece (one empty when the line's length was a multiple of it).
  while (line.size() % PIECE == 0 && !line.empty()) {
    if (line.size() >= LONGEST_LINE || file.atEnd()) {
      lineCut_ = line.size() >= LONGEST_LINE;
      return;
    }
    file.readLine(piece_);
    line += piece_;
    if (piece_.size() != PIECE) break;
  }
}

void IncludingSource::readLine(std::string& line) {
  depth_ = files_.depth();
  lineCut_ = false;
  SourceFile* file = files_.current();
  if (file == nullptr) {
    readWhole(program_, line);
    return;
  }
  try {
    readWhole(*file, line);
  } catch (const PlatformFailure& failure) {
    line.clear();
    leaveOut(names_[static_cast<std::size_t>(files_.depth() - 1)], readFailure(*file, failure));
    files_.closeCurrent();
  }
}

void IncludingSource::closeIncluded() {
  hasPending_ = false;
  files_.closeAll();
}

}  // namespace fxref
