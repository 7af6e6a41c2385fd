/*
 * Turns the events of a run into calls on the HTML and JSON views. The unit's record takes each
 * line and word as it is told, while the text of a line goes to the pages later, once its words
 * can be marked in it: from a single pending line in the default reading, from a ring of lines in
 * the FORTRAN 77 one. Both paths meet in passOnLine, which has to run before a unit is ended or a
 * new statement's lines are taken. The JSON view needs no lines and gets whole units as they end.
 * FileViews sets this up on files, with or without a relay, and closes it down in a fixed order.
 */
#include "views/views.h"

#include <algorithm>

#include "platform/before_waiting.h"

namespace fxref {
namespace {

// The table of a unit that the run did not tell: it holds no name.
class NoTable : public UnitTable {
 public:
  int size() const override { return 0; }
  std::string_view name(int) const override { return {}; }
  int entry(int) const override { return -1; }
};
const NoTable NO_TABLE;

}  // namespace

Views::Views(DocumentPlace* htmlPlace, DocumentPlace* jsonPlace, std::string jsonName,
             std::string topIndex)
    : unit_(htmlPlace != nullptr) {
  if (htmlPlace != nullptr) html_.emplace(*htmlPlace, std::move(topIndex));
  if (jsonPlace != nullptr) json_.emplace(*jsonPlace, std::move(jsonName));
}

void Views::runBegins(std::string_view programName, const ReadingOptions& reading) {
  running_ = true;
  folded_ = reading.fortran77;
  if (html_) html_->begin(programName, folded_);
  if (json_) json_->begin(programName, folded_);
}

void Views::unitBegins() {
  unitOpen_ = true;
  stopped_ = false;
  // The number is provisional, since units_ grows at the unit's first listed line: with 2 units
  // shown this one begins as 3, and if it ends without a line the next begins as 3 too.
  unit_.begin(units_ + 1);
}

void Views::fileDepth(int depth) { depth_ = depth; }

void Views::noticeListed(std::string_view notice) {
  // With lines waiting, the notice has to queue behind them, or it would reach the page before
  // lines listed earlier. The ring is filled for the pages alone, so without them the notice goes
  // on below and is dropped.
  if (folded_ && waitingCount_ > 0) {
    noticeOfStatement(notice);
    return;
  }
  passOnLine();
  if (!html_) return;
  if (!unit_.hasLines()) {
    heldNotices_.emplace_back(notice);
  } else {
    html_->notice(notice, unit_);
  }
}

namespace {

bool byStart(const WordSpan& a, const WordSpan& b) { return a.start < b.start; }

}  // namespace

void Views::passOnLine() {
  while (waitingCount_ > 0) passOnOldest();
  if (!linePending_) return;
  // Cleared first, so that a second call, as from finish after unitStopped, does not hand the line
  // on again.
  linePending_ = false;
  if (!html_) return;
  for (const std::string& notice : heldNotices_) html_->notice(notice, unit_);
  heldNotices_.clear();
  // The dotted operators came first, each kind from left to right.
  if (!std::is_sorted(spans_.begin(), spans_.end(), byStart)) {
    // For A.EQ.B the operator comes first, so the starts arrive as 1, 0, 5 and are put as 0, 1, 5.
    std::sort(spans_.begin(), spans_.end(), byStart);
  }
  html_->line(ListedLine{line_.view(), kind_, statement_, fileLine_, includedLine_, spans_, folded_},
              unit_);
}

void Views::lineListed(std::string_view line, LineKind kind, int statement, int fileLine) {
  if (folded_) {
    lineOfStatement(line, kind, statement, fileLine);
    return;
  }
  // The line before must go first: its text, numbers and spans are overwritten below.
  passOnLine();
  // Asked before unit_.line, after which the unit has lines; so a unit is counted once, at its
  // first line.
  if (!unit_.hasLines()) ++units_;
  if (depth_ == 0) programLine_ = fileLine;
  fileLine_ = programLine_;
  includedLine_ = depth_ == 0 ? 0 : fileLine;
  pendingOwnLine_ = fileLine;
  unit_.line(fileLine_, statement, kind == LineKind::Initial);
  linePending_ = true;
  if (html_) {
    line_.clear();
    line_.append(line);
  }
  kind_ = kind;
  statement_ = statement;
  spans_.clear();
}

void Views::wordRecorded(std::string_view name, int statement, int entry, const WordUse& use) {
  if (folded_) {
    // A word of a line of the program counts at that line; of an included file, at
    // the INCLUDE line that brought the file in.
    const int line = use.fileLine == 0 ? 0 : statementInProgram_ ? use.fileLine : statementLine_;
    unit_.word(name, statement, entry, line, use.role);
    wordOfStatement(use, entry);
    return;
  }
  const WordPlace place = use.place;
  unit_.word(name, statement, entry);
  // Only a word of the line pending is placed in it.
  const bool pending = use.fileLine == 0 || use.fileLine == pendingOwnLine_;
  // The reference is already recorded; a word that fails here merely has no link in its line. One
  // at column 70 of length 5 does not fit a line of 72 characters.
  if (html_ && pending && place.known() &&
      static_cast<std::size_t>(place.column) + static_cast<std::size_t>(place.length) <=
          line_.size()) {
    spans_.push_back({place.column, place.length, entry});
  }
}

void Views::lineOfStatement(std::string_view line, LineKind kind, int statement, int fileLine) {
  // A statement's first line: the lines before it have all their words.
  if (kind == LineKind::Initial) passOnLine();
  if (!unit_.hasLines()) ++units_;
  if (depth_ == 0) programLine_ = fileLine;
  if (kind != LineKind::Comment) {
    statementInProgram_ = depth_ == 0;
    statementLine_ = programLine_;
  }
  unit_.line(programLine_, statement, kind == LineKind::Initial);
  if (!html_) return;
  // A full ring must give up its oldest line before the slot is chosen: with the first at 5 and
  // 256 waiting, the next slot would be 5 again, the oldest line's own.
  if (waitingCount_ == WAITING_LINES) passOnOldest();
  // Sized once, at the first line. noticeOfStatement relies on this, as it is called only while
  // something waits.
  if (waiting_.size() < WAITING_LINES) waiting_.resize(WAITING_LINES);
  WaitingLine& waiting = waiting_[(waitingFirst_ + waitingCount_++) % WAITING_LINES];
  waiting.text.clear();
  waiting.text.append(line);
  waiting.notice = false;
  waiting.kind = kind;
  waiting.statement = statement;
  waiting.fileLine = programLine_;
  waiting.includedLine = depth_ == 0 ? 0 : fileLine;
  waiting.ownLine = fileLine;
  waiting.spans.clear();
}

void Views::wordOfStatement(const WordUse& use, int entry) {
  if (!html_ || !use.place.known()) return;
  // The line the word starts on: one of the statement's, which are the newest
  // waiting (0: the line listed last). Comment lines and notices hold no words.
  for (std::size_t back = waitingCount_; back > 0; --back) {
    WaitingLine& waiting = waiting_[(waitingFirst_ + back - 1) % WAITING_LINES];
    if (waiting.notice || waiting.kind == LineKind::Comment) continue;
    if (use.fileLine != 0 && waiting.ownLine != use.fileLine) continue;
    if (static_cast<std::size_t>(use.place.column) + static_cast<std::size_t>(use.place.length) <=
        waiting.text.size()) {
      waiting.spans.push_back({use.place.column, use.place.length, entry});
    }
    return;
  }
}

void Views::noticeOfStatement(std::string_view notice) {
  if (!html_) return;
  if (waitingCount_ == WAITING_LINES) passOnOldest();
  WaitingLine& waiting = waiting_[(waitingFirst_ + waitingCount_++) % WAITING_LINES];
  waiting.text.clear();
  waiting.text.append(notice);
  waiting.notice = true;
  waiting.spans.clear();
}

void Views::passOnOldest() {
  // The slot is still read after it is counted out below; that holds because nothing is put in the
  // ring until this returns.
  WaitingLine& waiting = waiting_[waitingFirst_];
  waitingFirst_ = (waitingFirst_ + 1) % WAITING_LINES;
  --waitingCount_;
  if (waiting.notice) {
    html_->notice(waiting.text.view(), unit_);
    return;
  }
  for (const std::string& notice : heldNotices_) html_->notice(notice, unit_);
  heldNotices_.clear();
  if (!std::is_sorted(waiting.spans.begin(), waiting.spans.end(), byStart)) {
    std::sort(waiting.spans.begin(), waiting.spans.end(), byStart);
  }
  // The words of a line do not overlap; should two, the later is left without its link.
  std::vector<WordSpan>& spans = waiting.spans;
  int end = 0;
  spans.erase(std::remove_if(spans.begin(), spans.end(),
                             [&end](const WordSpan& span) {
                               // Needs the spans sorted. After a word at 0 of length 5, one at 3
                               // is dropped and one at 5 stays; a dropped word does not move end.
                               if (span.start < end) return true;
                               end = span.start + span.length;
                               return false;
                             }),
              spans.end());
  html_->line(ListedLine{waiting.text.view(), waiting.kind, waiting.statement, waiting.fileLine,
                         waiting.includedLine, waiting.spans, true},
              unit_);
}

void Views::unitEnds(bool printed, const UnitTable& table) {
  passOnLine();
  unitOpen_ = false;
  unit_.end(printed, table);
  if (!unit_.hasLines()) return;
  if (html_) html_->unitEnds(unit_);
  if (json_) json_->unitEnds(unit_);
}

// Leaves unitOpen_ set, by which finish knows the unit as the one the run stopped in; stopped_
// keeps finish from ending it again with the empty table.
void Views::unitStopped(const UnitTable& table) {
  passOnLine();
  unit_.end(false, table);
  stopped_ = true;
}

void Views::runCut(int signal) {
  cut_ = true;
  signal_ = signal;
}

void Views::finish(std::string_view problem) {
  // A run that never began leaves nothing to complete, and a second call does nothing.
  if (!running_) return;
  running_ = false;
  passOnLine();
  UnitRecord* stopped = nullptr;
  if (unitOpen_ && unit_.hasLines()) {
    // The run stopped in the unit; without its table (it was not told) the unit shows
    // no names.
    if (!stopped_) unit_.end(false, NO_TABLE);
    stopped = &unit_;
  }
  const bool complete = !cut_ && stopped == nullptr;
  std::string why;
  // A signal takes precedence: problem is then not quoted.
  if (!complete && signal_ != 0) {
    why = "the run was ended by signal " + std::to_string(signal_) +
          " before the end of the program; these are the units listed up to there";
  } else if (!complete) {
    why = "the run stopped before the end of the program";
    if (!problem.empty()) {
      why += " (";
      why += problem;
      why += ')';
    }
    why += "; these are the units listed up to there";
  }
  // The pages get the stopped unit itself; the JSON view is told only that the document is not
  // complete.
  if (html_) html_->finish(stopped, why);
  if (json_) json_->finish(complete);
}

FileViews::FileViews(const std::optional<std::string>& htmlFolder,
                     const std::optional<std::string>& jsonFile)
    : htmlPlace_(htmlFolder
                     ? std::make_unique<FileFolder>(*htmlFolder, FileFolder::Names::Own, true)
                     : nullptr),
      jsonFolder_(jsonFile ? std::make_unique<FileFolder>("", FileFolder::Names::Given, true)
                           : nullptr),
      jsonPlace_(jsonFolder_.get()) {
  start("", jsonFile.value_or(""));
}

// jsonFolder_ stays empty here, so the JSON place remains the caller's: it must outlive this
// object, and runEnds does not finish it, though problem() reports on it.
FileViews::FileViews(const std::optional<std::string>& htmlFolder, const std::string& topIndex,
                     DocumentPlace* jsonPlace)
    : htmlPlace_(htmlFolder
                     ? std::make_unique<FileFolder>(*htmlFolder, FileFolder::Names::Own, true)
                     : nullptr),
      jsonPlace_(jsonPlace) {
  start(topIndex, "");
}

void FileViews::start(const std::string& topIndex, const std::string& jsonName) {
  views_.emplace(htmlPlace_.get(), jsonPlace_, jsonName, topIndex);
  if (!htmlPlace_) return;
  // The relay holds the address of the views, so they are made before it and, by the order of the
  // members, destroyed after it.
  relay_ = std::make_unique<Relay>(std::vector<RunListener*>{&*views_});
  // A run that waits for its source's next bytes (a FIFO) has the pages made of what it
  // read meanwhile.
  setBeforeWaiting([](void* relay) noexcept { static_cast<Relay*>(relay)->handOnWhatIsHeld(); },
                   relay_.get());
}

FileViews::~FileViews() {
  // For an object destroyed without runEnds: the hook holds a bare pointer to the relay and must
  // not outlast it.
  if (relay_) setBeforeWaiting(nullptr, nullptr);
}

// Only noted here; the views are told in runEnds, after the relay has finished, so that this does
// not overtake events still held there.
void FileViews::runCut(int signal) { cut_ = signal; }

void FileViews::runEnds(std::string_view problem) {
  if (finished_) return;
  if (relay_) {
    setBeforeWaiting(nullptr, nullptr);
    // The relay comes first, so that the views have the run's last events before they finish; the
    // places come last, as finishing the views still writes to them.
    relay_->finish();
  }
  finished_ = true;
  if (cut_) views_->runCut(*cut_);
  views_->finish(problem);
  if (htmlPlace_) htmlPlace_->finish();
  if (jsonFolder_) jsonFolder_->finish();
}

std::string FileViews::problem() const {
  std::string problem;
  const auto add = [&problem](const std::string& sentence) {
    if (!problem.empty()) problem += '\n';
    problem += sentence;
  };
  if (htmlPlace_ && !htmlPlace_->problem().empty()) add("--html: " + htmlPlace_->problem());
  if (jsonPlace_ && !jsonPlace_->problem().empty()) add("--json: " + jsonPlace_->problem());
  // Reported only when neither place has a failure of its own to tell.
  if (problem.empty() && finished_ && relay_ && relay_->failed()) {
    add("the views ran out of memory");
  }
  return problem;
}

}  // namespace fxref
