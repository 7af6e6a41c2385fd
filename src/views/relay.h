// A listener that lets others follow the run on threads of their own: it notes each
// call of the run in blocks of bytes, and each of its listeners, on its own thread,
// is told every call again, in the same order, with the same arguments (a unit's
// table as a copy of what it held when it was told). What a
// listener makes is thus exactly what it would make told directly; only the time
// differs. The views make hundreds of megabytes of pages for a large program, and so
// take longer than the run; relayed, they are made while the run goes on. (Told
// directly, in the run's thread, the run with both views takes 1.2 to 1.4 times as
// long: LAPACK as one file, the generated 50 MB program.)
//
// The run waits only when the listeners are a few blocks behind, so that what is
// held stays small however long the run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/run_listener.h"

namespace fxref {

class Relay : public RunListener {
 public:
  // Each listener gets a thread, started here; they must outlive finish().
  explicit Relay(const std::vector<RunListener*>& listeners);
  ~Relay() override;
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Some listener wants them.
  bool wantsPlaces() const override;
  void runBegins(std::string_view programName, const ReadingOptions& reading) override;
  void unitBegins() override;
  void fileDepth(int depth) override;
  void noticeListed(std::string_view notice) override;
  void lineListed(std::string_view line, LineKind kind, int statement, int fileLine) override;
  void wordRecorded(std::string_view name, int statement, int entry, const WordUse& use) override;
  void unitEnds(bool printed, const UnitTable& table) override;
  void unitStopped(const UnitTable& table) override;

  // Hands on what is held so far, before the run waits for input that may be long in
  // coming (a FIFO's writer): the views show what was read up to there meanwhile.
  void handOnWhatIsHeld() noexcept;

  // Waits until every listener has been told everything; nothing may be told
  // afterwards. Called again, it does nothing.
  void finish();

  // After finish(): a listener failed (it ran out of memory), and was told nothing
  // more from then on.
  bool failed() const;

  // The size of a block, and how many there are.
  static constexpr std::size_t BLOCK_SIZE = 1 << 16;
  static constexpr std::size_t BLOCKS = 8;

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::size_t readers = 0;  // listeners that have yet to read it
  };

  // Room for an event of size bytes in the block being filled.
  char* room(std::size_t size) {
    Block& block = blocks_[filling_];
    if (block.size + size <= block.capacity) [[likely]] {
      char* at = block.bytes.get() + block.size;
      block.size += size;
      return at;
    }
    return roomInNextBlock(size);
  }
  char* roomInNextBlock(std::size_t size);
  // Notes the table: its names in the order of the page, each with its entry.
  void noteTable(char event, char printed, const UnitTable& table);
  // Hands the block being filled to the listeners and takes the next one.
  void pass();
  void follow(std::size_t listener);
  // Tells the listener the events of the block.
  static void replay(std::string_view bytes, RunListener& listener);

  std::vector<RunListener*> listeners_;
  std::vector<unsigned char> failed_;  // each listener's, set by its thread
  std::vector<Block> blocks_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable passed_;  // a block was passed, or the run ended
  std::condition_variable read_;    // a block was read by all
  std::size_t filling_ = 0;         // the block being filled
  std::size_t passedCount_ = 0;     // blocks passed so far
  bool ended_ = false;
};

}  // namespace fxref
