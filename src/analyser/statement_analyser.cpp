// Classification of a statement and the roles of its words; the names of the unit.
#include "analyser/statement_analyser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "analyser/analyser_text.h"

namespace fxref::analyser {

// The string is picked by the enumerator's own value, so NAMES has to follow the order in which
// NameClass declares its values. The index is not checked: an enumerator added without its string
// here would read past the array.
std::string_view className(NameClass nameClass) {
  // The table is static and its views point at string literals, so the returned view stays valid
  // after the call.
  static constexpr std::array<std::string_view, 13> NAMES = {
      "variable", "array",   "named constant", "COMMON block", "subroutine",
      "function", "intrinsic function", "statement function", "entry", "program",
      "block data", "NAMELIST group", "label"};
  return NAMES[static_cast<std::size_t>(nameClass)];
}

// Works like className(): the 56 strings must stand in the order of StatementKind, and a new kind
// needs its string at the same position in this table.
std::string_view kindName(StatementKind kind) {
  static constexpr std::array<std::string_view, 56> NAMES = {
      "unknown", "assignment", "statement function", "PROGRAM", "SUBROUTINE", "FUNCTION",
      "BLOCK DATA", "ENTRY", "END", "type", "IMPLICIT", "PARAMETER", "DIMENSION", "COMMON",
      "EQUIVALENCE", "DATA", "SAVE", "EXTERNAL", "INTRINSIC", "NAMELIST", "INTENT", "INTERFACE",
      "END INTERFACE", "PROCEDURE", "FORMAT", "CALL", "RETURN", "STOP", "PAUSE", "CONTINUE",
      "GO TO", "computed GO TO", "assigned GO TO", "ASSIGN", "arithmetic IF", "logical IF",
      "block IF", "ELSE IF", "ELSE", "END IF", "DO", "DO WHILE", "END DO", "EXIT", "CYCLE",
      "READ", "WRITE", "PRINT", "OPEN", "CLOSE", "INQUIRE", "BACKSPACE", "ENDFILE", "REWIND",
      "INCLUDE", "CONTAINS"};
  return NAMES[static_cast<std::size_t>(kind)];
}

// The comparison is exact and the table is in upper case, so "SIN" is found and "sin" is not.
// Symbol::intrinsicNamed() keeps the answer for each name, which spares repeated searches.
bool isIntrinsicName(std::string_view name) {
  // The entries are not fully sorted (ISNAN and MAXLOC come after ZABS), so the search has to be
  // linear; a binary search would miss names.
  static constexpr std::array<std::string_view, 127> NAMES = {
      "ABS",    "ACOS",   "ADJUSTL", "ADJUSTR", "AIMAG",  "AINT",   "ALOG",   "ALOG10", "AMAX0",
      "AMAX1",  "AMIN0",  "AMIN1",   "AMOD",    "ANINT",  "ASIN",   "ATAN",   "ATAN2",  "BTEST",
      "CABS",   "CCOS",   "CDABS",   "CEILING", "CEXP",   "CHAR",   "CLOG",   "CMPLX",  "CONJG",
      "COS",    "COSH",   "CSIN",    "CSQRT",   "DABS",   "DACOS",  "DASIN",  "DATAN",  "DATAN2",
      "DBLE",   "DCMPLX", "DCONJG",  "DCOS",    "DCOSH",  "DDIM",   "DEXP",   "DIGITS", "DIM",
      "DIMAG",  "DINT",   "DLOG",    "DLOG10",  "DMAX1",  "DMIN1",  "DMOD",   "DNINT",  "DPROD",
      "DREAL",  "DSIGN",  "DSIN",    "DSINH",   "DSQRT",  "DTAN",   "DTANH",  "EPSILON", "EXP",
      "EXPONENT", "FLOAT", "FLOOR",  "HUGE",    "IABS",   "IAND",   "IBCLR",  "IBSET",  "ICHAR",
      "IDIM",   "IDINT",  "IDNINT",  "IEOR",    "IFIX",   "INDEX",  "INT",    "IOR",    "ISHFT",
      "ISIGN",  "KIND",   "LEN",     "LEN_TRIM", "LGE",   "LGT",    "LLE",    "LLT",    "LOG",
      "LOG10",  "MAX",    "MAX0",    "MAX1",    "MAXEXPONENT", "MIN", "MIN0", "MIN1", "MINEXPONENT",
      "MOD",    "NINT",   "NOT",     "RADIX",   "REAL",   "SELECTED_REAL_KIND", "SIGN", "SIN",
      "SINH",   "SNGL",   "SQRT",    "TAN",     "TANH",   "TINY",   "TRIM",   "ZABS",   "ISNAN",
      "MAXLOC", "MINLOC", "MAXVAL", "MINVAL", "SIZE", "SUM", "PRODUCT", "LBOUND", "UBOUND"};
  return std::find(NAMES.begin(), NAMES.end(), name) != NAMES.end();
}

// What is known about one name of the program unit. The parser sets the flags independently as
// statements go by, and endUnit() weighs them against each other to choose one class. The objects
// are held through pointers and used again for later units, so a Symbol* stays good while symbols_
// grows.
struct StatementAnalyser::Symbol {
  std::string type;    // as declared: "REAL*8", "CHARACTER*(*)"; empty when not declared
  std::string bounds;  // "(N,*)" when an array
  // Blank COMMON is kept as a single space, so that the empty string can go on meaning that the
  // name is in no COMMON block.
  std::string common;  // the COMMON block it stands in, "" when none
  // Has a meaning only when isUnit is set; endUnit() does not read it otherwise.
  NameClass unitClass = NameClass::Variable;
  bool isUnit = false;
  // Set by dummies() for the arguments of the unit and of its ENTRY statements. The arguments of a
  // statement function and the name in RESULT(...) are noted without it.
  bool dummy = false;
  bool external = false;
  bool intrinsic = false;
  bool saved = false;
  bool equivalenced = false;
  bool parameter = false;
  bool statementFunction = false;
  bool entry = false;
  // Set when the name is used with parentheses that are neither subscripts nor a substring. It
  // also keeps assignment() from taking a later F(X) = ... as a statement function.
  bool functionCalled = false;
  bool subroutineCalled = false;
  // A block is stored under its name with slashes, "/A/", so it never shares a symbol with a
  // variable A of the same unit.
  bool commonBlock = false;
  bool namelistGroup = false;
  std::int8_t intrinsicName = -1;  // whether the name is an intrinsic's, once asked
  // EQUIVALENCE: the index of another name of the same storage, towards the one that
  // stands for all of them (-1: none, this one stands for itself).
  std::int32_t equivalent = -1;
  // For the name that stands for an equivalence set: the index of a member in COMMON.
  std::int32_t commonMember = -1;
  std::vector<std::string> attributes;
  // Where the name stands in names_, and its slot.
  std::uint32_t nameStart = 0;
  // The place is an offset and a size, not a view, because names_ may move its characters when it
  // grows.
  std::uint32_t nameSize = 0;
  // Renewed when the table grows. endUnit() relies on it to empty only the slots that were used.
  std::size_t slot = 0;
  // This is also the index of the symbol in symbols_, and the value that a Reference carries to
  // point at its name.
  std::int32_t number = 0;  // in the order the unit met its names, from 0

  // For another name: as new, keeping the room of its strings.
  void reset() {
    // The place, slot and number of the name are left as they were, because symbol() fills them in
    // right after this call.
    type.clear();
    bounds.clear();
    common.clear();
    attributes.clear();
    unitClass = NameClass::Variable;
    isUnit = dummy = external = intrinsic = saved = equivalenced = parameter = false;
    statementFunction = entry = functionCalled = subroutineCalled = commonBlock = false;
    namelistGroup = false;
    intrinsicName = -1;
    equivalent = commonMember = -1;
  }
  // The answer is cached on the first call, so the caller must pass this symbol's own name;
  // another name would get the answer stored for the first one.
  bool intrinsicNamed(std::string_view name) {
    if (intrinsicName < 0) intrinsicName = isIntrinsicName(name) ? 1 : 0;
    return intrinsicName == 1;
  }
};

namespace {

// Names are short: a loop beats a call of memcmp.
bool sameName(const char* stored, std::string_view name) {
  // Reads name.size() characters of stored, which has no terminator. The caller must already know
  // that the sizes agree, as find() does by testing nameSize first; otherwise "AB" would match the
  // start of "ABC".
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (stored[i] != name[i]) return false;
  }
  return true;
}

// The length seeds the hash and each character is folded in. For "A" the value starts at 1 and
// becomes (1 * 33) ^ 65 = 96 before the final mixing. The cast to unsigned char gives the same
// result whether or not char is signed.
std::uint32_t hashName(std::string_view name) {
  std::uint32_t hash = static_cast<std::uint32_t>(name.size());
  for (const char c : name) hash = (hash * 33) ^ static_cast<unsigned char>(c);
  // Mixed, since the table takes the low bits.
  hash ^= hash >> 15;
  // Unsigned multiplication wraps modulo 2^32 by definition. The shifts around it bring high bits
  // down to the low ones, which find() keeps with its mask.
  hash *= 0x2C1B3C6DU;
  hash ^= hash >> 12;
  return hash;
}

// The dotted operators and logical constants, between their periods.
constexpr std::array<std::string_view, 14> DOTTED_WORDS = {
    "EQ", "NE", "LT", "LE", "GT", "GE", "AND", "OR", "NOT", "EQV", "NEQV", "XOR", "TRUE", "FALSE"};

// What may stand before FUNCTION or SUBROUTINE (Fortran 90), and after END.
constexpr std::array<std::string_view, 3> PREFIXES = {"RECURSIVE", "PURE", "ELEMENTAL"};
// Written without a blank, as are the other keywords here: words are matched against the
// significant characters, where BLOCK DATA reads BLOCKDATA.
constexpr std::array<std::string_view, 4> UNIT_WORDS = {"PROGRAM", "SUBROUTINE", "FUNCTION",
                                                        "BLOCKDATA"};

// Tried in turn after IMPLICIT. No entry is the beginning of another, so their order does not
// change which one matches.
constexpr std::array<std::string_view, 8> TYPE_NAMES = {
    "INTEGER", "REAL", "DOUBLEPRECISION", "COMPLEX", "DOUBLECOMPLEX", "LOGICAL", "CHARACTER",
    "BYTE"};

// Puts back the blank of the two-word types for display; the other words are returned as they
// stand.
std::string typeText(std::string_view word) {
  if (word == "DOUBLEPRECISION") return "DOUBLE PRECISION";
  if (word == "DOUBLECOMPLEX") return "DOUBLE COMPLEX";
  return std::string(word);
}

// The INQUIRE specifiers that return a value.
constexpr std::array<std::string_view, 15> INQUIRE_RESULTS = {
    "IOSTAT", "EXIST",  "OPENED",    "NUMBER",      "NAMED", "NAME",   "ACCESS", "SEQUENTIAL",
    "DIRECT", "FORM",   "FORMATTED", "UNFORMATTED", "RECL",  "NEXTREC", "BLANK"};

// The name that stands for the equivalence set of symbols[i].
std::int32_t equivalenceRoot(const std::vector<std::unique_ptr<StatementAnalyser::Symbol>>& symbols,
                             std::int32_t i) {
  // Follows the links until a symbol with none. This comes to an end because joinEquivalent()
  // links only a root, and only to a different root, so the links never form a circle.
  while (symbols[static_cast<std::size_t>(i)]->equivalent >= 0) {
    i = symbols[static_cast<std::size_t>(i)]->equivalent;
  }
  return i;
}

void joinEquivalent(std::vector<std::unique_ptr<StatementAnalyser::Symbol>>& symbols,
                    std::int32_t i, std::int32_t j) {
  // Joins the two sets, not just the two names. With (A,B) and (B,C), B is first linked to A; then
  // B and C are joined, the root of B is A, and C is linked to A, so all three share one root.
  i = equivalenceRoot(symbols, i);
  j = equivalenceRoot(symbols, j);
  // Without this test, a pair that is already joined would make a root point to itself and
  // equivalenceRoot() would never return.
  if (i != j) symbols[static_cast<std::size_t>(j)]->equivalent = i;
}

}  // namespace

// The parse of one statement's significant characters, from the front.
class StatementAnalyser::Parser {
 public:
  // s_ is a view of the analyser's text, so that text must not change while the parser lives. One
  // parser reads one statement, including the one that follows a logical IF.
  explicit Parser(StatementAnalyser& a) : a_(a), s_(a.text()), end_(a.size_) {}

  StatementKind statement(std::size_t from);
  // What the statement's form left over: words of no known kind.
  void leftOver() { rest(Role::Unknown); }

 private:
  // Characters.
  bool quoted(std::size_t p) const { return a_.quoted_[p] != 0; }
  bool at(char c) const { return at(p_, c); }
  // Beyond the end the answer is false, so callers can test p + 1 freely. A character inside a
  // constant never matches, so a comma or parenthesis in a string is not taken for syntax.
  bool at(std::size_t p, char c) const { return p < end_ && s_[p] == c && !quoted(p); }
  bool atEnd() const { return p_ >= end_; }
  // A keyword holds no digit or quote, which alone can open a constant: when its first
  // character stands outside constants, all of it does.
  bool startsWith(std::size_t p, std::string_view word) const {
    if (p + word.size() > end_ || quoted(p)) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (s_[p + i] != word[i]) return false;
    }
    return true;
  }
  bool nameStart(std::size_t p) const { return p < end_ && !quoted(p) && isLetter(s_[p]); }
  // Returns p itself when no name character stands there; callers compare the result with p to see
  // whether a name was found. digitsEnd() works the same way.
  std::size_t nameEnd(std::size_t p) const {
    while (p < end_ && !quoted(p) && isNameCharacter(s_[p])) ++p;
    return p;
  }
  std::size_t digitsEnd(std::size_t p) const {
    while (p < end_ && !quoted(p) && isDigit(s_[p])) ++p;
    return p;
  }
  // The ")" that closes the "(" at p, or end_.
  std::size_t closing(std::size_t p) const {
    // p must be the position of an opening parenthesis. One that is never closed yields end_,
    // which is why callers limit close + 1 to end_ before they jump.
    const std::int32_t m = a_.matching_[p];
    return m < 0 ? end_ : static_cast<std::size_t>(m);
  }
  std::size_t dottedEnd(std::size_t p) const;
  std::size_t numberEnd(std::size_t p) const;
  std::size_t complexEnd(std::size_t p) const;
  std::size_t topLevel(std::size_t from, std::size_t to, char c) const;

  // Words.
  std::size_t emit(std::size_t from, std::size_t to, Role role);
  void keyword(std::size_t size) {
    // emit() reads the origin of the character at to - 1, so an empty word must not reach it. The
    // caller has to have matched the word: its letters are not checked again here.
    if (size == 0) return;
    emit(p_, p_ + size, Role::Keyword);
    p_ += size;
  }
  // The character is optional: when it is missing, nothing moves, and a statement with a missing
  // comma or parenthesis is still read to its end.
  void skip(char c) {
    if (at(c)) ++p_;
  }
  void rest(Role role);
  // Moves on to q (never back); the words passed over are kept, of no known kind.
  void jumpTo(std::size_t q) {
    if (q <= p_) return;
    // Lowering end_ for a moment makes rest() stop at q. It must be put back afterwards, or the
    // remainder of the statement would never be read.
    const std::size_t end = end_;
    end_ = std::min(q, end);
    rest(Role::Unknown);
    end_ = end;
  }
  // Moves past the word or the character at p_, kept as a word of no known kind.
  void stray() { jumpTo(tokenEnd(p_)); }
  // p must lie before end_. The result is then greater than p, so a loop that calls stray() goes
  // forward on each turn.
  std::size_t tokenEnd(std::size_t p) const {
    if (quoted(p)) {
      while (p < end_ && quoted(p)) ++p;
      return p;
    }
    return isNameCharacter(s_[p]) ? nameEnd(p) : p + 1;
  }
  // The first c1 c2 outside constants from p, or npos.
  std::size_t findPair(std::size_t p, char c1, char c2) const {
    for (; p + 1 < end_; ++p) {
      if (s_[p] == c1 && s_[p + 1] == c2 && !quoted(p) && !quoted(p + 1)) return p;
    }
    return std::string::npos;
  }
  // Takes the words inside parentheses as keywords, such as IN in INTENT(IN). It stops before the
  // ")" at close; the caller jumps past it.
  void keywordsUpTo(std::size_t close) {
    const std::size_t end = end_;
    end_ = std::min(close, end);
    rest(Role::Keyword);
    end_ = end;
  }
  // Looks a name up without adding it to the unit, so the result can be null. note() adds it
  // instead, and gives null only where names are not the unit's own.
  Symbol* known(std::size_t from, std::size_t to);
  Symbol* note(std::size_t from, std::size_t to);
  // The name at from to to was looked up and is symbol.
  Symbol* lookedUp(std::size_t from, std::size_t to, Symbol* symbol);
  std::string_view text(std::size_t from, std::size_t to) const {
    return s_.substr(from, to - from);
  }

  // Grammar.
  void expression(bool slashEnds = false);
  void primary(Role role);
  void list(Role role, bool arguments);
  void item(Role role);
  bool designator(std::size_t p, std::size_t& after) const;
  void label(Role role = Role::LabelReferenced);
  void labelList();
  StatementKind typeStatement(std::size_t wordSize, bool implicitList);
  std::string typeLength();
  void entities(const std::string& type, Role role, bool allowInit, bool external = false);
  void bounds(Symbol* symbol);
  StatementKind unitStatement(StatementKind kind, std::size_t wordSize, const std::string& type);
  void dummies();
  StatementKind doStatement();
  StatementKind ifStatement();
  StatementKind assignment(std::size_t equals);
  void assumedLength(Symbol& symbol) const;
  void dataStatement();
  void dataValues();
  void commonStatement(bool save);
  void nameList(Role role, bool Symbol::*flag);
  StatementKind io(StatementKind kind);
  void control(StatementKind kind);
  void ioList(Role role);
  void format();
  StatementKind keywordStatement();

  StatementAnalyser& a_;
  const std::string_view s_;
  // One past the last character to read. jumpTo() and keywordsUpTo() lower it for a while to
  // confine rest() to a part of the statement.
  std::size_t end_;
  // The first character not yet taken. The parser looks ahead through other positions and moves
  // this one only forward.
  std::size_t p_ = 0;
};

// Returns the position after the closing period, or 0 when there is no such word; 0 can stand for
// failure because a real end is always greater. In A.EQ.B with p = 1, the letters run to 4, "EQ"
// is found, and the result is 5.
std::size_t StatementAnalyser::Parser::dottedEnd(std::size_t p) const {
  if (!at(p, '.')) return 0;
  std::size_t q = p + 1;
  while (q < end_ && !quoted(q) && isLetter(s_[q])) ++q;
  if (q == p + 1 || !at(q, '.')) return 0;
  const std::string_view word = text(p + 1, q);
  return std::find(DOTTED_WORDS.begin(), DOTTED_WORDS.end(), word) != DOTTED_WORDS.end() ? q + 1
                                                                                         : 0;
}

// An integer, real or double precision constant at p (a digit, or a period and a
// digit): 1, 1.5, 1., .5, 1.0D+0, 1E5; 1.EQ.2 is 1 and an operator.
std::size_t StatementAnalyser::Parser::numberEnd(std::size_t p) const {
  // A constant that starts with its period, .5, has no digits here: q stays at p and the next step
  // takes the period with what follows.
  std::size_t q = digitsEnd(p);
  // The period belongs to the number only when it does not open a dotted word. In 1.EQ.2 it opens
  // .EQ., so the number ends after the 1. In 1.E5 the letter is not followed by a period, so 1. is
  // taken and the exponent is read next.
  if (at(q, '.') && dottedEnd(q) == 0) q = digitsEnd(q + 1);
  if (q < end_ && !quoted(q) && (s_[q] == 'E' || s_[q] == 'D' || s_[q] == 'Q')) {
    std::size_t e = q + 1;
    if (at(e, '+') || at(e, '-')) ++e;
    const std::size_t digits = digitsEnd(e);
    // The exponent letter counts only when digits follow it and its optional sign. Otherwise the
    // number ends before the letter, which is then read as the start of another word.
    if (digits > e) q = digits;
  }
  return q;
}

// A complex constant at the "(" at p: (1.0, -2.0); or p.
std::size_t StatementAnalyser::Parser::complexEnd(std::size_t p) const {
  // For (1.0,-2.0) at p = 0 the first part ends at the comma at 4, the second at the parenthesis
  // at 9, and the result is 10. Getting p back means no complex constant, since a real end is
  // beyond it.
  std::size_t q = p + 1;
  // The first part must be closed by a comma, the second by a parenthesis. A name in either place,
  // as in (A,1.0), makes the whole thing an ordinary parenthesized expression.
  for (int part = 0; part < 2; ++part) {
    if (at(q, '+') || at(q, '-')) ++q;
    if (q >= end_ || quoted(q) || !(isDigit(s_[q]) || (s_[q] == '.' && q + 1 < end_ &&
                                                        isDigit(s_[q + 1])))) {
      return p;
    }
    q = numberEnd(q);
    if (!at(q, part == 0 ? ',' : ')')) return p;
    ++q;
  }
  return q;
}

// Finds c between from and to, outside constants and parentheses, or gives npos. In A(1,2),B a
// search for a comma passes the one at 3 and returns 6.
std::size_t StatementAnalyser::Parser::topLevel(std::size_t from, std::size_t to, char c) const {
  for (std::size_t q = from; q < to; ++q) {
    if (quoted(q)) continue;
    if (s_[q] == '(') {
      // Lands on the matching parenthesis, and the step of the loop then passes it. A group that
      // is not closed before to leaves nothing at the top level to search.
      q = closing(q);
      if (q >= to) return std::string::npos;
      continue;
    }
    if (s_[q] == c) return q;
  }
  return std::string::npos;
}

// Records one word, which must not be empty, with its place in the source. origins_ gives the line
// and column each significant character came from, so blanks inside a word count in its length.
// Returns the index of the reference, so that a caller such as entities() can change the role once
// it has read more.
std::size_t StatementAnalyser::Parser::emit(std::size_t from, std::size_t to, Role role) {
  const Origin& start = a_.origins_[from];
  int last = a_.origins_[to - 1].column;
  if (a_.origins_[to - 1].line != start.line) {
    // The word goes on into the next line: it runs to the end of this one.
    std::size_t i = from;
    while (i + 1 < to && a_.origins_[i + 1].line == start.line) ++i;
    last = a_.origins_[i].column;
  }
  const Place& place = a_.lines_[static_cast<std::size_t>(start.line)];
  // The blanks that fill a continued constant up to the last column are not in the
  // line as read.
  last = std::max(start.column, std::min(last, place.size));
  // Leading zeros are dropped so that 0010 and 10 are one label, and the last digit is kept so
  // that 000 becomes 0.
  std::string_view word = text(from, to);
  if (role == Role::LabelDefined || role == Role::LabelReferenced) {
    while (word.size() > 1 && word.front() == '0') word.remove_prefix(1);
    // A label has at most five digits; longer runs are not labels of the unit.
    if (word.size() < 6) {
      // At most five digits get here, so the largest value is 99999 and an int holds it.
      int number = 0;
      for (const char c : word) number = number * 10 + (c - '0');
      // The sign tells a definition from a reference: label 10 defined is stored as -11,
      // referenced as 10. The extra 1 keeps label 0 distinct, since its definition becomes -1.
      // endUnit() undoes this.
      a_.labels_.push_back(role == Role::LabelDefined ? -number - 1 : number);
    }
  }
  // Compares the address of the text, not its characters: this is true when this very word was the
  // last one looked up. It links the word to its symbol without a second search; lookedUp() covers
  // the case where the word was emitted first.
  const bool named = word.data() == a_.lookedUp_ && word.size() == a_.lookedUpSize_ &&
                     role != Role::LabelDefined && role != Role::LabelReferenced;
  a_.addReference() = {word, role, place.file, place.fileLine, start.column,
                       last - start.column + 1, named ? a_.lookedUpSymbol_ : -1};
  return a_.referenceCount_ - 1;
}

// Takes all that is left up to end_. Constants are recorded as constants whatever the role, and
// separators leave no reference. Each branch moves p_ forward, so the loop ends.
void StatementAnalyser::Parser::rest(Role role) {
  while (!atEnd()) {
    if (quoted(p_)) {
      std::size_t q = p_;
      while (q < end_ && quoted(q)) ++q;
      emit(p_, q, Role::Constant);
      p_ = q;
    } else if (isNameCharacter(s_[p_])) {
      const std::size_t q = nameEnd(p_);
      emit(p_, q, role);
      p_ = q;
    } else {
      ++p_;
    }
  }
}

StatementAnalyser::Symbol* StatementAnalyser::Parser::known(std::size_t from, std::size_t to) {
  const std::string_view name = text(from, to);
  std::size_t slot = 0;
  // The slot that find() reports for a missing name is dropped on purpose: nothing is added here.
  return lookedUp(from, to, a_.find(name, hashName(name), slot));
}

// The symbol of a name of the unit; none for a name inside an interface body.
StatementAnalyser::Symbol* StatementAnalyser::Parser::note(std::size_t from, std::size_t to) {
  // Names in an interface body or an internal procedure belong to another scope. Returning null
  // keeps them out of this unit's list, and callers must test for it.
  if (a_.interfaceDepth_ > 0) return nullptr;
  return lookedUp(from, to, &a_.symbol(text(from, to)));
}

StatementAnalyser::Symbol* StatementAnalyser::Parser::lookedUp(std::size_t from, std::size_t to,
                                                               Symbol* symbol) {
  // A failed look-up leaves the previous one remembered. That does no harm to later words, because
  // emit() compares the address of the text.
  if (symbol == nullptr) return nullptr;
  a_.lookedUp_ = s_.data() + from;
  a_.lookedUpSize_ = to - from;
  a_.lookedUpSymbol_ = symbol->number;
  // The word may have been emitted just before its look-up.
  if (a_.referenceCount_ > 0) {
    // Only the newest reference can be the same word. A label is left alone, as it does not name a
    // symbol.
    Reference& last = a_.references_[a_.referenceCount_ - 1];
    if (last.word.data() == a_.lookedUp_ && last.word.size() == a_.lookedUpSize_ &&
        last.role != Role::LabelDefined && last.role != Role::LabelReferenced) {
      last.symbol = symbol->number;
    }
  }
  return symbol;
}

// Names, constants, operators and parentheses up to a "," or ")" outside parentheses,
// or the end (or a "/", in a DATA statement's values).
void StatementAnalyser::Parser::expression(bool slashEnds) {
  // B, O, Z or X before or after a character constant makes it a binary, octal or
  // hexadecimal one (Z'1F', '1F'X), one word.
  const auto bozLetter = [&](std::size_t q) {
    return q < end_ && !quoted(q) &&
           (s_[q] == 'B' || s_[q] == 'O' || s_[q] == 'Z' || s_[q] == 'X');
  };
  while (!atEnd()) {
    if (quoted(p_)) {
      std::size_t q = p_;
      while (q < end_ && quoted(q)) ++q;
      // A letter after the constant is part of it only when no name character follows, so '1F'X is
      // one word, while in '1F'XY the X starts a name.
      if (bozLetter(q) && (q + 1 == end_ || quoted(q + 1) || !isNameCharacter(s_[q + 1]))) ++q;
      emit(p_, q, Role::Constant);
      p_ = q;
      continue;
    }
    const char c = s_[p_];
    // This has to come before the test for a letter, or the Z of Z'1F' would be taken as a
    // variable.
    if (bozLetter(p_) && p_ + 1 < end_ && quoted(p_ + 1)) {
      std::size_t q = p_ + 1;
      while (q < end_ && quoted(q)) ++q;
      emit(p_, q, Role::Constant);
      p_ = q;
      continue;
    }
    // A name with its subscripts or arguments is read as a whole by primary(), which comes back
    // here for the expressions inside the parentheses.
    if (isLetter(c)) {
      primary(Role::Used);
    } else if (isDigit(c) || (c == '.' && p_ + 1 < end_ && isDigit(s_[p_ + 1]))) {
      const std::size_t q = numberEnd(p_);
      emit(p_, q, Role::Constant);
      p_ = q;
    } else if (c == '.') {
      const std::size_t q = dottedEnd(p_);
      // A period that starts neither a number nor a known word is kept as unknown and passed, so
      // the loop cannot stand still on it.
      if (q == 0) {
        emit(p_, p_ + 1, Role::Unknown);
        ++p_;
        continue;
      }
      // Without its periods. .TRUE. and .FALSE. are constants, while the other dotted words, such
      // as .AND., are operators; the reference itself includes the periods.
      const std::string_view word = text(p_ + 1, q - 1);
      emit(p_, q, word == "TRUE" || word == "FALSE" ? Role::Constant : Role::Operator);
      p_ = q;
    } else if (c == '(') {
      // The complex constant is tried first, so that (1.0,-2.0) is one word and not two constants
      // in parentheses.
      const std::size_t q = complexEnd(p_);
      if (q != p_) {
        emit(p_, q, Role::Constant);
        p_ = q;
        continue;
      }
      ++p_;
      // Nested parentheses are handled by recursion: list() calls this method again for each part
      // and stops at the matching parenthesis.
      list(Role::Used, false);
      skip(')');
    } else if (c == ',' || c == ')' || c == '\'' || (slashEnds && c == '/')) {
      // The character that ends the expression is left for the caller, who knows whether it
      // separates or closes. An apostrophe found here lies outside constants, as in READ (1'N).
      // With slashEnds, a "/" stops here before it can be read as a division.
      return;
    } else if (c == '*' && (at(p_ + 1, ')') || at(p_ + 1, ',') || p_ + 1 == end_)) {
      ++p_;  // an assumed size, or a unit or format that is "*"
    } else if ((c == '*' || c == '/' || c == '=' || c == '<' || c == '>') &&
               p_ + 1 < end_ && !quoted(p_ + 1) &&
               (s_[p_ + 1] == '=' || (s_[p_ + 1] == c && c != '=' && c != '<' && c != '>'))) {
      emit(p_, p_ + 2, Role::Operator);  // ** // == /= <= >=
      p_ += 2;
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=' || c == '<' ||
               c == '>' || c == ':' || c == '%') {
      emit(p_, p_ + 1, Role::Operator);
      ++p_;
    } else {
      // An unexpected character is recorded and passed, so each turn of the loop either returns or
      // moves on.
      emit(p_, p_ + 1, Role::Unknown);
      ++p_;
    }
  }
}

// A name in an expression, or as an item given this role: a variable, an array element
// or substring, or a function reference with its arguments.
void StatementAnalyser::Parser::primary(Role role) {
  // p_ must be at a letter. Without parentheses the name keeps the role it was given. With them,
  // earlier declarations decide: after DIMENSION A(10), A(I) keeps its role, while F(I) with an
  // undeclared F becomes a call.
  const std::size_t from = p_;
  const std::size_t to = nameEnd(p_);
  p_ = to;
  // One look-up: a name seen for the first time is noted at once (inside an interface
  // body, where names are not the unit's, only looked up).
  const bool inInterface = a_.interfaceDepth_ > 0;
  // Done before emit(), which then finds the word already looked up and links it to its symbol.
  Symbol* symbol = inInterface ? known(from, to) : note(from, to);
  emit(from, to, role);
  if (!at('(')) return;
  const std::size_t close = closing(p_);
  // Bounds come only from declarations already read. An array is recognized here because its
  // DIMENSION, type or COMMON statement stands before its use.
  const bool array = symbol != nullptr && !symbol->bounds.empty();
  const bool substring = symbol != nullptr && symbol->type.starts_with("CHARACTER") &&
                         !symbol->statementFunction && topLevel(p_ + 1, close, ':') != std::string::npos;
  if (array || substring) {
    ++p_;
    list(Role::Used, false);
    skip(')');
    // An array element may carry a substring too: C(I)(1:3).
    if (array && at('(')) {
      ++p_;
      list(Role::Used, false);
      skip(')');
    }
    return;
  }
  // The newest reference is still the name itself, as nothing was emitted since, so its role can
  // be replaced here.
  a_.references_[a_.referenceCount_ - 1].role = Role::Called;
  Symbol* called = inInterface ? nullptr : symbol;
  if (called != nullptr) called->functionCalled = true;
  // True when the arguments go to a procedure that may change them. It is false for an intrinsic's
  // name not declared EXTERNAL or passed as a dummy, for a name declared INTRINSIC, and for a
  // statement function. SIN(X) therefore marks X as used, and F(X) marks it as an argument.
  const bool external = called == nullptr ||
                        !((called->intrinsicNamed(text(from, to)) && !called->external &&
                           !called->dummy) ||
                          called->intrinsic || called->statementFunction);
  ++p_;
  list(external ? Role::Argument : Role::Used, external);
  skip(')');
}

// Items separated by commas up to a ")" or the end. As arguments, "*10" is a label.
void StatementAnalyser::Parser::list(Role role, bool arguments) {
  // At least one item is read even from an empty list; expression() then returns at once on the
  // parenthesis.
  for (;;) {
    // A digit must follow the "*" or "&", so an ordinary expression is not mistaken for the label
    // of an alternate return.
    if (arguments && (at('*') || at('&')) && p_ + 1 < end_ && isDigit(s_[p_ + 1])) {
      ++p_;
      label();
    } else {
      item(role);
    }
    if (!at(',')) break;
    ++p_;
  }
}

// A name with its parentheses standing alone between the separators of a list.
bool StatementAnalyser::Parser::designator(std::size_t p, std::size_t& after) const {
  // Tests without consuming anything. A(I), passes and A(I)+1 fails, because the name and its
  // parentheses must reach a separator or the end. When a name is there, after is set even if the
  // answer is false.
  if (!nameStart(p)) return false;
  std::size_t q = nameEnd(p);
  // Two groups cover the substring of an array element. A group that is never closed gives end_ +
  // 1, which the last test accepts as the end.
  for (int groups = 0; groups < 2 && at(q, '('); ++groups) q = closing(q) + 1;
  after = q;
  return q >= end_ || at(q, ',') || at(q, ')') || at(q, '=');
}

// An item of a list: a designator takes the role, anything else is an expression.
void StatementAnalyser::Parser::item(Role role) {
  std::size_t after = 0;
  // With the role of an argument, X takes it as a whole, but in X+1 the name is only used. A name
  // before "=" is left to expression(), since it is then a keyword or a specifier and not an item.
  if (role != Role::Used && designator(p_, after) && !at(after, '=')) {
    primary(role);
    return;
  }
  expression();
}

void StatementAnalyser::Parser::label(Role role) {
  // With no digits at p_ nothing is recorded, so callers can ask for an optional label.
  const std::size_t q = digitsEnd(p_);
  if (q == p_) return;
  emit(p_, q, role);
  p_ = q;
}

// Reads (10,20,30). Either parenthesis may be missing, and the first thing that is not a comma
// ends the list.
void StatementAnalyser::Parser::labelList() {
  skip('(');
  while (!atEnd() && !at(')')) {
    label();
    if (!at(',')) break;
    ++p_;
  }
  skip(')');
}

// Decides between an assignment, a DO statement and a statement known by its keyword. Fortran
// reserves no words, so the form with "=" is tested first: IF(3) = 1 can set an array element.
// ifStatement() calls this again for the statement after a logical IF.
StatementKind StatementAnalyser::Parser::statement(std::size_t from) {
  p_ = from;
  if (atEnd()) return StatementKind::Unknown;
  // An "=" outside parentheses makes an assignment, unless a "," follows it outside
  // parentheses too, which makes a DO statement (DO 10 I = 1.5 assigns DO10I).
  std::size_t equals = a_.firstEquals_;
  // The first "=" is recorded for the whole statement; if it lies before p_, the search is made
  // again from here.
  if (equals != std::string::npos && equals < p_) equals = topLevel(p_, end_, '=');
  // Steps over an "=" that is part of ==, =>, /=, <= or >=, so that a comparison is not taken for
  // an assignment.
  while (equals != std::string::npos && equals + 1 < end_ &&
         (s_[equals + 1] == '=' || s_[equals + 1] == '>' ||
          (equals > p_ && (s_[equals - 1] == '/' || s_[equals - 1] == '<' ||
                           s_[equals - 1] == '>')))) {
    equals = topLevel(equals + 2, end_, '=');
  }
  // The cheap flag avoids the search in most statements. A "::" marks a declaration such as
  // INTEGER :: N = 5, whose "=" gives an initial value.
  const bool declaration = a_.doubleColon_ && findPair(p_, ':', ':') != std::string::npos;
  if (equals != std::string::npos && !declaration) {
    if (startsWith(p_, "DO") && topLevel(equals, end_, ',') != std::string::npos) {
      std::size_t q = digitsEnd(p_ + 2);
      if (at(q, ',')) ++q;
      if (nameStart(q) && nameEnd(q) == equals) return doStatement();
    }
    std::size_t after = 0;
    // The left side must reach exactly to the "=". In IF(X)Y=1 the designator IF(X) ends at 5 but
    // the "=" is at 6, so the statement goes on to be read by its keyword.
    if (designator(p_, after) && after == equals) return assignment(equals);
  }
  return keywordStatement();
}

StatementKind StatementAnalyser::Parser::assignment(std::size_t equals) {
  const std::size_t from = p_;
  const std::size_t to = nameEnd(p_);
  // Looked up but not added: until the form is known, the letters may turn out to hold a keyword,
  // as in PARAMETERN.
  Symbol* symbol = known(from, to);
  // All must hold: nothing but a name before the "=", something after the nine letters, no
  // executable statement so far, and no known name spelled like the whole. PARAMETERN = 10 then
  // defines N; otherwise it assigns to PARAMETERN.
  if (startsWith(from, "PARAMETER") && to == equals && to > from + 9 && !a_.executableSeen_ &&
      symbol == nullptr) {
    // PARAMETER N = 10, the older form of PARAMETER (N = 10).
    keyword(9);
    emit(p_, equals, Role::Initialized);
    if (Symbol* named = note(p_, equals)) named->parameter = true;
    p_ = equals;
    expression();
    return StatementKind::Parameter;
  }
  if (at(to, '(')) {
    const std::size_t close = closing(to);
    const bool array = symbol != nullptr && !symbol->bounds.empty();
    const bool substring = symbol != nullptr && symbol->type.starts_with("CHARACTER") &&
                           topLevel(to + 1, close, ':') != std::string::npos;
    // A name with parentheses that is no array, no substring and was not called before can only be
    // defining a function here. This rests on array declarations coming first.
    if (!array && !substring && (symbol == nullptr || !symbol->functionCalled)) {
      // F(X, Y) = ...: a statement function and its dummy arguments.
      emit(from, to, Role::Declared);
      if (Symbol* function = note(from, to)) function->statementFunction = true;
      p_ = to + 1;
      while (nameStart(p_)) {
        const std::size_t q = nameEnd(p_);
        emit(p_, q, Role::Declared);
        note(p_, q);
        p_ = q;
        if (!at(',')) break;
        ++p_;
      }
      // Whatever stands between the last dummy argument and the "=" is kept as unknown, apart from
      // the separators, which leave no reference.
      jumpTo(equals);
      expression();
      return StatementKind::StatementFunction;
    }
  }
  a_.executableSeen_ = true;
  primary(Role::Set);
  jumpTo(equals);
  // Starts at the "=", which is recorded as an operator, and goes on with the right side.
  expression();
  return StatementKind::Assignment;
}

// statement() has already checked the form, so the variable runs right up to the "=". For DO 10 I
// = 1, N, 2 the first expression takes "=1" and the loop takes N and 2.
StatementKind StatementAnalyser::Parser::doStatement() {
  a_.executableSeen_ = true;
  keyword(2);
  label();
  skip(',');
  primary(Role::Set);
  expression();  // from the "=": the bounds and the increment
  while (at(',')) {
    ++p_;
    expression();
  }
  return StatementKind::Do;
}

StatementKind StatementAnalyser::Parser::ifStatement() {
  a_.executableSeen_ = true;
  keyword(2);
  // Found before the condition is read, so that the parser can get back in step after it even if
  // the condition has words it does not understand.
  const std::size_t close = closing(p_);
  skip('(');
  expression();
  skip(')');
  jumpTo(std::min(close + 1, end_));
  if (atEnd()) return StatementKind::LogicalIf;
  // A digit right after the condition starts the labels of an arithmetic IF, as in IF (X) 10, 20,
  // 30.
  if (isDigit(s_[p_]) && !quoted(p_)) {
    for (;;) {
      label();
      if (!at(',')) break;
      ++p_;
    }
    return StatementKind::ArithmeticIf;
  }
  // THEN has to be the end of the statement. Otherwise the letters may begin a name, as in IF (X)
  // THENA = 1, which is a logical IF with an assignment.
  if (startsWith(p_, "THEN") && p_ + 4 == end_) {
    keyword(4);
    return StatementKind::BlockIf;
  }
  // The inner statement adds its words to the same list of references. Its kind is dropped, since
  // the whole counts as a logical IF.
  statement(p_);
  return StatementKind::LogicalIf;
}

// INTEGER, REAL*8, CHARACTER*(*), DOUBLE PRECISION ... and what follows: a FUNCTION
// statement, or the entities declared.
StatementKind StatementAnalyser::Parser::typeStatement(std::size_t wordSize, bool implicitList) {
  std::string type = typeText(text(p_, p_ + wordSize));
  keyword(wordSize);
  type += typeLength();
  if (implicitList) {
    // IMPLICIT REAL*8 (A-H, O-Z): the letters of each range take the type.
    skip('(');
    while (!atEnd() && !at(')')) {
      const std::size_t first = p_;
      if (nameStart(p_)) keyword(1);
      char last = s_[first];
      if (at('-')) {
        ++p_;
        last = s_[p_];
        if (nameStart(p_)) keyword(1);
      }
      // For A-H this fills the entries 0 to 7. A single letter is a range of one, a range written
      // backwards sets nothing, and the tests against A and Z keep the index inside the 26
      // entries.
      for (char letter = s_[first]; letter >= 'A' && letter <= last && letter <= 'Z'; ++letter) {
        // Inside an interface body or an internal procedure the statement is not about this unit,
        // so its table is left alone.
        if (a_.interfaceDepth_ == 0) a_.implicit_[letter - 'A'] = type;
      }
      if (!at(',')) break;
      ++p_;
    }
    skip(')');
    return StatementKind::Implicit;
  }
  // Only looks ahead: the prefixes are recorded once it is certain that a FUNCTION statement
  // follows, because the same letters could begin a declared name.
  std::size_t q = p_;
  for (const std::string_view prefix : PREFIXES) {
    if (startsWith(q, prefix)) q += prefix.size();
  }
  // Accepted only as the first statement of a unit or where procedures are declared inside one.
  // Anywhere else REAL FUNCTIONF(10) declares an array named FUNCTIONF.
  if (startsWith(q, "FUNCTION") && nameStart(q + 8) && at(nameEnd(q + 8), '(') &&
      (a_.statementsInUnit_ == 0 || a_.interfaceDepth_ > 0)) {
    for (const std::string_view prefix : PREFIXES) {
      if (startsWith(p_, prefix)) keyword(prefix.size());
    }
    return unitStatement(StatementKind::Function, 8, type);
  }
  entities(type, Role::Declared, true);
  return StatementKind::Type;
}

// The length or kind after a type word: *8, *(*), *(N+1), (KIND=8), (LEN=*).
std::string StatementAnalyser::Parser::typeLength() {
  // The result is the text just as it was read, such as "*8" or "(KIND=8)", or empty when no
  // length is given. Its words are recorded on the way.
  const std::size_t from = p_;
  if (at('*')) {
    ++p_;
    if (at('(')) {
      const std::size_t close = closing(p_);
      ++p_;
      expression();
      jumpTo(std::min(close + 1, end_));
    } else {
      const std::size_t q = digitsEnd(p_);
      if (q > p_) emit(p_, q, Role::Constant);
      p_ = q;
    }
  } else if (at('(') && !nameStart(p_ + 1)) {
    const std::size_t close = closing(p_);
    ++p_;
    expression();
    jumpTo(std::min(close + 1, end_));
  } else if (at('(') && (startsWith(p_ + 1, "KIND=") || startsWith(p_ + 1, "LEN="))) {
    const std::size_t close = closing(p_);
    ++p_;
    while (p_ < close) {
      if (startsWith(p_, "KIND=") || startsWith(p_, "LEN=")) {
        // Four letters for KIND and three for LEN; the step after this passes the "=".
        keyword(s_[p_] == 'K' ? 4 : 3);
        ++p_;
      }
      expression();
      skip(',');
      if (p_ < close && !startsWith(p_, "KIND=") && !startsWith(p_, "LEN=")) {
        expression();
        if (!at(',')) break;
      }
    }
    jumpTo(std::min(close + 1, end_));
  }
  return std::string(text(from, p_));
}

// The entities of a declaration: NAME, NAME(bounds), NAME*len, NAME/values/ (DEC),
// and after "::" NAME = value; with the Fortran 90 attributes before the "::".
void StatementAnalyser::Parser::entities(const std::string& type, Role role, bool allowInit,
                                        bool external) {
  // Shared by the type statements, DIMENSION and PROCEDURE. Attributes before "::" apply to all
  // the names after it. DIMENSION passes an empty type, which leaves the declared types of its
  // names unchanged.
  bool parameter = false;
  std::string dimension;
  const std::size_t colons = findPair(p_, ':', ':');
  if (colons != std::string::npos) {
    while (at(',')) {
      ++p_;
      const std::size_t q = nameEnd(p_);
      const std::string_view attribute = text(p_, q);
      keyword(q - p_);
      parameter = parameter || attribute == "PARAMETER";
      external = external || attribute == "EXTERNAL";
      if (at('(')) {
        const std::size_t open = p_;
        const std::size_t close = closing(p_);
        ++p_;
        if (attribute == "INTENT") {
          keywordsUpTo(close);
        } else {
          list(Role::Used, false);
          // Keeps the bounds with their parentheses, in the form bounds() also stores.
          if (attribute == "DIMENSION") dimension = text(open, std::min(close + 1, end_));
        }
        jumpTo(std::min(close + 1, end_));
      }
    }
    jumpTo(colons + 2);
  }
  while (nameStart(p_)) {
    const std::size_t from = p_;
    const std::size_t to = nameEnd(p_);
    // The index is kept because only the characters after the name show whether it gets an initial
    // value and so a different role.
    const std::size_t reference = emit(from, to, parameter ? Role::Initialized : role);
    Symbol* symbol = note(from, to);
    p_ = to;
    if (symbol != nullptr) {
      if (!type.empty()) symbol->type = type;
      // Set before the name's own bounds are read, so those win: in REAL, DIMENSION(10) :: A, B(5)
      // the array B ends with (5).
      if (!dimension.empty()) symbol->bounds = dimension;
      symbol->parameter = symbol->parameter || parameter;
      symbol->external = symbol->external || external;
    }
    if (at('(')) bounds(symbol);
    if (at('*')) {
      const std::string length = typeLength();
      if (symbol != nullptr && !type.empty()) {
        // The name's own length replaces that of the statement: CHARACTER*8 with A*4 is cut at the
        // "*" and gives CHARACTER*4. A type with no "*" is used whole.
        symbol->type = type.substr(0, type.find('*')) + length;
        // CHARACTER(LEN=8) has no "*" to cut at and would become CHARACTER(LEN=8)*4, so it is
        // built anew from the word and the length.
        if (symbol->type.starts_with("CHARACTER(")) symbol->type = "CHARACTER" + length;
      }
    }
    if (allowInit && at('/')) {
      // INTEGER I/5/
      a_.references_[reference].role = Role::Initialized;
      ++p_;
      dataValues();
      skip('/');
    } else if (allowInit && at('=')) {
      a_.references_[reference].role = Role::Initialized;
      emit(p_, p_ + 1, Role::Operator);
      ++p_;
      expression();
    }
    if (!at(',')) break;
    ++p_;
  }
  rest(Role::Unknown);
}

void StatementAnalyser::Parser::bounds(Symbol* symbol) {
  const std::size_t open = p_;
  const std::size_t close = closing(p_);
  ++p_;
  list(Role::Used, false);
  jumpTo(std::min(close + 1, end_));
  // Any text here makes endUnit() and primary() treat the name as an array. In an interface body
  // symbol is null: the words are still recorded, but no bounds are kept.
  if (symbol != nullptr) symbol->bounds = text(open, p_);
}

StatementKind StatementAnalyser::Parser::unitStatement(StatementKind kind, std::size_t wordSize,
                                                       const std::string& type) {
  // A size of 0 means that the caller has already taken the keyword, as for BLOCK DATA.
  if (wordSize > 0) keyword(wordSize);
  if (!nameStart(p_)) {
    rest(Role::Unknown);
    return kind;
  }
  const std::size_t to = nameEnd(p_);
  emit(p_, to, Role::Declared);
  Symbol* symbol = nullptr;
  if (a_.interfaceDepth_ > 0) {
    // A procedure an interface block declares, or an internal procedure after
    // CONTAINS: a name of the unit around it (external in the first case).
    const bool internal = a_.contains_ && a_.interfaceDepth_ == 1;
    if (a_.contains_ && !internal) {
      p_ = to;
      rest(Role::Declared);
      return kind;  // an interface body inside an internal procedure
    }
    // Goes straight to the table, because note() gives null inside an interface, yet this
    // procedure's own name does belong to the unit around it.
    symbol = lookedUp(p_, to, &a_.symbol(text(p_, to)));
    if (internal) {
      // Tells the next END that it closes this procedure and not the unit.
      a_.internalOpen_ = true;
    } else {
      symbol->external = true;
    }
    if (kind == StatementKind::Function) {
      symbol->functionCalled = true;
    } else {
      symbol->subroutineCalled = true;
    }
    if (!type.empty()) symbol->type = type;
    p_ = to;
    // The dummy arguments are recorded as declared words but not entered as names of the unit.
    rest(Role::Declared);
    return kind;
  }
  // Cannot be null here: the depth is 0, so note() finds or creates the symbol.
  symbol = note(p_, to);
  if (kind == StatementKind::Entry) {
    symbol->entry = true;
  } else {
    symbol->isUnit = true;
    symbol->unitClass = kind == StatementKind::Program    ? NameClass::Program
                        : kind == StatementKind::Function ? NameClass::Function
                        : kind == StatementKind::Subroutine ? NameClass::Subroutine
                                                            : NameClass::BlockData;
  }
  // An empty type is not stored, so a type already given to the name is kept.
  if (!type.empty()) symbol->type = type;
  p_ = to;
  dummies();
  rest(Role::Unknown);
  return kind;
}

void StatementAnalyser::Parser::dummies() {
  // The list is optional. Any other character than a name, "*" or comma ends it, and what remains
  // is left to the caller.
  if (!at('(')) return;
  ++p_;
  while (!atEnd() && !at(')')) {
    if (nameStart(p_)) {
      const std::size_t q = nameEnd(p_);
      emit(p_, q, Role::Declared);
      if (Symbol* symbol = note(p_, q)) symbol->dummy = true;
      p_ = q;
    } else if (!at('*') && !at(',')) {
      break;
    } else if (at('*')) {
      ++p_;  // an alternate return
    }
    if (!at(',')) break;
    ++p_;
  }
  skip(')');
  // Fortran 90: RESULT(name).
  if (startsWith(p_, "RESULT(")) {
    keyword(6);
    ++p_;
    if (nameStart(p_)) {
      const std::size_t q = nameEnd(p_);
      emit(p_, q, Role::Declared);
      note(p_, q);
      p_ = q;
    }
    skip(')');
  }
}

// A named constant of CHARACTER*(*) takes the length of its value, when the value is
// one character constant: CHARACTER*(*) T; PARAMETER (T = 'IT''S') makes T CHARACTER*4.
void StatementAnalyser::Parser::assumedLength(Symbol& symbol) const {
  // p_ must still be at the start of the value, so this has to be called before expression() reads
  // it.
  if (symbol.type != "CHARACTER*(*)" || p_ >= end_ || !quoted(p_)) return;
  const char quote = s_[p_];
  if (quote != '\'' && quote != '"') return;
  std::size_t q = p_;
  while (q < end_ && quoted(q)) ++q;
  // More text after the constant, as in 'A'//'B', means that the value is not that constant alone,
  // and the type keeps its "*(*)".
  if (q < end_ && !at(q, ',') && !at(q, ')')) return;
  int length = 0;
  for (std::size_t i = p_ + 1; i + 1 < q; ++i) {
    if (s_[i] == quote) ++i;  // a doubled quote stands for one
    ++length;
  }
  symbol.type = "CHARACTER*" + std::to_string(length);
}

// DATA list /values/ [,] list /values/ ...
void StatementAnalyser::Parser::dataStatement() {
  while (!atEnd()) {
    // Reads the names to be set, up to the slash that opens their values; the outer loop then
    // repeats for the next pair of lists.
    while (!atEnd() && !at('/')) {
      if (at('(')) {
        // An implied DO: (A(I), I = 1, 10)
        const std::size_t close = closing(p_);
        ++p_;
        ioList(Role::Initialized);
        jumpTo(std::min(close + 1, end_));
      } else if (nameStart(p_)) {
        primary(Role::Initialized);
      } else {
        expression();
        // expression() may stop on a character that is not a separator here, such as ")"; passing
        // it keeps the loop moving.
        if (!at(',') && !at('/')) ++p_;
      }
      skip(',');
    }
    if (atEnd()) break;
    ++p_;
    dataValues();
    skip('/');
    skip(',');
  }
}

// The values of DATA: constants, named constants, repeats (10*0.0, N*1), signs,
// complex constants.
void StatementAnalyser::Parser::dataValues() {
  // Stops at the closing slash and leaves it to the caller. A repeat such as 10*0.0 is read as a
  // constant, an operator and a constant.
  while (!atEnd() && !at('/')) {
    const std::size_t before = p_;
    expression(true);
    skip(',');
    // If nothing was read, one character is passed, so the loop cannot run for ever on something
    // that expression() refuses.
    if (p_ == before) ++p_;
  }
}

// COMMON /A/ X, Y //Z, and SAVE /A/, X.
void StatementAnalyser::Parser::commonStatement(bool save) {
  // block holds the name between the last pair of slashes and applies to each name until the next
  // pair. For SAVE the block itself is marked instead, and plain names are marked one by one.
  std::string block;
  bool blockNamed = false;
  while (!atEnd()) {
    if (at('/')) {
      ++p_;
      std::size_t q = nameEnd(p_);
      block = text(p_, q);
      blockNamed = true;
      if (q > p_) {
        emit(p_, q, Role::Declared);
        // In "//" the name is empty, so no symbol is made for blank COMMON.
        Symbol& symbol = a_.symbol("/" + block + "/");
        symbol.commonBlock = true;
        if (save) symbol.saved = true;
      }
      p_ = q;
      skip('/');
      skip(',');
      continue;
    }
    if (!nameStart(p_)) {
      stray();
      continue;
    }
    const std::size_t to = nameEnd(p_);
    emit(p_, to, Role::Declared);
    Symbol* symbol = note(p_, to);
    p_ = to;
    if (symbol != nullptr) {
      if (save) {
        symbol->saved = true;
      } else {
        // Names before any slash, or after "//", are in blank COMMON, which is stored as a space
        // by the next step.
        symbol->common = blockNamed ? block : std::string();
        if (symbol->common.empty()) symbol->common = " ";
      }
    }
    // COMMON may give the bounds as well: COMMON X(10) makes X an array.
    if (at('(')) bounds(symbol);
    skip(',');
  }
}

// Names separated by commas, each declared (EXTERNAL, INTRINSIC ...).
void StatementAnalyser::Parser::nameList(Role role, bool Symbol::*flag) {
  // flag selects which member of Symbol to set for each name, so one method serves EXTERNAL and
  // INTRINSIC. INTENT passes a null pointer and only has its names recorded.
  if (startsWith(p_, "::")) p_ += 2;
  while (nameStart(p_)) {
    const std::size_t q = nameEnd(p_);
    emit(p_, q, role);
    Symbol* symbol = note(p_, q);
    if (symbol != nullptr && flag != nullptr) symbol->*flag = true;
    p_ = q;
    if (at('(')) bounds(symbol);
    if (!at(',')) break;
    ++p_;
  }
  rest(Role::Unknown);
}

// The control list of READ, WRITE, OPEN ...: UNIT=, FMT=, ERR=, END=, IOSTAT= ...,
// the unit and the format first without their keywords.
void StatementAnalyser::Parser::control(StatementKind kind) {
  // p_ must be at the opening parenthesis. The place of the closing one is kept, so that the
  // parser can go on after the list even when an item was not understood.
  const std::size_t close = closing(p_);
  ++p_;
  int position = 0;
  while (p_ < close) {
    std::string_view specifier;
    const std::size_t q = nameEnd(p_);
    // A single "=" after a name makes it a specifier; with "==" the name begins a comparison and
    // is read as a value.
    if (q > p_ && at(q, '=') && !at(q + 1, '=')) {
      specifier = text(p_, q);
      keyword(q - p_);
      ++p_;
    } else if (position == 0) {
      specifier = "UNIT";
    } else if (position == 1 && (kind == StatementKind::Read || kind == StatementKind::Write)) {
      specifier = "FMT";
    }
    // Items with a keyword count too, so only an item that really stands second can be the format
    // without its FMT=.
    ++position;
    // A number is a label only in these places: in READ (5,10,END=20) the 5 is a constant, while
    // 10 and 20 are labels.
    const bool isLabel = !atEnd() && isDigit(s_[p_]) && !quoted(p_) &&
                         (specifier == "FMT" || specifier == "ERR" || specifier == "END" ||
                          specifier == "EOR");
    if (isLabel) {
      label();
    } else if (specifier == "UNIT" && kind == StatementKind::Write && nameStart(p_)) {
      item(Role::Set);  // an internal file
    } else if (specifier == "IOSTAT" || specifier == "IOMSG" || specifier == "SIZE" ||
               (kind == StatementKind::Inquire &&
                std::find(INQUIRE_RESULTS.begin(), INQUIRE_RESULTS.end(), specifier) !=
                    INQUIRE_RESULTS.end())) {
      // These specifiers hand a value back to the program, so IOSTAT=IOS sets IOS.
      item(Role::Set);
    } else {
      expression();
    }
    if (at('\'')) {
      // READ (1'N): the record after the unit.
      ++p_;
      expression();
    }
    if (!at(',')) break;
    ++p_;
  }
  jumpTo(std::min(close + 1, end_));
}

// The items of an input or output list; an implied DO (X(I), I = 1, N) sets its variable.
void StatementAnalyser::Parser::ioList(Role role) {
  // Stops before a ")" so that it can call itself for an implied DO, and before a "/" because DATA
  // uses it for its lists of names.
  while (!atEnd() && !at(')') && !at('/')) {
    if (at('(') && complexEnd(p_) == p_) {
      const std::size_t close = closing(p_);
      // An "=" directly inside the parentheses marks an implied DO. Without one, (A+B) is an
      // ordinary expression.
      const std::size_t equals = topLevel(p_ + 1, close, '=');
      if (equals != std::string::npos) {
        ++p_;
        ioList(role);
        jumpTo(std::min(close + 1, end_));
      } else {
        expression();
      }
    } else if (nameStart(p_) && at(nameEnd(p_), '=') && !at(nameEnd(p_) + 1, '=')) {
      // The implied DO's variable and its bounds.
      primary(Role::Set);
      expression();
      while (at(',')) {
        ++p_;
        expression();
      }
      // The bounds come last in an implied DO, so this level of the list is complete.
      return;
    } else {
      item(role);
    }
    if (!at(',')) break;
    ++p_;
  }
}

StatementKind StatementAnalyser::Parser::io(StatementKind kind) {
  a_.executableSeen_ = true;
  if (at('(')) {
    // With parentheses the unit and format are read as a control list; without them the branch
    // below takes them as the first item.
    control(kind);
  } else if (kind != StatementKind::Write) {
    // READ f, list / PRINT f, list / REWIND u
    if (kind == StatementKind::Read || kind == StatementKind::Print) {
      // A number after READ or PRINT is the label of a FORMAT statement. Otherwise the format is
      // "*", a constant or a variable.
      if (!atEnd() && isDigit(s_[p_]) && !quoted(p_)) {
        label();
      } else {
        expression();
      }
      skip(',');
    } else {
      expression();
    }
  }
  skip(',');
  // Only READ stores into the items of its list; the other statements that come here use their
  // values.
  ioList(kind == StatementKind::Read ? Role::Set : Role::Used);
  rest(Role::Unknown);
  return kind;
}

void StatementAnalyser::Parser::format() {
  // FORMAT (...): its descriptors are keywords, its strings constants.
  while (!atEnd()) {
    if (quoted(p_)) {
      std::size_t q = p_;
      while (q < end_ && quoted(q)) ++q;
      emit(p_, q, Role::Constant);
      p_ = q;
    } else if (isNameCharacter(s_[p_]) || s_[p_] == '.') {
      // The period counts as part of the word here, so that F10.3 stays one descriptor. Commas,
      // slashes and parentheses leave no reference.
      std::size_t q = p_;
      while (q < end_ && !quoted(q) && (isNameCharacter(s_[q]) || s_[q] == '.')) ++q;
      emit(p_, q, Role::Keyword);
      p_ = q;
    } else {
      ++p_;
    }
  }
}

// p_ must be before the end, since the choice is made by the character there. The tests compare
// beginnings, so a longer word has to be tried before a shorter one that starts it.
StatementKind StatementAnalyser::Parser::keywordStatement() {
  const auto word = [&](std::string_view keyword) { return startsWith(p_, keyword); };
  const auto executable = [&] { a_.executableSeen_ = true; };
  const auto type = [&](std::string_view name) {
    return typeStatement(name.size(), false);
  };
  // Records the prefix and starts over on what follows, so RECURSIVE INTEGER FUNCTION F(N) reaches
  // the type statement and then the FUNCTION.
  const auto prefix = [&](std::string_view name) {
    keyword(name.size());
    return keywordStatement();
  };
  // The type statements and the prefixes of a FUNCTION first, then the other
  // statements, by the first letter.
  switch (s_[p_]) {
    case 'B':
      if (word("BYTE")) return type("BYTE");
      break;
    case 'C':
      if (word("CHARACTER")) return type("CHARACTER");
      if (word("COMPLEX")) return type("COMPLEX");
      break;
    case 'D':
      // Must be tried before DO in the second switch, which would accept any statement that begins
      // with those two letters.
      if (word("DOUBLEPRECISION")) return type("DOUBLEPRECISION");
      if (word("DOUBLECOMPLEX")) return type("DOUBLECOMPLEX");
      break;
    case 'E':
      if (word("ELEMENTAL")) return prefix("ELEMENTAL");
      break;
    case 'I':
      if (word("INTEGER")) return type("INTEGER");
      break;
    case 'L':
      if (word("LOGICAL")) return type("LOGICAL");
      break;
    case 'P':
      if (word("PURE")) return prefix("PURE");
      break;
    case 'R':
      if (word("REAL")) return type("REAL");
      if (word("RECURSIVE")) return prefix("RECURSIVE");
      break;
    default:
      break;
  }
  switch (s_[p_]) {
    case 'A':
      if (word("ASSIGN")) {
        executable();
        keyword(6);
        label();
        if (word("TO")) keyword(2);
        if (nameStart(p_)) primary(Role::Set);
        rest(Role::Unknown);
        return StatementKind::Assign;
      }
      break;
    case 'B':
      if (word("BLOCKDATA")) {
        keyword(9);
        if (atEnd()) {
          // A BLOCK DATA without a name still gets a symbol, with an empty name, marked as the
          // unit. endUnit() leaves it out of the list of names.
          a_.symbol("").isUnit = true;
          return StatementKind::BlockData;
        }
        return unitStatement(StatementKind::BlockData, 0, {});
      }
      if (word("BACKSPACE")) {
        keyword(9);
        return io(StatementKind::Backspace);
      }
      break;
    case 'C':
      if (word("CALL")) {
        executable();
        keyword(4);
        // Without a name this is no CALL that can be read: the rest becomes words of no known kind
        // and the statement is unknown.
        if (!nameStart(p_)) break;
        const std::size_t q = nameEnd(p_);
        emit(p_, q, Role::Called);
        if (Symbol* symbol = note(p_, q)) symbol->subroutineCalled = true;
        p_ = q;
        if (at('(')) {
          ++p_;
          // An empty list, CALL S(), has no item to read.
          if (!at(')')) list(Role::Argument, true);
          skip(')');
        }
        rest(Role::Unknown);
        return StatementKind::Call;
      }
      if (word("COMMON")) {
        keyword(6);
        commonStatement(false);
        return StatementKind::Common;
      }
      // The word has to be the whole statement, so a longer name that begins with it does not
      // count.
      if (word("CONTAINS") && p_ + 8 == end_) {
        keyword(8);
        if (!a_.contains_ && a_.interfaceDepth_ == 0) {
          a_.contains_ = true;
          // The raised depth makes note() ignore the names inside internal procedures and keeps
          // their END statements from ending the unit.
          a_.interfaceDepth_ = 1;
        }
        return StatementKind::Contains;
      }
      if (word("CONTINUE")) {
        executable();
        keyword(8);
        return StatementKind::Continue;
      }
      if (word("CLOSE")) {
        keyword(5);
        return io(StatementKind::Close);
      }
      if (word("CYCLE")) {
        keyword(5);
        return StatementKind::Cycle;
      }
      break;
    case 'D':
      if (word("DIMENSION")) {
        keyword(9);
        entities({}, Role::Declared, false);
        return StatementKind::Dimension;
      }
      if (word("DATA")) {
        keyword(4);
        dataStatement();
        return StatementKind::Data;
      }
      // Covers DO WHILE (...) as well as DO 10 WHILE (...) with or without a comma. It comes
      // before the plain DO, which would match as well.
      if (word("DOWHILE") || (word("DO") && nameStart(p_ + 2) == false && isDigit(s_[p_ + 2]) &&
                              (startsWith(digitsEnd(p_ + 2), "WHILE") ||
                               startsWith(digitsEnd(p_ + 2), ",WHILE")))) {
        executable();
        keyword(2);
        label();
        skip(',');
        keyword(5);
        expression();
        rest(Role::Unknown);
        return StatementKind::DoWhile;
      }
      // A loop with a variable was already recognized by its "=" in statement(), so only the forms
      // without loop control get here.
      if (word("DO")) {
        executable();
        keyword(2);
        label();  // DO 10 with no loop control, or a plain DO
        rest(Role::Unknown);
        return StatementKind::Do;
      }
      break;
    case 'E':
      if (word("ENDIF") || word("ENDDO")) {
        keyword(3);
        keyword(2);
        rest(Role::Unknown);
        return s_[p_ - 2] == 'I' ? StatementKind::EndIf : StatementKind::EndDo;
      }
      if (word("ENDINTERFACE")) {
        keyword(3);
        keyword(9);
        // The test keeps an END INTERFACE without its INTERFACE from taking the depth below 0.
        if (a_.interfaceDepth_ > 0) --a_.interfaceDepth_;
        rest(Role::Unknown);
        return StatementKind::EndInterface;
      }
      if (word("ENDFILE")) {
        keyword(7);
        return io(StatementKind::Endfile);
      }
      // Tried after END IF, END DO, END INTERFACE and ENDFILE, since they all begin with these
      // letters.
      if (word("END")) {
        keyword(3);
        // At depth 1 after CONTAINS, an END closes the open internal procedure if there is one. If
        // none is open it closes the unit, and setting the depth to 0 lets completeStatement()
        // call endUnit(). At depth 2 it only closes an interface body, and nothing changes.
        if (a_.contains_ && a_.interfaceDepth_ == 1) {
          // The end of an internal procedure, or of the unit that contains them.
          if (a_.internalOpen_) {
            a_.internalOpen_ = false;
          } else {
            a_.contains_ = false;
            a_.interfaceDepth_ = 0;
          }
        }
        for (const std::string_view unit : UNIT_WORDS) {
          if (word(unit)) keyword(unit.size());
        }
        rest(Role::Used);
        return StatementKind::End;
      }
      if (word("ENTRY")) return unitStatement(StatementKind::Entry, 5, {});
      if (word("EQUIVALENCE")) {
        keyword(11);
        // Each parenthesized list is one set of names sharing storage.
        std::int32_t first = -1;
        // first is the index of the first name in the current set, and each later name is joined
        // to it. With (A,B),(C,D), B joins A, the next "(" sets first back to -1, and D joins C.
        while (!atEnd()) {
          if (nameStart(p_)) {
            const std::size_t q = nameEnd(p_);
            if (Symbol* symbol = note(p_, q)) {
              symbol->equivalenced = true;
              // The slot leads to the index of the symbol in symbols_, which is what the
              // equivalence links hold.
              const std::int32_t index = a_.slots_[symbol->slot];
              if (first < 0) {
                first = index;
              } else {
                joinEquivalent(a_.symbols_, first, index);
              }
            }
            std::size_t after = 0;
            designator(p_, after);
            emit(p_, q, Role::Declared);
            p_ = q;
            // Parentheses after a name are subscripts or a substring and are read here, so they
            // never reach the test below that starts a new set.
            while (at('(')) {
              ++p_;
              list(Role::Used, false);
              skip(')');
            }
          } else {
            if (at('(')) first = -1;
            stray();
          }
        }
        return StatementKind::Equivalence;
      }
      if (word("EXTERNAL")) {
        keyword(8);
        nameList(Role::Declared, &Symbol::external);
        return StatementKind::External;
      }
      // Has to precede ELSE, which matches the same beginning.
      if (word("ELSEIF")) {
        // Taken in two steps so that ELSE and IF are recorded as two keywords, like GO and TO or
        // END and IF elsewhere.
        keyword(4);
        keyword(2);
        skip('(');
        expression();
        skip(')');
        if (word("THEN")) keyword(4);
        rest(Role::Unknown);
        return StatementKind::ElseIf;
      }
      if (word("ELSE")) {
        keyword(4);
        rest(Role::Unknown);
        return StatementKind::Else;
      }
      if (word("EXIT")) {
        keyword(4);
        return StatementKind::Exit;
      }
      break;
    case 'F':
      if (word("FUNCTION")) return unitStatement(StatementKind::Function, 8, {});
      if (word("FORMAT") && at(p_ + 6, '(')) {
        keyword(6);
        format();
        return StatementKind::Format;
      }
      break;
    case 'G':
      if (word("GOTO")) {
        executable();
        keyword(2);
        keyword(2);
        // A parenthesis straight after GO TO opens the labels of a computed GO TO; the expression
        // that selects one follows the list.
        if (at('(')) {
          labelList();
          skip(',');
          expression();
          return StatementKind::ComputedGoTo;
        }
        if (nameStart(p_)) {
          // GO TO K (10, 20): the list of labels follows the name, a comma or none
          // between them, and is no argument list.
          const std::size_t q = nameEnd(p_);
          emit(p_, q, Role::Used);
          note(p_, q);
          p_ = q;
          skip(',');
          labelList();
          return StatementKind::AssignedGoTo;
        }
        label();
        rest(Role::Unknown);
        return StatementKind::GoTo;
      }
      break;
    case 'I':
      if (word("IF(")) return ifStatement();
      if (word("IMPLICIT")) {
        keyword(8);
        if (word("NONE")) {
          keyword(4);
          // Inside an interface body or an internal procedure it is theirs.
          if (a_.interfaceDepth_ == 0) {
            // With no type for any letter, endUnit() leaves undeclared names without one instead
            // of giving them INTEGER or REAL.
            for (std::string& type : a_.implicit_) type.clear();
          }
          return StatementKind::Implicit;
        }
        while (!atEnd()) {
          // Each turn reads one type with its letters, as in IMPLICIT REAL*8 (A-H), INTEGER (I-N),
          // and the loop ends at the first word that is no type.
          std::size_t t = 0;
          while (t < TYPE_NAMES.size() && !word(TYPE_NAMES[t])) ++t;
          if (t == TYPE_NAMES.size()) break;
          typeStatement(TYPE_NAMES[t].size(), true);
          skip(',');
        }
        rest(Role::Unknown);
        return StatementKind::Implicit;
      }
      if (word("INTRINSIC")) {
        keyword(9);
        nameList(Role::Declared, &Symbol::intrinsic);
        return StatementKind::Intrinsic;
      }
      if (word("INTENT(")) {
        keyword(6);
        const std::size_t close = closing(p_);
        ++p_;
        keywordsUpTo(close);
        jumpTo(std::min(close + 1, end_));
        nameList(Role::Declared, nullptr);
        return StatementKind::Intent;
      }
      if (word("INTERFACE")) {
        keyword(9);
        ++a_.interfaceDepth_;
        rest(Role::Declared);
        return StatementKind::Interface;
      }
      if (word("INQUIRE")) {
        keyword(7);
        return io(StatementKind::Inquire);
      }
      // A character constant must follow directly; otherwise the word does not make an INCLUDE and
      // the statement is treated as unknown.
      if (word("INCLUDE") && p_ + 7 < end_ && quoted(p_ + 7)) {
        keyword(7);
        rest(Role::Unknown);
        return StatementKind::Include;
      }
      break;
    case 'N':
      if (word("NAMELIST")) {
        keyword(8);
        // One statement may define several groups: /G/ A, B /H/ C. The comma after a name is
        // optional, so one before the next slash is passed too.
        while (at('/')) {
          ++p_;
          const std::size_t q = nameEnd(p_);
          if (q == p_) break;
          emit(p_, q, Role::Declared);
          if (Symbol* group = note(p_, q)) group->namelistGroup = true;
          p_ = q;
          skip('/');
          while (nameStart(p_)) {
            const std::size_t r = nameEnd(p_);
            emit(p_, r, Role::Declared);
            note(p_, r);
            p_ = r;
            skip(',');
          }
        }
        rest(Role::Unknown);
        return StatementKind::Namelist;
      }
      break;
    case 'O':
      if (word("OPEN")) {
        keyword(4);
        return io(StatementKind::Open);
      }
      break;
    case 'P':
      if (word("PARAMETER(")) {
        keyword(9);
        ++p_;
        while (nameStart(p_)) {
          const std::size_t q = nameEnd(p_);
          emit(p_, q, Role::Initialized);
          Symbol* symbol = note(p_, q);
          if (symbol != nullptr) symbol->parameter = true;
          p_ = q;
          if (at('=')) {
            emit(p_, p_ + 1, Role::Operator);
            ++p_;
          }
          // Comes after the "=" and before the value is read, since the length is taken from the
          // characters at p_.
          if (symbol != nullptr) assumedLength(*symbol);
          expression();
          if (!at(',')) break;
          ++p_;
        }
        skip(')');
        rest(Role::Unknown);
        return StatementKind::Parameter;
      }
      if (word("PRINT")) {
        keyword(5);
        return io(StatementKind::Print);
      }
      if (word("PROGRAM")) return unitStatement(StatementKind::Program, 7, {});
      if (word("PAUSE")) {
        executable();
        keyword(5);
        expression();
        return StatementKind::Pause;
      }
      if (word("PROCEDURE")) {
        // PROCEDURE(IFACE) :: F: F is an external procedure with the interface (and
        // so the type) of IFACE.
        keyword(9);
        std::string type;
        if (at('(')) {
          ++p_;
          if (nameStart(p_)) {
            // Only looks at the name, without moving on: the list that follows records it. An
            // interface not yet declared gives no type.
            if (const Symbol* interface = known(p_, nameEnd(p_))) type = interface->type;
          }
          list(Role::Used, false);
          skip(')');
        }
        entities(type, Role::Declared, false, true);
        return StatementKind::Procedure;
      }
      break;
    case 'R':
      if (word("RETURN")) {
        executable();
        keyword(6);
        expression();
        return StatementKind::Return;
      }
      if (word("READ")) {
        keyword(4);
        return io(StatementKind::Read);
      }
      if (word("REWIND")) {
        keyword(6);
        return io(StatementKind::Rewind);
      }
      break;
    case 'S':
      if (word("SUBROUTINE")) return unitStatement(StatementKind::Subroutine, 10, {});
      if (word("SAVE")) {
        keyword(4);
        // A bare SAVE covers the whole unit. commonStatement() then has nothing left to read.
        if (atEnd()) a_.saveAll_ = true;
        commonStatement(true);
        return StatementKind::Save;
      }
      if (word("STOP")) {
        executable();
        keyword(4);
        expression();
        return StatementKind::Stop;
      }
      break;
    case 'W':
      if (word("WRITE")) {
        keyword(5);
        return io(StatementKind::Write);
      }
      break;
    default:
      break;
  }
  // Reached when no keyword matches or a branch gives up with break; the words are kept, so they
  // still appear among the references.
  rest(Role::Unknown);
  return StatementKind::Unknown;
}

namespace {

// The types of names by the first letter when no IMPLICIT statement says otherwise.
void defaultImplicit(std::string (&implicit)[26]) {
  for (int letter = 0; letter < 26; ++letter) {
    implicit[letter] = letter >= 'I' - 'A' && letter <= 'N' - 'A' ? "INTEGER" : "REAL";
  }
}

}  // namespace

// The number of slots must be a power of two, because find() turns a hash into a slot with size -
// 1 as a mask; symbol() only ever doubles it. A slot of -1 is empty.
StatementAnalyser::StatementAnalyser(AnalysisSink& sink, int lastColumn)
    : sink_(sink), lastColumn_(lastColumn), slots_(256, -1) {
  defaultImplicit(implicit_);
}

// Defined here, not in the header, because destroying the owned symbols needs the complete Symbol,
// which only this file defines.
StatementAnalyser::~StatementAnalyser() = default;

StatementAnalyser::Symbol* StatementAnalyser::find(std::string_view name, std::uint32_t hash,
                                                    std::size_t& slot) {
  // Starts at the slot given by the low bits of the hash and goes on to the next until it meets
  // the name or an empty slot. slot then says where the name is, or where it would go. The table
  // is at most half full, so an empty slot is always met.
  const std::size_t mask = slots_.size() - 1;
  for (slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::int32_t index = slots_[slot];
    if (index < 0) return nullptr;
    Symbol& symbol = *symbols_[static_cast<std::size_t>(index)];
    // Comparing the sizes first is required by sameName(), and it also rejects most other names
    // quickly.
    if (symbol.nameSize == name.size() && sameName(names_.data() + symbol.nameStart, name)) {
      return &symbol;
    }
  }
}

std::string_view StatementAnalyser::nameOf(const Symbol& symbol) const {
  // The view holds only until names_ grows again, so it must not be kept across a call of symbol()
  // that adds a name.
  return {names_.data() + symbol.nameStart, symbol.nameSize};
}

StatementAnalyser::Symbol& StatementAnalyser::symbol(std::string_view name) {
  const std::uint32_t hash = hashName(name);
  std::size_t slot = 0;
  if (Symbol* found = find(name, hash, slot)) return *found;
  // With 256 slots, 128 names still fit; the next one gives 2 * 129 = 258 and doubles the table to
  // 512.
  if (2 * (symbolCount_ + 1) > slots_.size()) {
    // At most half full: twice the slots, every name in its new place.
    slots_.assign(2 * slots_.size(), -1);
    for (std::size_t i = 0; i < symbolCount_; ++i) {
      Symbol& old = *symbols_[i];
      const std::string_view oldName = nameOf(old);
      // Called only for its slot: the name is not in the emptied table yet, so the search ends on
      // the free place where it belongs.
      find(oldName, hashName(oldName), old.slot);
      slots_[old.slot] = static_cast<std::int32_t>(i);
    }
    // The slot found before belongs to the smaller table, so the place of the new name has to be
    // searched again.
    find(name, hash, slot);
  }
  // Symbols from earlier units are used again, so a new one is allocated only when a unit has more
  // names than any unit before it.
  if (symbolCount_ == symbols_.size()) symbols_.push_back(std::make_unique<Symbol>());
  Symbol& symbol = *symbols_[symbolCount_];
  symbol.reset();
  symbol.nameStart = static_cast<std::uint32_t>(names_.size());
  symbol.nameSize = static_cast<std::uint32_t>(name.size());
  symbol.slot = slot;
  symbol.number = static_cast<std::int32_t>(symbolCount_);
  names_.append(name);
  slots_[slot] = static_cast<std::int32_t>(symbolCount_++);
  return symbol;
}

void StatementAnalyser::completeStatement() {
  open_ = false;
  // label_ is -1 when there is no label, so an empty statement without one reports nothing.
  if (size_ == 0 && label_ == -1) return;
  referenceCount_ = 0;
  // The next statement may have its text at the same address. Without this, emit() could link a
  // word to the symbol looked up in the statement before.
  lookedUp_ = nullptr;
  lookedUpSize_ = 0;
  unitOpen_ = true;
  if (label_ != -1) {
    // A negative value other than -1 means that the label field holds something that is no label;
    // its text is recorded as unknown.
    const Role role = label_ >= 0 ? Role::LabelDefined : Role::Unknown;
    if (label_ >= 0 && labelText_.size() < 6) labels_.push_back(-label_ - 1);
    // Written without emit(), as the label has its own column and length and is not among the
    // significant characters.
    addReference() = {labelText_, role, lines_[0].file, lines_[0].fileLine, labelColumn_,
                      labelLength_};
  }
  Parser parser(*this);
  const StatementKind kind = parser.statement(0);
  parser.leftOver();
  if (size_ != 0) ++statementsInUnit_;
  // The span points into references_, which the next statement fills again, so the sink has to
  // copy whatever it wants to keep.
  sink_.statement({kind, label_ >= 0 ? label_ : -1, lines_[0].file, lines_[0].fileLine,
                   std::span<const Reference>(references_.data(), referenceCount_)});
  // At a greater depth the END closes only an interface body or an internal procedure, and the
  // unit goes on.
  if (kind == StatementKind::End && interfaceDepth_ == 0) endUnit();
}

// Turns what was gathered about the unit into its list of names, hands it to the sink and clears
// the state for the next unit. The passes depend on their order: COMMON blocks are spread through
// equivalence sets before classes and attributes are worked out.
void StatementAnalyser::endUnit() {
  unitNames_.clear();
  labelNames_.clear();
  // Sorted by the number alone: -11, the definition of 10, stands beside 10, a reference to it, so
  // the loop below sees them as neighbours.
  std::sort(labels_.begin(), labels_.end(), [](int x, int y) {
    const int a = x < 0 ? -x - 1 : x;
    const int b = y < 0 ? -y - 1 : y;
    return a < b;
  });
  labelNames_.reserve(labels_.size());
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const int number = labels_[i] < 0 ? -labels_[i] - 1 : labels_[i];
    const int previous = i == 0 ? -1 : (labels_[i - 1] < 0 ? -labels_[i - 1] - 1 : labels_[i - 1]);
    // Equal numbers are adjacent after the sort, so a label that is defined once and used five
    // times is listed once.
    if (i == 0 || number != previous) labelNames_.push_back(std::to_string(number));
  }
  // Needed before the names are classified, because an ENTRY has a type only when the unit is a
  // function.
  bool functionUnit = false;
  for (std::size_t i = 0; i < symbolCount_; ++i) {
    const Symbol& symbol = *symbols_[i];
    functionUnit = functionUnit || (symbol.isUnit && symbol.unitClass == NameClass::Function);
  }
  // A name equivalenced with a COMMON member is in that COMMON block: its storage
  // extends the block's.
  for (std::size_t i = 0; i < symbolCount_; ++i) {
    const Symbol& symbol = *symbols_[i];
    if (!symbol.equivalenced || symbol.common.empty()) continue;
    Symbol& root = *symbols_[static_cast<std::size_t>(
        equivalenceRoot(symbols_, static_cast<std::int32_t>(i)))];
    // The first member in COMMON, in the order the names were met, stands for the whole set.
    if (root.commonMember < 0) root.commonMember = static_cast<std::int32_t>(i);
  }
  for (std::size_t i = 0; i < symbolCount_; ++i) {
    Symbol& symbol = *symbols_[i];
    if (!symbol.equivalenced || !symbol.common.empty()) continue;
    const Symbol& root = *symbols_[static_cast<std::size_t>(
        equivalenceRoot(symbols_, static_cast<std::int32_t>(i)))];
    // Needs its own loop, since the member in COMMON may have been met after the others. With
    // COMMON /A/ X and EQUIVALENCE (X, Y), the root remembers X, and Y takes "A" from it here.
    if (root.commonMember >= 0) {
      symbol.common = symbols_[static_cast<std::size_t>(root.commonMember)]->common;
    }
  }
  for (std::size_t i = 0; i < symbolCount_; ++i) {
    Symbol& symbol = *symbols_[i];
    const std::string_view key = nameOf(symbol);
    if (key.empty()) continue;
    NameClass nameClass = NameClass::Variable;
    // Several flags may be set at once, and the first test that holds decides. A dimensioned name
    // counts as an array before any call is considered, and a statement function is not reported
    // as an ordinary function although it is called.
    if (symbol.commonBlock) {
      nameClass = NameClass::CommonBlock;
    } else if (symbol.isUnit) {
      nameClass = symbol.unitClass;
    } else if (symbol.entry) {
      nameClass = NameClass::Entry;
    } else if (symbol.namelistGroup) {
      nameClass = NameClass::NamelistGroup;
    } else if (symbol.parameter) {
      nameClass = NameClass::NamedConstant;
    } else if (symbol.statementFunction) {
      nameClass = NameClass::StatementFunction;
    } else if (!symbol.bounds.empty()) {
      nameClass = NameClass::Array;
    } else if (symbol.subroutineCalled) {
      nameClass = NameClass::Subroutine;
    } else if (symbol.functionCalled || symbol.intrinsic) {
      // A name of an intrinsic counts as one only while it is neither declared EXTERNAL nor a
      // dummy argument; either of those means the program supplies its own.
      nameClass = symbol.intrinsic || (symbol.intrinsicNamed(key) && !symbol.external && !symbol.dummy)
                      ? NameClass::IntrinsicFunction
                      : NameClass::Function;
    } else if (symbol.external) {
      // Declared EXTERNAL but never called here, for example only passed on. A declared type is
      // then the only sign that it is a function.
      nameClass = symbol.type.empty() ? NameClass::Subroutine : NameClass::Function;
    }
    bool implicitType = false;
    std::string_view type = symbol.type;
    const bool typed = nameClass == NameClass::Variable || nameClass == NameClass::Array ||
                       nameClass == NameClass::NamedConstant ||
                       nameClass == NameClass::Function ||
                       nameClass == NameClass::StatementFunction ||
                       (nameClass == NameClass::Entry && functionUnit);
    // Classes such as subroutines and COMMON blocks show no type, even if one was declared. An
    // intrinsic keeps a declared type but gets none from its first letter.
    if (!typed && nameClass != NameClass::IntrinsicFunction) type = {};
    if (type.empty() && typed && isLetter(key[0])) {
      type = implicit_[upper(key[0]) - 'A'];
      // After IMPLICIT NONE the entry is empty, so the name has no type and is not marked as
      // implicitly typed.
      implicitType = !type.empty();
    }
    symbol.attributes.clear();
    if (symbol.dummy) symbol.attributes.emplace_back("dummy");
    if (!symbol.common.empty()) {
      // The single space that stands for blank COMMON is taken out again, which gives "in COMMON
      // //".
      symbol.attributes.push_back("in COMMON /" + (symbol.common == " " ? "" : symbol.common) + "/");
    }
    if (symbol.external && !symbol.isUnit) symbol.attributes.emplace_back("external");
    // A bare SAVE applies to the unit's own variables and arrays and to its COMMON blocks. Dummy
    // arguments and the members of COMMON are left out, since their storage is not the unit's own.
    const bool local = !symbol.dummy && symbol.common.empty() &&
                       (nameClass == NameClass::Variable || nameClass == NameClass::Array);
    if (symbol.saved || (saveAll_ && (local || nameClass == NameClass::CommonBlock))) {
      symbol.attributes.emplace_back("saved");
    }
    if (symbol.equivalenced) symbol.attributes.emplace_back("equivalenced");
    if (nameClass == NameClass::Array) symbol.attributes.push_back(symbol.bounds);
    std::string_view name = key;
    // Removes the slashes of the key, so "/A/" is reported as "A".
    if (symbol.commonBlock) name = name.substr(1, name.size() - 2);
    unitNames_.push_back({name, nameClass, type, implicitType, symbol.attributes});
  }
  // Ordered by bytes, a shorter name before a longer one that begins with it. The class decides
  // last, because a COMMON block A and a variable A have equal names once the slashes are gone,
  // and std::sort does not keep equal elements in order.
  std::sort(unitNames_.begin(), unitNames_.end(), [](const UnitName& x, const UnitName& y) {
    const std::size_t common = std::min(x.name.size(), y.name.size());
    for (std::size_t i = 0; i < common; ++i) {
      if (x.name[i] != y.name[i]) {
        return static_cast<unsigned char>(x.name[i]) < static_cast<unsigned char>(y.name[i]);
      }
    }
    if (x.name.size() != y.name.size()) return x.name.size() < y.name.size();
    return x.nameClass < y.nameClass;
  });
  // The labels after the names, in the numeric order they were sorted in.
  for (const std::string& label : labelNames_) {
    unitNames_.push_back({label, NameClass::Label, {}, false, {}});
  }
  // Comes before the clearing below, because the names and types were taken as views of names_,
  // the symbols and implicit_.
  sink_.unitEnded(unitNames_);
  // Empties only the slots in use, which costs less than filling a large table again for a small
  // unit. It must run before symbolCount_ is set to 0.
  for (std::size_t i = 0; i < symbolCount_; ++i) slots_[symbols_[i]->slot] = -1;
  // The Symbol objects stay in symbols_ for the next unit; symbol() resets each one when it is
  // taken again.
  symbolCount_ = 0;
  names_.clear();
  labels_.clear();
  unitOpen_ = false;
  executableSeen_ = false;
  saveAll_ = false;
  interfaceDepth_ = 0;
  contains_ = false;
  internalOpen_ = false;
  statementsInUnit_ = 0;
  // An IMPLICIT statement holds for its own unit only, so the next one starts from the standard
  // letters again.
  defaultImplicit(implicit_);
}

}  // namespace fxref::analyser
