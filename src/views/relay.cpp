/*
 * Passes a run's calls on to several listeners, each on a thread of its own. Each call is written
 * as an event into the block being filled; pass() hands a full block over and takes the next of a
 * ring, and follow() reads the blocks in turn and has replay() make the calls again. An event lies
 * whole in one block, so each block can be read alone. mutex_ guards the counts, not the bytes or
 * filling_, so the calls must come from one thread, with finish() last.
 */
#include "views/relay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include "source/line_reader.h"

namespace fxref {
namespace {

// The events as they are noted: a letter, then the arguments, numbers as they lie in
// memory and texts after their size.
enum Event : char {
  RunBegins = 'R',     // size, name
  UnitBegins = 'B',    //
  FileDepth = 'D',     // depth
  NoticeListed = 'N',  // size, notice
  LineListed = 'L',    // kind, statement, size, line
  WordRecorded = 'W',  // recorded, statement, size, name
  UnitEnds = 'E',      // printed
};

// Numbers follow texts of any length and so may lie at any address; memcpy() needs no alignment.
template <typename Number>
char* putNumber(char* out, Number number) {
  std::memcpy(out, &number, sizeof number);
  return out + sizeof number;
}

template <typename Number>
Number takeNumber(const char*& in) {
  Number number;
  std::memcpy(&number, in, sizeof number);
  in += sizeof number;
  return number;
}

char* putText(char* out, std::string_view text) {
  out = putNumber(out, static_cast<std::uint32_t>(text.size()));
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

std::string_view takeText(const char*& in) {
  const auto size = takeNumber<std::uint32_t>(in);
  const std::string_view text(in, size);
  in += size;
  return text;
}

constexpr std::size_t TEXT_HEAD = sizeof(std::uint32_t);
// The letter, a byte for the kind or the answer, the statement and the text's size: 2 + 4 + 4 = 10
// bytes, so a line of 80 characters takes 90.
constexpr std::size_t LINE_HEAD = 2 + sizeof(std::int32_t) + TEXT_HEAD;

}  // namespace

Relay::Relay(const std::vector<RunListener*>& listeners)
    : listeners_(listeners), failed_(listeners.size(), 0), blocks_(BLOCKS) {
  for (Block& block : blocks_) {
    block.bytes = std::make_unique<char[]>(BLOCK_SIZE);
    block.capacity = BLOCK_SIZE;
  }
  threads_.reserve(listeners_.size());
  for (std::size_t i = 0; i < listeners_.size(); ++i)
    threads_.emplace_back(&Relay::follow, this, i);
}

Relay::~Relay() { finish(); }

char* Relay::roomInNextBlock(std::size_t size) {
  // A block that is still empty is not passed but used, and made larger if the event needs it. It
  // keeps that capacity when its turn comes again.
  if (blocks_[filling_].size != 0) pass();
  Block& block = blocks_[filling_];
  if (size > block.capacity) {  // an event larger than a block has one of its own
    block.bytes = std::make_unique<char[]>(size);
    block.capacity = size;
  }
  block.size = size;
  return block.bytes.get();
}

// The block being filled is always number passedCount_ % BLOCKS, and follow() finds its blocks by
// the same count. Waiting until readers is 0 keeps the run from writing over a block still being
// read: of the 8 blocks, at most 7 are with the listeners while one is filled. Without listeners
// readers is 0 at once.
void Relay::pass() {
  std::unique_lock lock(mutex_);
  blocks_[filling_].readers = listeners_.size();
  ++passedCount_;
  passed_.notify_all();
  const std::size_t next = (filling_ + 1) % BLOCKS;
  read_.wait(lock, [&] { return blocks_[next].readers == 0; });
  filling_ = next;
  blocks_[filling_].size = 0;
}

void Relay::runBegins(std::string_view programName) {
  char* out = room(1 + TEXT_HEAD + programName.size());
  *out++ = RunBegins;
  putText(out, programName);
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

void Relay::lineListed(std::string_view line, LineKind kind, int statement) {
  char* out = room(LINE_HEAD + line.size());
  *out++ = LineListed;
  *out++ = static_cast<char>(kind);
  out = putNumber(out, static_cast<std::int32_t>(statement));
  putText(out, line);
}

void Relay::wordRecorded(std::string_view name, int statement, bool recorded) {
  char* out = room(LINE_HEAD + name.size());
  *out++ = WordRecorded;
  *out++ = static_cast<char>(recorded);
  out = putNumber(out, static_cast<std::int32_t>(statement));
  putText(out, name);
}

void Relay::unitEnds(bool printed) {
  char* out = room(2);
  *out++ = UnitEnds;
  *out = static_cast<char>(printed);
}

// A last block that is only partly filled is passed too. The lock is let go before join(), since
// the threads need it to read what is left.
void Relay::finish() {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    if (blocks_[filling_].size != 0) {
      blocks_[filling_].readers = listeners_.size();
      ++passedCount_;
    }
    ended_ = true;
    passed_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

void Relay::follow(std::size_t listener) {
  for (std::size_t count = 0;; ++count) {
    Block* block;
    {
      std::unique_lock lock(mutex_);
      passed_.wait(lock, [&] { return passedCount_ > count || ended_; });
      if (passedCount_ == count) return;  // ended, and everything read
      block = &blocks_[count % BLOCKS];
    }
    if (failed_[listener] == 0) {
      try {
        replay(std::string_view(block->bytes.get(), block->size), *listeners_[listener]);
      } catch (const std::exception&) {
        // Each thread writes a byte of its own; the bits of a vector<bool> would share bytes
        // between threads.
        failed_[listener] = 1;
      }
    }
    // A listener that failed counts down too, or the run would wait for its blocks forever.
    std::lock_guard lock(mutex_);
    if (--block->readers == 0) read_.notify_all();
  }
}

bool Relay::failed() const {
  return std::any_of(failed_.begin(), failed_.end(), [](unsigned char f) { return f != 0; });
}

void Relay::replay(std::string_view bytes, RunListener& listener) {
  // The texts handed out point into the block, which is filled again later, so a listener must
  // copy what it keeps.
  const char* in = bytes.data();
  const char* const end = in + bytes.size();
  while (in < end) {
    switch (*in++) {
      case RunBegins:
        listener.runBegins(takeText(in));
        break;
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
        // Taken in statements of their own, in the order they were written, as C++ does not fix
        // the order in which arguments are evaluated.
        const auto kind = static_cast<LineKind>(*in++);
        const auto statement = takeNumber<std::int32_t>(in);
        listener.lineListed(takeText(in), kind, statement);
        break;
      }
      case WordRecorded: {
        const bool recorded = *in++ != 0;
        const auto statement = takeNumber<std::int32_t>(in);
        listener.wordRecorded(takeText(in), statement, recorded);
        break;
      }
      case UnitEnds:
        listener.unitEnds(*in++ != 0);
        break;
    }
  }
}

}  // namespace fxref
