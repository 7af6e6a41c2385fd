#include "source/line_reader.h"

#include "core/sites.h"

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
    steps_.perform(END_OF_FILE_TEST_SITE, [&] { atEnd = source_.atEnd(); });
    if (atEnd) return NextLineResult::EndOfFile;

    steps_.perform(READ_LINE_SITE, [&] {
      source_.readLine(line_);
      if (line_.size() < MIN_LINE_LENGTH) line_.append(MIN_LINE_LENGTH, ' ');
    });
    steps_.perform(LINE_ECHO_SITE, [&] {
      console_.moveCursor(ECHO_ROW, 1);
      console_.echo(ECHO_BLANKS);
      console_.moveCursor(ECHO_ROW, 1);
      console_.echo(line_);
    });
    const LineKind kind = classify(line_);
    if (kind == LineKind::Initial) {
      skipStatement_ = false;
      ++unit_.lineNumber;
      steps_.perform(NUMBERED_LINE_SITE, [&] { printer_.printNumber(unit_.lineNumber); });
      steps_.perform(NUMBERED_LINE_SITE, [&] { printer_.printLine(line_); });
      listener_->lineListed(line_, kind, unit_.lineNumber);
    } else {
      steps_.perform(UNNUMBERED_LINE_SITE, [&] {
        printer_.printText(UNNUMBERED_FIELD);
        printer_.printLine(line_);
      });
      listener_->lineListed(line_, kind, unit_.lineNumber);
      // A comment is never scanned, nor is the continuation of a skipped statement.
      if (kind == LineKind::Comment || skipStatement_) continue;
    }

    // The listing showed column 6 as it stood; the scanner sees it blank.
    line_[CONTINUATION_COLUMN - 1] = ' ';
    return NextLineResult::LineReady;
  }
}

}  // namespace fxref
