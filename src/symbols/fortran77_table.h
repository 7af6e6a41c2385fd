// The table of a program unit in the FORTRAN 77 reading: every word the statement
// analyser gave, each with all its references (the statement or file line number,
// the role, where the word stands in its file), and at the unit's end each name's
// class, type and attributes. It has no limit: its stores grow with the unit and are
// kept, cleared, for the next one.
//
// A label and the integer constant of the same digits are two words. The page order
// puts every word but the labels in ascending byte order (as the default table sorts),
// then the labels in numeric order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/statement_analyser.h"
#include "core/run_listener.h"

namespace fxref {

class Fortran77Table {
 public:
  Fortran77Table();

  struct Reference {
    int number;  // the statement number, or the file line, that the page shows
    int file;    // 0 for the program, then each included file in the order read
    int fileLine;
    int column;  // in the line as read, from 1
    int length;
    analyser::Role role;
    int next;  // the name's next reference, or -1
  };

  struct Word {
    // Where the text stands in the table's store of texts.
    std::uint32_t textStart;
    std::uint32_t textSize;
    std::uint32_t slot;  // in the table of slots (a word of one character has none)
    std::uint32_t hash;
    bool label;
    int first;  // the first reference, or -1
    int last;
    int count;
    // From the unit's names, when the word is one of them.
    bool named;
    analyser::NameClass nameClass;
    bool implicitType;
    std::string type;
    std::vector<std::string> attributes;
  };

  // The unit begins: nothing is held, what was allocated stays.
  void clear();

  // Records a reference of word (a label when label is true) under number; returns
  // the word's entry: words are numbered from 0 in the order the unit met them. A
  // reference that carries the analyser's symbol finds the entry of that symbol's
  // earlier references without a look at its text.
  int record(std::string_view word, bool label, int number, const analyser::Reference& reference);
  // The analyser's unit ended: its symbols' numbers will be given to other names.
  void forgetSymbols();

  // The unit's names as the analyser decided them: each word of the same text (a
  // label's among the labels) takes its class, type and attributes. A name the
  // analyser knows that no reference gave is put in without references.
  void describe(std::span<const analyser::UnitName> names);

  // Puts the words in page order; until the next record, position 1 to size() follows
  // that order.
  void sort();

  int size() const { return static_cast<int>(order_.size()); }
  // By position in page order, from 1.
  const Word& word(int position) const { return words_[order_[position - 1]]; }
  int entry(int position) const { return order_[position - 1]; }
  std::string_view text(const Word& word) const {
    return {texts_.data() + word.textStart, word.textSize};
  }
  const Reference& reference(int index) const { return references_[index]; }
  // The references held, of all words.
  std::size_t referenceCount() const { return references_.size(); }

  // Whether a word is one of the unit's own names or labels, and not a keyword, a
  // constant or an operator alone.
  static bool isName(const Word& word) { return word.named; }

 private:
  // A slot: the entry of a word, or -1, with the word's hash, so that a search looks
  // at another word's text only when the hashes agree; and for a word of at most
  // SHORT_WORD characters its key, which is the word itself (0 for a longer word).
  struct Slot {
    std::int32_t entry;
    std::uint32_t hash;
    std::uint64_t key;
  };
  static constexpr std::size_t SHORT_WORD = 7;
  // The bytes of the word, its length and whether it is a label, in one number.
  static std::uint64_t shortKey(std::string_view text, bool label) {
    std::uint64_t key = std::uint64_t{text.size()} << 56 | std::uint64_t{label} << 60;
    for (std::size_t i = 0; i < text.size(); ++i) {
      key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
    return key;
  }
  int find(std::string_view text, bool label, std::uint32_t hash, std::size_t& slot) const;
  int findShort(std::uint64_t key, std::uint32_t hash, std::size_t& slot) const;
  void grow();
  // The entry of the word, put in without references when it is new.
  int entryOf(std::string_view text, bool label) {
    // A word of one character (I, =, 1, a label 5), nearly half of all references,
    // has its entry in place.
    if (text.size() == 1) {
      std::int32_t& single = single_[label][static_cast<unsigned char>(text[0])];
      if (single < 0) single = add(text, label, 0, 0);
      return single;
    }
    return entryOfLonger(text, label);
  }
  int entryOfLonger(std::string_view text, bool label);
  // A new entry for the word, its slot given.
  int add(std::string_view text, bool label, std::uint32_t hash, std::size_t slot);

  std::string texts_;
  // The first wordCount_ are the unit's; the others are kept for the next units.
  std::vector<Word> words_;
  std::size_t wordCount_ = 0;
  std::vector<Reference> references_;
  // Open addressing for the words of two characters or more; a power of two long.
  std::vector<Slot> slots_ = std::vector<Slot>(1024, Slot{-1, 0, 0});
  // The entry of each word of one character, or -1: [label][character].
  std::int32_t single_[2][256];
  std::vector<int> order_;
  // The entry of each of the analyser's symbols met since the last forgetSymbols, or -1;
  // the first symbolsMet_ may be set.
  std::vector<std::int32_t> symbolEntries_;
  std::size_t symbolsMet_ = 0;
};

// The FORTRAN 77 table as the listeners of the run read it at a unit's end.
class ListenedFortran77Table final : public UnitTable {
 public:
  explicit ListenedFortran77Table(const Fortran77Table& table) : table_(table) {}
  int size() const override { return table_.size(); }
  std::string_view name(int position) const override { return table_.text(table_.word(position)); }
  int entry(int position) const override { return table_.entry(position); }
  Facts facts(int position) const override {
    const Fortran77Table::Word& word = table_.word(position);
    if (!word.named) return {};
    return {true, analyser::className(word.nameClass), word.type, word.implicitType,
            word.attributes};
  }

 private:
  const Fortran77Table& table_;
};

}  // namespace fxref
