// What a run tells those who follow it as it goes, beside the printed listing: the
// program it opened, each unit as it begins and ends, each line as it is listed and
// each word as it is taken for the cross reference. The views (HTML, JSON) are
// listeners; they learn everything from these calls and never read the printed bytes.
//
// Every call comes after the printer step it follows has been performed, once, also
// when a printer fault had that step performed again. A listener only takes note: it
// cannot fail the run, and nothing it does changes what is printed.
#pragma once

#include <string>
#include <string_view>

namespace fxref {

enum class LineKind;

class RunListener {
 public:
  virtual ~RunListener() = default;

  // The source program is open and its page header printed; the listing begins.
  virtual void runBegins(std::string_view /*programName*/) {}
  // A unit begins: statement numbers count from 1 again and its table is empty.
  virtual void unitBegins() {}
  // The lines listed from now on are read from a file that INCLUDE lines named, this
  // deep (1: named by the program), or from the program itself again (0). Told when it
  // changes, before the first such line.
  virtual void fileDepth(int /*depth*/) {}
  // A line of the source has been listed; line is the line as read (a short one padded
  // to six characters, column 6 as it stood, tabs not expanded). statement is the statement number it was
  // listed with when it begins a statement, otherwise the number of the statement it
  // follows (0 before the unit's first statement).
  virtual void lineListed(std::string_view /*line*/, LineKind /*kind*/, int /*statement*/) {}
  // A notice has been listed, as a line of the listing without a number: a file that
  // an INCLUDE line names was left out, in whole or in part.
  virtual void noticeListed(std::string_view /*notice*/) {}
  // A word of the line listed last has been taken for the cross reference under the
  // statement number; the name is the word as the table holds it. recorded is false
  // when the full table could not take it: the unit's page does not show it.
  virtual void wordRecorded(std::string_view /*name*/, int /*statement*/, bool /*recorded*/) {}
  // The unit has ended; printed is false when it numbered no line and so got no page.
  virtual void unitEnds(bool /*printed*/) {}
  // The run has ended, however it ended; problem is the sentence that says why it did
  // not list its program to the end, empty when it did. Completes what the listener
  // writes.
  virtual void runEnds(std::string_view /*problem*/) {}
  // After runEnds: what the listener could not write, empty when it wrote everything.
  virtual std::string problem() const { return {}; }
};

// Hears nothing: the listener of a run without views.
inline RunListener SILENT_LISTENER;

}  // namespace fxref
