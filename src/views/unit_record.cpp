#include "views/unit_record.h"

#include <algorithm>
#include <array>

#include "scan/words.h"
#include "views/text_forms.h"

namespace fxref {
namespace {

// Enough words to hold a declaration such as DOUBLE PRECISION FUNCTION DLAMCH.
constexpr std::size_t TITLE_WORDS_KEPT = 8;
// Without a unit keyword among them, this many of the first words name the unit.
constexpr std::size_t PLAIN_TITLE_WORDS = 3;
// A unit keyword stands at most this far in (after a type and a length, say).
constexpr std::size_t KEYWORD_REACH = 4;

bool equalsIgnoringCase(std::string_view word, std::string_view upper) {
  return word.size() == upper.size() &&
         std::equal(word.begin(), word.end(), upper.begin(), [](char a, char b) {
           return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
         });
}

std::string joined(const std::vector<std::string>& words, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += words[i];
  }
  return text;
}

}  // namespace

bool isDottedOperator(std::string_view word) {
  return word.size() >= 4 && word.front() == '.' && word.back() == '.' &&
         std::find(OPERATOR_WORDS.begin(), OPERATOR_WORDS.end(),
                   word.substr(1, word.size() - 2)) != OPERATOR_WORDS.end();
}

std::string unitTitle(const std::vector<std::string>& words) {
  constexpr std::array<std::string_view, 4> NAMING = {"PROGRAM", "SUBROUTINE", "FUNCTION", "ENTRY"};
  for (std::size_t i = 0; i < words.size() && i < KEYWORD_REACH; ++i) {
    const std::string_view word = words[i];
    const bool naming = std::any_of(NAMING.begin(), NAMING.end(), [&](std::string_view k) {
      return equalsIgnoringCase(word, k);
    });
    if (naming || equalsIgnoringCase(word, "BLOCKDATA")) return joined(words, i + 2);
    if (equalsIgnoringCase(word, "BLOCK") && i + 1 < words.size() &&
        equalsIgnoringCase(words[i + 1], "DATA")) {
      return joined(words, i + 3);
    }
  }
  return joined(words, PLAIN_TITLE_WORDS);
}

void UnitRecord::begin(int number) {
  number_ = number;
  firstLine_ = lastLine_ = statements_ = notRecorded_ = 0;
  printed_ = false;
  titleStatement_ = 0;
  titleReady_ = titleSettled_ = false;
  titleWords_.clear();
  title_.clear();
  used_ = 0;
  recorded_.clear();
  order_.clear();
  statementDigits_.clear();
  lineDigits_.clear();
}

void UnitRecord::line(int fileLine, int statement, bool beginsStatement) {
  if (firstLine_ == 0) firstLine_ = fileLine;
  // The lines and statements of a unit come one after the other.
  if (fileLine != lastLine_) {
    lineDigits_.push_back(lineDigits_.empty() ? digitsOf(fileLine)
                                              : nextDigits(lineDigits_.back()));
  }
  lastLine_ = fileLine;
  statements_ = statement;
  while (statementDigits_.size() <= static_cast<std::size_t>(statement)) {
    statementDigits_.push_back(statementDigits_.empty() ? digitsOf(0)
                                                        : nextDigits(statementDigits_.back()));
  }
  if (beginsStatement && titleStatement_ != 0 && statement > titleStatement_) titleReady_ = true;
}

void UnitRecord::word(std::string_view text, int statement, int entry, int line, WordRole role) {
  if (statement > 0 && !titleReady_ && (titleStatement_ == 0 || titleStatement_ == statement) &&
      !isDottedOperator(text) && titleWords_.size() < TITLE_WORDS_KEPT) {
    titleStatement_ = statement;
    titleWords_.emplace_back(text);
  }
  if (entry < 0) {
    ++notRecorded_;
    return;
  }
  const auto at = static_cast<std::size_t>(entry);
  // The run numbers the names in the order the unit meets them: a new one is the next.
  for (; used_ <= at; ++used_) {
    if (used_ == names_.size()) names_.emplace_back();
    Name& name = names_[used_];
    name.count = 0;
    name.known = false;
    name.references = {};
    if (used_ != at) continue;  // not met yet: a name the run never told, which none is
    name.text.assign(text);
    if (links_) {
      name.link.resize(LINK_START + 16 + 1 + MAX_FORM_BYTES * text.size() + LINK_END +
                       TextBuffer::SLACK);
      char* const link = name.link.data();
      char* out = writeWordId(put(link, "<a href=#"), at);
      name.idSize = static_cast<std::size_t>(out - link) - LINK_START;
      *out++ = '>';
      out = put(writeHtml(out, text), "</a>");
      name.link.resize(static_cast<std::size_t>(out - link));
    }
  }
  ++names_[at].count;
  recorded_.push_back({entry, {statement, line == 0 ? lastLine_ : line, role}});
}

void UnitRecord::end(bool printed, const UnitTable& table) {
  printed_ = printed;
  titleReady_ = true;
  // Each name's references together, in the order they were recorded: a count, then
  // one pass that puts each where its name's begin.
  references_.resize(recorded_.size());
  std::size_t first = 0;
  for (std::size_t i = 0; i < used_; ++i) {
    names_[i].references = std::span<const Reference>(references_.data() + first, names_[i].count);
    first += names_[i].count;
    names_[i].count = 0;
  }
  for (const auto& [entry, reference] : recorded_) {
    Name& name = names_[static_cast<std::size_t>(entry)];
    references_[static_cast<std::size_t>(name.references.data() - references_.data()) +
                name.count++] = reference;
  }
  // The order of the page is the run's table's.
  order_.clear();
  for (int position = 1; position <= table.size(); ++position) {
    const auto entry = static_cast<std::size_t>(table.entry(position));
    if (entry >= used_) continue;
    order_.push_back(entry);
    Name& name = names_[entry];
    const UnitTable::Facts facts = table.facts(position);
    name.known = facts.known;
    if (!facts.known) continue;
    name.implicitType = facts.implicitType;
    name.nameClass.assign(facts.nameClass);
    name.type.assign(facts.type);
    name.attributes.assign(facts.attributes.begin(), facts.attributes.end());
  }
}

const std::string& UnitRecord::title() {
  if (!titleSettled_) {
    titleSettled_ = true;
    title_ = unitTitle(titleWords_);
  }
  return title_;
}

std::string_view wordClass(const UnitRecord::Name& name) {
  if (name.known) return name.nameClass;
  switch (name.references.empty() ? WordRole::Unknown : name.references.front().role) {
    case WordRole::Keyword:
      return "keyword";
    case WordRole::Constant:
      return "constant";
    case WordRole::Operator:
      return "operator";
    case WordRole::LabelDefined:
    case WordRole::LabelReferenced:
      return "label";
    default:
      return "unknown";
  }
}

}  // namespace fxref
