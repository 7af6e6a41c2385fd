// fxref_generate [--library] SIZE_MB OUTPUT: writes about SIZE_MB megabytes (10^6
// bytes) of realistic fixed-form FORTRAN to OUTPUT, the same bytes for the same size on
// every machine; with --library, in the style of the large numerical libraries. The
// benchmarks use the same generators in memory (generate.h).
// fxref_generate [--library] SIZE_MB DIRECTORY FILES: the same text as a code base,
// DIRECTORY/f0001.f and on, the units dealt out in order so that each file ends at
// the first unit end past its share of the bytes: FILES files, or fewer where one
// unit is larger than several shares.
#include "generate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "random.h"

namespace fxref::bench {
namespace {

// Builds the text unit by unit from one seeded random stream, so the order of the draws is part of
// the result: a draw added, dropped or moved changes what follows it. Globals is filled once and
// outlives the units, carrying names and known routines from each unit to the next. A UnitWriter
// serves one unit: it draws a style and names, collects statements as lines, closes what is still
// open and only then formats the lines into the output. generateFortran hands whole units to a
// sink, and main points that sink at one file or at a series of files cut between units.
constexpr std::uint64_t SEED = 0x1966'0301'0072'0080;
constexpr int STATEMENT_ROOM = 66;  // columns 7 to 72
// Bounds for the statement count of a unit. Ordinary units are spread evenly over the logarithm
// between them; table-filling units use only the upper end.
constexpr int MIN_STATEMENTS = 20;
constexpr int MAX_STATEMENTS = 3000;
// Fortran 77 allows 19 continuation lines; long declarations are split before that.
constexpr int MAX_CONTINUATIONS = 19;

// These names need not follow the first-letter typing rule, since declarations() lists them in a
// type statement: MASS is REAL only because it is declared so.
const std::vector<std::string> REAL_WORDS = {
    "X",     "Y",     "Z",     "T",     "DT",    "SUM",    "TEMP",  "XMAX",  "XMIN",   "ALPHA",
    "BETA",  "GAMMA", "DELTA", "EPS",   "TOL",   "ERR",    "RESID", "COEF",  "FACT",   "SCALE",
    "AREA",  "VOL",   "PRES",  "RHO",   "VEL",   "ACC",    "FORCE", "MASS",  "ENERGY", "AVG",
    "VAR",   "WORK",  "DET",   "RCOND", "ANORM", "WMAX",   "XNEW",  "XOLD",  "FX",     "DFX",
    "H",     "HALF",  "ONE",   "ZERO",  "TWO",   "PI",     "RAD",   "THETA", "PHI",    "PSI",
    "OMEGA", "FREQ",  "AMP",   "PHASE", "DIST",  "HEIGHT", "WIDTH", "DEPTH", "SLOPE",  "RATE",
    "FLUX",  "HEAT",  "COND",  "VISC",  "DENS",  "QSUM",   "RNORM", "S",     "C",      "R"};
const std::vector<std::string> INTEGER_WORDS = {
    "I",    "J",     "K",     "L",     "M",     "N",     "II",    "JJ",   "KK",   "NPTS",
    "NMAX", "IERR",  "INFO",  "IFLAG", "KOUNT", "ITER",  "MAXIT", "NROW", "NCOL", "LDA",
    "IPVT", "NSTEP", "ISTEP", "IDX",   "JDX",   "LUNIT", "NOUT",  "NIN",  "MODE", "LEN",
    "NEQ",  "IBEG",  "IEND",  "JBEG",  "JEND",  "NDIM",  "MDIM",  "LOC",  "NTOT", "NBAD"};
const std::vector<std::string> LOGICAL_WORDS = {"DONE", "FOUND", "OK",    "FIRST", "LAST",
                                                "CONV", "DEBUG", "QUIET", "EOF",   "FLAG"};
const std::vector<std::string> CHARACTER_WORDS = {"TITLE", "LABEL", "NAME", "MSG",
                                                  "UNITS", "LINE",  "WORD", "HEAD"};
const std::vector<std::string> PROSE = {
    "COMPUTE",  "THE",       "MATRIX",    "FACTOR", "OF",        "AND",    "SOLVE",     "FOR",
    "EACH",     "POINT",     "STEP",      "USING",  "GIVEN",     "VALUES", "RETURNS",   "ERROR",
    "IF",       "NOT",       "FOUND",     "TABLE",  "INPUT",     "OUTPUT", "ARRAY",     "WITH",
    "BOUNDARY", "CONDITION", "ITERATION", "UNTIL",  "CONVERGED", "SEE",    "NOTE",      "REVISED",
    "BY",       "TO",        "FROM",      "LOOP",   "OVER",      "ALL",    "ROWS",      "COLUMNS",
    "SCALED",   "RESIDUAL",  "NORM",      "IS",     "LESS",      "THAN",   "TOLERANCE", "A"};
// term() gives MOD, MAX, MIN and ATAN2 two arguments and the rest one, so another function that
// takes two needs a case there as well.
const std::vector<std::string> INTRINSICS = {"SQRT", "ABS", "EXP", "SIN",  "COS", "ALOG",
                                             "MAX",  "MIN", "MOD", "REAL", "INT", "ATAN2"};
const std::vector<std::string> RELATIONS = {".EQ.", ".NE.", ".LT.", ".LE.", ".GT.", ".GE."};
const std::vector<std::string> EDITS = {"1X",    "2X", "I5",  "I10", "F10.3", "F8.2",  "E12.4",
                                        "E15.7", "A",  "A20", "/",   "3X",    "G14.6", "L2"};
const std::string LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The 26 letters must come first, because makeName() gets a letter by limiting its index to 26 and
// a letter or digit by allowing 36.
const std::string LETTERS_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const std::string INTEGER_FIRST = "IJKLMN";
const std::string REAL_FIRST = "ABCDEFGHOPQRSTUVWXYZ";
// chooseStyle() draws an index below 5, so the count there has to follow the length of this
// string.
const std::string CONTINUATION_MARKS = "&+$*.";

// The first character comes from the given set, which fixes the implicit type of the name. Later
// ones are letters in 75 percent of the draws and otherwise any of the 36 characters, so a digit
// turns up in about 7 of 100 places.
std::string makeName(Random& random, const std::string& first, int length) {
  std::string name(1,
                   first[static_cast<std::size_t>(random.below(static_cast<int>(first.size())))]);
  while (static_cast<int>(name.size()) < length) {
    name += LETTERS_DIGITS[static_cast<std::size_t>(random.below(random.percent(75) ? 26 : 36))];
  }
  return name;
}

// The names that units share: every unit gets a name of its own, and calls and
// function references go to the routines defined so far (and a few from outside).
struct Globals {
  // Runs before the first unit is written, so that even this unit has routines to call and a
  // vocabulary to draw on. The draws come from the same generator as the units, so changing one of
  // these counts changes the whole text.
  explicit Globals(Random& random) : random_(random) {
    for (int i = 0; i < 40; ++i) subroutines.push_back(fresh(LETTERS));
    for (int i = 0; i < 20; ++i) functions.push_back(fresh(REAL_FIRST));
    for (int i = 0; i < 30; ++i) commons.push_back(fresh(LETTERS).substr(0, 4));
    for (int i = 0; i < 1500; ++i) integerNames.push_back(fresh(INTEGER_FIRST));
    for (int i = 0; i < 4500; ++i) realNames.push_back(fresh(REAL_FIRST));
  }
  // A name used by no other unit or routine.
  std::string fresh(const std::string& first) {
    // A name already in used_ makes insert() report false and another is drawn. Names have 4 to 6
    // characters, six being the Fortran 77 limit, which leaves far more combinations than are
    // asked for.
    for (;;) {
      std::string name = makeName(random_, first, random_.between(4, 6));
      if (used_.insert(name).second) return name;
    }
  }
  // header() appends each new SUBROUTINE here, and each FUNCTION to the next list, so later units
  // call earlier ones. The names put in by the constructor have no definition in the text.
  std::vector<std::string> subroutines;
  std::vector<std::string> functions;
  std::vector<std::string> commons;
  // The local names of the library: units draw on one vocabulary, as in real code,
  // where the same names come back unit after unit.
  std::vector<std::string> integerNames;
  // Arrays take their names from here too, not only the real scalars.
  std::vector<std::string> realNames;

 private:
  Random& random_;
  // Holds the vocabulary as well as the routine names, so a unit's own name cannot coincide with a
  // local name taken from the vocabulary.
  std::set<std::string> used_;
};

// Drawn once for each unit, so the layout is uniform inside a unit and differs between units.
// Spacing, labels, marks and indentation act while statements are built; lower case, sequence
// numbers and line ends wait for emit().
struct Style {
  bool lowerCase = false;
  bool sequenceNumbers = false;
  bool crlf = false;
  bool spaced = true;       // X = A + B rather than X=A+B
  bool rightLabels = true;  // labels end in column 5 rather than start in column 2
  bool digitMarks = false;  // continuation marks 1, 2, 3 ... rather than one sign
  char mark = '&';
  int indent = 3;   // blanks per nesting level
  std::string tag;  // the letters of the sequence numbers
};

// Good for one unit only: the lines, names, labels and counters pile up during write() and are not
// reset, so each unit needs a new object. The generator and the globals are shared with the other
// units, and the finished text is appended to out.
class UnitWriter {
 public:
  UnitWriter(Random& random, Globals& globals, std::string& out)
      : random_(random), globals_(globals), out_(out) {}

  // The order is fixed: the header already needs names and spacing, the declarations need the
  // complete name lists, and closing() places the labels and formats that the body left open.
  // emit() comes last because it changes whole lines.
  void write(bool fillTables) {
    chooseStyle();
    chooseNames(fillTables);
    header();
    declarations();
    body(fillTables);
    closing();
    emit();
  }

 private:
  // --- style and names ---------------------------------------------------------

  void chooseStyle() {
    style_.lowerCase = random_.percent(10);
    style_.sequenceNumbers = random_.percent(20);
    style_.crlf = random_.percent(40);
    style_.spaced = random_.percent(70);
    style_.rightLabels = random_.percent(80);
    style_.digitMarks = random_.percent(40);
    style_.mark = CONTINUATION_MARKS[static_cast<std::size_t>(random_.below(5))];
    style_.indent = random_.between(0, 4);
    style_.tag = makeName(random_, LETTERS, 3);
    // makeName() may put digits after the first letter; they become X so that the tag is letters
    // only, as when A7Q turns into AXQ.
    for (char& c : style_.tag) c = std::isdigit(static_cast<unsigned char>(c)) ? 'X' : c;
  }

  void chooseNames(bool fillTables) {
    // Units of 20 to 3,000 statements, most of them small, as in a real library.
    const double low = std::log(MIN_STATEMENTS), high = std::log(MAX_STATEMENTS);
    // Evenly spread over the logarithm, so small units are the common ones: a draw of 0.5 gives
    // the square root of 20 * 3000, about 245 statements, not the midpoint 1510.
    statements_ = fillTables ? random_.between(2500, MAX_STATEMENTS)
                             : static_cast<int>(std::exp(low + (high - low) * random_.unit()));
    // The number of distinct names grows with the unit: 245 statements ask for 12 + 49 and up to 9
    // more, thus 61 to 70. Ordinary units stop at 400, table-filling ones get 800 to 900.
    const int wanted = fillTables ? random_.between(800, 900)
                                  : std::min(400, 12 + statements_ / 5 + random_.below(10));
    // One set for all five lists, so a name has one type in the unit and an array never shares its
    // name with a scalar.
    std::set<std::string> seen;
    auto add = [&](std::vector<std::string>& list, const std::string& name) {
      if (seen.insert(name).second) list.push_back(name);
    };
    // Added before the random picks, so that no other list can take these six names first.
    for (int i = 0; i < 6; ++i) add(integers_, INTEGER_WORDS[static_cast<std::size_t>(i)]);
    for (int i = random_.between(2, 10); i > 0; --i) add(integers_, random_.pick(INTEGER_WORDS));
    for (int i = random_.between(4, 16); i > 0; --i) add(reals_, random_.pick(REAL_WORDS));
    // Goes on past the drawn count while the list is empty, because condition() picks a logical
    // name without checking that there is one.
    for (int i = random_.between(1, 3); i > 0 || logicals_.empty(); --i) {
      add(logicals_, random_.pick(LOGICAL_WORDS));
    }
    // May leave the list empty, so users of characters_ have to check it first.
    for (int i = random_.between(0, 2); i > 0; --i) add(characters_, random_.pick(CHARACTER_WORDS));
    // At least one array is required: element() and header() pick from this list unchecked.
    for (int i = random_.between(1, 4); i > 0 || arrays_.empty(); --i) {
      add(arrays_, globals_.realNames[static_cast<std::size_t>(
                       random_.skewed(static_cast<int>(globals_.realNames.size())))]);
    }
    // Repeated names do not enlarge seen, so the loop runs until enough different ones are found;
    // the 6000 vocabulary names are well above the 900 that can be wanted. Of ten draws about
    // three go to integers, two to arrays and five to reals.
    while (static_cast<int>(seen.size()) < wanted) {
      const int kind = random_.below(10);
      const std::vector<std::string>& vocabulary =
          kind < 3 ? globals_.integerNames : globals_.realNames;
      const std::string& name =
          vocabulary[static_cast<std::size_t>(random_.skewed(static_cast<int>(vocabulary.size())))];
      add(kind < 3 ? integers_ : kind < 5 ? arrays_ : reals_, name);
    }
    // Runs once arrays_ is complete. The two lists are parallel, so an array added later would
    // have no entry here.
    for (std::size_t i = 0; i < arrays_.size(); ++i)
      dimensions_.push_back(random_.percent(70) ? 1 : 2);
    uniformNames_ = fillTables;
  }

  // The list must not be empty. Table-filling units pick evenly so that their many names all have
  // the same chance, others favour some names over the rest. The reference stays valid because the
  // lists no longer change after chooseNames().
  const std::string& nameFrom(const std::vector<std::string>& names) {
    const int n = static_cast<int>(names.size());
    return names[static_cast<std::size_t>(uniformNames_ ? random_.below(n) : random_.skewed(n))];
  }

  // --- text pieces -------------------------------------------------------------

  std::string op(const char* sign) {
    return style_.spaced ? std::string(" ") + sign + " " : std::string(sign);
  }
  // A tight unit still gets a blank after some of its commas, so both forms occur within it.
  std::string comma() { return style_.spaced || random_.percent(30) ? ", " : ","; }

  std::string constant() {
    switch (random_.below(6)) {
      case 0:
        return std::to_string(random_.between(1, 9));
      case 1:
        return std::to_string(random_.between(10, 1000));
      case 2:
        return std::to_string(random_.between(0, 99)) + "." +
               std::to_string(random_.between(0, 99));
      case 3:
        return std::to_string(random_.between(1, 9)) + ".0E" + (random_.percent(50) ? "-" : "+") +
               std::to_string(random_.between(1, 12));
      case 4:
        return std::to_string(random_.between(0, 9)) + "." + std::to_string(random_.between(0, 9)) +
               "D0";
      default:
        return random_.percent(50) ? "1.0" : "0.5";
    }
  }

  // Half of the draws give the bare variable, the rest an offset or a literal. The name is drawn
  // first even where the literal then replaces it.
  std::string index() {
    const std::string& i = nameFrom(integers_);
    switch (random_.below(6)) {
      case 0:
        return i + op("+") + "1";
      case 1:
        return i + op("-") + std::to_string(random_.between(1, 3));
      case 2:
        return std::to_string(random_.between(1, 20));
      default:
        return i;
    }
  }

  // Draws a position rather than a name, because the number of subscripts is read from the same
  // position in dimensions_: a 2 there gives a form such as XYZW(I + 1, J).
  std::string element() {
    const std::size_t a =
        static_cast<std::size_t>(random_.skewed(static_cast<int>(arrays_.size())));
    std::string text = arrays_[a] + "(" + index();
    if (dimensions_[a] == 2) text += comma() + index();
    return text + ")";
  }

  // The depth bounds the recursion: calls and parentheses are opened only below 2, and what they
  // contain is built one level deeper. An expression started at 0 therefore nests at most two
  // levels, a term started at 1 only one; beyond that a plain name, element or constant is
  // returned.
  std::string term(int depth) {
    switch (random_.below(12)) {
      case 0:
      case 1:
      case 2:
      case 3:
        return nameFrom(reals_);
      case 4:
        return nameFrom(integers_);
      case 5:
      case 6:
        return element();
      case 7:
      case 8:
        return constant();
      case 9:
        if (depth < 2) {
          const std::string& f = random_.pick(INTRINSICS);
          if (f == "MOD") {
            // A variable first: a checker that folds MOD of a constant (a PARAMETER
            // too) by a variable divides by zero.
            const std::string& n = nameFrom(integers_);
            // NMAX may be a PARAMETER constant, so I, which each unit has, takes its place as the
            // first argument.
            return f + "(" + (n == "NMAX" ? std::string("I") : n) + comma() +
                   expression(depth + 1, 2) + ")";
          }
          if (f == "MAX" || f == "MIN" || f == "ATAN2") {
            return f + "(" + expression(depth + 1, 2) + comma() + expression(depth + 1, 2) + ")";
          }
          return f + "(" + expression(depth + 1, 3) + ")";
        }
        return constant();
      case 10:
        if (depth < 2 && random_.percent(40)) {
          return random_.pick(globals_.functions) + "(" + nameFrom(reals_) + comma() +
                 nameFrom(integers_) + ")";
        }
        return nameFrom(reals_);
      default:
        return depth < 2 ? "(" + expression(depth + 1, 3) + ")" : nameFrom(reals_);
    }
  }

  // maxTerms bounds the steps, and a power uses up one of them without adding an operand. With
  // three steps and the signs ** and ** the result is X**2 * Y: the first adds the exponent, the
  // second finds raised set and becomes a multiplication.
  std::string expression(int depth, int maxTerms) {
    // Repeated entries are weights: of eight draws, plus, minus and times have two each, division
    // and power one each.
    static const char* const SIGNS[] = {"+", "-", "*", "/", "+", "*", "-", "**"};
    std::string text = term(depth);
    bool raised = false;  // one power to a term: X**2, never 8**3**2
    for (int terms = random_.between(1, maxTerms); terms > 1; --terms) {
      const char* sign = SIGNS[random_.below(8)];
      if (std::strcmp(sign, "**") == 0 && !raised) {
        text += "**" + std::to_string(random_.between(2, 3));
        raised = true;
        continue;
      }
      if (std::strcmp(sign, "**") == 0) sign = "*";
      text += op(sign) + term(depth);
      raised = false;
    }
    return text;
  }

  std::string relation() {
    const std::string& r = random_.pick(RELATIONS);
    const std::string sep = style_.spaced ? " " : "";
    return term(1) + sep + r + sep + term(1);
  }

  // Needs a non-empty logicals_, which chooseNames() provides. The two values without a case of
  // their own make a single relation the most frequent form.
  std::string condition() {
    const std::string sep = style_.spaced ? " " : "";
    switch (random_.below(6)) {
      case 0:
        return relation() + sep + ".AND." + sep + relation();
      case 1:
        return relation() + sep + ".OR." + sep + "(" + relation() + ")";
      case 2:
        return ".NOT." + sep + nameFrom(logicals_);
      case 3:
        return nameFrom(logicals_) + sep + ".AND." + sep + relation();
      default:
        return relation();
    }
  }

  // The closing quote is added last and the words contain no quotes themselves, so the only inner
  // ones are the doubled apostrophes, as in 'THE MATRIX''S NORM ='.
  std::string quoted(char quote) {
    std::string text(1, quote);
    for (int words = random_.between(1, 5); words > 0; --words) {
      if (text.size() > 1) text += ' ';
      text += random_.pick(PROSE);
      // An apostrophe inside an apostrophe string is doubled.
      if (quote == '\'' && random_.percent(8)) text += "''S";
    }
    if (random_.percent(30)) text += " =";
    return text + quote;
  }

  // --- lines ---------------------------------------------------------------------

  std::string labelField(int label) {
    // Zero stands for no label, which is free for this because newLabel() begins at 10.
    if (label == 0) return "      ";
    char field[8];
    // Both forms fill columns 1 to 6 for labels of up to four digits and leave column 6 blank, as
    // an initial line requires: label 10 is three blanks, 10 and a blank, or one blank, 10 and
    // three blanks.
    if (style_.rightLabels) {
      std::snprintf(field, sizeof field, "%5d ", label);
    } else {
      std::snprintf(field, sizeof field, " %-4d ", label);
    }
    return field;
  }

  // One statement, broken into an initial line and continuation lines where it does
  // not fit into columns 7 to 72. Breaks fall after a comma or at a blank outside
  // strings where there is one.
  void statement(const std::string& text, int label = 0, bool counted = true) {
    // Counts statements, not lines: continuation lines, comments and blank lines leave it alone.
    // block() measures its budget with this counter.
    if (counted) ++written_;
    // The cap of 24 leaves at least 42 columns for text. With five levels of up to four blanks the
    // indentation reaches 20 at present.
    const std::string indent(static_cast<std::size_t>(std::min(depth_ * style_.indent, 24)), ' ');
    std::string rest = indent + text;
    std::string field = labelField(label);
    int continuation = 0;
    while (static_cast<int>(rest.size()) > STATEMENT_ROOM) {
      int cut = 0;
      char quote = 0;
      for (int i = 0; i < STATEMENT_ROOM; ++i) {
        const char c = rest[static_cast<std::size_t>(i)];
        // A doubled apostrophe closes the string and reopens it at the next character, so no break
        // can fall between the two.
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
          quote = c;
        } else if (i > 8 && (c == ',' || c == ' ')) {
          // Keeps the last possible break of the line. Since i is above 8, a cut takes at least 10
          // characters, while the next line gets back at most 7 blanks; this is what makes the
          // text shrink in each round and the loop end.
          cut = i + 1;
        }
      }
      // With no break found the line is filled up to column 72.
      if (cut == 0) cut = STATEMENT_ROOM;
      lines_.push_back(field + rest.substr(0, static_cast<std::size_t>(cut)));
      // The blanks become part of rest, so they count against the 66 columns of the continuation
      // line.
      rest = std::string(static_cast<std::size_t>(style_.indent + 3), ' ') +
             rest.substr(static_cast<std::size_t>(cut));
      ++continuation;
      field = "     ";
      // Digits run from 1 to 9 and start again at 1, so the tenth continuation line has mark 1.
      // Zero is left out because a 0 in column 6 denotes an initial line.
      field +=
          style_.digitMarks ? static_cast<char>('0' + 1 + (continuation - 1) % 9) : style_.mark;
    }
    lines_.push_back(field + rest);
  }

  void comment(const std::string& text) {
    static const char MARKS[] = {'C', 'C', 'C', 'c', '*'};
    // The mark takes column 1 and is set by commentBlock(), so that the lines of one block agree.
    // A rule of 71 signs thus ends in column 72.
    lines_.push_back(std::string(1, MARKS[commentMark_]) + text);
  }

  void commentBlock() {
    commentMark_ = random_.below(5);
    const bool ruled = random_.percent(40);
    if (ruled) comment(std::string(static_cast<std::size_t>(random_.between(30, 71)), '-'));
    for (int n = random_.between(1, 7); n > 0; --n) {
      std::string text = "     ";
      // The target length is drawn anew before each word, which makes short lines more likely. The
      // last word may carry the text past column 72.
      while (text.size() < static_cast<std::size_t>(random_.between(20, 66))) {
        text += random_.pick(PROSE) + " ";
      }
      // Quotes in a comment open no string, and a reader of the text has to pass over them.
      if (random_.percent(10)) text += "(SEE 'NOTES', \"MANUAL\")";
      comment(text);
    }
    if (ruled)
      comment(std::string(static_cast<std::size_t>(random_.between(30, 71)), '-'));
    else if (random_.percent(30))
      comment("");
  }

  // A list statement (INTEGER A, B, ...) over many names, split before the
  // continuation limit.
  void listStatements(const std::string& keyword, const std::vector<std::string>& names,
                      std::size_t from, std::size_t to, bool withDimensions = false) {
    std::string text;
    int continuationsGuess = 0;
    for (std::size_t i = from; i < to; ++i) {
      std::string item = names[i];
      if (withDimensions) {
        item += "(" + (random_.percent(50) ? std::string("NMAX")
                                           : std::to_string(random_.between(2, 500)));
        if (dimensions_[i] == 2) item += comma() + std::to_string(random_.between(2, 50));
        item += ")";
      }
      if (text.empty()) {
        text = keyword + " " + item;
      } else {
        text += comma() + item;
      }
      // An estimate of the lines needed: 56 characters are reckoned to a line instead of 66, since
      // breaks at commas leave lines partly empty. From 18 * 56 = 1008 characters the statement is
      // written, and the next name starts another one with the same keyword.
      continuationsGuess = static_cast<int>(text.size()) / (STATEMENT_ROOM - 10);
      if (continuationsGuess >= MAX_CONTINUATIONS - 1) {
        statement(text);
        text.clear();
      }
    }
    if (!text.empty()) statement(text);
  }

  // --- the unit --------------------------------------------------------------------

  void header() {
    if (random_.percent(70)) commentBlock();
    const int kind = random_.below(100);
    name_ = globals_.fresh(kind < 70 ? LETTERS : REAL_FIRST);
    std::string arguments;
    if (kind >= 3) {
      for (int n = random_.between(0, 6); n > 0; --n) {
        const std::string& a = random_.percent(50) ? nameFrom(reals_) : nameFrom(arrays_);
        // Searches the text of the list rather than whole names, so S is also left out when SUM is
        // already there. A skipped name is not replaced, and the list may end up shorter than
        // drawn.
        if (arguments.find(a) != std::string::npos) continue;
        arguments += (arguments.empty() ? "" : comma()) + a;
      }
    }
    if (kind < 3) {
      statement("PROGRAM " + name_);
      stop_ = "STOP";
    } else if (kind < 70) {
      statement("SUBROUTINE " + name_ + (arguments.empty() ? "" : "(" + arguments + ")"));
      // Registered as soon as the statement is written, so the name is available to the units that
      // follow.
      globals_.subroutines.push_back(name_);
    } else {
      static const std::vector<std::string> TYPES = {"", "REAL ", "INTEGER ", "DOUBLE PRECISION ",
                                                     "LOGICAL "};
      const std::string type = random_.pick(TYPES);
      // A function always gets an argument: where the drawn list is empty, a real name fills it.
      statement(type + "FUNCTION " + name_ + "(" +
                (arguments.empty() ? nameFrom(reals_) : arguments) + ")");
      globals_.functions.push_back(name_);
      function_ = true;
    }
  }

  // IMPLICIT has to precede the other specification statements, and PARAMETER has to define NMAX
  // before DIMENSION uses it as a bound. These statements count towards the size of the unit, so
  // body() gets what they leave.
  void declarations() {
    if (random_.percent(15)) statement("IMPLICIT DOUBLE PRECISION (A-H, O-Z)");
    if (random_.percent(40)) {
      statement("PARAMETER (NMAX" + op("=") + std::to_string(random_.between(10, 5000)) + comma() +
                "EPS" + op("=") + "1.0E-" + std::to_string(random_.between(3, 12)) + ")");
    }
    listStatements("INTEGER", integers_, 0, integers_.size());
    listStatements(random_.percent(20) ? "DOUBLE PRECISION" : "REAL", reals_, 0, reals_.size());
    if (!logicals_.empty()) listStatements("LOGICAL", logicals_, 0, logicals_.size());
    if (!characters_.empty()) {
      listStatements("CHARACTER*" + std::to_string(random_.between(8, 80)), characters_, 0,
                     characters_.size());
    }
    listStatements("DIMENSION", arrays_, 0, arrays_.size(), true);
    if (random_.percent(60)) {
      for (int n = random_.between(1, 3); n > 0; --n) {
        std::string list;
        for (int k = random_.between(2, 12); k > 0; --k) {
          list +=
              (list.empty() ? "" : comma()) + nameFrom(random_.percent(50) ? reals_ : integers_);
        }
        statement("COMMON /" + random_.pick(globals_.commons) + "/ " + list);
      }
    }
    if (random_.percent(30)) {
      statement("DATA " + nameFrom(reals_) + " /" + constant() + "/" + comma() +
                nameFrom(integers_) + " /" + std::to_string(random_.between(0, 9)) + "/");
    }
    if (random_.percent(15)) statement("EXTERNAL " + random_.pick(globals_.functions));
    if (random_.percent(15)) statement("SAVE");
  }

  int newLabel() { return nextLabel_ += 10; }

  void formatStatement(int label) {
    std::string text = "FORMAT (";
    for (int n = random_.between(2, 14); n > 0; --n) {
      // The opening text is 8 characters long, so only the first item goes without a comma.
      if (text.size() > 8) text += comma();
      text += random_.percent(25) ? quoted('\'') : random_.pick(EDITS);
    }
    statement(text + ")", label);
  }

  void writeStatement() {
    const int label = formatLabel_ += 10;
    std::string text = (random_.percent(80) ? "WRITE (" : "WRITE(") +
                       std::string(random_.percent(50) ? "6" : "NOUT") + comma() +
                       std::to_string(label) + ") ";
    for (int n = random_.between(1, 6); n > 0; --n) {
      // The text ends in a blank only before the first item, which is how that item escapes the
      // comma.
      if (text.back() != ' ') text += comma();
      text += random_.percent(70) ? nameFrom(reals_) : element();
    }
    statement(text);
    // The FORMAT right after its WRITE, or gathered before the END.
    if (random_.percent(50)) {
      formatStatement(label);
    } else {
      // closing() writes these before the END, so each WRITE finds its FORMAT in the same unit.
      pendingFormats_.push_back(label);
    }
  }

  // The limits are cumulative percentages: 45 of 100 are assignments, the next 7 integer steps,
  // the next 10 calls. Where characters_ is empty, its share falls through to the logical
  // assignments.
  void simpleStatement() {
    const int kind = random_.below(100);
    if (kind < 45) {
      const std::string target = random_.percent(65) ? nameFrom(reals_) : element();
      statement(target + op("=") + expression(0, 5));
    } else if (kind < 52) {
      statement(nameFrom(integers_) + op("=") + nameFrom(integers_) +
                op(random_.percent(60) ? "+" : "-") + std::to_string(random_.between(1, 4)));
    } else if (kind < 62) {
      std::string text = "CALL " + random_.pick(globals_.subroutines) + "(";
      for (int n = random_.between(1, 7); n > 0; --n) {
        if (text.back() != '(') text += comma();
        const int what = random_.below(10);
        text += what < 5   ? nameFrom(reals_)
                : what < 8 ? nameFrom(integers_)
                : what < 9 ? element()
                           : quoted('\'');
      }
      statement(text + ")");
    } else if (kind < 72) {
      const std::string sep = style_.spaced ? " " : "";
      switch (random_.below(5)) {
        case 0:
          statement("IF (" + condition() + ")" + sep + nameFrom(reals_) + op("=") +
                    expression(1, 3));
          break;
        case 1:
          statement("IF (" + condition() + ") RETURN");
          break;
        case 2:
          // An arithmetic IF takes three labels, for a negative, a zero and a positive value. Each
          // comes from jumpLabel(), so each is sure to be placed.
          statement("IF (" + expression(1, 2) + ") " + std::to_string(jumpLabel()) + comma() +
                    std::to_string(jumpLabel()) + comma() + std::to_string(jumpLabel()));
          break;
        default:
          statement("IF (" + condition() + ")" + sep + (random_.percent(50) ? "GOTO " : "GO TO ") +
                    std::to_string(jumpLabel()));
      }
    } else if (kind < 75) {
      if (random_.percent(70)) {
        statement((random_.percent(50) ? "GOTO " : "GO TO ") + std::to_string(jumpLabel()));
      } else {
        statement("GO TO (" + std::to_string(jumpLabel()) + comma() + std::to_string(jumpLabel()) +
                  comma() + std::to_string(jumpLabel()) + ")" + comma() + nameFrom(integers_));
      }
    } else if (kind < 82) {
      writeStatement();
    } else if (kind < 85) {
      statement("READ (" + std::string(random_.percent(50) ? "5" : "NIN") + comma() + "*" +
                (random_.percent(30) ? comma() + "END=" + std::to_string(jumpLabel()) : "") + ") " +
                nameFrom(integers_) + comma() + nameFrom(reals_));
    } else if (kind < 89) {
      // Strings in both kinds of quotes.
      std::string text = "PRINT *" + comma() + quoted(random_.percent(70) ? '\'' : '"') + comma() +
                         nameFrom(reals_);
      if (random_.percent(40)) text += comma() + quoted('\'');
      statement(text);
    } else if (kind < 91 && !characters_.empty()) {
      statement(nameFrom(characters_) + op("=") + quoted('\''));
    } else if (kind < 94 && !logicals_.empty()) {
      statement(nameFrom(logicals_) + op("=") +
                (random_.percent(50) ? (random_.percent(50) ? ".TRUE." : ".FALSE.") : condition()));
    } else {
      statement(random_.percent(50) ? "CONTINUE" : nameFrom(reals_) + op("=") + constant());
    }
  }

  // A label that a jump goes to: one already placed, or one placed later.
  int jumpLabel() {
    // Despite the name, placedLabels_ also holds labels still waiting for their statement; a new
    // one enters both lists at once. It leaves pendingJumps_ when block() or closing() writes it,
    // but stays here so that later jumps can share it.
    if (!placedLabels_.empty() && random_.percent(30)) return random_.pick(placedLabels_);
    const int label = newLabel();
    pendingJumps_.push_back(label);
    placedLabels_.push_back(label);
    return label;
  }

  // The budget is a target in statements that can be overrun slightly, since an ELSE part does not
  // look at what is left. The callers compare written_ with their own end and stop, so an overrun
  // is not added up. Recursion ends because nesting is limited to five levels.
  void block(int budget) {
    const int end = written_ + budget;
    while (written_ < end) {
      const int left = end - written_;
      const int kind = random_.below(100);
      if (!pendingJumps_.empty() && random_.percent(8)) {
        // A jump target: a labelled CONTINUE or a labelled assignment.
        const int label = pendingJumps_.back();
        // Removed before the statement is written, so that a label is defined only once.
        pendingJumps_.pop_back();
        statement(random_.percent(60) ? "CONTINUE" : nameFrom(reals_) + op("=") + expression(0, 3),
                  label);
      } else if (kind < 4) {
        commentBlock();
      } else if (kind < 5) {
        lines_.emplace_back();  // a blank line
      } else if (kind < 12 && left > 4 && depth_ < 5) {
        // DO loop closed by a labelled CONTINUE.
        const int label = newLabel();
        // Offered to jumps but kept out of pendingJumps_: the loop writes this label itself, and a
        // second definition would clash.
        placedLabels_.push_back(label);
        const std::string& i = nameFrom(integers_);
        statement(
            "DO " + std::to_string(label) + (random_.percent(10) ? ", " : " ") + i + op("=") + "1" +
            comma() +
            (random_.percent(50) ? nameFrom(integers_) : std::to_string(random_.between(2, 100))) +
            (random_.percent(15) ? comma() + std::to_string(random_.between(2, 4)) : ""));
        ++depth_;
        // Two statements are held back for the DO and its CONTINUE: with 5 left, the body is given
        // at most 3.
        block(std::min(left - 2, random_.between(2, 25)));
        --depth_;
        statement("CONTINUE", label);
      } else if (kind < 18 && left > 5 && depth_ < 5) {
        // Block IF; the end is mostly ENDIF, sometimes END IF (which is a unit's END
        // to a lister that reads only the first word).
        statement("IF (" + condition() + ") THEN");
        ++depth_;
        // Three statements are held back, which covers the IF and its end with one to spare.
        block(std::min(left - 3, random_.between(1, 12)));
        --depth_;
        if (random_.percent(40)) {
          statement(random_.percent(70) ? "ELSE" : "ELSE IF (" + condition() + ") THEN");
          ++depth_;
          block(random_.between(1, 6));
          --depth_;
        }
        statement(random_.percent(85) ? "ENDIF" : "END IF");
      } else {
        simpleStatement();
      }
    }
  }

  void body(bool fillTables) {
    if (fillTables) {
      // Every name of the unit used over and over: the symbol table and the reference
      // pool fill up.
      std::vector<std::string> all = integers_;
      all.insert(all.end(), reals_.begin(), reals_.end());
      // Groups of six: the first name gets the sum of the other five. Eight names A to H give
      // A=B+C+D+E+F and G=H; a last name left alone is set to 1.
      for (std::size_t i = 0; i < all.size(); i += 6) {
        std::string text = all[i] + op("=");
        for (std::size_t k = i + 1; k < std::min(all.size(), i + 6); ++k) {
          text += (k > i + 1 ? op("+") : "") + all[k];
        }
        statement(text + (i + 1 < all.size() ? "" : "1"));
      }
    }
    // The 2 leaves room for the RETURN or STOP and the END. Declarations alone can exceed the size
    // drawn for a small unit; the budget is then 1, so that the body is not empty.
    block(std::max(1, statements_ - written_ - 2));
  }

  void closing() {
    // Labels that jumps refer to and that block() did not place get a CONTINUE each, ahead of the
    // RETURN, so no jump lacks its target.
    while (!pendingJumps_.empty()) {
      statement("CONTINUE", pendingJumps_.back());
      pendingJumps_.pop_back();
    }
    // A function returns the value assigned to its own name.
    if (function_) statement(name_ + op("=") + nameFrom(reals_));
    statement(stop_.empty() ? "RETURN" : stop_);
    for (const int label : pendingFormats_) formatStatement(label);
    statement("END");
  }

  // Lower case, sequence numbers and line ends, then out.
  void emit() {
    int sequence = 0;
    const char* end = style_.crlf ? "\r\n" : "\n";
    for (std::string& line : lines_) {
      if (style_.lowerCase) {
        // Lowers strings and comments along with the code. The sequence tag is added afterwards
        // and stays in upper case.
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      if (style_.sequenceNumbers) {
        // Pads short lines and cuts long ones, so the number begins in column 73; a comment that
        // ran past column 72 loses its tail.
        line.resize(72, ' ');
        char number[8];
        // Steps by ten and wraps to 0 after 99990, so the number keeps five digits and ends, after
        // the three-letter tag, in column 80.
        sequence = (sequence + 10) % 100000;
        std::snprintf(number, sizeof number, "%05d", sequence);
        line += style_.tag + number;
      } else {
        while (!line.empty() && line.back() == ' ') line.pop_back();
      }
      out_ += line;
      out_ += end;
    }
  }

  Random& random_;
  Globals& globals_;
  std::string& out_;
  Style style_;
  std::vector<std::string> lines_;
  // Filled by chooseNames() and constant from then on. A name is in one of these lists only.
  std::vector<std::string> integers_, reals_, logicals_, characters_, arrays_;
  std::vector<int> dimensions_;
  std::vector<int> pendingJumps_, placedLabels_, pendingFormats_;
  // stop_ is set for a PROGRAM only; empty makes closing() write RETURN.
  std::string name_, stop_;
  bool function_ = false;
  bool uniformNames_ = false;
  int statements_ = 0;
  int written_ = 0;
  // Used both to indent statements and to limit the nesting of blocks.
  int depth_ = 0;
  int commentMark_ = 0;
  int nextLabel_ = 0;
  int formatLabel_ = 9000;  // FORMAT labels apart from the jump targets
};

}  // namespace

// The view given to the sink is valid only during the call, because the same buffer is cleared for
// the next unit. Whole units are produced until the total reaches bytes, so the text usually runs
// over; 0 bytes produce nothing. A larger size starts with the same units as a smaller one.
void generateFortran(std::size_t bytes, const std::function<void(std::string_view)>& sink) {
  Random random(SEED);
  Globals globals(random);
  std::size_t total = 0;
  std::string unit;
  for (int n = 0; total < bytes; ++n) {
    unit.clear();
    // About one unit in thirty is a large one that fills the tables.
    UnitWriter(random, globals, unit).write(n % 30 == 7);
    sink(unit);
    total += unit.size();
  }
}

std::string generateFortran(std::size_t bytes) {
  std::string text;
  // The extra 512 KiB is for the last unit, which may run past the requested size; the string
  // would still grow if that were not enough.
  text.reserve(bytes + 512 * 1024);
  generateFortran(bytes, [&](std::string_view unit) { text.append(unit); });
  return text;
}

}  // namespace fxref::bench

#ifndef FXREF_GENERATOR_LIBRARY
namespace {

using Generator = void (*)(std::size_t, const std::function<void(std::string_view)>&);

// The text in files of about bytes / files each, cut after whole units; false (said on
// standard error) when a file cannot be written.
bool writeCodeBase(Generator generate, std::size_t bytes, const std::string& directory,
                   long files) {
  std::string file;
  std::size_t total = 0;
  long written = 0;
  bool ok = true;
  // Writes the collected units as the next file and empties the buffer. The result of fclose
  // belongs to the check because buffered bytes may reach the disk only then.
  const auto put = [&] {
    char name[32];
    std::snprintf(name, sizeof name, "/f%04ld.f", ++written);
    const std::string path = directory + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
      std::perror(path.c_str());
      ok = false;
    }
    file.clear();
  };
  generate(bytes, [&](std::string_view unit) {
    file.append(unit);
    total += unit.size();
    // File k (from 0) ends at the first unit end past (k + 1) shares; the last takes
    // the rest.
    if (ok && written + 1 < files &&
        total >=
            static_cast<std::size_t>(written + 1) * (bytes / static_cast<std::size_t>(files))) {
      // One cut at most for each unit: with 4 files from 1,000,000 bytes the first ends at the
      // first unit end from 250,000 on. If that unit already passes 500,000, the next unit becomes
      // a file by itself.
      put();
    }
  });
  // The rest after the last cut; nothing is written when a cut fell exactly on the final unit.
  if (ok && !file.empty()) put();
  if (ok) std::fprintf(stderr, "fxref_generate: %zu bytes in %ld files\n", total, written);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // --library: the style of the large numerical libraries (generate_library.cpp).
  const bool library = argc >= 2 && std::strcmp(argv[1], "--library") == 0;
  // Counts the arguments apart from the option: two mean a single file, three a directory with a
  // number of files. Wrong usage exits with 64, a failed write with 1.
  const int operands = argc - 1 - (library ? 1 : 0);
  if (operands != 2 && operands != 3) {
    std::fprintf(stderr,
                 "usage: fxref_generate [--library] SIZE_MB OUTPUT\n"
                 "       fxref_generate [--library] SIZE_MB DIRECTORY FILES\n");
    return 64;
  }
  const char* size = argv[library ? 2 : 1];
  const char* path = argv[library ? 3 : 2];
  char* end = nullptr;
  const double megabytes = std::strtod(size, &end);
  // An empty argument converts to 0 and is refused by the second test, which is written as a
  // negation so that NaN fails it too.
  if (*end != '\0' || !(megabytes > 0)) {
    std::fprintf(stderr, "fxref_generate: SIZE_MB must be a number greater than 0\n");
    return 64;
  }
  const auto bytes = static_cast<std::size_t>(megabytes * 1e6);
  // generateFortran is overloaded; the Generator type selects the form that takes a sink.
  const Generator generate = library ? Generator{fxref::bench::generateLibraryFortran}
                                     : Generator{fxref::bench::generateFortran};
  if (operands == 3) {
    const long files = std::strtol(argv[argc - 1], &end, 10);
    // The upper limit matches the four digits in the file names. An empty argument gives 0 and is
    // refused as well.
    if (*end != '\0' || files < 1 || files > 9999) {
      std::fprintf(stderr, "fxref_generate: FILES must be a number from 1 to 9999\n");
      return 64;
    }
    return writeCodeBase(generate, bytes, path, files) ? 0 : 1;
  }
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  bool ok = true;
  generate(bytes, [&](std::string_view unit) {
    // After a failed write the remaining units are still generated but no longer written.
    ok = ok && std::fwrite(unit.data(), 1, unit.size(), out) == unit.size();
  });
  // fclose stands first so that the file is closed even when a write has already failed.
  if (std::fclose(out) != 0 || !ok) {
    std::perror(path);
    return 1;
  }
  return 0;
}
#endif
