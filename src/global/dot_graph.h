// The call graph of a code base in Graphviz's dot language: a node for each definition
// (a unit or an ENTRY) in a cluster for the file that holds it, an edge from a unit to
// each definition of each name it calls, an ENTRY tied to its unit by a dotted line,
// and the externals defined nowhere drawn apart, dashed, in a cluster of their own.
// `dot -Tsvg` renders it.
#pragma once

#include <string>
#include <string_view>

#include "global/global_table.h"

namespace fxref::global {

// The graph, named calls. Nodes are named n0, n1 ... for the table's definitions in
// order and u0, u1 ... for the undefined names in sorted order; each is labelled with
// its name. A name defined more than once gets an edge to each definition.
std::string dotGraph(const GlobalTable& table);

// Text as the inside of a dot string: the quote and the backslash escaped, a control
// code as a blank, the bytes 128 to 255 as the characters U+0080 to U+00FF in UTF-8.
std::string dotQuoted(std::string_view text);

}  // namespace fxref::global
