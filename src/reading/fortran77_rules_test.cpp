#include "reading/fortran77_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fxref {
namespace {

// text beginning in the given column, blanks before it.
std::string inColumn(int column, std::string_view text) {
  std::string line(static_cast<std::size_t>(column - 1), ' ');
  line += text;
  return line;
}

// Lines are written with their blanks; a tab is \t.
TEST(Fortran77Lines, KindOfEachLine) {
  struct Row {
    std::string line;
    LineKind kind;
  };
  const Row rows[] = {
      // Column 1.
      {"C     X = 1", LineKind::Comment},
      {"c     x = 1", LineKind::Comment},
      {"*     X = 1", LineKind::Comment},
      {"!     X = 1", LineKind::Comment},
      {"D     PRINT *, X", LineKind::Comment},
      {"d     print *, x", LineKind::Comment},
      {"C    1X", LineKind::Comment},  // whatever column 6 holds
      // Not in column 1: no comment.
      {" *    X = 1", LineKind::Initial},
      {"      X = 1", LineKind::Initial},
      {"     *X = 1", LineKind::Continuation},  // "*" in column 6 is a mark
      // Blank up to the last column of the statement field, tabs too.
      {"      ", LineKind::Comment},
      {std::string(72, ' '), LineKind::Comment},
      {"  \t  \t ", LineKind::Comment},
      {inColumn(73, "SEQ00010"), LineKind::Comment},  // only the sequence field
      {inColumn(72, "X"), LineKind::Initial},
      {"     0      ", LineKind::Initial},  // a "0" in column 6 is not blank
      {"     1      ", LineKind::Continuation},
      // The first character that is not blank, outside column 6, is "!".
      {"      ! NOTE", LineKind::Comment},
      {"  !   NOTE", LineKind::Comment},
      {"                        ! NOTE", LineKind::Comment},
      {"\t! NOTE", LineKind::Comment},
      {"     !X = 1", LineKind::Continuation},  // "!" in column 6 is a mark
      {"     1! NOTE", LineKind::Comment},      // the first one outside column 6
      {"   10 ! NOTE", LineKind::Initial},      // the label comes first
      {"      X = 1 ! NOTE", LineKind::Initial},
      {"      X = '!'", LineKind::Initial},
      // Continuation marks.
      {"     0X = 1", LineKind::Initial},
      {"     1X = 1", LineKind::Continuation},
      {"     &X = 1", LineKind::Continuation},
      {"     $X = 1", LineKind::Continuation},
      {"   10 CONTINUE", LineKind::Initial},
      // DEC tab format: a tab in columns 1 to 6, only a label before it.
      {"\tX = 1", LineKind::Initial},
      {"\t1+ Y", LineKind::Continuation},
      {"\t9+ Y", LineKind::Continuation},
      {"\t0X = 1", LineKind::Initial},  // 0 is no mark after a tab
      {"10\tCONTINUE", LineKind::Initial},
      {"10\t1+ Y", LineKind::Continuation},
      {"  100\tCONTINUE", LineKind::Initial},
      {"12345\tX = 1", LineKind::Initial},  // the tab in column 6
      {"\tABCDEF", LineKind::Initial},      // no column counting after the tab
      // A tab after column 6 is not tab format.
      {"      X =\t1", LineKind::Initial},
      {"ABCDEF\tX", LineKind::Continuation},  // column 6 holds F
  };
  const Fortran77Rules rules;
  for (const Row& row : rows) {
    EXPECT_EQ(rules.classify(row.line), row.kind) << "[" << row.line << "]";
  }
}

TEST(Fortran77Lines, LastColumnDecidesWhatIsBlank) {
  const std::string line = inColumn(73, "X");
  EXPECT_EQ(Fortran77Rules(72).classify(line), LineKind::Comment);
  EXPECT_EQ(Fortran77Rules(80).classify(line), LineKind::Initial);
}

// What the scanner gets of a line: fixed form, folded, its comment cut off.
TEST(Fortran77Lines, ScanTextOfEachLine) {
  struct Row {
    std::string line;
    std::string text;
  };
  const Row rows[] = {
      {"      X = 1", "      X = 1"},
      {"      x = y + 1", "      X = Y + 1"},
      {"      if (a .eq. b) call sub(x)", "      IF (A .EQ. B) CALL SUB(X)"},
      // Character constants keep their case, and a "!" in one is text.
      {"      print *, 'Hello, World!'", "      PRINT *, 'Hello, World!'"},
      {"      s = \"it's\" // 'a \"b\"'", "      S = \"it's\" // 'a \"b\"'"},
      {"      s = 'it''s' ! note", "      S = 'it''s' "},
      // The comment runs to the end of the line.
      {"      X = 1 ! set x", "      X = 1 "},
      {"      X = 1! 'a", "      X = 1"},
      // Column 6 is blank for the scanner.
      {"     1+ y", "      + Y"},
      // The label stays in its columns.
      {"   10 continue", "   10 CONTINUE"},
      // Tab format: the statement field begins after the tab (and its mark).
      {"\tcall sub", "      CALL SUB"},
      {"10\tcontinue", "10    CONTINUE"},
      {"\t1+ y", "      + Y"},
      {"\tx =\t1", "      X = 1"},  // a later tab reads as a blank
      {"      X =\t1", "      X = 1"},
      // The statement field ends at the last column.
      {"      X = 1" + inColumn(62, "00010"), "      X = 1" + inColumn(62, "")},
      {"\tX = 1" + inColumn(62, "00010"), "      X = 1" + inColumn(62, "")},
      // A character constant open at the end of the field runs on: its part goes.
      {"      X = 'ABC", "      X = "},
      {"      X = 'A' // 'B", "      X = 'A' // "},
  };
  for (const Row& row : rows) {
    Fortran77Rules rules;
    const LineKind kind = rules.classify(row.line);
    ASSERT_NE(kind, LineKind::Comment) << row.line;
    rules.prepare(row.line, kind);
    EXPECT_EQ(rules.scanText(), row.text) << "[" << row.line << "]";
  }
}

// Lines of one statement in order, and what each gives the scanner.
TEST(Fortran77Lines, CharacterConstantRunningOverLines) {
  struct Row {
    std::vector<std::string> lines;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {{"      X = 'ABC", "     &DEF' // y"}, {"      X = ", "       // Y"}},
      // Doubled quotes inside it, on either line.
      {{"      X = 'IT''S", "     &A''B' + c"}, {"      X = ", "       + C"}},
      // A whole line inside it.
      {{"      X = 'A", "     &BCD", "     &E' ! note"}, {"      X = ", "      ", "       "}},
      // A "!" inside it is text, one after it a comment.
      {{"      X = 'A!", "     &B!' ! c"}, {"      X = ", "       "}},
      // A comment line between does not end it.
      {{"      X = \"A", "C     NOTE", "     &B\" + y"}, {"      X = ", "", "       + Y"}},
      // A new statement does.
      {{"      X = 'A", "      Y = z'"}, {"      X = ", "      Y = Z"}},
  };
  for (const Row& row : rows) {
    Fortran77Rules rules;
    for (std::size_t i = 0; i < row.lines.size(); ++i) {
      const LineKind kind = rules.classify(row.lines[i]);
      if (kind == LineKind::Comment) {
        EXPECT_EQ(row.texts[i], "") << row.lines[i];
        continue;
      }
      rules.prepare(row.lines[i], kind);
      EXPECT_EQ(rules.scanText(), row.texts[i]) << "[" << row.lines[i] << "]";
    }
  }
}

// A line prepared in whole, or only for what the reading needs (the analyser scans
// it): the unit's end and the INCLUDE line are found alike.
void prepare(Fortran77Rules& rules, std::string_view line, LineKind kind, bool ends) {
  if (ends) {
    rules.prepareEnds(line, kind);
  } else {
    rules.prepare(line, kind);
  }
}

TEST(Fortran77Lines, EndStatementEndsTheUnit) {
  struct Row {
    std::string line;
    bool endsUnit;
  };
  const Row rows[] = {
      {"      END", true},
      {"      end", true},
      {"      E N D", true},
      {"  999 END", true},  // a labelled END too
      {"\tEND", true},
      {"      END ! of the program", true},
      {"      END PROGRAM", true},
      {"      END PROGRAM MAIN", true},
      {"      end subroutine dgesvd", true},
      {"      ENDSUBROUTINE DGESVD", true},
      {"      END FUNCTION F", true},
      {"      END BLOCK DATA", true},
      {"      END BLOCKDATA INIT", true},
      {"      ENDBLOCKDATA", true},
      {"      END FUNCTION F_1$", true},
      // Not the END of a unit.
      {"      END IF", false},
      {"      ENDIF", false},
      {"      end if", false},
      {"      END DO", false},
      {"      ENDDO", false},
      {"      END SELECT", false},
      {"      END WHERE", false},
      {"      END = 5", false},
      {"      END(1) = 2", false},
      {"      ENDX = 1", false},
      {"      CALL END", false},
      {"      END FUNCTION F(X)", false},
      {"      END BLOCK", false},
      {"      END INTERFACE", false},
      {"      END MODULE M", false},
      {"      X = 1", false},
      // Beyond the last column nothing counts.
      {"      END" + inColumn(64, "IF"), true},
      {"      END" + inColumn(63, "IF"), false},
  };
  for (const Row& row : rows) {
    for (const bool ends : {false, true}) {
      Fortran77Rules rules;
      const LineKind kind = rules.classify(row.line);
      ASSERT_EQ(kind, LineKind::Initial) << row.line;
      prepare(rules, row.line, kind, ends);
      EXPECT_EQ(rules.endsUnit(), row.endsUnit) << "[" << row.line << "]" << ends;
    }
  }
}

// The lines of a unit in order; the line that ends it (-1: none).
TEST(Fortran77Lines, EndInAContinuationOrAnInterfaceEndsNothing) {
  struct Row {
    std::vector<std::string> lines;
    int endingLine;
  };
  const Row rows[] = {
      {{"      X = 1", "     &END", "      END"}, 2},
      {{"      CALL F(A,", "     1 END)", "      END"}, 2},
      {{"C     END", "      END"}, 1},
      {{"      INTERFACE", "      SUBROUTINE S(X)", "      END", "      END INTERFACE",
        "      END"},
       4},
      {{"      interface", "      subroutine s(x)", "      end subroutine s", "      end interface",
        "      end subroutine t"},
       4},
      {{"      INTERFACE SWAP", "      FUNCTION F()", "      END FUNCTION",
        "      END INTERFACE SWAP", "      END"},
       4},
      {{"      INTERFACE OPERATOR (+)", "      FUNCTION F(A, B)", "      END",
        "      END INTERFACE OPERATOR (+)", "      END"},
       4},
      {{"      ABSTRACT INTERFACE", "      SUBROUTINE S()", "      END", "      END INTERFACE",
        "      END"},
       4},
      // Assignments to variables of such names open nothing.
      {{"      INTERFACE = 1", "      END"}, 1},
      {{"      INTERFACEX(1) = 1", "      END"}, 1},
  };
  for (const Row& row : rows) {
    for (const bool ends : {false, true}) {
      Fortran77Rules rules;
      int ending = -1;
      for (std::size_t i = 0; i < row.lines.size(); ++i) {
        const LineKind kind = rules.classify(row.lines[i]);
        if (kind == LineKind::Comment) continue;
        prepare(rules, row.lines[i], kind, ends);
        if (rules.endsUnit()) {
          ending = static_cast<int>(i);
          break;
        }
      }
      EXPECT_EQ(ending, row.endingLine) << row.lines[0] << ends;
    }
  }
}

TEST(Fortran77Lines, IncludeLineNamesItsFile) {
  struct Row {
    std::string line;
    std::optional<std::string> name;
  };
  const Row rows[] = {
      {"      INCLUDE 'common.inc'", "common.inc"},
      {"      include 'Common.Inc'", "Common.Inc"},
      {"      INCLUDE \"dir/a b.h\"", "dir/a b.h"},
      {"      INCLUDE'x.inc'", "x.inc"},
      {"      IN CLUDE 'x.inc'", "x.inc"},
      {"      INCLUDE 'it''s.inc'", "it's.inc"},
      {"      INCLUDE 'x.inc'   ! shared declarations", "x.inc"},
      {"\tINCLUDE 'x.inc'", "x.inc"},
      {"      INCLUDE ''", ""},
      // Not an INCLUDE line.
      {"      INCLUDE", std::nullopt},
      {"      INCLUDE = 1", std::nullopt},
      {"      INCLUDE 'x.inc' // 'y'", std::nullopt},
      {"      INCLUDE 'x.inc", std::nullopt},  // the constant runs over the line's end
      {"      INCLUDEX 'x.inc'", std::nullopt},
      {"      CALL INCLUDE('x.inc')", std::nullopt},
      {"      INCLUDE x.inc", std::nullopt},
  };
  for (const Row& row : rows) {
    for (const bool ends : {false, true}) {
      Fortran77Rules rules;
      const LineKind kind = rules.classify(row.line);
      ASSERT_EQ(kind, LineKind::Initial) << row.line;
      prepare(rules, row.line, kind, ends);
      const std::optional<std::string_view> name = rules.includeName();
      EXPECT_EQ(name.has_value(), row.name.has_value()) << "[" << row.line << "]" << ends;
      if (name && row.name) {
        EXPECT_EQ(*name, *row.name) << "[" << row.line << "]";
      }
    }
  }
  // A continuation line is never an INCLUDE line.
  for (const bool ends : {false, true}) {
    Fortran77Rules rules;
    prepare(rules, "     &INCLUDE 'x.inc'", LineKind::Continuation, ends);
    EXPECT_FALSE(rules.includeName());
  }
}

TEST(Fortran77Lines, ListingExpandsTabsToStopsOfEight) {
  struct Row {
    std::string line;
    std::string listed;
  };
  const Row rows[] = {
      {"      X = 1", "      X = 1"},
      {"\tX = 1", "        X = 1"},
      {"10\tCONTINUE", "10      CONTINUE"},
      {"1234567\tX", "1234567 X"},
      {"12345678\tX", "12345678        X"},
      {"\t\tX\tY", "                X       Y"},
      {"\t", "        "},
  };
  Fortran77Rules rules;
  for (const Row& row : rows) {
    EXPECT_EQ(rules.listed(row.line), row.listed) << "[" << row.line << "]";
  }
}

}  // namespace
}  // namespace fxref
