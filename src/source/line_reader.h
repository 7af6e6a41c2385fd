// Reads the source program line by line: shows each line on console row 15, lists it
// on the printer (a number in front of every initial line of a statement), and hands
// on the lines to scan. Comment lines and the continuation lines of a skipped
// statement are listed inside the call and never reach the scanner.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/line_kind.h"
#include "core/printer_channel.h"
#include "core/run_listener.h"
#include "core/run_record.h"
#include "core/sites.h"
#include "core/step_performer.h"
#include "platform/console.h"
#include "platform/source_file.h"
#include "reading/default_reading.h"
#include "reading/fixed_form.h"

namespace fxref {

enum class NextLineResult { EndOfFile, LineReady };

// Hears nothing of the lines read: what the default reading's line reader is given.
struct NoLineWatcher {
  void operator()(std::string_view /*line*/, LineKind /*kind*/, int /*fileLine*/, int /*file*/,
                  int /*statement*/) const {}
};

// The lines of one file as an editor counts them. The source file ends a line after its
// longest length and goes on with the rest of it as a line of its own; that rest
// belongs to the same line of the file. (The FORTRAN 77 reading reads lines whole, up
// to a far longer length.)
class FileLines {
 public:
  // The file line of the next line read, given its length as read.
  int next(std::size_t length) {
    return next(length == static_cast<std::size_t>(SourceFile::MAX_LINE_LENGTH));
  }
  // The same, given whether the line read goes on in the next one.
  int next(bool continues) {
    if (!continues_) ++line_;
    continues_ = continues;
    return line_;
  }

 private:
  int line_ = 0;
  bool continues_ = false;
};

class LineReader {
 public:
  static constexpr int ECHO_ROW = 15;
  static constexpr int ECHO_CLEAR_WIDTH = 79;
  static constexpr std::string_view ECHO_BLANKS =
      "                                                                               ";
  static constexpr std::string_view UNNUMBERED_FIELD = "     ";

  LineReader(SourceFile& source, Console& console, PrinterChannel& printer, StepPerformer& steps,
             UnitState& unit)
      : source_(source), console_(console), printer_(printer), steps_(steps), unit_(unit) {}

  // EndOfFile when the source holds no further line; otherwise LineReady with the line
  // to scan in line(), already echoed and listed, and lineNumber advanced when it is
  // an initial line. The reading says where lines come from, what kind each is, what
  // the listing and the echo show of it and what the scanner gets; its notices of
  // files left out are listed and shown where they arise.
  // watch, when given, hears of every line read before it is listed: the line as read,
  // its kind, its file line, its file (0 the program, then each included file in the
  // order opened) and the statement number it is listed with (or follows).
  template <typename Reading, typename Watcher = NoLineWatcher>
  NextLineResult nextLine(Reading& reading, Watcher watch = {});
  // In the default reading.
  NextLineResult nextLine() {
    DefaultReading reading;
    return nextLine(reading);
  }

  // The line of the last LineReady as the reading hands it on: in the default
  // reading the line as read, padded to six characters, with column 6 blanked. Valid
  // until the next call of nextLine.
  std::string_view line() const { return handedOn_; }

  // The statement of the last line handed on is skipped from here on (it is a FORMAT
  // statement): its continuation lines are listed and not handed on. The next line
  // that begins a statement ends the skip.
  void skipStatement() { skipStatement_ = true; }

  // The kind of a line in the default reading (DefaultReading::classify).
  static LineKind classify(const std::string& line) { return DefaultReading::classify(line); }

  // The line of the program (as an editor counts them) that was listed last, 0 before
  // any: what a listing cut short holds. The lines of included files are listed after
  // the program's INCLUDE line, and count as it.
  int lastListedLine() const { return listedLine_; }
  // In the default reading: a line that begins with "*" was numbered as a statement
  // (the FORTRAN 77 reading takes it for a comment).
  bool numberedStarLine() const { return numberedStar_; }

  // From now on every line listed is told to listener.
  void listen(RunListener& listener) { listener_ = &listener; }

  // In a reading with INCLUDE files: every line listed carries its file line in the
  // number field, in place of a statement number (--numbers lines). Chosen once.
  void numberFileLines() { numberFileLines_ = true; }

 private:
  // Prints a listing line's text: the line as shown, after the mark when there is one.
  void printListed(std::string_view mark, std::string_view shown);
  // The line was listed: the program's own line, or one of a file it includes.
  template <typename Reading>
  void noteListed(const Reading&, int fileLine) {
    if constexpr (Reading::INCLUDES) {
      if (depth_ != 0) return;
    }
    listedLine_ = fileLine;
  }
  // Lists and shows each notice the reading has.
  template <typename Reading>
  void printNotices(Reading& reading);

  SourceFile& source_;
  Console& console_;
  PrinterChannel& printer_;
  StepPerformer& steps_;
  UnitState& unit_;
  std::string line_;           // the line just read; reused
  std::string marked_;         // a marked line as printed; reused
  std::string_view handedOn_;  // what the scanner gets of the line
  bool skipStatement_ = false;
  int listedLine_ = 0;
  bool numberedStar_ = false;
  int depth_ = 0;  // of the file the listener was told of last
  // The program's lines and those of each included file open, innermost last.
  std::vector<FileLines> files_ = std::vector<FileLines>(1);
  // The number of each file open (0 the program), innermost last, and of the files
  // opened so far.
  std::vector<int> fileNumbers_ = std::vector<int>(1);
  int filesOpened_ = 0;
  bool numberFileLines_ = false;
  RunListener* listener_ = &SILENT_LISTENER;
};

template <typename Reading, typename Watcher>
NextLineResult LineReader::nextLine(Reading& reading, Watcher watch) {
  auto& source = reading.source(source_);
  for (;;) {
    bool atEnd = false;
    steps_.perform(END_OF_FILE_TEST_SITE, [&] { atEnd = source.atEnd(); });
    printNotices(reading);
    if (atEnd) return NextLineResult::EndOfFile;

    steps_.perform(READ_LINE_SITE, [&] {
      source.readLine(line_);
      if (line_.size() < CONTINUATION_COLUMN) line_.append(CONTINUATION_COLUMN, ' ');
    });
    printNotices(reading);
    if constexpr (Reading::INCLUDES) {
      if (const int depth = reading.depth(); depth != depth_) {
        depth_ = depth;
        if (static_cast<std::size_t>(depth) >= files_.size())
          fileNumbers_.push_back(++filesOpened_);
        files_.resize(static_cast<std::size_t>(depth) + 1);
        fileNumbers_.resize(files_.size());
        listener_->fileDepth(depth);
      }
    }
    int fileLine;
    if constexpr (Reading::INCLUDES) {
      fileLine = files_.back().next(source.lineCut());
    } else {
      fileLine = files_.back().next(line_.size());
    }
    const std::string_view shown = reading.listed(line_);
    steps_.perform(LINE_ECHO_SITE, [&] {
      console_.moveCursor(ECHO_ROW, 1);
      console_.echo(ECHO_BLANKS);
      console_.moveCursor(ECHO_ROW, 1);
      console_.echo(shown);
    });
    const LineKind kind = reading.classify(line_);
    if constexpr (Reading::INCLUDES) {
      watch(line_, kind, fileLine, fileNumbers_.back(),
            unit_.lineNumber + (kind == LineKind::Initial ? 1 : 0));
    }
    if (kind == LineKind::Initial) {
      if constexpr (Reading::END_BY_FIRST_TOKEN) numberedStar_ |= line_[0] == '*';
      skipStatement_ = false;
      ++unit_.lineNumber;
      int number = unit_.lineNumber;
      if constexpr (Reading::INCLUDES) {
        if (numberFileLines_) number = fileLine;
      }
      steps_.perform(NUMBERED_LINE_SITE, [&] { printer_.printNumber(number); });
      steps_.perform(NUMBERED_LINE_SITE, [&] { printListed(reading.mark(), shown); });
      noteListed(reading, fileLine);
      listener_->lineListed(shown, kind, unit_.lineNumber, fileLine);
    } else {
      steps_.perform(UNNUMBERED_LINE_SITE, [&] {
        bool numbered = false;
        if constexpr (Reading::INCLUDES) numbered = numberFileLines_;
        if (numbered) {
          printer_.printNumber(fileLine);
        } else {
          printer_.printText(UNNUMBERED_FIELD);
        }
        printListed(reading.mark(), shown);
      });
      noteListed(reading, fileLine);
      listener_->lineListed(shown, kind, unit_.lineNumber, fileLine);
      // A comment is never scanned, nor is the continuation of a skipped statement.
      if (kind == LineKind::Comment || skipStatement_) continue;
    }

    // The listing showed the line as it stood; the scanner gets what the reading hands
    // on (column 6 blank).
    handedOn_ = reading.handOn(line_, kind);
    return NextLineResult::LineReady;
  }
}

inline void LineReader::printListed(std::string_view mark, std::string_view shown) {
  if (mark.empty()) {
    printer_.printLine(shown);
    return;
  }
  // One text, so that the mark never stands apart from its line.
  marked_ = mark;
  marked_ += shown;
  printer_.printLine(marked_);
}

template <typename Reading>
void LineReader::printNotices(Reading& reading) {
  for (std::string_view notice = reading.takeNotice(); !notice.empty();
       notice = reading.takeNotice()) {
    steps_.perform(UNNUMBERED_LINE_SITE, [&] {
      printer_.printText(UNNUMBERED_FIELD);
      printer_.printLine(notice);
    });
    listener_->noticeListed(notice);
    steps_.perform(INCLUDE_NOTICE_SITE, [&] {
      console_.lineEnd();
      console_.write(notice);
      console_.lineEnd();
    });
  }
}

}  // namespace fxref
