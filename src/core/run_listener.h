// What a run tells those who follow it as it goes, beside the printed listing: the
// program it opened and how it reads it, each unit as it begins and ends (with the
// unit's table at its end), each line as it is listed and each word as it is taken for
// the cross reference, with the word's entry in the table and, when asked, where it
// stands in its line. The views (HTML, JSON) are listeners; they learn everything from
// these calls and never read the printed bytes nor the source.
//
// Every call comes after the printer step it follows has been performed, once, also
// when a printer fault had that step performed again. A listener only takes note: it
// cannot fail the run, and nothing it does changes what is printed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/word_place.h"

namespace fxref {

enum class LineKind;
struct ReadingOptions;

// The table of a unit as its printed page holds it, read at the unit's end: only
// during the call that hands it over.
class UnitTable {
 public:
  virtual ~UnitTable() = default;
  // The number of names.
  virtual int size() const = 0;
  // Position 1 to size(), in the order of the page: the name, and its entry (the
  // number its words were told with).
  virtual std::string_view name(int position) const = 0;
  virtual int entry(int position) const = 0;

  // What the FORTRAN 77 reading knows of a name at its unit's end: its class
  // ("variable", "array", "COMMON block" ...), its type ("INTEGER", "CHARACTER*8";
  // empty for what has none) and whether IMPLICIT or the first letter gave it, and its
  // attributes ("dummy", "in COMMON /X/", "external", "saved", "equivalenced", an
  // array's bounds such as "(N,*)"). Not known for a keyword, a constant or an
  // operator alone, nor in the default reading.
  struct Facts {
    bool known = false;
    std::string_view nameClass;
    std::string_view type;
    bool implicitType = false;
    std::span<const std::string> attributes;
  };
  virtual Facts facts(int /*position*/) const { return {}; }
};

class RunListener {
 public:
  virtual ~RunListener() = default;

  // Asked once, when the run is given the listener: it wants to know where each word
  // stands in its line. The run then keeps track of it as it scans.
  virtual bool wantsPlaces() const { return false; }

  // The source program is open and its page header printed; the listing begins. The
  // run reads it as reading says.
  virtual void runBegins(std::string_view /*programName*/, const ReadingOptions& /*reading*/) {}
  // A unit begins: statement numbers count from 1 again and its table is empty.
  virtual void unitBegins() {}
  // The lines listed from now on are read from a file that INCLUDE lines named, this
  // deep (1: named by the program), or from the program itself again (0). Told when it
  // changes, before the first such line.
  virtual void fileDepth(int /*depth*/) {}
  // A line of the source has been listed; line is the line as the listing shows it
  // (a short one padded to six characters, column 6 as it stood; in the FORTRAN 77
  // reading its tabs expanded). statement is the statement number it was listed with
  // when it begins a statement, otherwise the number of the statement it follows (0
  // before the unit's first statement). fileLine is its line in the file it was read
  // from, from 1, as an editor counts them.
  virtual void lineListed(std::string_view /*line*/, LineKind /*kind*/, int /*statement*/,
                          int /*fileLine*/) {}
  // A notice has been listed, as a line of the listing without a number: a file that
  // an INCLUDE line names was left out, in whole or in part.
  virtual void noticeListed(std::string_view /*notice*/) {}
  // A word has been taken for the cross reference under the statement number; the name
  // is the word as the table holds it. entry is the name's number in the unit's table
  // (the names numbered from 0 in the order the unit met them), or -1 when the full
  // table could not take the word: the unit's page does not show it. use tells the
  // line it was taken from (see WordUse), what the use does, and, when the listener
  // wants places, where the word stands in that line as listed.
  virtual void wordRecorded(std::string_view /*name*/, int /*statement*/, int /*entry*/,
                            const WordUse& /*use*/) {}
  // The unit has ended; printed is false when it numbered no line and so got no page.
  virtual void unitEnds(bool /*printed*/, const UnitTable& /*table*/) {}
  // The run stopped (or was interrupted) in the unit under way, which did not end:
  // its table as it stood. Told once, as the run unwinds, before any end of the run.
  virtual void unitStopped(const UnitTable& /*table*/) {}
  // The run did not list its program to its end: it stopped, or (signal, when not 0)
  // a terminating signal ended it. Told once, as the run unwinds, before runEnds, and
  // like runEnds to this listener itself.
  virtual void runCut(int /*signal*/) {}
  // The run has ended, however it ended; problem is the sentence that says why it did
  // not list its program to the end, empty when it did. Completes what the listener
  // writes.
  virtual void runEnds(std::string_view /*problem*/) {}
  // After runEnds: what the listener could not write, empty when it wrote everything.
  virtual std::string problem() const { return {}; }
  // The listener that the run tells its events to: this one, or one that hands them on
  // (views that follow the run on a thread of their own). Asked once, before the run
  // begins; the run's end and the problem are asked of this listener itself.
  virtual RunListener& follower() { return *this; }
};

// Hears nothing: the listener of a run without views.
inline RunListener SILENT_LISTENER;

}  // namespace fxref
