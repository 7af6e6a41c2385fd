/*
 * The tests tell the same made-up run once directly to a listener that writes it down and once
 * through a Relay, and compare the two texts. tell() makes the calls, Table supplies the names and
 * facts, and Transcript turns each call with its arguments into text, so a lost, changed or
 * misplaced call shows as a difference. Other cases cover a listener that throws and a relay with
 * no listeners.
 */
#include "views/relay.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/line_kind.h"
#include "reading/reading_options.h"

namespace fxref {
namespace {

// Writes down every call as a line of text.
class Transcript : public RunListener {
 public:
  explicit Transcript(bool places = false) : places_(places) {}
  bool wantsPlaces() const override { return places_; }
  void runBegins(std::string_view programName, const ReadingOptions& reading) override {
    text += "run " + std::string(programName) + (reading.fortran77 ? " f77 " : " ") +
            std::to_string(reading.lastColumn);
    for (const std::string& directory : reading.includeDirectories) text += " -I" + directory;
    text += "\n";
  }
  void unitBegins() override { text += "unit\n"; }
  void fileDepth(int depth) override { text += "depth " + std::to_string(depth) + "\n"; }
  void noticeListed(std::string_view notice) override {
    text += "notice " + std::string(notice) + "\n";
  }
  void lineListed(std::string_view line, LineKind kind, int statement, int fileLine) override {
    // The brackets show where the line begins and ends, so that an empty one can be seen too.
    text += "line " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(statement) +
            " " + std::to_string(fileLine) + " [" + std::string(line) + "]\n";
  }
  void wordRecorded(std::string_view name, int statement, int entry, const WordUse& use) override {
    text += "word " + std::string(name) + " " + std::to_string(statement) + " " +
            std::to_string(entry) + " @" + std::to_string(use.place.column) + "+" +
            std::to_string(use.place.length) + " line " + std::to_string(use.fileLine) + " " +
            std::string(roleName(use.role)) + "\n";
  }
  void unitEnds(bool printed, const UnitTable& table) override {
    text += printed ? "end printed" : "end";
    writeTable(table);
  }
  void unitStopped(const UnitTable& table) override {
    text += "stopped";
    writeTable(table);
  }

  std::string text;

 private:
  // Asks the table everything during the call itself, while the names it gives are still there.
  void writeTable(const UnitTable& table) {
    for (int position = 1; position <= table.size(); ++position) {
      text += " " + std::string(table.name(position)) + "=" + std::to_string(table.entry(position));
      if (const UnitTable::Facts facts = table.facts(position); facts.known) {
        text += " (" + std::string(facts.nameClass) + "|" + std::string(facts.type) +
                (facts.implicitType ? "|implicit" : "");
        for (const std::string& attribute : facts.attributes) text += "|" + attribute;
        text += ")";
      }
    }
    text += "\n";
  }
  bool places_;
};

// A table of the given names, in the order given, each its position's entry backwards;
// with facts, every name but the first has a class, a type and as many attributes as
// its position.
class Table : public UnitTable {
 public:
  explicit Table(std::vector<std::string> names, bool facts = false)
      : names_(std::move(names)), facts_(facts) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      // Makes a row of i equal texts: none for the first name, two for the third.
      attributes_.emplace_back(i, "in COMMON /" + names_[i] + "/");
    }
  }
  int size() const override { return static_cast<int>(names_.size()); }
  std::string_view name(int position) const override {
    return names_[static_cast<std::size_t>(position - 1)];
  }
  // With five names the entries run from 4 down to 0, so a position mistaken for an entry would
  // show.
  int entry(int position) const override { return size() - position; }
  Facts facts(int position) const override {
    if (!facts_ || position == 1) return {};
    // Position 2 is an array of type REAL with one attribute; position 3 is a variable with an
    // empty type, implicit, with two. Empty and filled texts and both values of the flag are thus
    // noted.
    return {true, position % 2 == 0 ? "array" : "variable", position % 3 == 0 ? "" : "REAL",
            position % 2 == 1, attributes_[static_cast<std::size_t>(position - 1)]};
  }

 private:
  std::vector<std::string> names_;
  bool facts_;
  std::vector<std::vector<std::string>> attributes_;
};

// A run's calls: enough of them to fill many blocks, lines of every size up to one
// larger than a block, every kind of line and both answers.
void tell(RunListener& listener, int units) {
  ReadingOptions reading;
  reading.fortran77 = true;
  reading.lastColumn = 80;
  reading.includeDirectories = {"inc", ""};
  listener.runBegins("PROG.FOR", reading);
  const LineKind kinds[] = {LineKind::Initial, LineKind::Continuation, LineKind::Comment};
  for (int unit = 0; unit < units; ++unit) {
    listener.unitBegins();
    listener.fileDepth(unit % 3);
    listener.noticeListed("LEFT OUT " + std::to_string(unit));
    for (int line = 0; line < 40; ++line) {
      // Two lines share each statement, so the statement and the file line differ.
      const int statement = line / 2;
      // The lengths go from 0 to 299 as units and lines go on; the very first line is empty.
      listener.lineListed(
          std::string(static_cast<std::size_t>(unit * 7 + line) % 300, 'A' + line % 26),
          kinds[line % 3], statement, unit * 40 + line + 1);
      // Every fifth word has the entry -1, so a negative number has to come through as well.
      listener.wordRecorded("N" + std::to_string(line), statement, line % 5 != 0 ? line : -1,
                            {{line, line % 4}, line / 3, static_cast<WordRole>(line % 13)});
      // The size is given because the text begins with a zero byte, which would otherwise end it.
      listener.wordRecorded(std::string("\0\xFF", 2), statement, 40, {});
    }
    // This line alone is 131,072 bytes, so it needs a block made larger for it. It comes in the
    // middle, so that in a long run ordinary events follow it.
    if (unit == units / 2)
      listener.lineListed(std::string(Relay::BLOCK_SIZE * 2, 'X'), kinds[0], 1, 7);
    // The second name is empty in every fiftieth unit, and every third unit has no facts.
    const Table table({"A", std::string(unit % 50, 'B'), "C" + std::to_string(unit), "D", "E"},
                      unit % 3 != 0);
    // Only an even number of units ends with a stopped one: 500 does, 1 and 3 do not.
    if (unit + 1 == units && unit % 2 == 1) {
      listener.unitStopped(table);
    } else {
      listener.unitEnds(unit % 2 == 0, table);
    }
  }
}

TEST(RelayTest, AsksItsListenersWhetherTheyWantPlaces) {
  Transcript without, with(true);
  // These relays are destroyed without being told anything, so their threads must end with no
  // block to read.
  EXPECT_FALSE(Relay({&without}).wantsPlaces());
  EXPECT_TRUE(Relay({&without, &with}).wantsPlaces());
}

TEST(RelayTest, EachListenerIsToldEveryCallInOrder) {
  // With 0 units only the beginning of the run is told, and finish() has to hand on a block that
  // is nearly empty. With 500 the words alone take more than a megabyte, so the eight blocks are
  // used again and again.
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
    void unitEnds(bool, const UnitTable&) override {
      // Counts before it throws, so ends stays at 3 only if no later unit is told.
      if (++ends == 3) throw std::runtime_error("full");
    }
    int ends = 0;
  };
  Failing failing;
  Transcript direct, other;
  tell(direct, 200);
  Relay relay({&failing, &other});
  // The rest of the run is larger than all the blocks together, so this would never return if the
  // failed listener no longer counted itself as a reader.
  tell(relay, 200);
  relay.finish();
  EXPECT_TRUE(relay.failed());
  EXPECT_EQ(other.text, direct.text);
  EXPECT_EQ(failing.ends, 3);
}

TEST(RelayTest, ARelayWithoutListenersTakesEverything) {
  Relay relay({});
  tell(relay, 100);
  relay.finish();
  // The second call finds the run ended and returns without joining the threads again.
  relay.finish();
  EXPECT_FALSE(relay.failed());
}

}  // namespace
}  // namespace fxref
