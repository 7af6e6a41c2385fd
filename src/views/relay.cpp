/*
 * Each call of the run is written as one event into the block being filled, and each listener's
 * thread later reads the passed blocks and makes the same calls on its own listener. The blocks
 * form a ring: pass() hands one on and waits until the next has been read by all, while follow()
 * counts its way round behind it. The lock guards the count of passed blocks, the readers left in
 * each and the end of the run; the bytes themselves are written and read without it. The layout
 * written by the noting methods must be matched, byte for byte, by replay().
 */
#include "views/relay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include <string>
#include <vector>

#include "core/line_kind.h"
#include "reading/reading_options.h"

namespace fxref {
namespace {

// The events as they are noted: a letter, then the arguments, numbers as they lie in
// memory and texts after their size.
enum Event : char {
  RunBegins = 'R',     // size, name, fortran77, last column, directories, each: size, text
  UnitBegins = 'B',    //
  FileDepth = 'D',     // depth
  NoticeListed = 'N',  // size, notice
  LineListed = 'L',    // kind, statement, file line, size, line
  // The role stands before the statement as one byte, and the word's file line between the length
  // and the size.
  WordRecorded = 'W',  // statement, entry, column, length, size, name
  // After each name comes a byte that says whether its facts are known; if they are, the implicit
  // flag, the class, the type, the number of attributes and the attributes follow.
  UnitEnds = 'E',      // printed, names, each: entry, size, name
  UnitStopped = 'S',   // 0, names, each: entry, size, name
};

// Events are packed without padding, so a number can lie at any address; memcpy copies it whatever
// its alignment.
template <typename Number>
char* putNumber(char* out, Number number) {
  std::memcpy(out, &number, sizeof number);
  return out + sizeof number;
}

// Moves in past the number, so the order of the calls is the order of the layout.
template <typename Number>
Number takeNumber(const char*& in) {
  Number number;
  std::memcpy(&number, in, sizeof number);
  in += sizeof number;
  return number;
}

// A text takes its size and four bytes more: "AB" takes 6, an empty text 4. The caller must have
// counted them in the room it asked for.
char* putText(char* out, std::string_view text) {
  out = putNumber(out, static_cast<std::uint32_t>(text.size()));
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The text still lies in the block, so it holds only until this listener has counted itself out of
// the block's readers; after that the run may write over it.
std::string_view takeText(const char*& in) {
  const auto size = takeNumber<std::uint32_t>(in);
  const std::string_view text(in, size);
  in += size;
  return text;
}

constexpr std::size_t TEXT_HEAD = sizeof(std::uint32_t);
constexpr std::size_t NUMBER = sizeof(std::int32_t);

// A table as it was noted.
class NotedTable : public UnitTable {
 public:
  // Positions count from 1, as in the run's own table, and the vectors from 0.
  int size() const override { return static_cast<int>(entries.size()); }
  std::string_view name(int position) const override {
    return names[static_cast<std::size_t>(position - 1)];
  }
  int entry(int position) const override { return entries[static_cast<std::size_t>(position - 1)]; }
  Facts facts(int position) const override {
    const auto at = static_cast<std::size_t>(position - 1);
    Facts facts = known[at];
    facts.attributes = attributes[at];
    return facts;
  }

  std::vector<int> entries;
  std::vector<std::string_view> names;
  // Each name's facts, their attributes apart (kept from unit to unit).
  std::vector<Facts> known;
  // replay() only ever lengthens this, so it can have more rows than the unit has names; size()
  // goes by entries.
  std::vector<std::vector<std::string>> attributes;
};

}  // namespace

Relay::Relay(const std::vector<RunListener*>& listeners)
    : listeners_(listeners), failed_(listeners.size(), 0), blocks_(BLOCKS) {
  for (Block& block : blocks_) {
    block.bytes = std::make_unique<char[]>(BLOCK_SIZE);
    block.capacity = BLOCK_SIZE;
  }
  threads_.reserve(listeners_.size());
  // The threads start last, when the blocks have their bytes and all members they use, the lock
  // and conditions among them, exist.
  for (std::size_t i = 0; i < listeners_.size(); ++i)
    threads_.emplace_back(&Relay::follow, this, i);
}

// A thread must be joined before it is destroyed, so the end is made here if finish() was not
// called.
Relay::~Relay() { finish(); }

// Reached when the event does not fit in what is left of the block. An event is never split: with
// 65,500 bytes held, one of 50 goes whole to the start of the next block.
char* Relay::roomInNextBlock(std::size_t size) {
  if (blocks_[filling_].size != 0) pass();
  Block& block = blocks_[filling_];
  if (size > block.capacity) {  // an event larger than a block has one of its own
    // The old bytes can go, since no listener is reading the block being filled. The larger
    // capacity stays with the block when its turn comes again.
    block.bytes = std::make_unique<char[]>(size);
    block.capacity = size;
  }
  block.size = size;
  return block.bytes.get();
}

void Relay::pass() {
  std::unique_lock lock(mutex_);
  // Set under the same lock as the count, so that no listener can count down before the number of
  // readers is there.
  blocks_[filling_].readers = listeners_.size();
  ++passedCount_;
  passed_.notify_all();
  const std::size_t next = (filling_ + 1) % BLOCKS;
  // The next block may still be being read, and its size and bytes must not change until its last
  // reader is done. Without listeners there are no readers, and this never waits.
  read_.wait(lock, [&] { return blocks_[next].readers == 0; });
  filling_ = next;
  blocks_[filling_].size = 0;
}

void Relay::handOnWhatIsHeld() noexcept {
  if (blocks_[filling_].size != 0) pass();
}

// Asked of the listeners at once, in the caller's thread, since the answer cannot wait for a
// block.
bool Relay::wantsPlaces() const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [](const RunListener* listener) { return listener->wantsPlaces(); });
}

void Relay::runBegins(std::string_view programName, const ReadingOptions& reading) {
  // room() counts the whole size as used at once, so it must equal what is written below. For
  // PROG.FOR with the directories "inc" and "" it is 22 + 7 + 4 = 33 bytes.
  std::size_t size = 1 + TEXT_HEAD + programName.size() + 1 + 2 * NUMBER;
  for (const std::string& directory : reading.includeDirectories) size += TEXT_HEAD + directory.size();
  char* out = room(size);
  *out++ = RunBegins;
  out = putText(out, programName);
  *out++ = static_cast<char>(reading.fortran77);
  out = putNumber(out, static_cast<std::int32_t>(reading.lastColumn));
  out = putNumber(out, static_cast<std::int32_t>(reading.includeDirectories.size()));
  for (const std::string& directory : reading.includeDirectories) out = putText(out, directory);
}

void Relay::unitBegins() { *room(1) = UnitBegins; }

void Relay::fileDepth(int depth) {
  char* out = room(1 + sizeof(std::int32_t));
  *out++ = FileDepth;
  putNumber(out, static_cast<std::int32_t>(depth));
}

void Relay::noticeListed(std::string_view notice) {
  char* out = room(1 + TEXT_HEAD + notice.size());
  *out++ = NoticeListed;
  putText(out, notice);
}

void Relay::lineListed(std::string_view line, LineKind kind, int statement, int fileLine) {
  char* out = room(2 + 2 * NUMBER + TEXT_HEAD + line.size());
  *out++ = LineListed;
  *out++ = static_cast<char>(kind);
  out = putNumber(out, static_cast<std::int32_t>(statement));
  out = putNumber(out, static_cast<std::int32_t>(fileLine));
  putText(out, line);
}

void Relay::wordRecorded(std::string_view name, int statement, int entry, const WordUse& use) {
  char* out = room(2 + 5 * NUMBER + TEXT_HEAD + name.size());
  *out++ = WordRecorded;
  *out++ = static_cast<char>(use.role);
  out = putNumber(out, static_cast<std::int32_t>(statement));
  out = putNumber(out, static_cast<std::int32_t>(entry));
  out = putNumber(out, static_cast<std::int32_t>(use.place.column));
  out = putNumber(out, static_cast<std::int32_t>(use.place.length));
  out = putNumber(out, static_cast<std::int32_t>(use.fileLine));
  putText(out, name);
}

// Goes through the table twice, first to measure and then to write, so the table must give the
// same answers both times. The whole table is one event, however large.
void Relay::noteTable(char event, char printed, const UnitTable& table) {
  std::size_t size = 2 + NUMBER;
  for (int position = 1; position <= table.size(); ++position) {
    size += 1 + NUMBER + TEXT_HEAD + table.name(position).size();
    const UnitTable::Facts facts = table.facts(position);
    if (!facts.known) continue;
    // One byte for the implicit flag, a number for the count of attributes, and the heads of class
    // and type.
    size += 1 + NUMBER + 2 * TEXT_HEAD + facts.nameClass.size() + facts.type.size();
    for (const std::string& attribute : facts.attributes) size += TEXT_HEAD + attribute.size();
  }
  char* out = room(size);
  *out++ = event;
  *out++ = printed;
  out = putNumber(out, static_cast<std::int32_t>(table.size()));
  for (int position = 1; position <= table.size(); ++position) {
    out = putNumber(out, static_cast<std::int32_t>(table.entry(position)));
    out = putText(out, table.name(position));
    const UnitTable::Facts facts = table.facts(position);
    *out++ = static_cast<char>(facts.known);
    if (!facts.known) continue;
    *out++ = static_cast<char>(facts.implicitType);
    out = putText(out, facts.nameClass);
    out = putText(out, facts.type);
    out = putNumber(out, static_cast<std::int32_t>(facts.attributes.size()));
    for (const std::string& attribute : facts.attributes) out = putText(out, attribute);
  }
}

void Relay::unitEnds(bool printed, const UnitTable& table) {
  noteTable(UnitEnds, static_cast<char>(printed), table);
}

// The 0 fills the place of printed, so that replay() reads both table events alike.
void Relay::unitStopped(const UnitTable& table) { noteTable(UnitStopped, 0, table); }

void Relay::finish() {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    // The last block is passed without pass(), which would wait for a next block that nobody will
    // fill.
    if (blocks_[filling_].size != 0) {
      blocks_[filling_].readers = listeners_.size();
      ++passedCount_;
    }
    ended_ = true;
    passed_.notify_all();
  }
  // Joined without the lock, which the threads need to read what is left.
  for (std::thread& thread : threads_) thread.join();
}

void Relay::follow(std::size_t listener) {
  // count is the number of blocks this listener has finished, and so also finds the next: after 9
  // blocks it is the one at 9 % 8 = 1.
  for (std::size_t count = 0;; ++count) {
    Block* block;
    {
      std::unique_lock lock(mutex_);
      passed_.wait(lock, [&] { return passedCount_ > count || ended_; });
      if (passedCount_ == count) return;  // ended, and everything read
      block = &blocks_[count % BLOCKS];
    }
    // A failed listener skips the block but still counts down its readers below; otherwise the run
    // would wait for it forever.
    if (failed_[listener] == 0) {
      try {
        // Called without the lock, so that the listeners work side by side and the run can go on
        // filling.
        replay(std::string_view(block->bytes.get(), block->size), *listeners_[listener]);
      } catch (const std::exception&) {
        failed_[listener] = 1;
      }
    }
    // From here on this thread must not touch the block's bytes: the last reader frees it for the
    // run.
    std::lock_guard lock(mutex_);
    if (--block->readers == 0) read_.notify_all();
  }
}

// Takes no lock: the joins in finish() make what the threads wrote visible here.
bool Relay::failed() const {
  return std::any_of(failed_.begin(), failed_.end(), [](unsigned char f) { return f != 0; });
}

void Relay::replay(std::string_view bytes, RunListener& listener) {
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  // Kept for the whole block, so that its units share the storage of their vectors and strings.
  NotedTable table;
  ReadingOptions reading;
  while (in < end) {
    switch (*in++) {
      case RunBegins: {
        const std::string_view name = takeText(in);
        reading.fortran77 = *in++ != 0;
        reading.lastColumn = takeNumber<std::int32_t>(in);
        reading.includeDirectories.resize(static_cast<std::size_t>(takeNumber<std::int32_t>(in)));
        for (std::string& directory : reading.includeDirectories) directory = takeText(in);
        listener.runBegins(name, reading);
        break;
      }
      case UnitBegins:
        listener.unitBegins();
        break;
      case FileDepth:
        listener.fileDepth(takeNumber<std::int32_t>(in));
        break;
      case NoticeListed:
        listener.noticeListed(takeText(in));
        break;
      case LineListed: {
        // The fields are taken one by one before the call, because the order in which arguments
        // are evaluated is not fixed; only one take may stand among them.
        const auto kind = static_cast<LineKind>(*in++);
        const auto statement = takeNumber<std::int32_t>(in);
        const auto fileLine = takeNumber<std::int32_t>(in);
        listener.lineListed(takeText(in), kind, statement, fileLine);
        break;
      }
      case WordRecorded: {
        WordUse use;
        use.role = static_cast<WordRole>(*in++);
        const auto statement = takeNumber<std::int32_t>(in);
        const auto entry = takeNumber<std::int32_t>(in);
        use.place.column = takeNumber<std::int32_t>(in);
        use.place.length = takeNumber<std::int32_t>(in);
        use.fileLine = takeNumber<std::int32_t>(in);
        listener.wordRecorded(takeText(in), statement, entry, use);
        break;
      }
      case UnitEnds:
      case UnitStopped: {
        // The switch has already moved past the event's letter, so it is read again before in
        // moves on.
        const char event = in[-1];
        const bool printed = *in++ != 0;
        const auto size = static_cast<std::size_t>(takeNumber<std::int32_t>(in));
        table.entries.resize(size);
        table.names.resize(size);
        table.known.resize(size);
        // Never shortened: a smaller unit would otherwise throw away strings that a later one can
        // fill again.
        if (table.attributes.size() < size) table.attributes.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
          table.entries[i] = takeNumber<std::int32_t>(in);
          table.names[i] = takeText(in);
          UnitTable::Facts& known = table.known[i];
          // Clears what an earlier unit left in this row.
          known = {};
          known.known = *in++ != 0;
          if (!known.known) continue;
          known.implicitType = *in++ != 0;
          known.nameClass = takeText(in);
          known.type = takeText(in);
          std::vector<std::string>& attributes = table.attributes[i];
          attributes.resize(static_cast<std::size_t>(takeNumber<std::int32_t>(in)));
          for (std::string& attribute : attributes) attribute.assign(takeText(in));
        }
        if (event == UnitEnds) {
          listener.unitEnds(printed, table);
        } else {
          listener.unitStopped(table);
        }
        break;
      }
    }
  }
}

}  // namespace fxref
