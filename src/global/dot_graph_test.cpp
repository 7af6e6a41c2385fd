/*
 * Holds the dot output to its exact text for a small code base and for an empty table, checks the
 * quoting by itself, and lastly has Graphviz render a graph. The text comparison fixes node
 * numbers and edge order; the rendering shows that dot accepts the syntax, even with an awkward
 * file name.
 */
#include "global/dot_graph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/global_fixture.h"
#include "testing/scratch_directory.h"

namespace fxref::global {
namespace {

// Node numbers run on across files, so FCN in sub/c.f is n6. An edge to an ENTRY ends at the ENTRY
// itself (n1 -> n3), and LONELY and INIT are drawn though no edge touches them.
const char* const FIXTURE_GRAPH =
    "digraph calls {\n"
    "  node [fontname=\"Courier\"];\n"
    "  subgraph cluster_0 {\n"
    "    label=\"a.f\";\n"
    "    n0 [label=\"MAIN\", shape=box, style=bold];\n"
    "  }\n"
    "  subgraph cluster_1 {\n"
    "    label=\"b.f\";\n"
    "    n1 [label=\"SOLVE\", shape=box];\n"
    "    n2 [label=\"FCN\", shape=box];\n"
    "    n3 [label=\"FCN2\", shape=ellipse];\n"
    "    n4 [label=\"LONELY\", shape=box];\n"
    "    n5 [label=\"INIT\", shape=box, style=rounded];\n"
    "  }\n"
    "  subgraph cluster_2 {\n"
    "    label=\"sub/c.f\";\n"
    "    n6 [label=\"FCN\", shape=box];\n"
    "  }\n"
    "  subgraph cluster_undefined {\n"
    "    label=\"DEFINED NOWHERE\";\n"
    "    style=dashed;\n"
    "    u0 [label=\"NOWHERE\", shape=box, style=dashed];\n"
    "  }\n"
    "  n3 -> n2 [style=dotted, arrowhead=none];\n"
    // MAIN calls SOLVE, passes FCN (two definitions) and calls NOWHERE.
    "  n0 -> n1;\n"
    "  n0 -> n2;\n"
    "  n0 -> n6;\n"
    "  n0 -> u0 [style=dashed];\n"
    "  n1 -> n3;\n"
    "  n2 -> u0 [style=dashed];\n"
    "}\n";

TEST(DotGraphTest, TheGraphOfThreeFiles) {
  EXPECT_EQ(dotGraph(test_support::globalTableOf(test_support::globalFixture())), FIXTURE_GRAPH);
}

// With no undefined names the dashed cluster is left out altogether.
TEST(DotGraphTest, AGraphWithoutUnits) {
  EXPECT_EQ(dotGraph(GlobalTable{}), "digraph calls {\n  node [fontname=\"Courier\"];\n}\n");
}

// In the second case the backslash and the n are two characters; doubling the backslash keeps dot
// from reading a line break.
TEST(DotGraphTest, NamesAreQuotedForDot) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"dir/a.f", "dir/a.f"},
      {"say \"hi\"\\n", "say \\\"hi\\\"\\\\n"},
      {"tab\there\n", "tab here "},
      {"\xe9t\xe9.f", "\xc3\xa9t\xc3\xa9.f"},
  };
  for (const auto& c : cases) EXPECT_EQ(dotQuoted(c.text), c.quoted) << c.text;
}

// Graphviz itself renders the graph, when it is there.
class DotRenderTest : public test_support::ScratchDirectoryTest {};

TEST_F(DotRenderTest, DotRendersTheGraphAsSvg) {
  if (std::system("command -v dot >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Graphviz is not installed";
  GlobalTable table = test_support::globalTableOf(test_support::globalFixture());
  UnitSummary odd;
  odd.kind = UnitKind::Subroutine;
  // Unescaped, the quote in this file name would end the cluster's label early.
  odd.unit = {"ODD", "we\"ird\\ \xe9.f", 1};
  odd.references = {{"MAIN", 2}};
  table.add(odd);
  write("calls.dot", dotGraph(table));
  const std::string command = "dot -Tsvg '" + path("calls.dot") + "' -o '" + path("calls.svg") +
                              "' 2>'" + path("errors") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << contents(path("errors"));
  // dot can warn and still exit with 0, so its error output must be empty too.
  EXPECT_EQ(contents(path("errors")), "");
  const std::string svg = contents(path("calls.svg"));
  for (const char* text : {"<svg", ">MAIN</text>", ">NOWHERE</text>", ">DEFINED NOWHERE</text>",
                           ">sub/c.f</text>", "<title>n0&#45;&gt;n6</title>", ">ODD</text>"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace fxref::global
