#include "driver/fortran77_scan.h"

#include "reading/fortran77_rules.h"

namespace fxref {
namespace {

// The offset in the listed line (tabs expanded) of the character at offset column of
// the line as read.
int listedColumn(std::string_view line, int column) {
  int listed = 0;
  for (int i = 0; i < column && i < static_cast<int>(line.size()); ++i) {
    listed = Fortran77Rules::listedAfter(listed, line[static_cast<std::size_t>(i)]);
  }
  return listed;
}

}  // namespace

Fortran77Scan::Fortran77Scan(int lastColumn, bool fileLines)
    : analyser_(*this, lastColumn), fileLines_(fileLines) {}

void Fortran77Scan::listen(RunListener& listener, bool places) {
  listener_ = &listener;
  telling_ = &listener != &SILENT_LISTENER;
  places_ = telling_ && places;
}

void Fortran77Scan::beginUnit() {
  table_.clear();
  numbers_.clear();
}

void Fortran77Scan::line(std::string_view text, LineKind kind, int fileLine, int file,
                         int statement) {
  if (kind == LineKind::Comment) return;
  if (kind == LineKind::Initial) numbers_.push_back({file, fileLine, statement});
  readingFile_ = file;
  readingLine_ = fileLine;
  if (places_) current_.assign(text);
  analyser_.line(text, kind, fileLine, file);
}

void Fortran77Scan::listed() {
  if (!telling_) return;
  if (places_ && readingLine_ >= 0) {
    previous_.swap(current_);
    previousFile_ = readingFile_;
    previousLine_ = readingLine_;
  }
  readingLine_ = -1;
  for (std::size_t i = 0; i < heldCount_; ++i) {
    const Told& told = held_[i];
    listener_->wordRecorded(told.word, told.number, told.entry, told.place);
  }
  heldCount_ = 0;
}

void Fortran77Scan::endUnit() {
  analyser_.finish();
  listed();
  table_.sort();
}

int Fortran77Scan::numberOf(int file, int fileLine) {
  while (numbers_.size() > 1 &&
         (numbers_.front().file != file || numbers_.front().fileLine != fileLine)) {
    numbers_.pop_front();
  }
  return numbers_.empty() ? 0 : numbers_.front().number;
}

void Fortran77Scan::statement(const analyser::Statement& statement) {
  const int number = numberOf(statement.file, statement.fileLine);
  for (const analyser::Reference& reference : statement.references) {
    const bool label = reference.role == analyser::Role::LabelDefined ||
                       reference.role == analyser::Role::LabelReferenced;
    const int shown = fileLines_ ? reference.fileLine : number;
    const int entry = table_.record(reference.word, label, shown, reference);
    if (telling_) tell(reference, shown, entry);
  }
}

void Fortran77Scan::tell(const analyser::Reference& reference, int number, int entry) {
  // Where the word stands in the line listed last, when it stands there.
  const bool held = reference.file == readingFile_ && reference.fileLine == readingLine_;
  WordPlace place;
  const std::string& line = held ? current_ : previous_;
  if (places_ && reference.length > 0 &&
      (held || (reference.file == previousFile_ && reference.fileLine == previousLine_)) &&
      static_cast<std::size_t>(reference.column - 1 + reference.length) <= line.size()) {
    const int start = listedColumn(line, reference.column - 1);
    place = {start, listedColumn(line, reference.column - 1 + reference.length) - start};
  }
  if (!held) {
    listener_->wordRecorded(reference.word, number, entry, place);
    return;
  }
  if (heldCount_ == held_.size()) held_.emplace_back();
  Told& told = held_[heldCount_++];
  told.word.assign(reference.word);
  told.number = number;
  told.entry = entry;
  told.place = place;
}

void Fortran77Scan::unitEnded(std::span<const analyser::UnitName> names) { table_.describe(names); }

}  // namespace fxref
