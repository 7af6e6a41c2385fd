#include "views/views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sites.h"
#include "driver/run_driver.h"
#include "testing/run_rig.h"

namespace fxref {
namespace {

// A whole run over the scripted platform with both views on, written into memory.
class Rig : public test_support::RunRig {
 public:
  explicit Rig(bool withViews = true, const ReadingOptions& options = {})
      : views(&htmlPlace, &jsonPlace, "prog.json", "") {
    reading = options;
    if (withViews) listener = &views;
  }

  // The replies are typed in advance: the program's name, then what later questions get.
  RunEnd run(const std::string& program, const std::vector<std::string>& replies = {"PROG"}) {
    source.addFile("PROG.FOR", program);
    for (const std::string& reply : replies) console.type(reply);
    const RunEnd end = RunRig::run();
    views.finish();
    return end;
  }

  const std::string& json() const { return jsonPlace["prog.json"]; }
  const std::string& page(int number) const { return htmlPlace[HtmlView::pageName(number)]; }
  const std::string& index() const { return htmlPlace["index.html"]; }

  MemoryFolder htmlPlace;
  MemoryFolder jsonPlace;
  Views views;
};

// Each link within the page leads to an element of the page.
void expectLinksLead(const std::string& page) {
  const std::string_view link = "href=#";
  for (std::size_t at = page.find(link); at != std::string::npos; at = page.find(link, at + 1)) {
    const std::size_t start = at + link.size();
    const std::string id = page.substr(start, page.find_first_of(" >\"", start) - start);
    EXPECT_TRUE(page.find("id=" + id + ">") != std::string::npos ||
                page.find("id=" + id + " ") != std::string::npos)
        << "#" << id << " leads nowhere";
  }
}

int count(const std::string& text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string TWO_UNITS =
    "C FIRST UNIT\r\n"
    "      PROGRAM ONE\r\n"
    "      X = 1\r\n"
    "     &  + Y\r\n"
    "      IF (X.EQ.Y) CALL TWO(X)\r\n"
    "      END\r\n"
    "C THE SECOND\n"
    "      SUBROUTINE TWO(A)\n"
    "      WRITE(6,*) 'A = ', A\n"
    "      END\n";

TEST(ViewsTest, TheJsonHoldsEachPagesNamesWithTheirStatementsAndFileLines) {
  Rig rig;
  ASSERT_EQ(rig.run(TWO_UNITS), RunEnd::Normal);
  EXPECT_EQ(rig.json(),
            "{\"version\":3,\"program\":\"PROG.FOR\",\"units\":[\n"
            " {\"name\":\"PROGRAM ONE\",\"first_line\":1,\"last_line\":6,\"not_recorded\":0,"
            "\"names\":[\n"
            "  {\"name\":\".EQ.\",\"statements\":[3],\"lines\":[5]},\n"
            "  {\"name\":\"1\",\"statements\":[2],\"lines\":[3]},\n"
            "  {\"name\":\"CALL\",\"statements\":[3],\"lines\":[5]},\n"
            "  {\"name\":\"END\",\"statements\":[4],\"lines\":[6]},\n"
            "  {\"name\":\"IF\",\"statements\":[3],\"lines\":[5]},\n"
            "  {\"name\":\"ONE\",\"statements\":[1],\"lines\":[2]},\n"
            "  {\"name\":\"PROGRAM\",\"statements\":[1],\"lines\":[2]},\n"
            "  {\"name\":\"TWO\",\"statements\":[3],\"lines\":[5]},\n"
            "  {\"name\":\"X\",\"statements\":[2,3,3],\"lines\":[3,5,5]},\n"
            "  {\"name\":\"Y\",\"statements\":[2,3],\"lines\":[4,5]}]},\n"
            " {\"name\":\"SUBROUTINE TWO\",\"first_line\":7,\"last_line\":10,\"not_recorded\":0,"
            "\"names\":[\n"
            "  {\"name\":\"6\",\"statements\":[2],\"lines\":[9]},\n"
            "  {\"name\":\"A\",\"statements\":[1,2],\"lines\":[8,9]},\n"
            "  {\"name\":\"END\",\"statements\":[3],\"lines\":[10]},\n"
            "  {\"name\":\"SUBROUTINE\",\"statements\":[1],\"lines\":[8]},\n"
            "  {\"name\":\"TWO\",\"statements\":[1],\"lines\":[8]},\n"
            "  {\"name\":\"WRITE\",\"statements\":[2],\"lines\":[9]}]}\n"
            "],\"complete\":true}\n");
}

TEST(ViewsTest, EachUnitHasAPageWhoseWordsLinkToTheirRowsAndRowsBackToTheStatements) {
  Rig rig;
  ASSERT_EQ(rig.run(TWO_UNITS), RunEnd::Normal);
  // index.html and one page per unit: the empty unit after the last END has none.
  EXPECT_EQ(rig.htmlPlace.documents().size(), 3u);

  EXPECT_NE(
      rig.index().find("<tbody>\n"
                       "<tr><td>1<td><a href=unit-0001.html>PROGRAM ONE</a><td>1\xE2\x80\x93"
                       "6<td>10\n"
                       "<tr><td>2<td><a href=unit-0002.html>SUBROUTINE TWO</a><td>7\xE2\x80\x93"
                       "10<td>6\n"
                       "</tbody>\n"),
      std::string::npos)
      << rig.index();

  const std::string& one = rig.page(1);
  EXPECT_NE(one.find("<title>PROGRAM ONE \xC2\xB7 PROG.FOR</title>"), std::string::npos);
  // Each row's id is one or two letters, in the order the unit met the words: the
  // listing's links are written before the table is in order.
  EXPECT_NE(
      one.find(
          "<pre class=\"listing\">\n"
          "<span class=c><i>     1      </i> C FIRST UNIT</span>\n"
          "<span id=1><i>     2     1</i>       <a href=#a>PROGRAM</a> <a href=#b>ONE</a></span>\n"
          "<span id=2><i>     3     2</i>       <a href=#c>X</a> = <a href=#d>1</a></span>\n"
          "<i>     4      </i>      &amp;  + <a href=#e>Y</a>\n"
          "<span id=3><i>     5     3</i>       <a href=#g>IF</a> (<a href=#c>X</a>"
          "<a href=#f>.EQ.</a><a href=#e>Y</a>) <a href=#h>CALL</a> <a href=#i>TWO</a>"
          "(<a href=#c>X</a>)</span>\n"
          "<span id=4><i>     6     4</i>       <a href=#j>END</a></span>\n"
          "</pre>\n"),
      std::string::npos)
      << one;
  EXPECT_NE(one.find("<tr id=c><th>X<td><a href=#2>2</a> <a href=#3>3</a> <a href=#3>3</a>\n"
                     "<tr id=e><th>Y<td><a href=#2>2</a> <a href=#3>3</a>\n</tbody>"),
            std::string::npos);
  EXPECT_NE(one.find("<p>10 names, 4 statements, file lines 1 to 6.</p>"), std::string::npos);

  const std::string& two = rig.page(2);
  EXPECT_NE(two.find("<span id=2><i>     9     2</i>       <a href=#d>WRITE</a>(<a "
                     "href=#e>6</a>,*) 'A = ', <a href=#c>A</a></span>\n"),
            std::string::npos)
      << two;
  // Every line of the file is on a page, once; every page is complete.
  EXPECT_EQ(count(one, "</i> "), 6);
  EXPECT_EQ(count(two, "</i> "), 4);
  for (const auto& [name, text] : rig.htmlPlace.documents()) {
    EXPECT_EQ(text.substr(text.size() - 16), "</body>\n</html>\n") << name;
  }
}

// An index of many units keeps few of its rows at a time: every row is there, in the
// order of the units, once the rows kept have gone to the scratch file many times over.
TEST(ViewsTest, TheIndexOfManyUnitsHoldsEveryRowInOrder) {
  std::string program;
  constexpr int UNITS = 3000;  // rows of some 75 bytes: over 3 times 64 KiB
  for (int i = 1; i <= UNITS; ++i) program += "      SUBROUTINE S" + std::to_string(i) + "\n      END\n";
  Rig rig;
  ASSERT_EQ(rig.run(program), RunEnd::Normal);
  const std::string& index = rig.index();
  ASSERT_GT(index.size(), 2 * HtmlView::ROWS_KEPT);
  std::size_t at = index.find("<tbody>");
  for (int i = 1; i <= UNITS; ++i) {
    const std::string row = ">SUBROUTINE S" + std::to_string(i) + "</a>";
    const std::size_t found = index.find(row, at);
    ASSERT_NE(found, std::string::npos) << row;
    at = found + row.size();
  }
  EXPECT_LT(at, index.find("</tbody>"));
  EXPECT_EQ(index.find("incomplete"), std::string::npos);
}

TEST(ViewsTest, WordsBeforeTheFirstStatementLeadToTheirLine) {
  // A continuation line before any statement: its words count under statement 0.
  Rig rig;
  ASSERT_EQ(rig.run("C HEAD\r\n     1  A = B\r\n     2  + C\r\n      X = A\r\n      END\r\n"),
            RunEnd::Normal);
  const std::string& page = rig.page(1);
  EXPECT_NE(page.find("<span id=0><i>     2      </i>      1  <a href=#a>A</a> = "
                      "<a href=#b>B</a></span>\n<i>     3      </i>      2  + <a href=#c>C</a>\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<tr id=a><th>A<td><a href=#0>0</a> <a href=#1>1</a>\n"), std::string::npos);
  // On the printed page a 0 in a chain is an empty slot, which the next number fills:
  // A shows 1 alone, B and C show 0. The data keeps every reference.
  EXPECT_NE(rig.port.printed().find("\r\nA                 1\r\n \r\nB                 0\r\n"),
            std::string::npos);
  EXPECT_NE(rig.json().find("{\"name\":\"A\",\"statements\":[0,1],\"lines\":[2,4]}"),
            std::string::npos)
      << rig.json();
  // The unit is named by its first statement.
  EXPECT_NE(rig.json().find("{\"name\":\"X A\","), std::string::npos);
}

TEST(ViewsTest, TheViewsFollowTheFortran77ReadingAndItsIncludedFiles) {
  ReadingOptions f77;
  f77.fortran77 = true;
  Rig rig(true, f77);
  rig.source.addFile("blk.inc", "      common /blk/ m\n\tm = n\n");
  ASSERT_EQ(rig.run("      program demo\n"
                    "\tinteger n, m ! counts\n"
                    "      include 'blk.inc'\n"
                    "      call show(n, 'n')\n"
                    "      include 'gone.inc'\n"
                    "      end\n"),
            RunEnd::ListingIncomplete);
  // Each word links as the line has it; an included line shows its own file line, as
  // the printed listing marks it, and the program's lines keep theirs.
  const std::string& page = rig.page(1);
  EXPECT_NE(page.find("<span id=2><i>     2     2</i>         <a href=#c>integer</a> "
                      "<a href=#d>n</a>, <a href=#e>m</a> ! counts</span>\n"
                      "<span id=3><i>     3     3</i>       <a href=#f>include</a> "
                      "<a href=#g>'blk.inc'</a></span>\n"
                      "<span id=4><i>    +1     4</i>       <a href=#h>common</a> /<a href=#i>blk</a>/ "
                      "<a href=#e>m</a></span>\n"
                      "<span id=5><i>    +2     5</i>         <a href=#e>m</a> <a href=#j>=</a> "
                      "<a href=#d>n</a></span>\n"
                      "<span id=6><i>     4     6</i>       <a href=#k>call</a> <a href=#l>show</a>("
                      "<a href=#d>n</a>, <a href=#m>'n'</a>)</span>\n"),
            std::string::npos)
      << page;
  // A file left out is told where the printed listing tells it.
  EXPECT_NE(page.find("<span id=7><i>     5     7</i>       <a href=#f>include</a> "
                      "<a href=#n>'gone.inc'</a></span>\n"
                      "<span class=n><i>            </i> **** INCLUDE FILE 'gone.inc' NOT FOUND"
                      "</span>\n<span id=8><i>     6     8</i>"),
            std::string::npos)
      << page;
  // Each number with its mark; a name leads to its declaration, and a word that is no
  // name has a row that the names-only box hides.
  EXPECT_NE(page.find("<tr id=d><th><a href=#2>N</a><td><a href=#2>2</a>$ <a href=#5>5</a> "
                      "<a href=#6>6</a>&amp;\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<tr id=f class=w><th>INCLUDE<td><a href=#3>3</a> <a href=#7>7</a>\n"),
            std::string::npos);
  expectLinksLead(page);
  // In the data a word of an included file counts at the INCLUDE line it came in by.
  const std::string& json = rig.json();
  EXPECT_NE(json.find("\"first_line\":1,\"last_line\":6,"), std::string::npos) << json;
  // Each name with what the unit makes of it, and each reference with what it does.
  EXPECT_NE(json.find("{\"name\":\"M\",\"class\":\"variable\",\"type\":\"INTEGER\","
                      "\"implicit_type\":false,\"attributes\":[\"in COMMON /BLK/\"],"
                      "\"statements\":[2,4,5],\"lines\":[2,3,3],"
                      "\"roles\":[\"declared\",\"declared\",\"set\"]}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"name\":\"N\",\"class\":\"variable\",\"type\":\"INTEGER\","
                      "\"implicit_type\":false,\"attributes\":[],"
                      "\"statements\":[2,5,6],\"lines\":[2,3,4],"
                      "\"roles\":[\"declared\",\"used\",\"argument\"]}"),
            std::string::npos)
      << json;
}

ReadingOptions fortran77() {
  ReadingOptions reading;
  reading.fortran77 = true;
  return reading;
}

// The FORTRAN 77 reading tells a statement's words once the statement is complete,
// each with the line it starts on: every word is linked in its own line, and counts
// at that line, a word of an included file at the INCLUDE line.
TEST(ViewsTest, EachWordOfAStatementOfManyLinesIsPlacedAndCountedAtTheLineItStartsOn) {
  Rig rig(true, fortran77());
  rig.source.addFile("i.inc", "      y = b *\n     &    x\n");
  ASSERT_EQ(rig.run("      subroutine s(a,\n"
                    "     &             b)\n"
                    "      x = a +\n"
                    "C a comment between\n"
                    "     &    b\n"
                    "      include 'i.inc'\n"
                    "C after the included lines\n"
                    "      end\n"),
            RunEnd::Normal);
  const std::string& page = rig.page(1);
  EXPECT_NE(
      page.find("<pre class=\"listing\">\n"
                "<span id=1><i>     1     1</i>       <a href=#a>subroutine</a> <a href=#b>s</a>("
                "<a href=#c>a</a>,</span>\n"
                "<i>     2      </i>      &amp;             <a href=#d>b</a>)\n"
                "<span id=2><i>     3     2</i>       <a href=#e>x</a> <a href=#f>=</a> "
                "<a href=#c>a</a> <a href=#g>+</a></span>\n"
                "<span class=c><i>     4      </i> C a comment between</span>\n"
                "<i>     5      </i>      &amp;    <a href=#d>b</a>\n"
                "<span id=3><i>     6     3</i>       <a href=#h>include</a> <a href=#i>'i.inc'</a>"
                "</span>\n"
                "<span id=4><i>    +1     4</i>       <a href=#j>y</a> <a href=#f>=</a> "
                "<a href=#d>b</a> <a href=#k>*</a></span>\n"
                "<i>    +2      </i>      &amp;    <a href=#e>x</a>\n"
                "<span class=c><i>     7      </i> C after the included lines</span>\n"
                "<span id=5><i>     8     5</i>       <a href=#l>end</a></span>\n"
                "</pre>\n"),
      std::string::npos)
      << page;
  expectLinksLead(page);
  struct Case {
    std::string name;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"A", "[1,3]"},
      {"B", "[2,5,6]"},  // the continuation lines; the included line's INCLUDE line
      {"X", "[3,6]"},
      {"Y", "[6]"},
      {"+", "[3]"},
      {"*", "[6]"},
  };
  for (const Case& c : cases) {
    const std::size_t at = rig.json().find("{\"name\":\"" + c.name + "\",");
    ASSERT_NE(at, std::string::npos) << c.name;
    const std::size_t lines = rig.json().find("\"lines\":", at);
    EXPECT_EQ(rig.json().substr(lines + 8, c.lines.size()), c.lines) << c.name;
  }
}

// A statement of more lines than wait for their words: its first lines are shown
// without links, every line once and in order, and every word counts at its line.
TEST(ViewsTest, AStatementOfMoreLinesThanWaitShowsItsFirstLinesUnlinked) {
  constexpr int CONTINUATIONS = static_cast<int>(Views::WAITING_LINES) + 44;
  std::string program = "      x = 1\n";
  for (int i = 1; i <= CONTINUATIONS; ++i) program += "     & + n" + std::to_string(i) + "\n";
  program += "      end\n";
  Rig rig(true, fortran77());
  ASSERT_EQ(rig.run(program), RunEnd::Normal);
  const std::string& page = rig.page(1);
  EXPECT_EQ(count(page, "</i> "), CONTINUATIONS + 2);
  std::size_t at = page.find("<pre");
  for (int i = 1; i <= CONTINUATIONS; ++i) {
    const std::string number = std::to_string(i + 1);
    const std::string head = "<i>" + std::string(6 - number.size(), ' ') + number + "      </i>";
    const std::size_t line = page.find(head, at);
    ASSERT_NE(line, std::string::npos) << i;
    const std::string text = page.substr(line, page.find('\n', line) - line);
    // The initial line and the first continuations went on before their words came:
    // the statement's last WAITING_LINES lines (of CONTINUATIONS + 1) kept theirs.
    const bool linked = i > CONTINUATIONS - static_cast<int>(Views::WAITING_LINES);
    EXPECT_EQ(text.find(">n" + std::to_string(i) + "</a>") != std::string::npos, linked) << text;
    EXPECT_EQ(text.ends_with(" n" + std::to_string(i)), !linked) << text;
    at = line + 1;
  }
  for (const int i : {1, CONTINUATIONS}) {
    EXPECT_NE(rig.json().find("{\"name\":\"N" + std::to_string(i) + "\",\"class\":\"variable\","
                              "\"type\":\"INTEGER\",\"implicit_type\":true,\"attributes\":[],"
                              "\"statements\":[1],\"lines\":[" + std::to_string(i + 1) +
                              "],\"roles\":[\"used\"]}"),
              std::string::npos)
        << i;
  }
}

// In the FORTRAN 77 reading the unit's table marks each number as the printed page
// does, under the key, leads each name to its declaration (a label to its definition),
// and marks the rows of the words that are no names for the names-only box.
TEST(ViewsTest, TheFortran77TableMarksEachUseAndLeadsToTheDeclarations) {
  Rig rig(true, fortran77());
  ASSERT_EQ(rig.run("      subroutine p(k)\n"
                    "      integer k, j\n"
                    "      data j /1/\n"
                    "      j = k\n"
                    "      call q(j)\n"
                    "      go to 10\n"
                    "   10 continue\n"
                    "      end\n"),
            RunEnd::Normal);
  const std::string& page = rig.page(1);
  struct Case {
    std::string name;
    std::string row;  // from the name's cell on, to the end of the row
  };
  const std::vector<Case> cases = {
      {"K", "<a href=#1>K</a><td><a href=#1>1</a>$ <a href=#2>2</a>$ <a href=#4>4</a>\n"},
      {"J", "<a href=#2>J</a><td><a href=#2>2</a>$ <a href=#3>3</a>* <a href=#4>4</a>@ "
            "<a href=#5>5</a>&amp;\n"},
      {"Q", "<a href=#5>Q</a><td><a href=#5>5</a>&gt;\n"},
      {"P", "<a href=#1>P</a><td><a href=#1>1</a>$\n"},
      // The label leads to its definition, not to its first reference.
      {"10", "<a href=#7>10</a><td><a href=#6>6</a> <a href=#7>7</a>:\n"},
      // A keyword and a constant: no link of their own, and the box hides them.
      {"CALL", "CALL<td><a href=#5>5</a>\n"},
      {"1", "1<td><a href=#3>3</a>\n"},
  };
  for (const Case& c : cases) {
    const std::size_t row = page.find("><th>" + c.row);
    ASSERT_NE(row, std::string::npos) << c.name << "\n" << page;
    const std::size_t start = page.rfind("<tr id=", row);
    const bool named = c.row.starts_with("<a href=#");
    EXPECT_EQ(page.substr(start, row - start).ends_with(" class=w"), !named) << c.name;
  }
  EXPECT_NE(page.find("<p class=key>After each number, what that use does: <b>$</b> declared, "),
            std::string::npos);
  EXPECT_NE(page.find("<input type=checkbox id=names-only><label for=names-only> names and labels "
                      "only</label>\n<table class=\"f xref\""),
            std::string::npos);
  EXPECT_NE(page.find("#names-only:checked~table tr.w{display:none}"), std::string::npos);
  expectLinksLead(page);
  // The data gives each word its class: a word that is no name by what it is.
  for (const std::string_view word :
       {"{\"name\":\"10\",\"class\":\"label\",\"type\":\"\",\"implicit_type\":false,"
        "\"attributes\":[],\"statements\":[6,7],\"lines\":[6,7],"
        "\"roles\":[\"label_referenced\",\"label_defined\"]}",
        "{\"name\":\"1\",\"class\":\"constant\",",
        "{\"name\":\"CALL\",\"class\":\"keyword\",",
        "{\"name\":\"=\",\"class\":\"operator\",",
        "{\"name\":\"Q\",\"class\":\"subroutine\",\"type\":\"\",",
        "{\"name\":\"K\",\"class\":\"variable\",\"type\":\"INTEGER\",\"implicit_type\":false,"
        "\"attributes\":[\"dummy\"],"}) {
    EXPECT_NE(rig.json().find(word), std::string::npos) << word << "\n" << rig.json();
  }

  // The default reading's pages have none of it.
  Rig plain;
  ASSERT_EQ(plain.run(TWO_UNITS), RunEnd::Normal);
  for (const std::string_view part : {"class=key", "names-only", "class=w", "</a>$"}) {
    EXPECT_EQ(plain.page(1).find(part), std::string::npos) << part;
  }
}

TEST(ViewsTest, ThePrintedOutputIsTheSameWithViewsAndWithout) {
  const std::string source =
      TWO_UNITS + "C TRAILING COMMENT\r\n      FORMAT(I5)\r\n" + std::string("      X\xFF = 1\r\n");
  Rig plain(false), viewed(true);
  EXPECT_EQ(plain.run(source), RunEnd::Normal);
  EXPECT_EQ(viewed.run(source), RunEnd::Normal);
  EXPECT_EQ(viewed.port.printed(), plain.port.printed());
  EXPECT_EQ(viewed.console.transcript(), plain.console.transcript());
  EXPECT_TRUE(plain.htmlPlace.documents().empty());
}

TEST(ViewsTest, ViewsToldThroughARelayWriteWhatTheyWriteToldDirectly) {
  std::string source;
  for (int unit = 0; unit < 300; ++unit) {
    source += "C UNIT " + std::to_string(unit) + "\r\n      SUBROUTINE S" + std::to_string(unit) +
              "(A, B)\r\n      A = B + 'Q' .EQ. C" + std::to_string(unit) + "\r\n     &  + D\r\n" +
              "      INCLUDE 'inc.f'\r\n      END\r\n";
  }
  source += "      INCLUDE 'gone.f'\r\n      END\r\n";
  for (const bool fortran77 : {false, true}) {
    ReadingOptions reading;
    reading.fortran77 = fortran77;
    Rig direct(true, reading);
    direct.source.addFile("inc.f", "      common /c/ d\n");
    const RunEnd end = fortran77 ? RunEnd::ListingIncomplete : RunEnd::Normal;
    ASSERT_EQ(direct.run(source), end);
    Rig relayed(true, reading);
    Relay relay({&relayed.views});
    relayed.listener = &relay;
    relayed.source.addFile("inc.f", "      common /c/ d\n");
    relayed.source.addFile("PROG.FOR", source);
    relayed.console.type("PROG");
    ASSERT_EQ(relayed.RunRig::run(), end);
    relay.finish();
    relayed.views.finish();
    EXPECT_EQ(relayed.htmlPlace.documents(), direct.htmlPlace.documents());
    EXPECT_EQ(relayed.json(), direct.json());
    EXPECT_EQ(relayed.htmlPlace.documents().size(), 302u);
    // The included lines and the notice are there in the FORTRAN 77 reading only.
    EXPECT_EQ(relayed.page(1).find("<i>    +1 ") != std::string::npos, fortran77);
    EXPECT_EQ(relayed.page(301).find("NOT FOUND") != std::string::npos, fortran77);
  }
}

TEST(ViewsTest, EveryByteOfTheSourceIsShownSafely) {
  Rig rig;
  ASSERT_EQ(rig.run("C <script>alert(1)</script> \x1B[2J \x07\r\n"
                    "      X\xFF = A<B\r\n"
                    "      END\r\n"),
            RunEnd::Normal);
  const std::string& page = rig.page(1);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find('\x1B'), std::string::npos);
  EXPECT_EQ(page.find('\x07'), std::string::npos);
  EXPECT_NE(page.find("C &lt;script&gt;alert(1)&lt;/script&gt; \xE2\x86\x90[2J \xE2\x80\xA2"),
            std::string::npos);
  // The name X and byte 255 (shown as U+00A0).
  EXPECT_NE(page.find("<a href=#a>X\xC2\xA0</a> = <a href=#b>A&lt;B</a>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("<tr id=a><th>X\xC2\xA0<td>"), std::string::npos);
  EXPECT_NE(rig.json().find("{\"name\":\"X\xC3\xBF\",\"statements\":[1],\"lines\":[2]}"),
            std::string::npos)
      << rig.json();
}

TEST(ViewsTest, AUnitBeyondTheTableLimitsShowsWhatItsPageShowsAndTheCount) {
  std::string source;
  for (int i = 0; i < 760; ++i) source += "      N" + std::to_string(1000 + i) + " = 1\r\n";
  source += "      END\r\n";
  Rig rig;
  ASSERT_EQ(rig.run(source), RunEnd::Normal);
  const std::string& paper = rig.port.printed();
  const std::size_t notice = paper.find(CrossReferenceReport::NOT_RECORDED_NOTICE);
  ASSERT_NE(notice, std::string::npos);
  const int printedCount =
      std::stoi(paper.substr(notice + CrossReferenceReport::NOT_RECORDED_NOTICE.size()));
  EXPECT_EQ(printedCount, 12);  // 760 names, 1 and END: 762 for 750 places
  EXPECT_NE(rig.json().find("\"not_recorded\":12,"), std::string::npos);
  EXPECT_EQ(count(rig.json(), "{\"name\":"), 1 + 750);
  // What the page leaves out, the views leave out: END came too late.
  EXPECT_EQ(rig.json().find("\"END\""), std::string::npos);
  EXPECT_EQ(paper.find("\r\nEND   "), std::string::npos);
  EXPECT_NE(rig.page(1).find("12 references were not recorded"), std::string::npos);
}

TEST(ViewsTest, LinesWithoutAStatementGetAPageButNoTable) {
  Rig rig;
  ASSERT_EQ(rig.run("      END\r\nC ONLY A COMMENT AFTER IT\r\n"), RunEnd::Normal);
  EXPECT_NE(rig.page(2).find("ONLY A COMMENT AFTER IT"), std::string::npos);
  EXPECT_NE(rig.page(2).find("it has no cross reference"), std::string::npos);
  EXPECT_EQ(rig.page(2).find("<table"), std::string::npos);
  EXPECT_NE(rig.index().find("<td>2\xE2\x80\x93"
                             "2<td>\xE2\x80\x94\n"),
            std::string::npos);
  // The data holds only units with a cross reference.
  EXPECT_EQ(count(rig.json(), "\"first_line\""), 1);

  // Continuation lines alone: their words are linked, and the page has their table.
  Rig words;
  ASSERT_EQ(words.run("      END\r\n     1  X = Y\r\n"), RunEnd::Normal);
  EXPECT_NE(words.page(2).find("<tr id=a><th>X<td><a href=#0>0</a>\n"), std::string::npos)
      << words.page(2);
  expectLinksLead(words.page(2));
  EXPECT_EQ(count(words.json(), "\"first_line\""), 1);
}

TEST(ViewsTest, ARunThatStopsLeavesCompleteDocuments) {
  Rig rig;
  // The printer times out at the second unit's second statement; the error line's
  // question is answered and the run stops.
  rig.port.failAtSite(NUMBERED_LINE_SITE, 12, 24);
  ASSERT_EQ(rig.run(TWO_UNITS, {"PROG", ""}), RunEnd::ErrorStop);
  EXPECT_EQ(count(rig.json(), "\"first_line\""), 1);
  EXPECT_EQ(rig.json().substr(rig.json().size() - 21), "\n],\"complete\":false}\n");
  EXPECT_NE(rig.page(2).find("The run ended before the end of this unit"), std::string::npos);
  EXPECT_NE(rig.page(2).find("<i>     8     1</i>"), std::string::npos);
  EXPECT_EQ(rig.page(2).find("<i>     9"), std::string::npos);
  // Its table holds the words read up to there, which its links lead to.
  EXPECT_NE(rig.page(2).find("<tr id=b><th>TWO<td><a href=#1>1</a>\n"), std::string::npos)
      << rig.page(2);
  expectLinksLead(rig.page(1));
  expectLinksLead(rig.page(2));
  EXPECT_EQ(rig.index().substr(rig.index().size() - 16), "</body>\n</html>\n");
}

TEST(ViewsTest, ARunEndedByASignalSaysSoAtTheTopOfTheIndexAndInTheJson) {
  const std::string note =
      "<p class=\"incomplete\"><strong>This listing is incomplete: the run was "
      "ended by signal 15 before the end of the program";
  for (const bool cut : {false, true}) {
    Rig rig;
    rig.source.addFile("PROG.FOR", TWO_UNITS);
    rig.console.type("PROG");
    ASSERT_EQ(rig.RunRig::run(), RunEnd::Normal);
    if (cut) rig.views.runCut(15);
    rig.views.finish();
    const std::string& index = rig.index();
    EXPECT_EQ(index.find(note) != std::string::npos, cut) << index;
    // At the top: before the table of units.
    if (cut) {
      EXPECT_LT(index.find(note), index.find("<table"));
    }
    const std::string end = cut ? "],\"complete\":false}\n" : "],\"complete\":true}\n";
    EXPECT_EQ(rig.json().substr(rig.json().size() - end.size()), end);
    EXPECT_EQ(rig.json().rfind("{\"version\":3,", 0), 0u);
  }
}

TEST(ViewsTest, AnIndexOfAnEarlierRunIsRemovedWhenTheRunBegins) {
  Rig rig;
  rig.htmlPlace.create("index.html")->write("of an earlier run");
  // Told only that the run began: no index stands over what its pages will be.
  rig.views.runBegins("PROG.FOR", ReadingOptions{});
  EXPECT_EQ(rig.htmlPlace.documents().count("index.html"), 0u);
}

TEST(ViewsTest, NothingIsWrittenWhenNoProgramIsOpened) {
  Rig rig;
  EXPECT_EQ(rig.run(TWO_UNITS, {"MISSING", "END"}), RunEnd::OperatorStop);
  EXPECT_TRUE(rig.htmlPlace.documents().empty());
  EXPECT_TRUE(rig.jsonPlace.documents().empty());
}

TEST(ViewsTest, AFailedDocumentIsReportedAndTheRunGoesOn) {
  Rig rig;
  rig.jsonPlace.failNext();
  EXPECT_EQ(rig.run(TWO_UNITS), RunEnd::Normal);
  EXPECT_EQ(rig.jsonPlace.problem(), "cannot write prog.json");
  EXPECT_EQ(rig.htmlPlace.documents().size(), 3u);
}

}  // namespace
}  // namespace fxref
