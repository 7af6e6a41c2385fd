/*
 * Prints what the global table has joined from the units of a run: the head, the names with their
 * definitions and callers, the COMMON blocks, and two closing lists. print sets the order and
 * hands each part to printName, printBlock or printList. These build their text as strings, fold
 * it to the page width, mostly through printRows, and send each finished line through printLine to
 * the step performer. The table is only read, so the printer's position is what one part leaves to
 * the next.
 */
#include "report/global_report.h"

#include <algorithm>
#include <set>

#include "core/sites.h"

namespace fxref {

using global::GlobalTable;

namespace {

const std::string INDENT(GlobalReport::NAME_FIELD_WIDTH, ' ');

// The name in its field and the text after it; a name that fills its field alone,
// the text indented on the next line (empty first row then).
std::pair<std::string, std::string> field(std::string_view name, std::string_view text) {
  if (name.size() >= static_cast<std::size_t>(GlobalReport::NAME_FIELD_WIDTH)) {
    return {std::string(name), INDENT + std::string(text)};
  }
  std::string row(name);
  row.resize(GlobalReport::NAME_FIELD_WIDTH, ' ');
  // An empty second string tells the caller that the text already stands in the first row.
  return {row + std::string(text), {}};
}

std::string where(const GlobalTable::Defined& d) {
  return d.file + " LINE " + std::to_string(d.line);
}

// An empty type and a negative size each print as a question mark, so A with neither known gives
// "A ? ?".
std::string member(const global::CommonMember& m) {
  return m.name + " " + (m.type.empty() ? "?" : m.type) + " " +
         (m.size < 0 ? std::string("?") : std::to_string(m.size));
}

}  // namespace

// The step holds text by reference, so it has to run before this call returns.
void GlobalReport::printLine(int site, std::string_view text) {
  steps_.perform(site, [&] { printer_.printLine(text); });
}

std::string GlobalReport::unitName(std::size_t unit) const {
  const global::Definition& d = table_.units()[unit].unit;
  if (d.name.empty()) return "BLOCK DATA (" + d.file + ")";
  // The count takes in ENTRY definitions as well, so a unit that shares its name with an ENTRY
  // also gets its file.
  return table_.definitionsOf(d.name).size() > 1 ? d.name + " (" + d.file + ")" : d.name;
}

std::vector<std::string> GlobalReport::unitNames(const std::vector<std::size_t>& units) const {
  std::vector<std::string> names;
  for (const std::size_t u : units) names.push_back(unitName(u));
  return names;
}

void GlobalReport::printRows(int site, std::string first, const std::vector<std::string>& words,
                             std::size_t gap) {
  std::string row = std::move(first);
  for (const std::string& word : words) {
    // A row no longer than the indent holds no word yet. It takes the next word without a gap and
    // without a break, so a word too wide for the page still prints, whole, on a row of its own.
    const bool begun = row.size() > INDENT.size();
    // On a width of 132, a row of 120 with a gap of 2 takes a word of 9 (131) but not one of 10
    // (132).
    if (begun && row.size() + gap + word.size() >= static_cast<std::size_t>(width_)) {
      printLine(site, row);
      site = FULL_ROW_NUMBER_SITE;
      row = INDENT;
    }
    row.append(row.size() > INDENT.size() ? gap : 0, ' ');
    row += word;
  }
  printLine(site, row);
}

void GlobalReport::print() {
  steps_.perform(REPORT_HEAD_SITE, [&] { printer_.printLine("\f"); });
  printLine(REPORT_HEAD_SITE, TITLE);
  printLine(REPORT_BLANK_LINE_SITE, " ");
  printLine(REPORT_HEAD_SITE, KEY);

  // The set gives byte order and merges repeated names; printName then shows all the definitions
  // of a name together.
  std::set<std::string> names;
  for (const GlobalTable::Defined& d : table_.definitions()) names.insert(d.name);
  const std::vector<std::string> undefined = table_.undefined();
  names.insert(undefined.begin(), undefined.end());
  for (const std::string& name : names) printName(name);

  std::vector<GlobalTable::CommonBlock> blocks = table_.commonBlocks();
  // Sorts a local copy; blocks of equal name keep the table's order.
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  if (!blocks.empty()) {
    printLine(REPORT_NAME_SITE, " ");
    printLine(REPORT_NAME_SITE, COMMON_HEADING);
  }
  for (const GlobalTable::CommonBlock& block : blocks) printBlock(block);

  printList(UNDEFINED_HEADING, undefined);
  std::vector<std::string> neverCalled;
  for (const GlobalTable::Defined* d : table_.neverCalled()) {
    // A name with several uncalled definitions is listed once, at its first place.
    if (std::find(neverCalled.begin(), neverCalled.end(), d->name) == neverCalled.end()) {
      neverCalled.push_back(d->name);
    }
  }
  printList(NEVER_CALLED_HEADING, neverCalled);
}

void GlobalReport::printName(const std::string& name) {
  std::vector<std::string> what;
  bool callable = false;
  for (const GlobalTable::Defined* d : table_.definitionsOf(name)) {
    if (d->kind == "ENTRY") {
      // The unit's bare name is enough here, as where adds the file.
      what.push_back("ENTRY OF " + table_.units()[d->unit].unit.name + " " + where(*d));
    } else {
      what.push_back(std::string(d->kind) + " " + where(*d));
    }
    // One definition that can be called is enough for the name to get its CALLED BY row.
    callable = callable || (d->kind != "PROGRAM" && d->kind != "BLOCK DATA");
  }
  // Also ensures that what.front() below has an element.
  if (what.empty()) {
    what.push_back("DEFINED NOWHERE");
    callable = true;
  }
  printLine(REPORT_NAME_SITE, " ");
  auto [first, next] = field(name, what.front());
  printLine(REPORT_NAME_SITE, first);
  if (!next.empty()) printLine(FULL_ROW_NUMBER_SITE, next);
  for (std::size_t i = 1; i < what.size(); ++i) printLine(FULL_ROW_NUMBER_SITE, INDENT + what[i]);
  const std::vector<std::string> callers = unitNames(table_.callers(name));
  // A program or BLOCK DATA is called by nobody, and says nothing of it.
  if (callers.empty() && !callable) return;
  if (callers.empty()) {
    printLine(FULL_ROW_NUMBER_SITE, INDENT + "CALLED BY: NONE");
    return;
  }
  printRows(FULL_ROW_NUMBER_SITE, INDENT + "CALLED BY:", callers);
}

void GlobalReport::printBlock(const GlobalTable::CommonBlock& block) {
  printLine(REPORT_NAME_SITE, " ");
  auto [first, next] = field("/" + block.name + "/", "DECLARED BY:");
  // The slashes count towards the field, so a block name two characters shorter than the field
  // already fills it.
  if (next.empty()) {
    printRows(REPORT_NAME_SITE, first, unitNames(block.units));
  } else {
    printLine(REPORT_NAME_SITE, first);
    printRows(FULL_ROW_NUMBER_SITE, next, unitNames(block.units));
  }
  if (!block.layoutsDiffer()) return;
  std::vector<std::string> note;
  for (std::size_t from = 0; from < block.note.size();) {
    // At the last word find returns npos, which min turns into the note's length; from then passes
    // the end and the loop stops. Without it, npos + 1 would wrap to 0 and start the note again.
    const std::size_t blank = std::min(block.note.find(' ', from), block.note.size());
    note.push_back(block.note.substr(from, blank - from));
    from = blank + 1;
  }
  // A gap of 1 puts back the blanks the note was split at.
  printRows(REPORT_NAME_SITE, INDENT + "LAYOUTS DIFFER:", note, 1);
  for (const GlobalTable::Layout& layout : block.layouts) {
    // The units that give the layout, then its members.
    std::vector<std::string> words = unitNames(layout.units);
    // Needs at least one unit in the layout, since back() on an empty vector is undefined.
    words.back() += ":";
    for (std::size_t m = 0; m < layout.members.size(); ++m) {
      // Name, type and size go in as one word, so a row never breaks inside a member.
      words.push_back(member(layout.members[m]) + (m + 1 < layout.members.size() ? "," : ""));
    }
    printRows(FULL_ROW_NUMBER_SITE, INDENT + "LAYOUT OF", words);
  }
}

void GlobalReport::printList(std::string_view heading, const std::vector<std::string>& words) {
  printLine(REPORT_NAME_SITE, " ");
  if (words.empty()) {
    printLine(REPORT_NAME_SITE, std::string(heading) + " NONE");
    return;
  }
  printLine(REPORT_NAME_SITE, heading);
  // The words of a line go two blanks apart, as many as fit before the last column.
  std::string row;
  for (const std::string& word : words) {
    // The test for an empty row lets an overlong word stand alone instead of printing an empty
    // line before it.
    if (!row.empty() && row.size() + 2 + word.size() >= static_cast<std::size_t>(width_)) {
      printLine(REPORT_NAME_SITE, row);
      row.clear();
    }
    row.append(row.empty() ? 1 : 2, ' ');
    row += word;
  }
  printLine(REPORT_NAME_SITE, row);
}

}  // namespace fxref
