// Whole runs in each reading, over the scripted platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sites.h"
#include "platform/failure_codes.h"
#include "testing/old_form_program.h"
#include "core/run_listener.h"
#include "testing/run_rig.h"

namespace fxref {
namespace {

using test_support::RunRig;

// The cross-reference pages a run printed, as the text after each page's title.
std::vector<std::string> pages(const RunRig& rig) {
  constexpr std::string_view TITLE = " CROSS REFERENCE LISTING ";
  const std::string& paper = rig.port.printed();
  std::vector<std::string> found;
  for (std::size_t at = paper.find(TITLE); at != std::string::npos;) {
    const std::size_t next = paper.find(TITLE, at + 1);
    found.push_back(paper.substr(at, next - at));
    at = next;
  }
  return found;
}

// The lines of a page that name a word, each as the word and its numbers.
std::vector<std::string> entries(const std::string& page) {
  std::vector<std::string> rows;
  std::size_t start = page.find("\r\n") + 2;
  for (std::size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string row = page.substr(start, end - start);
    if (row.size() > 1 && row[0] != ' ')
      rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

// A row as the page prints it: the word in its 14-column field, each number in five
// columns, commas between.
std::string row(const std::string& word, const std::vector<int>& numbers) {
  std::string text = word;
  text.resize(14, ' ');
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += ',';
    const std::string number = std::to_string(numbers[i]);
    text += std::string(5 - number.size(), ' ') + number;
  }
  return text;
}

// A row of the FORTRAN 77 reading's page: each number in five columns and its mark
// after it ("3", "4@").
std::string marked(const std::string& word, const std::vector<std::string>& numbers) {
  std::string text = word;
  text.resize(14, ' ');
  for (const std::string& number : numbers) {
    const bool mark = !number.empty() && (number.back() < '0' || number.back() > '9');
    const std::string digits = mark ? number.substr(0, number.size() - 1) : number;
    text += std::string(5 - digits.size(), ' ') + digits + (mark ? number.substr(digits.size()) : " ");
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// What a run listed: each line with its kind and statement number, each unit's end.
class Listed : public RunListener {
 public:
  void lineListed(std::string_view line, LineKind kind, int statement, int) override {
    text += std::to_string(static_cast<int>(kind)) + " " + std::to_string(statement) + " " +
            std::string(line) + "\n";
  }
  void unitEnds(bool printed, const UnitTable&) override { text += printed ? "page\n" : "end\n"; }
  std::string text;
};

RunEnd run(RunRig& rig, const std::string& source, bool fortran77) {
  rig.source.addFile("PROG.FOR", source);
  rig.reading.fortran77 = fortran77;
  rig.console.type("PROG");
  return rig.run();
}

// A program in the old forms only reads alike in both readings: the same units and
// lines, each listed with the same number, the same console, the same end. (The pages
// differ: the FORTRAN 77 reading's cross reference is its own.)
TEST(Readings, OldFormsPrintTheSameBytesInBoth) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const std::string program = test_support::OldFormProgram(seed).make();
    RunRig byDefault;
    RunRig fortran77;
    Listed byDefaultListed, fortran77Listed;
    byDefault.listener = &byDefaultListed;
    fortran77.listener = &fortran77Listed;
    const RunEnd byDefaultEnd = run(byDefault, program, false);
    const RunEnd fortran77End = run(fortran77, program, true);
    ASSERT_EQ(byDefaultEnd, RunEnd::Normal) << seed;
    ASSERT_EQ(fortran77End, byDefaultEnd) << seed;
    ASSERT_EQ(fortran77Listed.text, byDefaultListed.text) << "seed " << seed << ":\n" << program;
    ASSERT_EQ(fortran77.console.transcript(), byDefault.console.transcript()) << seed;
  }
}

// What the same source gives in each reading: the units it is cut into, and the rows
// of their pages.
TEST(Readings, UnitsAndWordsOfEachReading) {
  struct Row {
    std::string name;
    std::string source;
    std::vector<std::vector<std::string>> byDefault;  // the rows of each page
    std::vector<std::vector<std::string>> fortran77;
  };
  const Row rows[] = {
      {"END IF and END DO end nothing",
       "      IF (X) THEN\n"
       "      END IF\n"
       "      DO I = 1, 2\n"
       "      ENDDO\n"
       "      END\n",
       {{row("END", {2}), row("IF", {1, 2}), row("THEN", {1}), row("X", {1})},
        {row("1", {1}), row("2", {1}), row("DO", {1}), row("END", {3}), row("ENDDO", {2}),
         row("I", {1})}},
       {{marked("1", {"3"}), marked("2", {"3"}), marked("=", {"3"}), marked("DO", {"3", "4"}),
         marked("END", {"2", "4", "5"}), marked("I", {"3@"}), marked("IF", {"1", "2"}),
         marked("THEN", {"1"}), marked("X", {"1"})}}},
      {"names and operators in either case are one",
       "      if (flag .eq. 1) call Sub(FLAG)\n"
       "      end\n",
       {{row(".eq.", {1}), row("1", {1}), row("FLAG", {1}), row("Sub", {1}), row("call", {1}),
         row("end", {2}), row("flag", {1}), row("if", {1})}},
       {{marked(".EQ.", {"1"}), marked("1", {"1"}), marked("CALL", {"1"}), marked("END", {"2"}),
         marked("FLAG", {"1", "1&"}), marked("IF", {"1"}), marked("SUB", {"1>"})}}},
      // Read by columns, the first two lines are continuations (column 6 holds k and T)
      // before any statement, so their words are recorded under 0; the 0 of "!" is an
      // empty slot to the reference that follows it.
      {"star and bang comments are not scanned, a trailing comment neither",
       "* Berkeley http://x\n"
       "!  NOTE\n"
       "      X = 1 ! set X\n"
       "      END\n",
       {{row("!", {1}), row("1", {1}), row("Ber", {0}), row("E", {0}), row("END", {2}),
         row("NO", {0}), row("X", {1, 1}), row("eley", {0}), row("http:", {0}), row("set", {1}),
         row("x", {0})}},
       {{marked("1", {"1"}), marked("=", {"1"}), marked("END", {"2"}), marked("X", {"1@"})}}},
      {"a labelled END ends the unit",
       "      GOTO 999\n"
       "  999 END\n"
       "      Y = 2\n",
       {{row("2", {3}), row("999", {1, 2}), row("END", {2}), row("GOTO", {1}), row("Y", {3})}},
       {{marked("END", {"2"}), marked("GO", {"1"}), marked("TO", {"1"}),
         marked("999", {"1", "2:"})},
        {marked("2", {"1"}), marked("=", {"1"}), marked("Y", {"1@"})}}},
      // A FORMAT keyword before a parenthesis skips the rest of its statement (X here),
      // in the default reading also on a line that begins with END; in the FORTRAN 77
      // reading an END statement is no FORMAT statement.
      {"a unit named FORMAT",
       "      FUNCTION FORMAT(X)\n"
       "      END FUNCTION FORMAT\n"
       "      Y = 1\n",
       {{row("1", {3}), row("END", {2}), row("FORMAT", {1, 2}), row("FUNCTION", {1, 2}),
         row("Y", {3})}},
       {{marked("END", {"2"}), marked("FORMAT", {"1$", "2"}), marked("FUNCTION", {"1", "2"}),
         marked("X", {"1$"})},
        {marked("1", {"1"}), marked("=", {"1"}), marked("Y", {"1@"})}}},
      // Read by columns, the tab is one column: the first line's column 6 holds the 1.
      {"a tab-format continuation",
       "\tX = 1 +\n"
       "\t1 Y\n"
       "\tEND\n",
       {{row("\t1", {1}), row("\tEND", {2}), row("\tX", {0}), row("Y", {1})}},
       {{marked("+", {"1"}), marked("1", {"1"}), marked("=", {"1"}), marked("END", {"2"}),
         marked("X", {"1@"}), marked("Y", {"1"})}}},
  };
  for (const Row& row : rows) {
    for (const bool fortran77 : {false, true}) {
      RunRig rig;
      EXPECT_EQ(run(rig, row.source, fortran77), RunEnd::Normal) << row.name;
      std::vector<std::vector<std::string>> got;
      for (const std::string& page : pages(rig)) got.push_back(entries(page));
      EXPECT_EQ(got, fortran77 ? row.fortran77 : row.byDefault)
          << row.name << (fortran77 ? ", FORTRAN 77" : ", by default");
    }
  }
}

TEST(Readings, TheLastColumnHoldsInEitherReading) {
  const std::string line = "      X = A" + std::string(61, ' ') + "BEYOND\n";
  for (const bool fortran77 : {false, true}) {
    for (const int column : {72, 80}) {
      RunRig rig;
      rig.reading.lastColumn = column;
      run(rig, line, fortran77);
      const std::vector<std::string> words = entries(pages(rig).at(0));
      // In the FORTRAN 77 reading blanks do not part names: A and BEYOND are one.
      const std::string beyond = fortran77 ? marked("ABEYOND", {"1"}) : row("BEYOND", {1});
      const bool scanned = std::find(words.begin(), words.end(), beyond) != words.end();
      EXPECT_EQ(scanned, column == 80) << column << (fortran77 ? ", FORTRAN 77" : "");
    }
  }
}

TEST(Readings, AnIncludeFileLeftOutMakesTheListingIncomplete) {
  RunRig rig;
  rig.source.addFile("inc.f", "      Y = 2\n");
  EXPECT_EQ(run(rig,
                "      INCLUDE 'inc.f'\n"
                "      INCLUDE 'none.f'\n"
                "      END\n",
                true),
            RunEnd::ListingIncomplete);
  const std::string& paper = rig.port.printed();
  EXPECT_NE(paper.find("    1       INCLUDE 'inc.f'\r\n"
                       "    2+      Y = 2\r\n"
                       "    3       INCLUDE 'none.f'\r\n"
                       "     **** INCLUDE FILE 'none.f' NOT FOUND\r\n"
                       "    4       END\r\n"),
            std::string::npos)
      << paper;
  EXPECT_EQ(rig.console.transcript(),
            "PROGRAM TO XREF:PROG\n**** INCLUDE FILE 'none.f' NOT FOUND\n");
  // Every file found: a complete listing.
  RunRig whole;
  whole.source.addFile("inc.f", "      Y = 2\n");
  EXPECT_EQ(run(whole, "      INCLUDE 'inc.f'\n      END\n", true), RunEnd::Normal);
}

// The notice is a printer step of an unnumbered line and a console step of its own,
// each at its site; a printer fault on it is repaired as on every other step.
TEST(Readings, TheNoticeOfAFileLeftOutIsPrintedAndShownInStepsOfTheirOwn) {
  constexpr std::string_view NOTICE = "**** INCLUDE FILE 'none.f' NOT FOUND";
  RunRig rig;
  rig.source.addFile("PROG.FOR", "      INCLUDE 'none.f'\n      END\n");
  rig.reading.fortran77 = true;
  rig.port.failAtSite(UNNUMBERED_LINE_SITE, 1, OUT_OF_PAPER);
  rig.console.type("PROG");
  rig.console.pressKey();
  EXPECT_EQ(rig.run(), RunEnd::ListingIncomplete);
  std::vector<int> printedAt;
  std::vector<int> shownAt;
  for (const test_support::RunEvent& event : rig.log()) {
    if (event.failed) continue;
    if (event.kind == test_support::RunEvent::Printer &&
        event.text.find(NOTICE) != std::string::npos) {
      printedAt.push_back(event.site);
    }
    if (event.kind == test_support::RunEvent::Write && event.text == NOTICE) {
      shownAt.push_back(event.site);
    }
  }
  EXPECT_EQ(shownAt, std::vector<int>{INCLUDE_NOTICE_SITE});
  EXPECT_FALSE(printedAt.empty());
  for (const int site : printedAt) EXPECT_EQ(site, UNNUMBERED_LINE_SITE);
  // After the repair the notice is printed whole, once, and the listing goes on.
  const std::string& paper = rig.port.printed();
  const std::string line = "     " + std::string(NOTICE) + "\r\n";
  EXPECT_NE(paper.find(line + "    2       END"), std::string::npos) << paper;
}

}  // namespace
}  // namespace fxref
