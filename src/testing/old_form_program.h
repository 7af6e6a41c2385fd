// Random programs in the old forms of fixed-form FORTRAN only, for tests that compare
// the readings: comment lines with C or c in column 1, upper-case statements, labels
// in columns 1 to 5, continuation lines, strings closed on their own line (a "!" and
// doubled quotes inside some), FORMAT statements, dotted operators, sequence numbers
// in columns 73 to 80, and each unit closed by a plain END. No blank lines, no tabs,
// no "*" or "!" comments, no lower-case code, no END IF: every reading of fixed form
// reads such a program alike.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace fxref::test_support {

class OldFormProgram {
 public:
  explicit OldFormProgram(unsigned seed) : random_(seed) {}

  // A program of some units, lines ended by CR LF or LF.
  std::string make() {
    std::string text;
    const int units = between(1, 4);
    for (int unit = 0; unit < units; ++unit) {
      newline_ = chance(50) ? "\r\n" : "\n";
      line("", ' ',
           pick({"PROGRAM P", "SUBROUTINE S", "FUNCTION F"}) + std::to_string(unit) +
               (chance(50) ? "(A, B)" : ""));
      const int statements = between(1, 30);
      for (int i = 0; i < statements; ++i) statement();
      line("", ' ', "END");
      text += lines_;
      lines_.clear();
    }
    return text;
  }

 private:
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return between(1, 100) <= percent; }
  std::string pick(const std::vector<std::string>& choices) {
    return choices[static_cast<std::size_t>(between(0, static_cast<int>(choices.size()) - 1))];
  }
  std::string name() { return pick({"A", "B", "X", "Y1", "SUM", "ITER", "N", "FORMAT", "ENDX"}); }
  std::string expression() {
    std::string text = name();
    for (int i = between(0, 3); i > 0; --i) {
      text += pick({" + ", "-", "*", " / ", " .AND. ", ".EQ.", " .LT. ", "**"});
      text += chance(30) ? std::to_string(between(0, 999)) : name();
    }
    return text;
  }
  std::string string() {
    return pick({"'IT''S'", "'HELLO, WORLD!'", "\"SAY \"\"HI\"\"\"", "'A=(B)'", "'!'", "''"});
  }

  // A line: label in columns 1 to 5, mark in column 6, text from column 7, sometimes a
  // sequence number in columns 73 to 80.
  void line(const std::string& label, char mark, const std::string& text) {
    std::string out = std::string(5 - label.size(), ' ') + label + mark + text;
    if (out.size() < 72 && chance(20)) {
      out.resize(72, ' ');
      out += "SQ" + std::to_string(100000 + between(0, 899999));
    }
    lines_ += out + newline_;
  }

  void statement() {
    if (chance(15)) {
      lines_ += pick({"C", "c"}) + pick({" A NOTE", "     lower case! and 'quotes", "", " END"}) +
                newline_;
      return;
    }
    const std::string label = chance(20) ? std::to_string(between(1, 99999)) : "";
    std::string text;
    switch (between(0, 6)) {
      case 0:
        text = name() + " = " + expression();
        break;
      case 1:
        text = "IF (" + expression() + ") GOTO " + std::to_string(between(1, 999));
        break;
      case 2:
        text = "CALL SUB(" + expression() + ", " + string() + ")";
        break;
      case 3:
        text = "FORMAT (1X, " + string() + ", I5)";
        break;
      case 4:
        text = "WRITE (6, *) " + string() + ", " + expression();
        break;
      case 5:
        text = "DO 10 I = 1, " + name();
        break;
      default:
        text = "CONTINUE";
        break;
    }
    // Within columns 7 to 72, so that no string is cut.
    if (text.size() > 66) text = "CONTINUE";
    line(label, ' ', text);
    for (int i = chance(25) ? between(1, 3) : 0; i > 0; --i) {
      line("", pick({"1", "&", "$", "+"})[0], "  " + expression().substr(0, 60));
    }
  }

  std::mt19937 random_;
  std::string lines_;
  std::string newline_ = "\n";
};

}  // namespace fxref::test_support
