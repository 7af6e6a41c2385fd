// What the views know of one program unit, gathered from what the run tells as it
// goes: the file lines it spans, its statements, its name, and the references of each
// name of the run's table (by the entry the run tells with each word), with the
// statement and the file line of each.
//
// The names are those of the run's table, and once the unit has ended they stand in
// the order of the run's table, which is the order of the page; each has its
// references in the order they were recorded. A reference the full table could not
// take is only counted, as on the page.
//
// What the pages write many times over is made once here: each name's link, and the
// digits of each statement number and file line of the unit.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/run_listener.h"
#include "views/text_forms.h"

namespace fxref {

// The name of a unit for a reader: its first statement's words (the first statement
// that holds any words), up to and including the name that the statement declares
// when it is a PROGRAM, SUBROUTINE, FUNCTION, ENTRY or BLOCK DATA statement (letters
// in either case), so that "SUBROUTINE DGESVD( JOBU, JOBVT, ..." is called SUBROUTINE
// DGESVD; otherwise its first three words. The dotted operators are left out.
std::string unitTitle(const std::vector<std::string>& words);

// The word is a dotted operator or logical constant that the scan takes out first,
// such as .EQ. or .TRUE..
bool isDottedOperator(std::string_view word);

class UnitRecord {
 public:
  struct Reference {
    int statement;
    int line;  // the program's file line the word was read from
    WordRole role = WordRole::None;
  };
  // A name's texts are the record's, until the next unit begins; their storage is
  // kept for the names of the units after.
  struct Name {
    std::string text;
    // With links: <a href=#ID>TEXT</a>, the text in its HTML form.
    std::string link;
    std::size_t idSize = 0;
    // After end(): its references in the order they were recorded.
    std::span<const Reference> references;
    std::size_t count = 0;  // of its references
    // After end(), in the FORTRAN 77 reading: what the run's table knew of it (its
    // class, type and attributes; known false for a keyword, constant or operator).
    bool known = false;
    bool implicitType = false;
    std::string nameClass;
    std::string type;
    std::vector<std::string> attributes;

    // With links: its row's fragment identifier, and its text in HTML.
    std::string_view id() const { return std::string_view(link).substr(LINK_START, idSize); }
    std::string_view html() const {
      return std::string_view(link).substr(LINK_START + idSize + 1,
                                           link.size() - LINK_START - idSize - 1 - LINK_END);
    }
  };
  static constexpr std::size_t LINK_START = 9;  // <a href=#
  static constexpr std::size_t LINK_END = 4;    // </a>

  // With links, each name gets its link (for the HTML view).
  explicit UnitRecord(bool links = false) : links_(links) {}

  // Forgets the last unit; the next one is the number-th the views show.
  void begin(int number);
  // A listed line: its file line and the statement it belongs to.
  void line(int fileLine, int statement, bool beginsStatement);
  // A word with its entry in the run's table (-1: the full table did not take it),
  // read from the program's file line line (0: the line listed last), and what its use
  // does.
  void word(std::string_view name, int statement, int entry, int line = 0,
            WordRole role = WordRole::None);
  // The unit has ended, or the run stopped in it: the names are put in the order of
  // the run's table, which is the order of the page, and take the table's facts.
  void end(bool printed, const UnitTable& table);

  int number() const { return number_; }
  bool hasLines() const { return firstLine_ != 0; }
  int firstLine() const { return firstLine_; }
  int lastLine() const { return lastLine_; }
  int statements() const { return statements_; }
  bool printed() const { return printed_; }
  int notRecorded() const { return notRecorded_; }
  // The title is settled once the first statement that holds words has ended (a later
  // statement has begun), or the unit has: asking for it earlier settles it with what
  // is known by then. It never changes afterwards.
  bool titleReady() const { return titleReady_; }
  const std::string& title();

  // The digits of a statement number and of a file line of the unit (from its first
  // line to its last).
  const Digits& statementDigits(int statement) const {
    const auto at = static_cast<std::size_t>(statement);
    if (at < statementDigits_.size()) [[likely]]
      return statementDigits_[at];
    return otherDigits_ = digitsOf(statement);
  }
  const Digits& lineDigits(int line) const {
    const auto at = static_cast<std::size_t>(line - firstLine_);
    if (at < lineDigits_.size()) [[likely]]
      return lineDigits_[at];
    return otherDigits_ = digitsOf(line);
  }

  // The entry's name, by the entry the run told with its words.
  const Name& entry(int index) const { return names_[static_cast<std::size_t>(index)]; }
  // After end(): the names in the order of the page.
  std::size_t nameCount() const { return order_.size(); }
  const Name& name(std::size_t position) const { return names_[order_[position]]; }

 private:
  bool links_;
  int number_ = 0;
  int firstLine_ = 0;
  int lastLine_ = 0;
  int statements_ = 0;
  int notRecorded_ = 0;
  bool printed_ = false;

  // The statement whose words name the unit (0 until one holds a word).
  int titleStatement_ = 0;
  bool titleReady_ = false;
  bool titleSettled_ = false;
  std::vector<std::string> titleWords_;
  std::string title_;

  // The names by entry, in the order the unit met them; the storage is kept from unit
  // to unit.
  std::vector<Name> names_;
  std::size_t used_ = 0;
  // The references as they were recorded, with their entries; after end(), grouped by
  // name.
  std::vector<std::pair<int, Reference>> recorded_;
  std::vector<Reference> references_;
  std::vector<std::size_t> order_;

  std::vector<Digits> statementDigits_;
  std::vector<Digits> lineDigits_;
  mutable Digits otherDigits_{};
};

// In the FORTRAN 77 reading, the class of a word of the unit: a name's as the run's
// table knows it ("variable", "COMMON block", "label" ...); for a word that is no name,
// what its first reference is ("keyword", "constant", "operator"; "label"; "unknown"
// for a word that only statements that could not be classified hold).
std::string_view wordClass(const UnitRecord::Name& name);

}  // namespace fxref
