// What the views know of one program unit, gathered from what the run tells as it
// goes: the file lines it spans, its statements, its name, and its table: every word
// the unit's page shows, with the statement and the file line of each reference.
//
// The table holds exactly what the printed page holds: the words the run recorded, in
// the order of the page (byte order) once the unit has ended, each with its references
// in the order they were recorded. A reference the full table could not take is only
// counted, as on the page.
//
// What the pages write many times over is made once here: each name's link, and the
// digits of each statement number and file line of the unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "views/text_forms.h"

namespace fxref {

// The file line of each line the run lists. The reading ends a line after 255
// characters and goes on with the rest of it as a line of its own; that rest belongs
// to the same line of the file, as an editor counts them.
class FileLines {
 public:
  // The file line of the next listed line, given its length as read.
  int next(std::size_t length);
  // The file line of the line listed last (0 before the first).
  int current() const { return line_; }

 private:
  int line_ = 0;
  bool continues_ = false;
};

// The name of a unit for a reader: its first statement's words (the first statement
// that holds any words), up to and including the name that the statement declares
// when it is a PROGRAM, SUBROUTINE, FUNCTION, ENTRY or BLOCK DATA statement (letters
// in either case), so that "SUBROUTINE DGESVD( JOBU, JOBVT, ..." is called SUBROUTINE
// DGESVD; otherwise its first three words. The dotted operators are left out.
std::string unitTitle(const std::vector<std::string>& words);

// Texts kept for a while: they stay where they were put until the arena is cleared,
// in blocks that are kept for the texts that come after.
class TextArena {
 public:
  // Room for size bytes.
  char* room(std::size_t size);
  // The room made last ends at end, before the end asked for.
  void shorten(char* end) { used_ = static_cast<std::size_t>(end - blocks_[block_].bytes.get()); }
  // Everything put is given back.
  void clear() {
    block_ = 0;
    used_ = 0;
  }

 private:
  static constexpr std::size_t BLOCK_SIZE = 1 << 16;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  std::size_t block_ = 0;
  std::size_t used_ = 0;
};

class UnitRecord {
 public:
  struct Reference {
    int statement;
    int line;  // the file line the word was read from
  };
  // A name's texts are the record's, until the next unit begins.
  struct Name {
    std::string_view text;
    // With links: <a href=#ID>TEXT</a>, the text in its HTML form.
    std::string_view link;
    std::size_t idSize;
    // After end(): its references in the order they were recorded.
    std::span<const Reference> references;
    std::size_t count;  // of its references
    std::uint64_t key;  // its first eight bytes, big-endian: their order is the names'
    std::size_t slot;   // where the index holds it

    // With links: its row's fragment identifier, and its text in HTML.
    std::string_view id() const { return link.substr(LINK_START, idSize); }
    std::string_view html() const {
      return link.substr(LINK_START + idSize + 1, link.size() - LINK_START - idSize - 1 - LINK_END);
    }
  };
  static constexpr std::size_t LINK_START = 9;  // <a href=#
  static constexpr std::size_t LINK_END = 4;    // </a>

  // With links, each name gets its link (for the HTML view).
  explicit UnitRecord(bool links = false) : links_(links) {}

  // Forgets the last unit; the next one is the number-th the views show.
  void begin(int number);
  // A listed line: its file line and the statement it belongs to.
  void line(int fileLine, int statement, bool beginsStatement);
  // A word of the line listed last; returns its entry in the table, or -1 when it was
  // not recorded.
  int word(std::string_view name, int statement, bool recorded);
  // The unit has ended: the table is put in the order of the page.
  void end(bool printed);

  int number() const { return number_; }
  bool hasLines() const { return firstLine_ != 0; }
  int firstLine() const { return firstLine_; }
  int lastLine() const { return lastLine_; }
  int statements() const { return statements_; }
  bool printed() const { return printed_; }
  int notRecorded() const { return notRecorded_; }
  // The title is settled once the first statement that holds words has ended (a later
  // statement has begun), or the unit has: asking for it earlier settles it with what
  // is known by then. It never changes afterwards.
  bool titleReady() const { return titleReady_; }
  const std::string& title();

  // The digits of a statement number and of a file line of the unit (from its first
  // line to its last).
  const Digits& statementDigits(int statement) const {
    const auto at = static_cast<std::size_t>(statement);
    if (at < statementDigits_.size()) [[likely]]
      return statementDigits_[at];
    return otherDigits_ = digitsOf(statement);
  }
  const Digits& lineDigits(int line) const {
    const auto at = static_cast<std::size_t>(line - firstLine_);
    if (at < lineDigits_.size()) [[likely]]
      return lineDigits_[at];
    return otherDigits_ = digitsOf(line);
  }

  // The entry's name, by its number as word() returned it.
  const Name& entry(int index) const { return names_[static_cast<std::size_t>(index)]; }
  // After end(): the names in the order of the page.
  std::size_t nameCount() const { return order_.size(); }
  const Name& name(std::size_t position) const { return names_[order_[position]]; }

 private:
  // The entry of the name, or where it belongs in slots_.
  std::size_t slotOf(std::string_view text, std::uint64_t key) const;
  void growSlots();

  bool links_;
  int number_ = 0;
  int firstLine_ = 0;
  int lastLine_ = 0;
  int statements_ = 0;
  int notRecorded_ = 0;
  bool printed_ = false;

  // The statement whose words name the unit (0 until one holds a word).
  int titleStatement_ = 0;
  bool titleReady_ = false;
  bool titleSettled_ = false;
  std::vector<std::string> titleWords_;
  std::string title_;

  // The names in the order the unit met them; the storage is kept from unit to unit.
  std::vector<Name> names_;
  TextArena texts_;
  std::size_t used_ = 0;
  // The index of the names: open addressing, at most half full, each slot the entry
  // of a name or EMPTY, with the name's key and size, so that a short name is found
  // without a look at the names. A unit's page holds at most 750 names, so it never
  // grows beyond its first size in a run.
  static constexpr int EMPTY = -1;
  struct Slot {
    std::uint64_t key;
    std::int32_t entry;
    std::uint32_t size;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(2048, Slot{0, EMPTY, 0});
  // The references as they were recorded, with their entries; after end(), grouped by
  // name.
  std::vector<std::pair<std::int32_t, Reference>> recorded_;
  std::vector<Reference> references_;
  std::vector<std::size_t> order_;
  std::vector<std::pair<std::uint64_t, std::size_t>> sorting_;

  std::vector<Digits> statementDigits_;
  std::vector<Digits> lineDigits_;
  mutable Digits otherDigits_{};
};

}  // namespace fxref
