// What the views know of one program unit, gathered from what the run tells as it
// goes: the file lines it spans, its statements, its name, and its table: every word
// the unit's page shows, with the statement and the file line of each reference.
//
// The table holds exactly what the printed page holds: the words the run recorded, in
// the order of the page (byte order) once the unit has ended, each with its references
// in the order they were recorded. A reference the full table could not take is only
// counted, as on the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fxref {

// The file line of each line the run lists. The reading ends a line after 255
// characters and goes on with the rest of it as a line of its own; that rest belongs
// to the same line of the file, as an editor counts them.
class FileLines {
 public:
  // The file line of the next listed line, given its length as read.
  int next(std::size_t length);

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

class UnitRecord {
 public:
  struct Reference {
    int statement;
    int line;  // the file line the word was read from
  };
  struct Name {
    std::string text;
    std::string anchor;  // its row's fragment identifier
    std::vector<Reference> references;
    std::uint64_t key;  // its first eight bytes, big-endian: their order is the names'
    std::size_t slot;   // where the index holds it
  };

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

  // The entry's name, by its number as word() returned it.
  const Name& entry(int index) const { return names_[static_cast<std::size_t>(index)]; }
  // After end(): the names in the order of the page.
  std::size_t nameCount() const { return order_.size(); }
  const Name& name(std::size_t position) const { return names_[order_[position]]; }

 private:
  // The entry of the name, or where it belongs in slots_.
  std::size_t slotOf(std::string_view text, std::uint64_t key) const;
  void growSlots();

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
  std::size_t used_ = 0;
  // The index of the names: open addressing, at most half full, each slot the entry
  // of a name or EMPTY. A unit's page holds at most 750 names, so it never grows
  // beyond its first size in a run.
  static constexpr int EMPTY = -1;
  std::vector<int> slots_ = std::vector<int>(2048, EMPTY);
  std::vector<std::size_t> order_;
  std::vector<std::pair<std::uint64_t, std::size_t>> sorting_;
};

}  // namespace fxref
