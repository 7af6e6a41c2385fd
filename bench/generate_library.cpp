// Fixed-form FORTRAN as the large numerical libraries write it: one routine after
// another, each behind a long block of documentation with "*" in column 1; the
// declarations grouped under ".. Scalar Arguments .." rulers, names in column 26 and
// long lists continued with "$" in column 6; the arguments checked one by one in an
// IF ... ELSE IF chain; block IF closed by END IF, DO loops closed by END DO or by a
// labelled CONTINUE; calls whose arguments run over several lines; mixed-case prose in
// the comments; upper-case code and LF line ends. The bytes depend on nothing but the
// size asked for.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "generate.h"
#include "random.h"

namespace fxref::bench {
namespace {

// Every call of generateLibraryFortran starts its Random from this one value, so the text repeats
// from run to run. Another value here would change which routines are written from the first one
// on.
constexpr std::uint64_t SEED = 0x1992'0229'0000'0003;
constexpr std::size_t LAST_COLUMN = 72;
constexpr std::size_t NAME_COLUMN = 26;  // the names of a declaration start here
constexpr int MIN_STATEMENTS = 10;
// The budget of a body is drawn evenly on a logarithmic scale between the two limits, so short
// routines are as common as long ones: a draw of 0.5 gives the square root of 10 * 400, about 63,
// not 205. Documentation, declarations and argument checks come on top of it.
constexpr int MAX_STATEMENTS = 400;
// DO loops and block IFs are opened only while depth_ is below this, so the indent reaches at most
// 4 * 3 = 12 columns and a statement begins in column 19 at the latest. statement() relies on that
// to keep room for text on a line.
constexpr int MAX_DEPTH = 4;

struct Precision {
  char letter;
  std::string type;      // of the matrices
  std::string realType;  // of norms, bounds and scale factors
  char exponent;         // of the constants: 1.0D+0 or 1.0E+0
  // Decides whether a routine with WORK may also take RWORK.
  bool complex;
};
const std::vector<Precision> PRECISIONS = {
    {'S', "REAL", "REAL", 'E', false},
    {'D', "DOUBLE PRECISION", "DOUBLE PRECISION", 'D', false},
    {'C', "COMPLEX", "REAL", 'E', true},
    {'Z', "COMPLEX*16", "DOUBLE PRECISION", 'D', true}};

const std::vector<std::string> MATRIX_KINDS = {"GE", "GB", "GT", "PO", "PP", "PB", "PT", "SY",
                                               "SP", "HE", "HP", "TR", "TP", "TB", "OR", "UN",
                                               "HS", "ST", "BD", "LA", "GG", "TG"};
const std::vector<std::string> OPERATIONS = {
    "TRF", "TRS", "TRI", "CON", "RFS", "EQU", "SV",  "SVX", "QRF", "RQF", "LQF", "QLF", "BRD",
    "HRD", "TRD", "EV",  "EVD", "EVX", "GV",  "SVD", "BAL", "BAK", "MV",  "MM",  "LS",  "LSD",
    "QP3", "EXC", "SEN", "SYL", "CPY", "SET", "SWP", "RFB", "RFT", "RFG", "QR0", "QR3", "NRM"};
// The kernels every routine calls, after the precision letter.
const std::vector<std::string> KERNELS = {
    "GEMM", "TRSM",  "TRMM",  "SCAL",  "SWAP",  "AXPY", "COPY",  "GEMV",  "GER",   "TRMV", "TRSV",
    "SYRK", "LASWP", "LACPY", "LASET", "LARFG", "LARF", "LARFB", "LARFT", "LASCL", "LASSQ"};

// A character argument: its name, the letters it takes, and the logical set from it.
struct Option {
  std::string name;
  // The argument checks compare with the first two letters, so an entry needs at least two. The
  // first letter is also the one that sets the flag.
  std::string letters;
  // Empty when the option sets no logical variable, as with NORM; such an option is still checked
  // but gets no assignment.
  std::string flag;
};
const std::vector<Option> OPTIONS = {
    {"UPLO", "UL", "UPPER"},    {"TRANS", "NTC", "NOTRAN"}, {"SIDE", "LR", "LEFT"},
    {"DIAG", "NU", "NOUNIT"},   {"NORM", "M1OIFE", ""},     {"JOBZ", "NV", "WANTZ"},
    {"JOBU", "NASO", "WNTUA"},  {"JOBVT", "NASO", "WNTVA"}, {"COMPQ", "NIV", "WANTQ"},
    {"RANGE", "AVI", "ALLEIG"}, {"FACT", "FNE", "NOFACT"},  {"EQUED", "NRCB", "RCEQU"},
    {"STOREV", "CR", "COLV"},   {"DIRECT", "FB", "FORWRD"}, {"VECT", "QP", "WANTP"}};
const std::vector<std::string> OPTION_TEXTS = {"'No transpose'",
                                               "'Transpose'",
                                               "'Conjugate transpose'",
                                               "'Left'",
                                               "'Right'",
                                               "'Upper'",
                                               "'Lower'",
                                               "'Non-unit'",
                                               "'Unit'",
                                               "'Forward'",
                                               "'Columnwise'",
                                               "'Full'",
                                               "'G'"};

const std::vector<std::string> MATRICES = {"A", "B", "C", "Q",  "Z",  "U", "VT",
                                           "T", "H", "X", "AF", "AB", "V"};
const std::vector<std::string> VECTORS = {"TAU", "D", "E",    "W",    "S",    "WR",
                                          "WI",  "R", "BERR", "FERR", "TAUQ", "TAUP"};
const std::vector<std::string> INDEX_VECTORS = {"IPIV", "JPVT", "IFAIL", "ISUPPZ"};
const std::vector<std::string> SCALARS = {"ALPHA",  "BETA", "ANORM", "RCOND",
                                          "ABSTOL", "VL",   "VU",    "TOL"};
const std::vector<std::string> LOCAL_INTEGERS = {
    "K",    "L",     "JB",    "NB",    "NBMIN", "NX",   "IINFO", "IWS",   "LDWORK", "LWKOPT",
    "KK",   "KI",    "IP",    "JP",    "JJ",    "II",   "IB",    "NN",    "MN",     "ITAU",
    "IWRK", "NH",    "NR",    "JCOL",  "JROW",  "KASE", "KASE1", "IX",    "JX",     "KX",
    "KD",   "LASTV", "LASTC", "MINMN", "IROW",  "ICOL", "NW",    "IBLOCK"};
const std::vector<std::string> LOCAL_REALS = {
    "TEMP", "SMLNUM", "BIGNUM", "EPS",  "SAFMIN", "ANRM",  "SCL",   "AII",    "RTMP",   "SUM",
    "DMAX", "CNORM",  "RNORM",  "TMP",  "VALUE",  "SFMIN", "BNRM",  "CSCALE", "AINVNM", "ULP",
    "RMIN", "RMAX",   "SIGMA",  "TAU1", "XNORM",  "BETA1", "ALPHR", "SMIN",   "SMAX",   "DIAG1"};
// The words of the prose, split into a list once.
const std::vector<std::string>& words() {
  // Splits the text at single blanks. The last word has no blank behind it, so find gives npos,
  // min turns that into the size of the text, and the loop ends. Words must be parted by exactly
  // one blank: two in a row would add an empty word, and sentence() reads the first character of
  // what it picks.
  static const std::vector<std::string> list = [] {
    const std::string text =
        "the matrix of and is to in a by with on for computes factorization orthogonal "
        "triangular upper lower general symmetric banded vector vectors elements diagonal "
        "columns rows number order workspace array dimension leading part contains entry "
        "exit if then otherwise scaled norm reciprocal condition estimate eigenvalues "
        "eigenvectors singular values block size algorithm using partial pivoting row "
        "interchanges where form stored reduced Householder reflectors product see Further "
        "Details below must be at least only referenced not used solution right hand side "
        "sides unit zero returned computed optimal value LWORK returns first each step "
        "overflow underflow avoid so that this routine current panel update trailing "
        "submatrix apply";
    std::vector<std::string> split;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find(' ', at), text.size());
      split.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return split;
  }();
  return list;
}

// The names that routines share: each routine's own, and the routines defined so far,
// which later ones call.
struct Library {
  // Names of subroutines and functions alike; the insertion into this set is what keeps two
  // routines from sharing a name.
  std::set<std::string> names;
  // Functions are left out, because the entries are used as targets of CALL.
  std::vector<std::string> subroutines;
};

// Writes one routine and is then discarded. The choose methods first settle the names and the
// shape of the routine; the later steps turn them into lines, which gather in lines_ and go to the
// output string at the end. Declarations, checks and body draw on the same lists, which keeps them
// in step with each other. All chance comes from the shared Random, so adding, dropping or moving
// a single draw changes the text that follows, in this routine and in those after it.
class RoutineWriter {
 public:
  RoutineWriter(Random& random, Library& library, std::string& out)
      : random_(random), library_(library), out_(out) {}

  // The order matters: the arguments depend on the precision and on whether the routine is a
  // function, the locals must avoid the names of the arguments, and the documentation already
  // prints the full signature and the argument declarations.
  void write() {
    chooseRoutine();
    chooseArguments();
    chooseLocals();
    documentation();
    heading();
    declarations();
    body();
    closing();
    for (const std::string& line : lines_) {
      out_ += line;
      out_ += '\n';
    }
  }

 private:
  // --- what the routine is ------------------------------------------------------

  void chooseRoutine() {
    precision_ = random_.pick(PRECISIONS);
    for (;;) {
      // The letter, two letters of matrix kind, two or three of operation and perhaps a digit from
      // 2 to 4 make names of 5 to 7 characters, such as DGESV or DGETRF2. A name already in use is
      // drawn again with the same precision.
      std::string name =
          std::string(1, precision_.letter) + random_.pick(MATRIX_KINDS) + random_.pick(OPERATIONS);
      if (random_.percent(20)) name += static_cast<char>('0' + random_.between(2, 4));
      if (library_.names.insert(name).second) {
        name_ = name;
        break;
      }
    }
    function_ = random_.percent(15);
    if (function_) {
      static const std::vector<std::string> RESULTS = {"INTEGER", "LOGICAL", ""};
      result_ = random_.pick(RESULTS);
      // The empty entry of RESULTS stands for the real type of the precision, which is not known
      // when the static list is built: a Z function returns DOUBLE PRECISION, not COMPLEX*16.
      if (result_.empty()) result_ = precision_.realType;
    } else {
      // The routine is listed before its own calls are chosen, so chooseLocals has to leave out
      // its own name.
      library_.subroutines.push_back(name_);
    }
    const double low = std::log(MIN_STATEMENTS), high = std::log(MAX_STATEMENTS);
    statements_ = static_cast<int>(std::exp(low + (high - low) * random_.unit()));
  }

  // Draws count different entries of choices (fewer when there are not so many).
  std::vector<std::string> draw(const std::vector<std::string>& choices, int count) {
    std::vector<std::string> chosen;
    // The number of tries is bounded because choices may be used up, or nearly so; without the
    // bound a call asking for more names than are left would not end. With a count of 3 there are
    // at most 12 tries, and the result may then be shorter than asked for.
    for (int tries = 0; static_cast<int>(chosen.size()) < count && tries < 4 * count; ++tries) {
      const std::string& c = random_.pick(choices);
      // taken_ covers the whole routine, not just this call, so a name given to an argument is not
      // given again to a local variable: once K is a dimension, the K of LOCAL_INTEGERS is passed
      // over.
      if (taken_.insert(c).second) chosen.push_back(c);
    }
    return chosen;
  }

  // Fills arguments_ in the order of the signature, and beside it a list for each kind of
  // argument. Both must be extended together: the signature is made from arguments_, the
  // declarations from the lists by kind.
  void chooseArguments() {
    for (int n = random_.between(0, 3); n > 0; --n) {
      const Option& option = random_.pick(OPTIONS);
      // An option drawn twice uses up its turn, so a routine may have fewer options than the
      // number drawn.
      if (!taken_.insert(option.name).second) continue;
      options_.push_back(option);
      arguments_.push_back(option.name);
      if (!option.flag.empty() && taken_.insert(option.flag).second) {
        flags_.push_back(option.flag);
      }
    }
    taken_.insert("N");
    dimensions_.push_back("N");
    // M goes to the front and the others to the back, so front() is M or N, which serves as the
    // row count in the checks, while back() is the last dimension chosen. N is present in every
    // routine, so the list is not empty.
    if (random_.percent(60)) dimensions_.insert(dimensions_.begin(), "M");
    if (random_.percent(30)) dimensions_.push_back("K");
    if (random_.percent(20)) dimensions_.push_back("NRHS");
    if (random_.percent(10)) {
      dimensions_.push_back("ILO");
      dimensions_.push_back("IHI");
    }
    for (const std::string& d : dimensions_) {
      taken_.insert(d);
      arguments_.push_back(d);
    }
    if (random_.percent(30)) {
      scalars_ = draw({"ALPHA"}, 1);
      arguments_.push_back("ALPHA");
    }
    // No name taken so far occurs in MATRICES, so the first try succeeds and a routine has at
    // least one matrix. element() and callStatement() rely on this when they pick one without
    // asking whether there is any.
    for (const std::string& m : draw(MATRICES, random_.between(1, 3))) {
      matrices_.push_back(m);
      // leading_ and matrices_ grow together: entry i of one belongs to entry i of the other.
      // arrays(), element() and callStatement() use the pairing.
      leading_.push_back("LD" + m);
      taken_.insert("LD" + m);
      arguments_.push_back(m);
      arguments_.push_back("LD" + m);
    }
    for (const std::string& v : draw(VECTORS, random_.between(0, 3))) {
      vectors_.push_back(v);
      arguments_.push_back(v);
    }
    if (random_.percent(35)) {
      for (const std::string& v : draw(INDEX_VECTORS, 1)) {
        indexVectors_.push_back(v);
        arguments_.push_back(v);
      }
    }
    for (const std::string& s : draw(SCALARS, random_.between(0, 2))) {
      scalars_.push_back(s);
      arguments_.push_back(s);
    }
    if (random_.percent(60)) {
      vectors_.push_back("WORK");
      arguments_.push_back("WORK");
      if (random_.percent(70)) {
        lwork_ = true;
        arguments_.push_back("LWORK");
        // LQUERY has no option behind it; checks() assigns it from LWORK instead. As a member of
        // flags_ it is declared LOGICAL and may turn up in conditions.
        flags_.push_back("LQUERY");
      }
      if (precision_.complex && random_.percent(50)) {
        vectors_.push_back("RWORK");
        arguments_.push_back("RWORK");
      }
      if (random_.percent(20)) {
        indexVectors_.push_back("IWORK");
        arguments_.push_back("IWORK");
      }
    }
    taken_.insert({"WORK", "LWORK", "RWORK", "IWORK", "LQUERY", "INFO", "I", "J"});
    // Subroutines always report through INFO; of the functions, some do. INFO is put last in the
    // argument list, and it brings with it the checks and the declaration of XERBLA.
    info_ = !function_ || random_.percent(30);
    if (info_) arguments_.push_back("INFO");
  }

  void chooseLocals() {
    integers_ = {"I", "J"};
    for (const std::string& name : draw(LOCAL_INTEGERS, random_.between(2, 12))) {
      integers_.push_back(name);
    }
    reals_ = draw(LOCAL_REALS, random_.between(1, 8));
    // Expressions pick from reals_ without testing for an empty list, so it must hold at least one
    // name.
    if (reals_.empty()) reals_.push_back("TEMP");
    // ZERO and ONE belong to every routine; callStatement() writes -ONE without looking here. A
    // further constant needs a value in declarations() too, where whatever is not matched by name
    // gets 2.0.
    parameters_ = {"ZERO", "ONE"};
    if (random_.percent(30)) parameters_.push_back("HALF");
    if (random_.percent(20)) parameters_.push_back("TWO");
    kernels_.clear();
    for (int n = random_.between(1, 6); n > 0; --n) {
      const std::string kernel = std::string(1, precision_.letter) + random_.pick(KERNELS);
      // Skips repeats, because the list is printed as the EXTERNAL declaration. The first kernel
      // drawn always goes in, so callStatement() has at least one name to pick.
      if (std::find(kernels_.begin(), kernels_.end(), kernel) == kernels_.end()) {
        kernels_.push_back(kernel);
      }
    }
    if (!library_.subroutines.empty()) {
      for (int n = random_.between(0, 3); n > 0; --n) {
        const std::string& callee = library_.subroutines[static_cast<std::size_t>(
            random_.skewed(static_cast<int>(library_.subroutines.size())))];
        // The search also catches a routine of the library whose name is that of a kernel: D with
        // LA and SET gives DLASET, which KERNELS can supply as well. A callee keeps its own
        // precision letter, so a Z routine may call a D one.
        if (callee != name_ &&
            std::find(kernels_.begin(), kernels_.end(), callee) == kernels_.end()) {
          kernels_.push_back(callee);
        }
      }
    }
    // MAX and MIN are declared unconditionally because integerExpression() and checks() write them
    // freely. ABS and MOD are optional, and the code that would use them searches this list first.
    intrinsics_ = {"MAX", "MIN"};
    if (random_.percent(60)) intrinsics_.push_back("ABS");
    if (random_.percent(30)) intrinsics_.push_back("SQRT");
    if (random_.percent(20)) intrinsics_.push_back("MOD");
    if (random_.percent(20)) intrinsics_.push_back(precision_.exponent == 'D' ? "DBLE" : "REAL");
    ilaenv_ = random_.percent(50);
  }

  // --- text pieces -----------------------------------------------------------------

  std::string constant(const char* digits) {
    return std::string(digits) + precision_.exponent + "+0";
  }

  // A sentence of prose: a capital first, a full stop last, now and then a bound.
  std::string sentence(int fewest = 4, int most = 14) {
    std::string text;
    for (int n = random_.between(fewest, most); n > 0; --n) {
      std::string word = random_.pick(words());
      if (text.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      // The replacement comes after the capital is set, so a sentence may also begin with the name
      // of an argument, which is in capitals anyway.
      if (random_.percent(4)) word = random_.pick(arguments_);
      text += (text.empty() ? "" : " ") + word;
    }
    text += '.';
    // Short sentences get no bound: calls with a limit of 6 words or fewer write headings and
    // one-line explanations of option letters.
    if (most > 6 && random_.percent(15)) {
      text += "  " + random_.pick(dimensions_) + " >= " +
              (random_.percent(50) ? std::string("0.") : "max(1," + dimensions_.back() + ").");
    }
    return text;
  }

  // Prose after prefix on every line, wrapped before column 73; lead before the
  // first sentence.
  void paragraph(const std::string& prefix, int sentences, const std::string& lead = "") {
    // The line is carried from sentence to sentence, so the prose runs on and only the last line
    // is left short. Every line begins as a bare prefix, and comparing with the size of the prefix
    // tells whether it holds a word yet.
    std::string line = prefix;
    for (bool first = true; sentences > 0; --sentences, first = false) {
      std::string text = sentence();
      if (first && !lead.empty()) text = lead + " " + text;
      std::size_t start = 0;
      while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A line of 65 characters still takes a word of 6 (65 + 1 + 6 = 72), while one of 7 moves
        // to the next line. A line with nothing but the prefix takes any word, so a word too long
        // to fit cannot hold up the loop. The two blanks before a bound yield an empty word here,
        // which adds one blank and so keeps the gap.
        if (line.size() > prefix.size() && line.size() + 1 + word.size() > LAST_COLUMN) {
          lines_.push_back(line);
          line = prefix;
        }
        if (line.size() > prefix.size()) line += ' ';
        line += word;
        start = end + 1;
      }
    }
    if (line.size() > prefix.size()) lines_.push_back(line);
  }

  void comment(const std::string& text = "") {
    // Together with the asterisk the text fills at most 72 columns; what is longer is cut off, not
    // wrapped. Prose that must stay whole goes through paragraph().
    lines_.push_back("*" + text.substr(0, LAST_COLUMN - 1));
  }

  // A comment between statements: "*", the prose, "*".
  void note() {
    comment();
    // The asterisk and 5 blanks take up columns 1 to 6, so the prose starts in the same column as
    // a statement at this depth.
    paragraph("*" + std::string(5 + indent(), ' '), random_.between(1, 2));
    comment();
  }

  std::size_t indent() const { return static_cast<std::size_t>(3 * depth_); }

  // One statement, label in columns 1 to 5, text from column 7 plus the indent. What
  // does not fit before column 73 goes on continuation lines with "$" in column 6,
  // their text from column hang (by default under the first argument of the first
  // parenthesis); a line is cut after ", " or at a blank outside strings, and always
  // at a '\n' in the text.
  void statement(const std::string& text, int label = 0, std::size_t hang = 0) {
    std::string line(6 + indent(), ' ');
    if (label != 0) {
      const std::string digits = std::to_string(label);
      // Sets the label flush right in columns 1 to 5: 10 lands in columns 4 and 5, 9000 in columns
      // 2 to 5. Column 6 must stay blank, because any other character than a blank or zero there
      // marks a continuation line.
      line.replace(5 - digits.size(), digits.size(), digits);
    }
    if (hang == 0) {
      // For SUBROUTINE DGETRF( M, N at depth 0 the parenthesis is at index 17, so hang is 6 + 17 +
      // 3 = 26, the column of M. When the parenthesis is missing or lies too far right, as after a
      // long function type, continuation lines are indented two columns beyond the statement.
      const std::size_t parenthesis = text.find("( ");
      hang = parenthesis != std::string::npos && parenthesis < 30 ? line.size() + parenthesis + 3
                                                                  : line.size() + 3;
    }
    std::size_t at = 0;
    for (;;) {
      // The longest piece from at that fits, cut where the rules allow.
      std::size_t cut = text.size(), lastBlank = 0, lastComma = 0;
      // Always positive: with the deepest indent of 12 and a parenthesis at index 29, hang is 18 +
      // 29 + 3 = 50, which leaves 72 - 49 = 23 columns for the text of a continuation line.
      const std::size_t room = LAST_COLUMN - line.size();
      char quote = 0;
      for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' && quote == 0) {
          cut = i;
          break;
        }
        if (i - at >= room) {
          // A blank after a comma wins over a later plain blank, so argument lists break between
          // arguments. Only when the piece has neither is it cut at the column limit.
          cut = lastComma != 0 ? lastComma : lastBlank != 0 ? lastBlank : i;
          break;
        }
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '\'') {
          // Blanks within quotes are not noted as places to cut, so 'No transpose' is not broken
          // at its blank.
          quote = c;
        } else if (c == ' ' && i > at + 4) {
          // A blank among the first five characters of the piece does not count, which avoids
          // lines holding next to nothing. It also keeps lastBlank and lastComma above 0, so that
          // 0 can mean that none was found.
          lastBlank = i;
          if (text[i - 1] == ',') lastComma = i;
        }
      }
      lines_.push_back(line + text.substr(at, cut - at));
      // The blanks and line ends at the cut are dropped, so the next piece starts exactly in
      // column hang. If nothing is left after them the statement is complete and no empty
      // continuation line is written.
      at = cut;
      while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
      if (at >= text.size()) break;
      // Six characters up to the $ and hang - 7 blanks put the text in column hang: for 26 that is
      // 6 + 19 = 25 characters before it.
      line = "     $" + std::string(hang > 6 ? hang - 7 : 0, ' ');
    }
  }

  // A declaration: KEYWORD in column 7, the names from column 26.
  void declaration(const std::string& keyword, const std::vector<std::string>& items) {
    // An absent kind of name leaves no line, so callers pass their lists without testing them. The
    // rulers around the declaration are written all the same.
    if (items.empty()) return;
    std::string text = keyword;
    // Pads the keyword to 19 characters, which with the 6 columns before it brings the names to
    // column 26: DOUBLE PRECISION gets 3 blanks. The size plus one guarantees a blank after a
    // keyword that is too long for the field.
    text.resize(std::max(text.size() + 1, NAME_COLUMN - 7), ' ');
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
    const int saved = depth_;
    depth_ = 0;
    statement(text, 0, NAME_COLUMN);
    depth_ = saved;
  }

  std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> arrays(const std::vector<std::string>& names, bool matrices) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Each matrix is joined to its leading dimension here, before the sort. Sorting the names
      // first would pair them with the wrong entries of leading_.
      items.push_back(names[i] + (matrices ? "( " + leading_[i] + ", * )" : "( * )"));
    }
    return sorted(items);
  }

  // --- the documentation ---------------------------------------------------------------

  std::string signature() const {
    std::string text =
        (function_ ? result_ + " FUNCTION " : std::string("SUBROUTINE ")) + name_ + "( ";
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
      text += (i ? ", " : "") + arguments_[i];
    }
    return text + " )";
  }

  void documentation() {
    comment("> \\brief \\b " + name_);
    comment();
    comment("  =========== DOCUMENTATION ===========");
    comment();
    comment("  Definition:");
    comment("  ===========");
    comment();
    // The signature and declarations are produced by the methods that also write the code, and the
    // lines from this index on are then turned into comments in place. This is possible because
    // lines_ is not handed over before the routine is complete.
    const std::size_t from = lines_.size();
    statement(signature());
    comment();
    argumentDeclarations();
    // The same lines as comments, one column to the right.
    for (std::size_t i = from; i < lines_.size(); ++i) {
      if (lines_[i] == "*") continue;
      // Code lines and rulers both move by two columns, so they stay aligned: what stood in column
      // 7 stands in column 9. A bare asterisk is left as it is to avoid trailing blanks.
      lines_[i] = lines_[i][0] == '*' ? "*  " + lines_[i].substr(1) : "* " + lines_[i];
    }
    comment();
    comment();
    comment("> \\par Purpose:");
    comment("  =============");
    comment(">");
    comment("> \\verbatim");
    comment(">");
    paragraph("*> ", random_.between(2, 6), name_);
    comment("> \\endverbatim");
    comment();
    comment("  Arguments:");
    comment("  ==========");
    comment();
    for (const std::string& argument : arguments_) argumentNote(argument);
    comment();
    comment("  Authors:");
    comment("  ========");
    comment();
    comment("> \\author " + sentence());
    comment();
    // Adding 'a' - 'A' gives the precision letter in lower case, and the two characters after it
    // in the name are the matrix kind: DGETRF yields dGEcomputational.
    comment("> \\ingroup " + std::string(1, static_cast<char>(precision_.letter + 'a' - 'A')) +
            name_.substr(1, 2) + "computational");
    comment();
    comment("  " + std::string(69, '='));
  }

  void argumentNote(const std::string& argument) {
    static const std::vector<std::string> DIRECTIONS = {"[in]", "[in]", "[out]", "[in,out]"};
    comment("> \\param" + (argument == "INFO" ? std::string("[out]") : random_.pick(DIRECTIONS)) +
            " " + argument);
    comment("> \\verbatim");
    const std::string prefix = "*>          ";
    const auto option = std::find_if(options_.begin(), options_.end(),
                                     [&](const Option& o) { return o.name == argument; });
    // An option is described letter by letter, one line for each letter it takes. Every other
    // argument gets its type, and an array its bounds, followed by free prose.
    if (option != options_.end()) {
      lines_.push_back(prefix + argument + " is CHARACTER*1");
      for (const char letter : option->letters) {
        lines_.push_back(prefix + "= '" + letter + "':  " + sentence(2, 6));
      }
    } else {
      const auto among = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), argument) != names.end();
      };
      // Matrices, vectors and scalars have the type of the precision. What remains, namely
      // dimensions, leading dimensions, index vectors, LWORK and INFO, is INTEGER.
      std::string kind = among(matrices_) || among(vectors_) || among(scalars_)
                             ? precision_.type
                             : std::string("INTEGER");
      if (among(matrices_)) {
        kind += " array, dimension (LD" + argument + "," + dimensions_.back() + ")";
      } else if (among(vectors_) || among(indexVectors_)) {
        kind +=
            " array, dimension (" + (argument == "WORK" ? std::string("MAX(1,LWORK)") : "N") + ")";
      }
      lines_.push_back(prefix + argument + " is " + kind);
      paragraph(prefix, random_.between(1, 4));
    }
    comment("> \\endverbatim");
    comment(">");
  }

  // --- the code ---------------------------------------------------------------------------

  void heading() {
    statement(signature());
    comment();
    comment("  -- " + sentence(3, 6) + " --");
    comment();
  }

  // Called once for the documentation and once for the code. It draws nothing at random, so both
  // copies agree; a draw added here would make them differ.
  void argumentDeclarations() {
    comment("     .. Scalar Arguments ..");
    std::vector<std::string> characters, integers = dimensions_, reals;
    for (const Option& option : options_) characters.push_back(option.name);
    integers.insert(integers.end(), leading_.begin(), leading_.end());
    if (lwork_) integers.push_back("LWORK");
    if (info_) integers.push_back("INFO");
    for (const std::string& s : scalars_) reals.push_back(s);
    declaration("CHARACTER", sorted(characters));
    declaration("INTEGER", sorted(integers));
    declaration(precision_.type, sorted(reals));
    comment("     ..");
    comment("     .. Array Arguments ..");
    declaration("INTEGER", arrays(indexVectors_, false));
    // Matrices and vectors share one declaration, so the two lists are merged and sorted again as
    // a whole.
    std::vector<std::string> items = arrays(matrices_, true);
    for (const std::string& v : arrays(vectors_, false)) items.push_back(v);
    declaration(precision_.type, sorted(items));
    comment("     ..");
  }

  void declarations() {
    argumentDeclarations();
    comment();
    comment("  " + std::string(69, '='));
    comment();
    comment("     .. Parameters ..");
    declaration(precision_.realType, parameters_);
    std::vector<std::string> values;
    for (const std::string& p : parameters_) {
      const char* digits = p == "ZERO" ? "0.0" : p == "ONE" ? "1.0" : p == "HALF" ? "0.5" : "2.0";
      values.push_back(p + " = " + constant(digits));
    }
    std::string list = "( ";
    for (std::size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + values[i];
    // The whole list is passed as a single item, parentheses included, so declaration() adds no
    // commas of its own; it is still wrapped at the commas inside.
    declaration("PARAMETER", {list + " )"});
    comment("     ..");
    comment("     .. Local Scalars ..");
    declaration("LOGICAL", sorted(flags_));
    declaration("INTEGER", sorted(integers_));
    declaration(precision_.type, sorted(reals_));
    comment("     ..");
    comment("     .. External Functions ..");
    std::vector<std::string> functions;
    if (!options_.empty()) {
      declaration("LOGICAL", {"LSAME"});
      functions.push_back("LSAME");
    }
    if (ilaenv_) {
      declaration("INTEGER", {"ILAENV"});
      functions.push_back("ILAENV");
    }
    // Keeps the EXTERNAL line from vanishing when the routine has neither options nor ILAENV.
    if (functions.empty()) functions.push_back(std::string(1, precision_.letter) + "LAMCH");
    declaration("EXTERNAL", functions);
    comment("     ..");
    comment("     .. External Subroutines ..");
    std::vector<std::string> subroutines = kernels_;
    // XERBLA is called from checks(), which writes nothing for a routine without INFO, so the two
    // conditions must stay the same.
    if (info_) subroutines.push_back("XERBLA");
    declaration("EXTERNAL", sorted(subroutines));
    comment("     ..");
    comment("     .. Intrinsic Functions ..");
    declaration("INTRINSIC", sorted(intrinsics_));
    comment("     ..");
    comment("     .. Executable Statements ..");
    comment();
  }

  // --- expressions -------------------------------------------------------------------------

  const std::string& anyInteger() {
    return random_.percent(60) ? integers_[static_cast<std::size_t>(
                                     random_.skewed(static_cast<int>(integers_.size())))]
                               : random_.pick(dimensions_);
  }

  // A local integer that no loop in progress counts with (none when all of them do).
  std::string freeInteger() {
    std::vector<std::string> free;
    for (const std::string& i : integers_) {
      if (std::find(loops_.begin(), loops_.end(), i) == loops_.end()) free.push_back(i);
    }
    return free.empty()
               ? std::string()
               : free[static_cast<std::size_t>(random_.skewed(static_cast<int>(free.size())))];
  }

  // A loop index in use, or another integer.
  const std::string& indexName() {
    return !loops_.empty() && random_.percent(70) ? random_.pick(loops_) : anyInteger();
  }

  // Two of the six cases give the bare name. The others are written without blanks, as in I+N-1,
  // so statement() finds no blank to cut at inside a subscript.
  std::string index() {
    switch (random_.below(6)) {
      case 0:
        return indexName() + "+1";
      case 1:
        return indexName() + "-1";
      case 2:
        return indexName() + "+" + anyInteger() + "-1";
      case 3:
        return std::to_string(random_.between(1, 2));
      default:
        return indexName();
    }
  }

  std::string element() {
    if (!vectors_.empty() && random_.percent(30)) {
      return random_.pick(vectors_) + "( " + index() + " )";
    }
    const std::size_t m =
        static_cast<std::size_t>(random_.below(static_cast<int>(matrices_.size())));
    return matrices_[m] + "( " + index() + ", " + index() + " )";
  }

  std::string call(const std::string& function, const std::string& argument) {
    return function + "( " + argument + " )";
  }

  // depth bounds the recursion: a nested ABS or parenthesis is opened only below 2 and passes on
  // depth + 1, so at most two are nested and the recursion ends. A case that cannot be served,
  // such as a scalar when there is none, falls back on a local real or an array element.
  std::string realTerm(int depth) {
    switch (random_.below(10)) {
      case 0:
      case 1:
      case 2:
        return random_.pick(reals_);
      case 3:
      case 4:
      case 5:
        return element();
      case 6:
        return random_.pick(parameters_);
      case 7:
        if (!scalars_.empty()) return random_.pick(scalars_);
        return random_.pick(reals_);
      case 8:
        if (depth < 2 &&
            std::find(intrinsics_.begin(), intrinsics_.end(), "ABS") != intrinsics_.end()) {
          return call("ABS", realTerm(depth + 1));
        }
        return element();
      default:
        if (depth < 2) return "( " + realExpression(depth + 1) + " )";
        return random_.pick(reals_);
    }
  }

  // Up to three operators join the terms at the outermost level and at most one in a nested
  // expression, which keeps the length of a statement bounded.
  std::string realExpression(int depth = 0) {
    std::string text = realTerm(depth);
    for (int n = random_.between(0, depth == 0 ? 3 : 1); n > 0; --n) {
      switch (random_.below(4)) {
        case 0:
          text += "*" + realTerm(depth + 1);
          break;
        case 1:
          // A divisor is an array element or a local real, not any term, so no expression divides
          // by the constant ZERO.
          text += " / " + (random_.percent(50) ? element() : random_.pick(reals_));
          break;
        case 2:
          text += " + " + realTerm(depth + 1);
          break;
        default:
          text += " - " + realTerm(depth + 1);
      }
    }
    return text;
  }

  std::string integerExpression() {
    switch (random_.below(6)) {
      case 0:
        return "MIN( " + anyInteger() + ", " + anyInteger() + "-" + indexName() + "+1 )";
      case 1:
        return "MAX( 1, " + anyInteger() + " )";
      case 2:
        return anyInteger() + " + " + anyInteger();
      case 3:
        return indexName() + " - 1";
      case 4:
        if (std::find(intrinsics_.begin(), intrinsics_.end(), "MOD") != intrinsics_.end()) {
          return "MOD( " + indexName() + ", " + integers_.back() + " )";
        }
        return anyInteger() + "*" + anyInteger();
      default:
        return std::to_string(random_.between(0, 1));
    }
  }

  std::string relation() {
    static const std::vector<std::string> RELATIONS = {".EQ.", ".NE.", ".LT.",
                                                       ".LE.", ".GT.", ".GE."};
    if (random_.percent(55)) {
      return anyInteger() + random_.pick(RELATIONS) +
             (random_.percent(50) ? std::to_string(random_.between(0, 1)) : anyInteger());
    }
    // Starting at depth 1 leaves room for one nested level only, so comparisons stay shorter than
    // assigned expressions.
    return realTerm(1) + random_.pick(RELATIONS) + random_.pick(parameters_);
  }

  std::string condition() {
    std::string text;
    if (!flags_.empty() && random_.percent(25)) {
      text = (random_.percent(50) ? ".NOT." : "") + random_.pick(flags_);
    } else if (!options_.empty() && random_.percent(15)) {
      const Option& option = random_.pick(options_);
      text = "LSAME( " + option.name + ", '" +
             option.letters[static_cast<std::size_t>(
                 random_.below(static_cast<int>(option.letters.size())))] +
             "' )";
    } else {
      text = relation();
    }
    if (random_.percent(30)) text += (random_.percent(60) ? " .AND. " : " .OR. ") + relation();
    return text;
  }

  // The arguments of a call of a kernel or of another routine of the library.
  std::string callStatement() {
    std::string text = "CALL " + random_.pick(kernels_) + "( ";
    const int count = random_.between(2, 13);
    // n counts the arguments written so far. A matrix brings its leading dimension along and
    // counts as two, so a matrix in the last place makes the list one longer than count.
    for (int n = 0; n < count; ++n) {
      if (n > 0) text += ", ";
      switch (random_.below(8)) {
        case 0:
          // Quoted options appear in the first two places only; further on, the same case gives a
          // dimension.
          text += n < 2 ? random_.pick(OPTION_TEXTS) : random_.pick(dimensions_);
          break;
        case 1:
        case 2: {
          const std::size_t m =
              static_cast<std::size_t>(random_.below(static_cast<int>(matrices_.size())));
          text += matrices_[m] + "( " + index() + ", " + index() + " ), " + leading_[m];
          ++n;
          break;
        }
        case 3:
          text += random_.percent(50) ? "-ONE" : random_.pick(parameters_);
          break;
        case 4:
          text += anyInteger() + "-" + indexName() + "+1";
          break;
        case 5:
          text += element();
          break;
        case 6:
          text += random_.percent(60) ? "IINFO" : std::string("1");
          break;
        default:
          text += anyInteger();
      }
    }
    return text + " )";
  }

  // --- statements ----------------------------------------------------------------------------

  void simpleStatement() {
    // The ranges are tried in order, and an unmet condition passes the draw down the chain: 87
    // gives an assignment to INFO if there is one, otherwise perhaps a GO TO if the routine has a
    // jump label, and failing that a plain assignment of a constant.
    const int kind = random_.below(100);
    if (kind < 30) {
      statement((random_.percent(60) ? element() : random_.pick(reals_)) + " = " +
                realExpression());
    } else if (kind < 45) {
      const std::string target = freeInteger();
      statement(target.empty() ? random_.pick(reals_) + " = " + realExpression()
                               : target + " = " + integerExpression());
    } else if (kind < 70) {
      statement(callStatement());
    } else if (kind < 85) {
      // A logical IF whose statement goes on a continuation line.
      const std::string action = random_.percent(30) ? std::string("RETURN")
                                 : random_.percent(50)
                                     ? random_.pick(reals_) + " = " + realExpression(1)
                                     : callStatement();
      // The line end in the text forces the action onto a continuation line. The hang puts it
      // three columns to the right of the IF: at depth 0 the IF is in column 7 and the action in
      // column 10.
      statement("IF( " + condition() + " )\n" + action, 0, 7 + indent() + 3);
    } else if (kind < 90 && info_) {
      statement("INFO = " +
                (random_.percent(50) ? anyInteger() : "-" + std::to_string(random_.between(1, 9))));
    } else if (kind < 95 && !jumps_.empty() && random_.percent(50)) {
      statement("IF( " + condition() + " )\nGO TO " + std::to_string(random_.pick(jumps_)), 0,
                7 + indent() + 3);
    } else {
      statement(random_.pick(reals_) + " = " + random_.pick(parameters_));
    }
  }

  // Statements until budget is spent: simple ones, notes, and blocks that nest.
  void block(int budget) {
    // written_ runs on through nested blocks, so what they write is charged to this budget as
    // well. DO, END DO, IF, ELSE and END IF lines are not counted one by one; opening a block
    // costs one.
    const int end = written_ + budget;
    while (written_ < end) {
      const int left = end - written_;
      const int kind = random_.below(100);
      ++written_;
      if (kind < 8) {
        note();
      } else if (kind < 20 && left > 3 && depth_ < MAX_DEPTH) {
        // With 10 left, one goes to the loop itself and at most 8 to its body, so at least one
        // remains here. The test for more than 3 ensures that a nested block gets a budget of at
        // least 1 and is never empty.
        loop(std::min(left - 2, random_.between(1, 20)));
      } else if (kind < 32 && left > 3 && depth_ < MAX_DEPTH) {
        ifBlock(std::min(left - 2, random_.between(1, 12)));
      } else {
        simpleStatement();
      }
    }
  }

  void loop(int budget) {
    const std::string variable = freeInteger();
    // When every local integer already counts an enclosing loop, a simple statement takes the
    // place of the loop and uses up its share of the budget.
    if (variable.empty()) return simpleStatement();
    std::string control = variable + " = " + (random_.percent(70) ? "1" : indexName() + "+1") +
                          ", " +
                          (random_.percent(60) ? random_.pick(dimensions_) : integerExpression());
    if (random_.percent(15))
      control += ", " + (random_.percent(50) ? std::string("-1") : anyInteger());
    const bool labelled = random_.percent(35);
    // Labels run 10, 20, 30 through the routine, so no two loops share one. 0 means none, to
    // statement() as well.
    const int label = labelled ? (nextLabel_ += 10) : 0;
    statement("DO " + (labelled ? std::to_string(label) + " " : std::string()) + control);
    // The variable is in loops_ just while the body is written: there it is favoured as a
    // subscript and barred as a target. The pop must match the push, or later code would treat the
    // loop as still open.
    loops_.push_back(variable);
    ++depth_;
    block(budget);
    --depth_;
    loops_.pop_back();
    if (labelled) {
      // depth_ is already restored, so the closing line is aligned with its DO.
      statement("CONTINUE", label);
    } else {
      statement("END DO");
    }
  }

  void ifBlock(int budget) {
    statement("IF( " + condition() + " ) THEN");
    ++depth_;
    block(budget);
    --depth_;
    for (int n = random_.percent(40) ? random_.between(1, 3) : 0; n > 0; --n) {
      statement("ELSE IF( " + condition() + " ) THEN");
      ++depth_;
      // The ELSE IF and ELSE branches have budgets of their own, not taken from the one passed in,
      // but written_ counts them. An enclosing block can therefore end past its budget, which is
      // why its loop tests for less than the end and not for equality.
      block(random_.between(1, 5));
      --depth_;
    }
    if (random_.percent(35)) {
      statement("ELSE");
      ++depth_;
      block(random_.between(1, 6));
      --depth_;
    }
    statement("END IF");
  }

  // The checks of the arguments, the workspace query, the quick return.
  void checks() {
    if (!info_) return;
    comment("     Test the input parameters.");
    comment();
    statement("INFO = 0");
    for (const Option& option : options_) {
      if (!option.flag.empty() &&
          std::find(flags_.begin(), flags_.end(), option.flag) != flags_.end()) {
        statement(option.flag + " = LSAME( " + option.name + ", '" + option.letters.substr(0, 1) +
                  "' )");
      }
    }
    if (lwork_) statement("LQUERY = ( LWORK.EQ.-1 )");
    int position = 0;
    bool first = true;
    for (const std::string& argument : arguments_) {
      // Counts every argument, also those without a test, because INFO = -i names the i-th
      // argument of the signature. With UPLO, N, A, LDA, INFO the matrix A is passed over and a
      // bad LDA still yields -4.
      ++position;
      std::string test;
      const auto option = std::find_if(options_.begin(), options_.end(),
                                       [&](const Option& o) { return o.name == argument; });
      if (option != options_.end()) {
        // The line end in the middle puts the second LSAME on a line of its own.
        test = ".NOT.LSAME( " + argument + ", '" + option->letters.substr(0, 1) +
               "' ) .AND.\n.NOT.LSAME( " + argument + ", '" + option->letters.substr(1, 1) + "' )";
      } else if (std::find(dimensions_.begin(), dimensions_.end(), argument) != dimensions_.end()) {
        test = argument + ".LT.0";
      } else if (argument.rfind("LD", 0) == 0) {
        test = argument + ".LT.MAX( 1, " + dimensions_.front() + " )";
      } else if (argument == "LWORK") {
        test = "LWORK.LT.MAX( 1, N ) .AND. .NOT.LQUERY";
      } else {
        continue;
      }
      statement(std::string(first ? "IF( " : "ELSE IF( ") + test + " ) THEN");
      // The first test opens the chain with IF and the others continue it with ELSE IF, so the
      // routine reports the first bad argument it finds.
      first = false;
      ++depth_;
      statement("INFO = -" + std::to_string(position));
      --depth_;
    }
    if (!first) statement("END IF");
    // The optimal size is stored before the exits below. With LWORK = -1, LQUERY is true and
    // suppresses the LWORK test, INFO stays 0, WORK( 1 ) is set, and the ELSE IF( LQUERY ) branch
    // then returns without doing any work.
    if (lwork_) {
      statement("IF( INFO.EQ.0 ) THEN");
      ++depth_;
      if (ilaenv_) {
        statement("NB = ILAENV( 1, '" + name_ + "', ' ', " + dimensions_.front() + ", " +
                  dimensions_.back() + ", -1, -1 )");
      }
      statement("WORK( 1 ) = " + dimensions_.back() + "*" + (ilaenv_ ? "NB" : "2"));
      --depth_;
      statement("END IF");
    }
    statement("IF( INFO.NE.0 ) THEN");
    ++depth_;
    statement("CALL XERBLA( '" + name_ + "', -INFO )");
    statement("RETURN");
    --depth_;
    if (lwork_) {
      statement("ELSE IF( LQUERY ) THEN");
      ++depth_;
      statement("RETURN");
      --depth_;
    }
    statement("END IF");
    comment();
    comment("     Quick return if possible");
    comment();
    std::string empty;
    for (const std::string& d : dimensions_) {
      // ILO and IHI take no part in the quick return. N is always among the others, so the
      // condition cannot come out empty; with M and N it reads M.EQ.0 .OR. N.EQ.0.
      if (d == "ILO" || d == "IHI") continue;
      empty += (empty.empty() ? "" : " .OR. ") + d + ".EQ.0";
    }
    statement("IF( " + empty + " )\nRETURN", 0, 10);
    comment();
  }

  void body() {
    checks();
    // Some routines jump to a label before the end.
    if (random_.percent(15)) jumps_.push_back(9000);
    block(statements_);
  }

  void closing() {
    // The labelled CONTINUE stands after the body, outside all blocks, so a GO TO may leave a loop
    // or an IF but never enters one. It is written even if no jump to it was drawn.
    for (const int label : jumps_) statement("CONTINUE", label);
    if (function_) {
      // A FORTRAN function returns what was assigned to its own name, so the value is set after
      // the jump label, where both ways to the end pass, and is chosen to suit the declared type.
      statement(name_ + " = " +
                (result_ == "LOGICAL"   ? std::string(".TRUE.")
                 : result_ == "INTEGER" ? anyInteger()
                                        : random_.pick(reals_)));
    }
    statement("RETURN");
    comment();
    comment("     End of " + name_);
    comment();
    statement("END");
  }

  Random& random_;
  Library& library_;
  std::string& out_;
  // Finished lines without their line ends; write() adds those.
  std::vector<std::string> lines_;
  Precision precision_;
  std::string name_, result_;
  bool function_ = false, info_ = false, lwork_ = false, ilaenv_ = false;
  // Names in use in this routine, arguments and locals alike, plus the reserved ones.
  std::set<std::string> taken_;
  std::vector<Option> options_;
  std::vector<std::string> arguments_, dimensions_, matrices_, leading_, vectors_, indexVectors_,
      scalars_, flags_, integers_, reals_, parameters_, kernels_, intrinsics_, loops_;
  // Labels that closing() will place; empty for most routines, and simpleStatement() then writes
  // no GO TO.
  std::vector<int> jumps_;
  // written_ is the running count against the budgets, depth_ the nesting that indent() turns into
  // columns, and nextLabel_ the last loop label given out.
  int statements_ = 0, written_ = 0, depth_ = 0, nextLabel_ = 0;
};

}  // namespace

// The size matters only for when to stop, so a longer text begins with the routines of a shorter
// one. With 0 bytes the sink is not called. The routine in progress is always finished, which
// means the total may exceed the request by part of one routine.
void generateLibraryFortran(std::size_t bytes, const std::function<void(std::string_view)>& sink) {
  Random random(SEED);
  Library library;
  std::size_t total = 0;
  std::string routine;
  while (total < bytes) {
    routine.clear();
    // A new writer for each routine starts with empty lists and counters, while random and library
    // carry on, so names stay unique and later routines can call earlier ones.
    RoutineWriter(random, library, routine).write();
    // The view refers to a string that is cleared and refilled for the next routine, so a sink
    // that needs the text later must copy it during the call.
    sink(routine);
    total += routine.size();
  }
}

}  // namespace fxref::bench
