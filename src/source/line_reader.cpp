#include "source/line_reader.h"

#include "driver/sites.h"

namespace fxref {
namespace {

constexpr std::string_view ECHO_BLANKS =
    "                                                                               ";
static_assert(ECHO_BLANKS.size() == LineReader::ECHO_CLEAR_WIDTH);

constexpr std::string_view UNNUMBERED_FIELD = "     ";

}  // namespace

LineKind LineReader::classify(const std::string& line) {
  if (line[0] == 'C' || line[0] == 'c') return LineKind::Comment;
  const char mark = line[CONTINUATION_COLUMN - 1];
  if (mark != ' ' && mark != '0') return LineKind::Continuation;
  return LineKind::Initial;
}

NextLineResult LineReader::nextLine() {
  for (;;) {
    bool atEnd = false;
    steps_.perform(SITE_END_OF_FILE_TEST, [&] { atEnd = source_.atEnd(); });
    if (atEnd) return NextLineResult::EndOfFile;

    steps_.perform(SITE_READ_LINE, [&] {
      source_.readLine(line_);
      if (line_.size() < MIN_LINE_LENGTH) line_.append(MIN_LINE_LENGTH, ' ');
    });
    steps_.perform(SITE_LINE_ECHO, [&] {
      console_.moveCursor(ECHO_ROW, 1);
      console_.echo(ECHO_BLANKS);
      console_.moveCursor(ECHO_ROW, 1);
      console_.echo(line_);
    });
    unit_.tokenCount = 0;
    unit_.unitEnded = false;

    const LineKind kind = classify(line_);
    const char mark = line_[CONTINUATION_COLUMN - 1];
    unit_.isContinuation = mark != ' ' && mark != '0';

    if (kind == LineKind::Initial) {
      unit_.skipStatement = false;
      ++unit_.lineNumber;
      steps_.perform(SITE_NUMBERED_LINE, [&] { printer_.printNumber(unit_.lineNumber); });
      steps_.perform(SITE_NUMBERED_LINE, [&] { printer_.printLine(line_); });
      listener_->lineListed(line_, kind, unit_.lineNumber);
    } else {
      steps_.perform(SITE_UNNUMBERED_LINE, [&] {
        printer_.printText(UNNUMBERED_FIELD);
        printer_.printLine(line_);
      });
      listener_->lineListed(line_, kind, unit_.lineNumber);
      // A comment is never scanned, nor is the continuation of a skipped statement.
      if (kind == LineKind::Comment || unit_.skipStatement) continue;
    }

    // The listing showed column 6 as it stood; the scanner sees it blank.
    line_[CONTINUATION_COLUMN - 1] = ' ';
    statement_.assign(line_);
    return NextLineResult::LineReady;
  }
}

}  // namespace fxref
