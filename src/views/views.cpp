#include "views/views.h"

#include "source/line_reader.h"

namespace fxref {

Views::Views(DocumentPlace* htmlPlace, DocumentPlace* jsonPlace, std::string jsonName,
             std::string topIndex, const ReadingOptions& reading)
    : lastColumn_(reading.lastColumn), unit_(htmlPlace != nullptr) {
  if (reading.fortran77) fortran77_.emplace(reading.lastColumn);
  if (htmlPlace != nullptr) html_.emplace(*htmlPlace, std::move(topIndex));
  if (jsonPlace != nullptr) json_.emplace(*jsonPlace, std::move(jsonName));
}

void Views::runBegins(std::string_view programName) {
  running_ = true;
  if (html_) html_->begin(programName);
  if (json_) json_->begin(programName);
}

void Views::unitBegins() {
  unitOpen_ = true;
  unit_.begin(units_ + 1);
}

void Views::fileDepth(int depth) {
  files_.resize(static_cast<std::size_t>(depth) + 1);
}

void Views::noticeListed(std::string_view notice) {
  passOnLine();
  if (!html_) return;
  if (!unit_.hasLines()) {
    heldNotices_.emplace_back(notice);
  } else {
    html_->notice(notice, unit_);
  }
}

void Views::passOnLine() {
  if (!linePending_) return;
  linePending_ = false;
  if (!html_) return;
  for (const std::string& notice : heldNotices_) html_->notice(notice, unit_);
  heldNotices_.clear();
  // The names are read now that the line's words are all in: the table no longer
  // grows while the listing uses them.
  words_.resize(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const int entry = entries_[i];
    if (entry >= 0) {
      words_[i] = unit_.entry(entry).text;
    } else {
      const auto [offset, size] = places_[static_cast<std::size_t>(-1 - entry)];
      words_[i] = std::string_view(unrecorded_).substr(offset, size);
    }
  }
  if (!traced_ && !words_.empty()) columns_.read(line_.view(), lastColumn_);
  html_->line(ListedLine{line_.view(), kind_, statement_, fileLine_, includedLine_, words_,
                         entries_, columns_, fortran77_.has_value()},
              unit_);
}

void Views::lineListed(std::string_view line, LineKind kind, int statement) {
  passOnLine();
  if (!unit_.hasLines()) ++units_;
  const int read = files_.back().next(line.size());
  const bool included = files_.size() > 1;
  fileLine_ = included ? files_.front().current() : read;
  includedLine_ = included ? read : 0;
  unit_.line(fileLine_, statement, kind == LineKind::Initial);
  linePending_ = true;
  if (html_) {
    line_.clear();
    traced_ = false;
    if (!fortran77_) {
      line_.append(line);
    } else {
      line_.append(fortran77_->listed(line));
      if (kind != LineKind::Comment) {
        fortran77_->prepareTracing(line, kind);
        columns_.trace(line_.view(), line, fortran77_->scanText(), fortran77_->origins());
        traced_ = true;
      }
    }
  }
  kind_ = kind;
  statement_ = statement;
  entries_.clear();
  unrecorded_.clear();
  places_.clear();
}

void Views::wordRecorded(std::string_view name, int statement, bool recorded) {
  const int entry = unit_.word(name, statement, recorded);
  if (!html_) return;
  if (entry < 0) {
    places_.emplace_back(unrecorded_.size(), name.size());
    unrecorded_ += name;
    entries_.push_back(-static_cast<int>(places_.size()));
  } else {
    entries_.push_back(entry);
  }
}

void Views::unitEnds(bool printed) {
  passOnLine();
  unitOpen_ = false;
  unit_.end(printed);
  if (!unit_.hasLines()) return;
  if (html_) html_->unitEnds(unit_);
  if (json_) json_->unitEnds(unit_);
}

void Views::finish() {
  if (!running_) return;
  running_ = false;
  passOnLine();
  UnitRecord* stopped = nullptr;
  if (unitOpen_ && unit_.hasLines()) {
    unit_.end(false);
    stopped = &unit_;
  }
  if (html_) html_->finish(stopped);
  if (json_) json_->finish();
}

FileViews::FileViews(const std::optional<std::string>& htmlFolder,
                     const std::optional<std::string>& jsonFile, const ReadingOptions& reading)
    : htmlPlace_(htmlFolder ? std::make_unique<FileFolder>(*htmlFolder, true, true) : nullptr),
      jsonFolder_(jsonFile ? std::make_unique<FileFolder>("") : nullptr),
      jsonPlace_(jsonFolder_.get()) {
  start("", jsonFile.value_or(""), reading);
}

FileViews::FileViews(const std::optional<std::string>& htmlFolder, const std::string& topIndex,
                     DocumentPlace* jsonPlace, const ReadingOptions& reading)
    : htmlPlace_(htmlFolder ? std::make_unique<FileFolder>(*htmlFolder, true, true) : nullptr),
      jsonPlace_(jsonPlace) {
  start(topIndex, "", reading);
}

void FileViews::start(const std::string& topIndex, const std::string& jsonName,
                      const ReadingOptions& reading) {
  std::vector<RunListener*> listeners;
  if (htmlPlace_) {
    listeners.push_back(&html_.emplace(htmlPlace_.get(), nullptr, "", topIndex, reading));
  }
  if (jsonPlace_) listeners.push_back(&json_.emplace(nullptr, jsonPlace_, jsonName, "", reading));
  relay_ = std::make_unique<Relay>(listeners);
}

void FileViews::runEnds(std::string_view) {
  if (finished_) return;
  relay_->finish();
  finished_ = true;
  if (html_) html_->finish();
  if (json_) json_->finish();
  if (htmlPlace_) htmlPlace_->finish();
}

std::string FileViews::problem() const {
  std::string problem;
  if (htmlPlace_ && !htmlPlace_->problem().empty()) problem = "--html: " + htmlPlace_->problem();
  if (problem.empty() && jsonPlace_ && !jsonPlace_->problem().empty()) {
    problem = "--json: " + jsonPlace_->problem();
  }
  if (problem.empty() && finished_ && relay_->failed()) problem = "the views ran out of memory";
  return problem;
}

}  // namespace fxref
