/*
 * Checks that listeners behind a Relay get the same calls as one told directly. tell() makes a
 * fixed series of calls, Transcript turns them into text, and the tests compare the texts, also
 * when another listener throws; a relay with no listeners is tried too. fileDepth() and
 * noticeListed() are not among the calls.
 */
#include "views/relay.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "source/line_reader.h"

namespace fxref {
namespace {

// Writes down every call as a line of text.
class Transcript : public RunListener {
 public:
  void runBegins(std::string_view programName) override {
    text += "run " + std::string(programName) + "\n";
  }
  void unitBegins() override { text += "unit\n"; }
  void lineListed(std::string_view line, LineKind kind, int statement) override {
    text += "line " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(statement) +
            " [" + std::string(line) + "]\n";
  }
  void wordRecorded(std::string_view name, int statement, bool recorded) override {
    text += "word " + std::string(name) + " " + std::to_string(statement) +
            (recorded ? "\n" : " lost\n");
  }
  void unitEnds(bool printed) override { text += printed ? "end printed\n" : "end\n"; }

  std::string text;
};

// A run's calls: enough of them to fill many blocks, lines of every size up to one
// larger than a block, every kind of line and both answers.
void tell(RunListener& listener, int units) {
  listener.runBegins("PROG.FOR");
  const LineKind kinds[] = {LineKind::Initial, LineKind::Continuation, LineKind::Comment};
  for (int unit = 0; unit < units; ++unit) {
    listener.unitBegins();
    for (int line = 0; line < 40; ++line) {
      const int statement = line / 2;
      // Lengths run from 0 to 299: unit 0 begins with an empty line, unit 42 with one of 294
      // characters.
      listener.lineListed(
          std::string(static_cast<std::size_t>(unit * 7 + line) % 300, 'A' + line % 26),
          kinds[line % 3], statement);
      listener.wordRecorded("N" + std::to_string(line), statement, line % 5 != 0);
      // The size is given so that the zero byte stays in the name: a text must pass unchanged
      // whatever its bytes.
      listener.wordRecorded(std::string("\0\xFF", 2), statement, true);
    }
    if (unit == units / 2)
      listener.lineListed(std::string(Relay::BLOCK_SIZE * 2, 'X'), kinds[0], 1);
    listener.unitEnds(unit % 2 == 0);
  }
}

TEST(RelayTest, EachListenerIsToldEveryCallInOrder) {
  // With 0 units a single event is told; 500 units make far more than 8 blocks of 65536 bytes, so
  // the blocks are used again and again.
  for (const int units : {0, 1, 3, 500}) {
    Transcript direct;
    tell(direct, units);
    Transcript first, second;
    {
      Relay relay({&first, &second});
      tell(relay, units);
      relay.finish();
      EXPECT_FALSE(relay.failed());
    }
    EXPECT_EQ(first.text, direct.text) << units << " units";
    EXPECT_EQ(second.text, direct.text) << units << " units";
  }
}

TEST(RelayTest, AListenerThatFailsIsToldNoMoreAndTheOthersGoOn) {
  struct Failing : Transcript {
    void unitEnds(bool) override {
      // Throws at the third of 200 units; ends stays 3 only if no later unit end is told.
      if (++ends == 3) throw std::runtime_error("full");
    }
    int ends = 0;
  };
  Failing failing;
  Transcript direct, other;
  tell(direct, 200);
  Relay relay({&failing, &other});
  tell(relay, 200);
  relay.finish();
  EXPECT_TRUE(relay.failed());
  EXPECT_EQ(other.text, direct.text);
  EXPECT_EQ(failing.ends, 3);
}

TEST(RelayTest, ARelayWithoutListenersTakesEverything) {
  Relay relay({});
  // More than the 8 blocks hold: with no readers, each block passed must count as read at once, or
  // this would wait forever.
  tell(relay, 100);
  relay.finish();
  relay.finish();
  EXPECT_FALSE(relay.failed());
}

}  // namespace
}  // namespace fxref
