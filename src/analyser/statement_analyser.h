// The FORTRAN 77 statement analyser. Fed every line of a source as it is read, it joins
// each initial line with its continuation lines into a statement, cuts the statement
// into FORTRAN's tokens (blanks count only inside character and Hollerith constants),
// classifies it, and gives every word a role: what that use of the word does. At the
// end of each program unit it gives the unit's names with their class, type and
// attributes, decided from all of the unit's statements.
//
// A statement is complete when the line that begins the next one is read (or at the
// end of the input, or at once for the END line of a unit, which has no continuation
// lines); the sink hears of it then. Memory grows with one unit and is kept for reuse
// by the next.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_kind.h"
#include "core/word_role.h"
#include "reading/reading_options.h"

namespace fxref::analyser {

// What one use of a word does.
using Role = WordRole;
using fxref::roleName;

// What a name of a unit is, decided at the unit's end.
enum class NameClass : std::uint8_t {
  Variable,
  Array,
  NamedConstant,
  CommonBlock,
  Subroutine,
  Function,
  IntrinsicFunction,
  StatementFunction,
  Entry,
  Program,
  BlockData,
  NamelistGroup,
  Label,
};
std::string_view className(NameClass nameClass);

enum class StatementKind : std::uint8_t {
  Unknown,
  Assignment,
  StatementFunction,
  Program,
  Subroutine,
  Function,
  BlockData,
  Entry,
  End,
  Type,
  Implicit,
  Parameter,
  Dimension,
  Common,
  Equivalence,
  Data,
  Save,
  External,
  Intrinsic,
  Namelist,
  Intent,
  Interface,
  EndInterface,
  Procedure,
  Format,
  Call,
  Return,
  Stop,
  Pause,
  Continue,
  GoTo,
  ComputedGoTo,
  AssignedGoTo,
  Assign,
  ArithmeticIf,
  LogicalIf,
  BlockIf,
  ElseIf,
  Else,
  EndIf,
  Do,
  DoWhile,
  EndDo,
  Exit,
  Cycle,
  Read,
  Write,
  Print,
  Open,
  Close,
  Inquire,
  Backspace,
  Endfile,
  Rewind,
  Include,
  Contains,
};
std::string_view kindName(StatementKind kind);

// One word of a statement: as FORTRAN reads it (upper case, blanks left out, a label
// without its leading zeros; a constant as written, a character constant with its
// quotes), where it starts in the source, and how far it runs on that line.
struct Reference {
  std::string_view word;
  Role role;
  int file;
  int fileLine;
  // In the line as read, from 1; the length counts the blanks inside the word and
  // ends with the line when the word goes on into a continuation line.
  int column;
  int length;
  // The unit's name that the word is, when the analyser looked it up as one: the same
  // number for every reference of that name until the unit ends, -1 otherwise.
  std::int32_t symbol = -1;
};

struct Statement {
  StatementKind kind;
  // The statement's label, or -1.
  int label;
  int file;
  int fileLine;  // of its initial line
  // Valid until the next statement.
  std::span<const Reference> references;
};

// A name of a unit as its statements left it.
struct UnitName {
  std::string_view name;
  NameClass nameClass;
  // Empty for what has no type (a subroutine, a COMMON block, a label ...).
  std::string_view type;
  bool implicitType;
  // "dummy", "in COMMON /X/", "external", "saved", "equivalenced", the bounds "(N,*)".
  std::span<const std::string> attributes;
};

class AnalysisSink {
 public:
  virtual ~AnalysisSink() = default;
  virtual void statement(const Statement& statement) = 0;
  // The names of the unit that ended, sorted, valid until the call returns.
  virtual void unitEnded(std::span<const UnitName> names) = 0;
};

class StatementAnalyser {
 public:
  explicit StatementAnalyser(AnalysisSink& sink,
                             int lastColumn = ReadingOptions::DEFAULT_LAST_COLUMN);
  ~StatementAnalyser();
  StatementAnalyser(const StatementAnalyser&) = delete;
  StatementAnalyser& operator=(const StatementAnalyser&) = delete;

  // A line as read (a continuation line goes with the statement before it; a comment
  // line changes nothing), its file line and the file it comes from.
  void line(std::string_view text, LineKind kind, int fileLine, int file);
  // The input is over: the statement open is complete and a unit without END ends.
  void finish();

  // One character of a statement: its place in the source, and whether it stands in
  // a character or Hollerith constant.
  struct Origin {
    std::int32_t line;  // index into lines_
    std::int32_t column;
  };
  struct Symbol;

 private:
  struct Place {
    int file;
    int fileLine;
    int size;  // of the line as read
  };

  // Statement assembly.
  void beginStatement(std::string_view label, int labelColumn);
  // Whether a constant goes on past the field.
  bool appendField(std::string_view field, int firstColumn);
  bool hollerithAhead(std::string_view field, std::size_t at, std::size_t& digitsEnd,
                      int& count) const;
  bool afterTypeLength() const;
  bool recordSeparator() const;
  bool unitEndLine() const;
  void completeStatement();

  // Analysis.
  class Parser;
  friend class Parser;
  Symbol& symbol(std::string_view name);
  void endUnit();

  AnalysisSink& sink_;
  int lastColumn_;

  // The statement being assembled: its significant characters, for each one where it
  // came from, whether it is in a constant, and for each "(" its ")" (or -1). The
  // buffers only grow; size_ is how much of them the statement holds.
  std::string text_;
  std::vector<Origin> origins_;
  std::vector<std::uint8_t> quoted_;
  std::vector<std::int32_t> matching_;
  std::vector<std::int32_t> parentheses_;  // the "(" still open
  std::size_t size_ = 0;
  std::vector<Place> lines_;
  bool open_ = false;
  int label_ = -1;
  int labelColumn_ = 0;
  int labelLength_ = 0;
  std::string labelText_;
  char quote_ = 0;
  int hollerithLeft_ = 0;
  // While a line is appended: how much of text_ holds the statement so far.
  std::size_t used_ = 0;
  void makeRoom(std::size_t size);
  std::string_view text() const { return {text_.data(), size_}; }

  // The statement's words, the first referenceCount_ of references_ (which only grows);
  // each word is a view of text_ (or of labelText_).
  std::vector<Reference> references_;
  std::size_t referenceCount_ = 0;
  Reference& addReference() {
    if (referenceCount_ == references_.size()) references_.resize(2 * references_.size() + 64);
    return references_[referenceCount_++];
  }
  // The name last looked up in the statement, and its symbol's number: the word of
  // that text, emitted before or after the look-up, is given the number.
  const char* lookedUp_ = nullptr;
  std::size_t lookedUpSize_ = 0;
  std::int32_t lookedUpSymbol_ = -1;
  // Where the statement has its first "=" outside parentheses and constants, and
  // whether it holds a "::" outside constants.
  std::size_t firstEquals_ = 0;
  bool doubleColon_ = false;

  // The unit's names: open addressing into symbols_, whose first symbolCount_ entries
  // are the unit's; a name's text stands in names_. All of it is kept for the next unit.
  std::vector<std::int32_t> slots_;
  std::vector<std::unique_ptr<Symbol>> symbols_;
  std::size_t symbolCount_ = 0;
  std::string names_;
  Symbol* find(std::string_view name, std::uint32_t hash, std::size_t& slot);
  std::string_view nameOf(const Symbol& symbol) const;

  // The unit.
  std::vector<int> labels_;
  std::vector<std::string> labelNames_;
  bool unitOpen_ = false;
  bool executableSeen_ = false;
  bool saveAll_ = false;
  // Interface bodies, and the procedures after CONTAINS, whose names are not the
  // unit's: how deep the statements stand in them.
  int interfaceDepth_ = 0;
  // CONTAINS was seen (interfaceDepth_ counts it), and an internal procedure is open.
  bool contains_ = false;
  bool internalOpen_ = false;
  int statementsInUnit_ = 0;
  // IMPLICIT: the type of names that begin with each letter (empty: none).
  std::string implicit_[26];
  std::vector<UnitName> unitNames_;
  std::vector<std::string> attributeStore_;
};

}  // namespace fxref::analyser
