#include "scan/operator_stripper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fxref {
namespace {

class OperatorStripperTest : public ::testing::Test {
 protected:
  // Puts a statement in column 7 of a fresh line and prepares it.
  void startLine(const std::string& statement_) {
    statement.assign("      " + statement_);
    stripper.startLine();
    statement.prepare();
  }

  // Strips until a call removes nothing, preparing before each call as the run does,
  // and renders each call as its operator (or "-") and the text it left in brackets.
  std::string stripAll() {
    std::string rendering;
    for (int calls = 0; calls < 50; ++calls) {
      statement.prepare();
      const std::string_view removed = stripper.strip();
      if (!rendering.empty()) rendering += ' ';
      rendering += removed.empty() ? "-" : std::string(removed);
      rendering += "[" + std::string(statement.text()) + "]";
      if (removed.empty()) return rendering;
    }
    ADD_FAILURE() << "strip kept removing operators";
    return rendering;
  }

  StatementText statement;
  OperatorStripper stripper{statement};
};

struct Case {
  std::string statement;
  std::string calls;
};

TEST_F(OperatorStripperTest, RemovesTheLeftmostOperatorPerCall) {
  const std::vector<Case> cases = {
      {"IF (A.EQ.B) GOTO 10", ".EQ.[IF (A B) GOTO 10 ] -[IF (A B) GOTO 10 ]"},
      {"IF (A .EQ. B) GOTO 10", ".EQ.[IF (A   B) GOTO 10 ] -[IF (A B) GOTO 10 ]"},
      {"L = X.GT.Y.AND.Z", ".GT.[L = X Y.AND.Z ] .AND.[L = X Y Z ] -[L = X Y Z ]"},
      {"L = A.AND..NOT.B", ".AND.[L = A .NOT.B ] .NOT.[L = A  B ] -[L = A B ]"},
      // The pair around 5 fails; its closing period opens the pair around EQ.
      {"L = 1.5.EQ.A", ".EQ.[L = 1.5 A ] -[L = 1.5 A ]"},
      {"X=1.E5.AND.Y", ".AND.[X=1.E5 Y ] -[X=1.E5 Y ]"},
      {"A.EQ..5", ".EQ.[A .5 ] -[A .5 ]"},
      {"IF(.NOT.X) Y=.TRUE.", ".NOT.[IF( X) Y=.TRUE. ] .TRUE.[IF( X) Y=  ] -[IF( X) Y= ]"},
      // The periods of a removed operator cannot serve again.
      {"A.EQ.EQ.B", ".EQ.[A EQ.B ] -[A EQ.B ]"},
      {"L = .FALSE..OR.M", ".FALSE.[L =  .OR.M ] .OR.[L =  M ] -[L = M ]"},
      {"L = A.LE.B.OR.C.GE.D.AND.E.LT.F.OR.G.NE.H",
       ".LE.[L = A B.OR.C.GE.D.AND.E.LT.F.OR.G.NE.H ] .OR.[L = A B C.GE.D.AND.E.LT.F.OR.G.NE.H ] "
       ".GE.[L = A B C D.AND.E.LT.F.OR.G.NE.H ] .AND.[L = A B C D E.LT.F.OR.G.NE.H ] "
       ".LT.[L = A B C D E F.OR.G.NE.H ] .OR.[L = A B C D E F G.NE.H ] .NE.[L = A B C D E F G H ] "
       "-[L = A B C D E F G H ]"},
      {"X = 1.5+Y.Z", "-[X = 1.5+Y.Z ]"},
      // Exact case and exact length only.
      {"L = A.eq.B", "-[L = A.eq.B ]"},
      {"L = A.Eq.B.EQV.C.ORE.D.TRU.E", "-[L = A.Eq.B.EQV.C.ORE.D.TRU.E ]"},
      {"X = A. EQ .B", "-[X = A. EQ .B ]"},
      {"L = A..B", "-[L = A..B ]"},
      {"X = A + B", "-[X = A + B ]"},
      // A string is gone before the operator is looked for.
      {"X = '.EQ.' // A", "-[X = // A ]"},
  };
  for (const Case& c : cases) {
    startLine(c.statement);
    EXPECT_EQ(stripAll(), c.calls) << "statement: " << c.statement;
  }
}

TEST_F(OperatorStripperTest, HandsBackTheSameStorageForEveryOccurrence) {
  startLine("A.EQ.B");
  const std::string_view first = stripper.strip();
  startLine("C.EQ.D");
  const std::string_view second = stripper.strip();
  // The operator lives in a fixed table, not in the text that it was cut from.
  EXPECT_EQ(first.data(), second.data());
  EXPECT_EQ(first, ".EQ.");
}

}  // namespace
}  // namespace fxref
