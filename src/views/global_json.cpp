/*
 * Builds the JSON text of a global table by appending to one string from front to back. The small
 * helpers add a quoted text, a member or a list to the string they are given, and globalJson puts
 * the separators between the top-level members itself. Callers, blocks and entries refer to units
 * by index, which is looked up in table.units().
 */
#include "views/global_json.h"

#include <algorithm>
#include <vector>

#include "views/text_forms.h"

namespace fxref {

using global::GlobalTable;
using global::UnitSummary;

namespace {

void quoted(std::string& out, std::string_view text) {
  out += '"';
  appendJson(out, text);
  out += '"';
}

// ,"key":"text"
void member(std::string& out, std::string_view key, std::string_view text) {
  // The comma comes first, so another member must already stand before this one. The key is not
  // escaped and has to be plain text.
  out += ",\"";
  out += key;
  out += "\":";
  quoted(out, text);
}

void names(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    quoted(out, list[i]);
  }
  out += ']';
}

// "key":[ then the items, each on a line of its own, then ]
template <typename Items, typename Write>
void lines(std::string& out, std::string_view key, const Items& items, Write write) {
  out += '"';
  out += key;
  out += "\":[";
  bool first = true;
  for (const auto& item : items) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    // The callback is handed the item alone and must itself append to the string passed as out.
    // With no items the result is "key":[] on one line.
    write(item);
  }
  out += ']';
}

}  // namespace

std::string globalJson(const GlobalTable& table) {
  std::string out = "{";
  const std::vector<UnitSummary>& units = table.units();
  lines(out, "units", table.definitions(), [&](const GlobalTable::Defined& d) {
    out += "{\"name\":";
    quoted(out, d.name);
    member(out, "kind", d.kind);
    member(out, "file", d.file);
    out += ",\"line\":" + std::to_string(d.line) + ",\"calls\":";
    names(out, table.calls(d.unit));
    out += ",\"called_by\":[";
    // Callers are looked up by name, so two definitions of FCN both list whoever calls FCN.
    const std::vector<std::size_t> callers = table.callers(d.name);
    for (std::size_t i = 0; i < callers.size(); ++i) {
      out += i > 0 ? ",{\"name\":" : "{\"name\":";
      quoted(out, units[callers[i]].unit.name);
      member(out, "file", units[callers[i]].unit.file);
      out += '}';
    }
    out += ']';
    if (d.kind == "ENTRY") member(out, "entry_of", units[d.unit].unit.name);
    out += '}';
  });
  out += ",\n ";
  lines(out, "common_blocks", table.commonBlocks(), [&](const GlobalTable::CommonBlock& block) {
    out += "{\"name\":";
    quoted(out, block.name);
    out += ",\"units\":";
    std::vector<std::string> declaring;
    for (const std::size_t u : block.units) declaring.push_back(units[u].unit.name);
    names(out, declaring);
    out += block.layoutsDiffer() ? ",\"layouts_differ\":true" : ",\"layouts_differ\":false";
    if (block.layoutsDiffer()) member(out, "note", block.note);
    out += '}';
  });
  out += ",\n \"undefined\":";
  names(out, table.undefined());
  // A name defined more than once and never called is one item.
  std::vector<std::string> neverCalled;
  for (const GlobalTable::Defined* d : table.neverCalled()) {
    // The table gives a pointer for each definition; this search keeps the first of equal names
    // and the table's order.
    if (std::find(neverCalled.begin(), neverCalled.end(), d->name) == neverCalled.end()) {
      neverCalled.push_back(d->name);
    }
  }
  out += ",\n \"never_called\":";
  names(out, neverCalled);
  out += ",\n \"defined_more_than_once\":";
  names(out, table.definedMoreThanOnce());
  out += '}';
  return out;
}

}  // namespace fxref
