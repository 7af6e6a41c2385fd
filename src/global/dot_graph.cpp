/*
 * Writes the calls among program units as dot text. dotGraph() first groups the definitions by
 * file and finds the node of each unit, then writes the file clusters, the undefined names, the
 * ties of ENTRYs and last the call edges. A node's number is its index in the definitions, or in
 * the undefined names, so the later passes can name a node without a stored label.
 */
#include "global/dot_graph.h"

#include <map>
#include <vector>

namespace fxref::global {

std::string dotQuoted(std::string_view text) {
  std::string out;
  for (const char byte : text) {
    // Where char is signed, bytes from 128 up would be negative and fall under c < 32, turning
    // into blanks.
    const auto c = static_cast<unsigned char>(byte);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += byte;
    } else if (c < 32 || c == 127) {
      out += ' ';
    } else if (c < 128) {
      out += byte;
    } else {
      // Two UTF-8 bytes carry the eight bits: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

std::string node(std::string_view prefix, std::size_t index) {
  return std::string(prefix) + std::to_string(index);
}

// The shape of a definition's node.
std::string_view shape(std::string_view kind) {
  if (kind == "PROGRAM") return "box, style=bold";
  if (kind == "ENTRY") return "ellipse";
  if (kind == "BLOCK DATA") return "box, style=rounded";
  return "box";
}

}  // namespace

std::string dotGraph(const GlobalTable& table) {
  const std::vector<GlobalTable::Defined>& definitions = table.definitions();
  std::string out = "digraph calls {\n  node [fontname=\"Courier\"];\n";
  // The files in the order first met, and the definitions of each.
  std::vector<std::string> files;
  std::vector<std::vector<std::size_t>> held;
  // definitions.size() is no valid index and marks a unit without a node.
  std::vector<std::size_t> unitNode(table.units().size(), definitions.size());
  for (std::size_t d = 0; d < definitions.size(); ++d) {
    std::size_t f = 0;
    while (f < files.size() && files[f] != definitions[d].file) ++f;
    if (f == files.size()) {
      files.push_back(definitions[d].file);
      held.emplace_back();
    }
    held[f].push_back(d);
    // ENTRYs share their unit's index and would otherwise replace its node.
    if (definitions[d].kind != "ENTRY") unitNode[definitions[d].unit] = d;
  }
  for (std::size_t f = 0; f < files.size(); ++f) {
    out += "  subgraph cluster_" + std::to_string(f) + " {\n    label=\"" + dotQuoted(files[f]) +
           "\";\n";
    for (const std::size_t d : held[f]) {
      out += "    " + node("n", d) + " [label=\"" + dotQuoted(definitions[d].name) +
             "\", shape=" + std::string(shape(definitions[d].kind)) + "];\n";
    }
    out += "  }\n";
  }
  const std::vector<std::string> undefined = table.undefined();
  // The keys are views into undefined, which must outlive this map unchanged.
  std::map<std::string_view, std::size_t> undefinedNode;
  if (!undefined.empty()) {
    out += "  subgraph cluster_undefined {\n    label=\"DEFINED NOWHERE\";\n    style=dashed;\n";
    for (std::size_t u = 0; u < undefined.size(); ++u) {
      undefinedNode.emplace(undefined[u], u);
      out += "    " + node("u", u) + " [label=\"" + dotQuoted(undefined[u]) +
             "\", shape=box, style=dashed];\n";
    }
    out += "  }\n";
  }
  for (std::size_t d = 0; d < definitions.size(); ++d) {
    if (definitions[d].kind == "ENTRY" && unitNode[definitions[d].unit] < definitions.size()) {
      out += "  " + node("n", d) + " -> " + node("n", unitNode[definitions[d].unit]) +
             " [style=dotted, arrowhead=none];\n";
    }
  }
  for (std::size_t u = 0; u < table.units().size(); ++u) {
    if (unitNode[u] == definitions.size()) continue;  // a BLOCK DATA without a name
    const std::string from = node("n", unitNode[u]);
    for (const std::string& name : table.calls(u)) {
      const std::vector<const GlobalTable::Defined*> callees = table.definitionsOf(name);
      if (callees.empty()) {
        // at() finds the name, because undefined() holds each referenced name that has no
        // definition.
        out += "  " + from + " -> " + node("u", undefinedNode.at(name)) + " [style=dashed];\n";
      }
      for (const GlobalTable::Defined* callee : callees) {
        // The subtraction gives the node number only while callee points into the vector behind
        // definitions.
        out += "  " + from + " -> " +
               node("n", static_cast<std::size_t>(callee - definitions.data())) + ";\n";
      }
    }
  }
  out += "}\n";
  return out;
}

}  // namespace fxref::global
