/*
 * Runs small Fortran sources through the statement analyser and compares what it reports with
 * expected text. A recording sink turns the callbacks into two strings, one for statements and one
 * for units, and also keeps the raw references and their words for the tests that look at places
 * and symbol numbers. Two tables of sources drive the broad tests, where a row is a source and its
 * expected text; the remaining tests build one source each and look at columns, constants that
 * cross lines, long lines or symbols. Each source gets its own analyser and sink, so nothing
 * declared in one can change how another is read.
 */
#include "analyser/statement_analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/analyse_lines.h"

namespace fxref::analyser {
namespace {

// The role's integer value is the index into the table, so the table must keep the order of the
// Role enumerators. Inserting or moving a role without the same change here would shift the later
// names, and a value above 11 would read past the end of the table.
std::string_view shortRole(Role role) {
  static constexpr std::string_view NAMES[] = {"decl", "init", "set",  "use",   "call", "arg",
                                               "ldef", "lref", "kw",   "const", "op",   "unk"};
  return NAMES[static_cast<int>(role)];
}

// What the analyser tells, in a compact text form: each statement as its kind and its
// words with their roles ("assignment: X:set =:op 1:const"), statements separated by
// " | "; each unit's names as NAME:class:type (a "~" before an implicit type) and its
// attributes, separated by blanks.
struct Recorder : AnalysisSink {
  // Runs on across unit boundaries: the last statement of one unit and the first of the next are
  // parted by the same " | " as two statements of one unit.
  std::string statements;
  std::string units;
  // Filled in step with `words`, so index i in both means the same word of the source. The place
  // and symbol tests rely on that pairing.
  std::vector<Reference> references;
  // Separate string copies of the words, so the tests compare against text the recorder owns.
  std::vector<std::string> words;
  // For each unit that ended, how many references had been told by then.
  std::vector<std::size_t> unitEnds;

  // The separator is written before a statement, and only when some text is already there, so the
  // result neither begins nor ends with one.
  void statement(const Statement& statement) override {
    if (!statements.empty()) statements += " | ";
    statements += kindName(statement.kind);
    statements += ":";
    // A blank goes in front of each word rather than after it, which leaves no trailing blank to
    // allow for in the expected texts. Parentheses and commas are not among the words: A(1) gives
    // just "A" and "1", each with its role.
    for (const Reference& reference : statement.references) {
      statements += " ";
      statements += reference.word;
      statements += ":";
      statements += shortRole(reference.role);
      references.push_back(reference);
      words.emplace_back(reference.word);
    }
  }
  // Appends one unit's names in the order they are handed over, so the expected texts also pin
  // that order: names alphabetically, then labels by number, as in "I:variable:~INTEGER 2:label
  // 10:label".
  void unitEnded(std::span<const UnitName> names) override {
    // Taken as a running total, not a count per unit: a unit's references are those from the
    // previous entry (or 0) up to this one.
    unitEnds.push_back(references.size());
    // Depends on the text so far being non-empty, so a unit that gave no names at the start of the
    // input leaves no mark, and the next unit begins without a separator.
    if (!units.empty()) units += " | ";
    // Tracks the first name of this unit, since `units` may already hold earlier units and cannot
    // tell whether a blank is due.
    bool first = true;
    for (const UnitName& name : names) {
      if (!first) units += " ";
      first = false;
      units += name.name;
      units += ":";
      units += className(name.nameClass);
      // Subroutines, labels and COMMON blocks come with an empty type; the colon is then dropped
      // too, giving "10:label" and not "10:label:".
      if (!name.type.empty()) {
        units += ":";
        if (name.implicitType) units += "~";
        units += name.type;
      }
      // Each attribute brings its own leading comma, so it follows the type, or the class when
      // there is no type: "F:subroutine,dummy,external". Array bounds arrive as an attribute as
      // well and may hold commas themselves, as in "(N,*)", so the text is meant for comparison as
      // a whole, not for splitting.
      for (const std::string& attribute : name.attributes) units += "," + attribute;
    }
  }
};

// Feeds the lines (separated by "\n") as the run reads them: each classified by the
// FORTRAN 77 reading, numbered from 1.
Recorder analyse(std::string_view source, int lastColumn = 72) {
  // Declared before the analyser that reports to it, so that it is destroyed after it.
  Recorder recorder;
  // The same last column goes to the analyser and to the line reader below, so both agree on where
  // a line's statement field stops. With 72 the field is 72 - 6 = 66 characters wide, starting at
  // column 7.
  StatementAnalyser analyser(recorder, lastColumn);
  // The braces matter: with parentheses this line would declare a function named `lines` instead
  // of a stream. The view is copied into a string because the stream needs one to read from.
  std::istringstream lines{std::string(source)};
  test_support::analyseLines(lines, analyser, lastColumn);
  return recorder;
}

// One row of the statement table. A null `names` leaves the unit's names uncompared, while an
// empty string demands that the unit has none, as for a lone STOP 10.
struct Case {
  // Columns count here: six leading blanks put the statement at column 7, a label stands in
  // columns 1 to 5 and a continuation mark in column 6. Losing one blank from a row changes what
  // it means.
  const char* source;
  const char* statements;
  // When given: the unit's names as the end of the input leaves them (as in UNIT_CASES).
  const char* names = nullptr;
};

// The statements of a unit and the words each gives, with their roles; the declarations
// that decide a case come first in the same unit.
const Case STATEMENT_CASES[] = {
    {"      DO 10 I = 1.5", "assignment: DO10I:set =:op 1.5:const",
     "DO10I:variable:~REAL"},
    {"      DO 10 I = 1,5", "DO: DO:kw 10:lref I:set =:op 1:const 5:const",
     "I:variable:~INTEGER 10:label"},
    {"      DO 10, I = 1, 5", "DO: DO:kw 10:lref I:set =:op 1:const 5:const",
     "I:variable:~INTEGER 10:label"},
    {"      DO I = 1, N", "DO: DO:kw I:set =:op 1:const N:use",
     "I:variable:~INTEGER N:variable:~INTEGER"},
    {"      DIMENSION IF(5)\n      IF (X) = 3",
     "DIMENSION: DIMENSION:kw IF:decl 5:const | assignment: IF:set X:use =:op 3:const",
     "IF:array:~INTEGER,(5) X:variable:~REAL"},
    {"      IF (L) THEN = 1",
     "logical IF: IF:kw L:use THEN:set =:op 1:const",
     "L:variable:~INTEGER THEN:variable:~REAL"},
    {"      IF (L) THEN", "block IF: IF:kw L:use THEN:kw",
     "L:variable:~INTEGER"},
    {"      IF (X) 10, 20, 30", "arithmetic IF: IF:kw X:use 10:lref 20:lref 30:lref",
     "X:variable:~REAL 10:label 20:label 30:label"},
    {"      IF (A .GT. B) CALL F(A)",
     "logical IF: IF:kw A:use .GT.:op B:use CALL:kw F:call A:arg",
     "A:variable:~REAL B:variable:~REAL F:subroutine"},
    {"      DOWHILE(I) = 1", "statement function: DOWHILE:decl I:decl =:op 1:const",
     "DOWHILE:statement function:~REAL I:variable:~INTEGER"},
    {"      DIMENSION DOWHILE(3)\n      DOWHILE(I) = 1",
     "DIMENSION: DIMENSION:kw DOWHILE:decl 3:const | assignment: DOWHILE:set I:use =:op 1:const",
     "DOWHILE:array:~REAL,(3) I:variable:~INTEGER"},
    {"      DO WHILE (I .LT. N)", "DO WHILE: DO:kw WHILE:kw I:use .LT.:op N:use",
     "I:variable:~INTEGER N:variable:~INTEGER"},
    {"      CALLX = 1", "assignment: CALLX:set =:op 1:const",
     "CALLX:variable:~REAL"},
    {"      MAX = 1", "assignment: MAX:set =:op 1:const",
     "MAX:variable:~INTEGER"},
    {"      DIMENSION DATA(2)\n      DATA(1) = 2",
     "DIMENSION: DIMENSION:kw DATA:decl 2:const | assignment: DATA:set 1:const =:op 2:const",
     "DATA:array:~REAL,(2)"},
    {"      FORMAT = 1", "assignment: FORMAT:set =:op 1:const",
     "FORMAT:variable:~REAL"},
    {"  100 FORMAT (1X, 'A = ', F10.3, 4HA B )",
     "FORMAT: 100:ldef FORMAT:kw 1X:kw 'A = ':const F10.3:kw 4HA B :const",
     "100:label"},
    {"      REAL*8 HX", "type: REAL:kw 8:const HX:decl",
     "HX:variable:REAL*8"},
    {"      CHARACTER*4 HNAME", "type: CHARACTER:kw 4:const HNAME:decl",
     "HNAME:variable:CHARACTER*4"},
    {"      DO 10 H = 1, N", "DO: DO:kw 10:lref H:set =:op 1:const N:use",
     "H:variable:~REAL N:variable:~INTEGER 10:label"},
    {"      L = 1.EQ.2", "assignment: L:set =:op 1:const .EQ.:op 2:const",
     "L:variable:~INTEGER"},
    {"      X = 1.E0", "assignment: X:set =:op 1.E0:const",
     "X:variable:~REAL"},
    {"      X = 1.0D+0", "assignment: X:set =:op 1.0D+0:const",
     "X:variable:~REAL"},
    {"      X = 3.1415926535 8979323846 D0", "assignment: X:set =:op 3.14159265358979323846D0:const",
     "X:variable:~REAL"},
    {"      T SUB 0 = PI", "assignment: TSUB0:set =:op PI:use",
     "PI:variable:~REAL TSUB0:variable:~REAL"},
    {"      Z = (1.0, -2.0)", "assignment: Z:set =:op (1.0,-2.0):const",
     "Z:variable:~REAL"},
    {"      CHARACTER C\n      C(I) = 'X'",
     "type: CHARACTER:kw C:decl | statement function: C:decl I:decl =:op 'X':const",
     "C:statement function:CHARACTER I:variable:~INTEGER"},
    {"      CHARACTER C*4\n      C(1:2) = 'X'",
     "type: CHARACTER:kw C:decl 4:const | assignment: C:set 1:const ::op 2:const =:op 'X':const",
     "C:variable:CHARACTER*4"},
    {"      CHARACTER*4 A(3), S\n      A(I)(1:2) = S(1:N)",
     "type: CHARACTER:kw 4:const A:decl 3:const S:decl | assignment: A:set I:use 1:const ::op "
     "2:const =:op S:use 1:const ::op N:use",
     "A:array:CHARACTER*4,(3) I:variable:~INTEGER N:variable:~INTEGER S:variable:CHARACTER*4"},
    {"      COMMON // X", "COMMON: COMMON:kw X:decl",
     "X:variable:~REAL,in COMMON //"},
    {"      COMMON /A/ X //Y", "COMMON: COMMON:kw A:decl X:decl Y:decl",
     "A:COMMON block X:variable:~REAL,in COMMON /A/ Y:variable:~REAL,in COMMON //"},
    {"      DIMENSION A(10)\n      DATA (A(I), I=1,10) /10*0.0/",
     "DIMENSION: DIMENSION:kw A:decl 10:const | DATA: DATA:kw A:init I:use I:set =:op 1:const "
     "10:const 10:const *:op 0.0:const",
     "A:array:~REAL,(10) I:variable:~INTEGER"},
    {"      PARAMETER (N = 2)\n      DATA X, Y /N*1.0/",
     "PARAMETER: PARAMETER:kw N:init =:op 2:const | DATA: DATA:kw X:init Y:init N:use *:op "
     "1.0:const",
     "N:named constant:~INTEGER X:variable:~REAL Y:variable:~REAL"},
    {"      ASSIGN 100 TO K\n      GO TO K, (100, 200)",
     "ASSIGN: ASSIGN:kw 100:lref TO:kw K:set | assigned GO TO: GO:kw TO:kw K:use 100:lref "
     "200:lref",
     "K:variable:~INTEGER 100:label 200:label"},
    {"      GO TO (10, 20), I", "computed GO TO: GO:kw TO:kw 10:lref 20:lref I:use",
     "I:variable:~INTEGER 10:label 20:label"},
    {"      STOP 10", "STOP: STOP:kw 10:const", ""},
    {"      PAUSE 5", "PAUSE: PAUSE:kw 5:const", ""},
    {"      SUBROUTINE S(A, B)\n      ENTRY E(C)",
     "SUBROUTINE: SUBROUTINE:kw S:decl A:decl B:decl | ENTRY: ENTRY:kw E:decl C:decl",
     "A:variable:~REAL,dummy B:variable:~REAL,dummy C:variable:~REAL,dummy E:entry S:subroutine"},
    {"      EQUIVALENCE (A, B(1)), (C, D)",
     "EQUIVALENCE: EQUIVALENCE:kw A:decl B:decl 1:const C:decl D:decl",
     "A:variable:~REAL,equivalenced B:variable:~REAL,equivalenced "
     "C:variable:~REAL,equivalenced D:variable:~REAL,equivalenced"},
    // Blanks, continuation lines, Hollerith constants and operators.
    {"      X = ALP\n     $HA + 1", "assignment: X:set =:op ALPHA:use +:op 1:const",
     "ALPHA:variable:~REAL X:variable:~REAL"},
    {"      X = AL\n     &PHA", "assignment: X:set =:op ALPHA:use",
     "ALPHA:variable:~REAL X:variable:~REAL"},
    {"      X = 4HA B \n      Y = 1", "assignment: X:set =:op 4HA B :const | assignment: Y:set =:op 1:const",
     "X:variable:~REAL Y:variable:~REAL"},
    {"      X = 4HDON'\n      Y = 'A'", "assignment: X:set =:op 4HDON':const | assignment: Y:set =:op 'A':const",
     "X:variable:~REAL Y:variable:~REAL"},
    {"      X = 4HX!YZ", "assignment: X:set =:op 4HX!YZ:const",
     "X:variable:~REAL"},
    {"      L = A .EQV. B .NEQV. C", "assignment: L:set =:op A:use .EQV.:op B:use .NEQV.:op C:use",
     "A:variable:~REAL B:variable:~REAL C:variable:~REAL L:variable:~INTEGER"},
    {"      IF (I . EQ. J) K = 1", "logical IF: IF:kw I:use .EQ.:op J:use K:set =:op 1:const",
     "I:variable:~INTEGER J:variable:~INTEGER K:variable:~INTEGER"},
    {"      C = 'A\"B' // \"D\"", "assignment: C:set =:op 'A\"B':const //:op \"D\":const",
     "C:variable:~REAL"},
    {"      C = 'IT''S'", "assignment: C:set =:op 'IT''S':const",
     "C:variable:~REAL"},
    // BOZ constants, the letter before or after: one word each; X after a constant
    // that a name follows is that name.
    {"      CALL P(Z'1F', B'101', '17'O, 'AB'X, X)",
     "CALL: CALL:kw P:call Z'1F':const B'101':const '17'O:const 'AB'X:const X:arg",
     "P:subroutine X:variable:~REAL"},
    {"      DATA M /Z'FF'/", "DATA: DATA:kw M:init Z'FF':const",
     "M:variable:~INTEGER"},
    {"      X = 1 ! A COMMENT 'Q", "assignment: X:set =:op 1:const",
     "X:variable:~REAL"},
    {"      A = 1; B = 2", "assignment: A:set =:op 1:const | assignment: B:set =:op 2:const",
     "A:variable:~REAL B:variable:~REAL"},
    {"      A =\n     & 1; B = 2", "assignment: A:set =:op 1:const | assignment: B:set =:op 2:const",
     "A:variable:~REAL B:variable:~REAL"},
    {"0010  CONTINUE\n1 0   CONTINUE", "CONTINUE: 10:ldef CONTINUE:kw | CONTINUE: 10:ldef CONTINUE:kw",
     "10:label"},
    {"      DIMENSION A(5)\n      CALL S(X, A(1), 2*X, *10, F)",
     "DIMENSION: DIMENSION:kw A:decl 5:const | CALL: CALL:kw S:call X:arg A:arg 1:const 2:const "
     "*:op X:use 10:lref F:arg"},
    // An argument that begins with a name and goes on with "/" or "//" is an expression.
    {"      DIMENSION AB(5, 5)\n      CALL S(K, ONE / AB(K+1, J), 1)",
     "DIMENSION: DIMENSION:kw AB:decl 5:const 5:const | CALL: CALL:kw S:call K:arg ONE:use /:op "
     "AB:use K:use +:op 1:const J:use 1:const"},
    {"      N = F(6, 'X', A // B, M)",
     "assignment: N:set =:op F:call 6:const 'X':const A:use //:op B:use M:arg"},
    {"      Y = SQRT(X) + G(X, X+1)",
     "assignment: Y:set =:op SQRT:call X:use +:op G:call X:arg X:use +:op 1:const"},
    {"      WRITE (6, 100, ERR=20, IOSTAT=IOS) A, (B(I), I=1,N)",
     "WRITE: WRITE:kw 6:const 100:lref ERR:kw 20:lref IOSTAT:kw IOS:set A:use B:call I:arg "
     "I:set =:op 1:const N:use"},
    {"      READ (5, *, END=9) X, Y", "READ: READ:kw 5:const END:kw 9:lref X:set Y:set"},
    {"      READ (1'N) X", "READ: READ:kw 1:const N:use X:set"},
    {"      WRITE (LINE, '(I5)') N", "WRITE: WRITE:kw LINE:set '(I5)':const N:use"},
    {"      PRINT 100, X", "PRINT: PRINT:kw 100:lref X:use"},
    {"      INQUIRE (UNIT=5, EXIST=L, NAME=FN, IOSTAT=IOS, ERR=10, FILE=F)",
     "INQUIRE: INQUIRE:kw UNIT:kw 5:const EXIST:kw L:set NAME:kw FN:set IOSTAT:kw IOS:set "
     "ERR:kw 10:lref FILE:kw F:use"},
    {"      REAL FUNCTION F(X)\n      F = X", "FUNCTION: REAL:kw FUNCTION:kw F:decl X:decl | assignment: F:set =:op X:use"},
    {"      INTEGER I/5/, J", "type: INTEGER:kw I:init 5:const J:decl"},
    {"      PARAMETER N = 10", "PARAMETER: PARAMETER:kw N:init =:op 10:const"},
    {"      IMPLICIT NONE", "IMPLICIT: IMPLICIT:kw NONE:kw"},
    {"      IMPLICIT DOUBLE PRECISION (A-H, O-Z)",
     "IMPLICIT: IMPLICIT:kw DOUBLEPRECISION:kw A:kw H:kw O:kw Z:kw"},
    {"      INTEGER, INTENT(IN) :: N", "type: INTEGER:kw INTENT:kw IN:kw N:decl"},
    {"      IF (A == B .AND. C /= D .OR. E < F) X = 1",
     "logical IF: IF:kw A:use ==:op B:use .AND.:op C:use /=:op D:use .OR.:op E:use <:op F:use "
     "X:set =:op 1:const"},
    {"      X = Z'1F' + B'101'", "assignment: X:set =:op Z'1F':const +:op B'101':const"},
    {"      &X = 1", "unknown: X:unk 1:unk"},
    {"      I = 1, 10) /2", "assignment: I:set =:op 1:const 10:unk 2:unk"},
    // Unbalanced parentheses: what a parse steps over stays, as words of no known kind.
    {"      DATA (A(I, I101=)2, /10*0.0/",
     "DATA: DATA:kw A:call I:arg I101:use =:op 2:const 10:unk 0:unk 0:unk"},
    {"      DATA (A(I),IF(L(A( I=1,10) /1/",
     "DATA: DATA:kw A:call I:arg IF:call L:call A:call I:use =:op 1:const 10:const /:op 1:const "
     "/:op"},
    // Faults found against a compiler, each with the unit's names.
    {"      ASSIGN 10 TO K\n      GO TO K (10, 20)",
     "ASSIGN: ASSIGN:kw 10:lref TO:kw K:set | assigned GO TO: GO:kw TO:kw K:use 10:lref 20:lref",
     "K:variable:~INTEGER 10:label 20:label"},
    {"      X = 1\n#if defined(A)\n      Y = 2\n#endif",
     "assignment: X:set =:op 1:const | assignment: Y:set =:op 2:const",
     "X:variable:~REAL Y:variable:~REAL"},
    // Names whole however long; Hollerith constants where any constant may stand; an
    // array named FORMAT; labels in numeric order, apart from the constants.
    {"      LWORK_CGEBRD_MM = LWORK_CGEBRD_MN",
     "assignment: LWORK_CGEBRD_MM:set =:op LWORK_CGEBRD_MN:use",
     "LWORK_CGEBRD_MM:variable:~INTEGER LWORK_CGEBRD_MN:variable:~INTEGER"},
    {"      CALL S(5HA B C, X)", "CALL: CALL:kw S:call 5HA B C:const X:arg",
     "S:subroutine X:variable:~REAL"},
    {"      DATA X /4HAB'D/, Y /1H /", "DATA: DATA:kw X:init 4HAB'D:const Y:init 1H :const",
     "X:variable:~REAL Y:variable:~REAL"},
    {"      DIMENSION FORMAT(3)\n      FORMAT(2) = 1",
     "DIMENSION: DIMENSION:kw FORMAT:decl 3:const | assignment: FORMAT:set 2:const =:op 1:const",
     "FORMAT:array:~REAL,(3)"},
    {"   10 I = 10\n10010 CONTINUE\n   11 CONTINUE\n    2 GO TO 10",
     "assignment: 10:ldef I:set =:op 10:const | CONTINUE: 10010:ldef CONTINUE:kw | CONTINUE: "
     "11:ldef CONTINUE:kw | GO TO: 2:ldef GO:kw TO:kw 10:lref",
     "I:variable:~INTEGER 2:label 10:label 11:label 10010:label"},
    {"      COMMON /B/ X, 1Y", "COMMON: COMMON:kw B:decl X:decl 1Y:unk"},
    // A "::" inside a constant is no declaration's.
    {"      CHARACTER C/'A::B'/", "type: CHARACTER:kw C:init 'A::B':const"},
    {"      END", "END: END:kw"},
};

// The rows pair sources that differ by little but read differently. Blanks outside constants are
// dropped, so "DO 10 I = 1.5" becomes DO10I=1.5 and assigns to DO10I, while "DO 10 I = 1,5" has a
// comma after the "=" and is a loop. In "REAL*8 HX" the 8 follows the type word and a "*", so "8
// H" opens no Hollerith constant and HX stays a name. In "4HDON'" the count of 4 takes the quote
// in as a character, so no quoted constant begins there.
TEST(StatementAnalyserTest, EachStatementGivesItsWordsWithTheirRoles) {
  for (const Case& c : STATEMENT_CASES) {
    // A new analyser for each row, so a declaration that decides a reading must stand in the row's
    // own source: "DOWHILE(I) = 1" is a statement function alone, but an assignment once DIMENSION
    // DOWHILE(3) precedes it.
    const Recorder recorder = analyse(c.source);
    // EXPECT lets the remaining rows run after a mismatch, and the source is printed because the
    // assertion's line number is the same for all rows.
    EXPECT_EQ(recorder.statements, c.statements) << "source:\n" << c.source;
    // Compares the pointer, not the text, so a row with "" still goes on to the comparison below.
    if (c.names != nullptr) {
      EXPECT_EQ(recorder.units, c.names) << "source:\n" << c.source;
    }
  }
}

// One row of the unit table; unlike in Case, the names are required and the statements are not
// looked at.
struct UnitCase {
  const char* source;
  const char* names;
};

// The names of a unit with their class, type and attributes, as its end decides them.
const UnitCase UNIT_CASES[] = {
    {"      SUBROUTINE S(A, N, F)\n"
     "      IMPLICIT DOUBLE PRECISION (A-H, O-Z)\n"
     "      DIMENSION A(N, *)\n"
     "      CHARACTER*(*) NAME\n"
     "      COMMON /BLK/ K, W(10)\n"
     "      EXTERNAL F\n"
     "      INTRINSIC ABS\n"
     "      PARAMETER (TWO = 2.0D0)\n"
     "      SQ(X) = X*X\n"
     "      CALL G(A, F)\n"
     "   10 Y = ABS(SQ(TWO)) + H(Y)\n"
     "      GO TO 10\n"
     "      END",
     "A:array:~DOUBLE PRECISION,dummy,(N,*) ABS:intrinsic function BLK:COMMON block "
     "F:subroutine,dummy,external G:subroutine H:function:~DOUBLE PRECISION "
     "K:variable:~INTEGER,in COMMON /BLK/ N:variable:~INTEGER,dummy "
     "NAME:variable:CHARACTER*(*) S:subroutine SQ:statement function:~DOUBLE PRECISION "
     "TWO:named constant:~DOUBLE PRECISION W:array:~DOUBLE PRECISION,in COMMON /BLK/,(10) "
     "X:variable:~DOUBLE PRECISION Y:variable:~DOUBLE PRECISION 10:label"},
    {"      REAL*8 FUNCTION F(X)\n"
     "      SAVE\n"
     "      INTEGER I\n"
     "      EQUIVALENCE (I, J)\n"
     "      F = X\n"
     "      END\n"
     "      PROGRAM P\n"
     "      NAMELIST /NL/ Q\n"
     "      END",
     "F:function:REAL*8 I:variable:INTEGER,saved,equivalenced J:variable:~INTEGER,saved,"
     "equivalenced X:variable:~REAL,dummy | NL:NAMELIST group P:program Q:variable:~REAL"},
    {"      BLOCK DATA B\n      COMMON // Z\n      END", "B:block data Z:variable:~REAL,in COMMON //"},
    // A name equivalenced with a COMMON member, directly or through another name, is in
    // that COMMON block; a named constant of CHARACTER*(*) has the length of its value.
    {"      SUBROUTINE S\n"
     "      COMMON /B/ A(3)\n"
     "      COMMON C\n"
     "      DIMENSION X(2), Y(4)\n"
     "      EQUIVALENCE (X(1), Y(2)), (A(2), X(1)), (D, C), (E, F)\n"
     "      CHARACTER*(*) T, U\n"
     "      PARAMETER (T = 'IT''S', U = 'A' // 'B')\n"
     "      END",
     "A:array:~REAL,in COMMON /B/,equivalenced,(3) B:COMMON block C:variable:~REAL,in COMMON //,"
     "equivalenced D:variable:~REAL,in COMMON //,equivalenced E:variable:~REAL,equivalenced "
     "F:variable:~REAL,equivalenced S:subroutine T:named constant:CHARACTER*4 "
     "U:named constant:CHARACTER*(*) X:array:~REAL,in COMMON /B/,equivalenced,(2) "
     "Y:array:~REAL,in COMMON /B/,equivalenced,(4)"},
    // A procedure declared with the interface of another takes its type, and is external;
    // MAXLOC is a function of the compiler's.
    {"      SUBROUTINE S(SEL, A)\n"
     "      INTERFACE\n"
     "        LOGICAL FUNCTION SELTYPE(X)\n"
     "        END FUNCTION SELTYPE\n"
     "      END INTERFACE\n"
     "      PROCEDURE(SELTYPE) :: SEL\n"
     "      IF (SEL(1.0)) I = MAXLOC(A, 1)\n"
     "      END",
     "A:variable:~REAL,dummy I:variable:~INTEGER MAXLOC:intrinsic function "
     "S:subroutine SEL:function:LOGICAL,dummy,external SELTYPE:function:LOGICAL,external"},
    // After CONTAINS the internal procedures' names are their own, all but theirs; the
    // unit ends with its own END, and an IMPLICIT NONE in them leaves the unit's types.
    {"      SUBROUTINE S\n"
     "      Y = F(2.0)\n"
     "      CONTAINS\n"
     "      REAL FUNCTION F(X)\n"
     "      IMPLICIT NONE\n"
     "      REAL X, Z\n"
     "      F = X\n"
     "      END FUNCTION F\n"
     "      END\n"
     "      SUBROUTINE T\n"
     "      END",
     "F:function:REAL S:subroutine Y:variable:~REAL | T:subroutine"},
};

// These rows cover what only the whole unit can settle. With EQUIVALENCE (X(1), Y(2)), (A(2),
// X(1)) and A in COMMON /B/, X joins the block through A and Y through X. T = 'IT''S' gets
// CHARACTER*4, since the doubled quote counts as one character, while the concatenation 'A' // 'B'
// leaves U at CHARACTER*(*). Names inside internal procedures stay out of the host's list, apart
// from the procedures' own names.
TEST(StatementAnalyserTest, EachUnitEndsWithItsNamesClassesAndTypes) {
  for (const UnitCase& c : UNIT_CASES) {
    EXPECT_EQ(analyse(c.source).units, c.names) << "source:\n" << c.source;
  }
}

// With last column 16 the field is 10 wide and "X = 6HAB" fills 8 of it. After "6H" six characters
// are owed: A and B leave four, the two blanks of columns 15 and 16 leave two, and CD on the next
// line completes the constant.
TEST(StatementAnalyserTest, AHollerithConstantHoldsTheBlanksUpToTheLastColumn) {
  // The narrow margin is what makes the case: at column 72 the padding would use up all four
  // remaining characters as blanks, and CD would fall outside the constant.
  const Recorder recorder = analyse("      X = 6HAB\n     &CD", 16);
  EXPECT_EQ(recorder.statements, "assignment: X:set =:op 6HAB  CD:const");
}

// Places are those in the file, not in the joined statement: line and column count from 1, and the
// length covers the word's part on its first line, blanks inside it included.
TEST(StatementAnalyserTest, AReferenceStartsOnTheLineAndColumnOfItsWord) {
  const Recorder recorder = analyse(
      "      X = AL\n"
      "C     A COMMENT BETWEEN\n"
      "     &PHA + T SUB 0\n"
      "\tY = 1\n"
      "   20 CONTINUE");
  // Must be an ASSERT: the places below are picked by index from this list, and a shorter list
  // would be read out of range.
  ASSERT_EQ(recorder.words, (std::vector<std::string>{"X", "=", "ALPHA", "+", "TSUB0", "Y", "=",
                                                      "1", "20", "CONTINUE"}));
  // Writes a place as line:column+length; the index is the word's position in the list above, so 2
  // is ALPHA and 8 is the label 20.
  const auto place = [&](int i) {
    const Reference& r = recorder.references[static_cast<std::size_t>(i)];
    return std::to_string(r.fileLine) + ":" + std::to_string(r.column) + "+" +
           std::to_string(r.length);
  };
  // Six blanks come first, so X stands in column 7.
  EXPECT_EQ(place(0), "1:7+1");
  EXPECT_EQ(place(2), "1:11+2");  // ALPHA runs on into line 3
  EXPECT_EQ(place(4), "3:13+7");
  // A tab takes one column, so the statement after it starts at column 2 and not at 7.
  EXPECT_EQ(place(5), "4:2+1");   // after the tab
  // The label counts as a word and is placed by its first digit, not by the start of its field:
  // three blanks, then 20 in columns 4 and 5.
  EXPECT_EQ(place(8), "5:4+2");
}

TEST(StatementAnalyserTest, TheStatementsAfterASemicolonKeepTheirLinesAndColumns) {
  const Recorder recorder = analyse(
      "      A =\n"
      "     & 1; B\n"
      "     & = 2\n"
      "      C = 3; D = 4");
  // Compared first so that a wrong split shows up as wrong words, before the places are looked at.
  ASSERT_EQ(recorder.words,
            (std::vector<std::string>{"A", "=", "1", "B", "=", "2", "C", "=", "3", "D", "=", "4"}));
  std::string places;
  for (const Reference& r : recorder.references) {
    // The blank after each place also follows the last one, which is why the expected text ends
    // with a blank.
    places += std::to_string(r.fileLine) + ":" + std::to_string(r.column) + " ";
  }
  EXPECT_EQ(places, "1:7 1:9 2:8 2:11 3:8 3:10 4:7 4:9 4:11 4:14 4:16 4:18 ");
}

// Guards against a fixed-size line buffer: the last name must come through whole and with its true
// column, far beyond 255.
TEST(StatementAnalyserTest, ALineLongerThan255CharactersIsReadWhole) {
  // Starts at 11 characters and grows by 4 until it reaches 300 or more, which gives 303; " +
  // LAST" then makes it 310.
  std::string line = "      X = A";
  while (line.size() < 300) line += " + A";
  line += " + LAST";
  // Last column 400 leaves a field of 394 characters, more than the line needs. The default of 72
  // would cut off all that lies beyond it, LAST included.
  const Recorder recorder = analyse(line, 400);
  // Stops the test before back() is called on an empty list, which is undefined.
  ASSERT_FALSE(recorder.words.empty());
  EXPECT_EQ(recorder.words.back(), "LAST");
  // LAST is four characters long and ends the line, so it begins at size - 3: 310 - 3 = 307.
  EXPECT_EQ(recorder.references.back().column, static_cast<int>(line.size()) - 3);
}

// Every reference of a name the analyser looked up carries that name's symbol number,
// the same one in every statement of the unit and no other name's; a keyword, a
// constant, an operator or a label carries none; and so in the next unit.
TEST(StatementAnalyser, ReferencesOfANameCarryItsSymbol) {
  // Unit 1 uses its names in several roles: N is a dummy, is typed, sets a bound and ends a loop,
  // and F appears only as a call. S occurs in both units, as the subroutine itself in the first
  // and as a called one in the second.
  const Recorder recorder = analyse(
      "      SUBROUTINE S(A, N)\n"
      "      INTEGER N\n"
      "      REAL A(N)\n"
      "      DO 10 I = 1, N\n"
      "         A(I) = F(I) + 2.0\n"
      "   10 CONTINUE\n"
      "      END\n"
      "      SUBROUTINE T\n"
      "      CALL S(B, 1)\n"
      "      END\n");
  // Both limits are indexed in the loop below, so any other number of units must end the test
  // here.
  ASSERT_EQ(recorder.unitEnds.size(), 2u);
  // Lists each unit's names by hand; a word of that unit not found here is expected to carry no
  // symbol, so a name added to the source must be added here too.
  const std::vector<std::string> names[] = {{"S", "A", "N", "I", "F"}, {"T", "S", "B"}};
  // Start of the current unit's references; together with that unit's entry in `unitEnds` it forms
  // a half-open range.
  std::size_t from = 0;
  for (std::size_t unit = 0; unit < 2; ++unit) {
    SCOPED_TRACE("unit " + std::to_string(unit + 1));
    // The two maps together show a one-to-one match: this one catches a name that changes its
    // number, the other a number shared by two names. Both are made anew for each unit, so S may
    // have different numbers in the two units.
    std::map<std::string, std::int32_t> symbolOf;
    std::map<std::int32_t, std::string> nameOf;
    for (std::size_t i = from; i < recorder.unitEnds[unit]; ++i) {
      const Reference& reference = recorder.references[i];
      const std::string& word = recorder.words[i];
      // Names the word and line in a failure message, since the assertions in the loop are shared
      // by all words.
      SCOPED_TRACE(word + " at line " + std::to_string(reference.fileLine));
      const bool isName = std::find(names[unit].begin(), names[unit].end(), word) !=
                          names[unit].end();
      // Leaves the loop step early so that -1, common to keywords, constants, operators and
      // labels, never enters the maps, where it would look like one number shared by many words.
      if (!isName) {
        EXPECT_EQ(reference.symbol, -1);
        continue;
      }
      // An ASSERT, so that a name without a symbol ends the test here instead of putting a
      // negative number into the maps.
      ASSERT_GE(reference.symbol, 0);
      // emplace keeps an entry that is already there and returns it, so the first sight of a word
      // records its number and later ones are compared with that record.
      const auto [known, added] = symbolOf.emplace(word, reference.symbol);
      EXPECT_EQ(known->second, reference.symbol);
      // The same in the other direction: if N had been given A's number, the stored word would be
      // "A" and the comparison would fail.
      const auto [named, first] = nameOf.emplace(reference.symbol, word);
      EXPECT_EQ(named->second, word);
    }
    // Only listed names enter the map, so equal sizes mean that each of them was met at least
    // once; otherwise a unit that gave no names would pass unnoticed.
    EXPECT_EQ(symbolOf.size(), names[unit].size());
    // The next unit starts where this one ended, so no reference is looked at twice or left out
    // between them.
    from = recorder.unitEnds[unit];
  }
}

}  // namespace
}  // namespace fxref::analyser
