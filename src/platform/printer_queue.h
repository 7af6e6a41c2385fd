// The queue of a printer port that is written in blocks: the bytes of whole printer
// operations, in order, that are not written yet.
//
// The port writes it; the channel may put an operation straight into it when the whole
// operation fits in the room left, which saves the port's send. Such an operation cannot
// fail: it goes out with the block. The listing and the cross-reference page are tens
// of millions of operations of a few bytes each, and a send for each of them (a call
// through the port and a copy of unknown length) costs about 15% of the processor time
// of the whole run (bench/run.sh).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace fxref {

class PrinterQueue {
 public:
  // Takes nothing until it is opened.
  PrinterQueue() = default;

  // From now on takes up to capacity bytes.
  void open(std::size_t capacity) {
    bytes_ = std::make_unique<char[]>(capacity);
    capacity_ = capacity;
  }
  // Lets go of what it holds and takes nothing more.
  void close() { capacity_ = head_ = end_ = 0; }

  // Takes the bytes of one operation when they fit in the room left; otherwise takes
  // nothing and returns false. Inlined by force, see PrinterChannel::send.
  [[gnu::always_inline]] bool take(std::string_view bytes) {
    if (bytes.size() > room()) return false;
    std::memcpy(bytes_.get() + end_, bytes.data(), bytes.size());
    end_ += bytes.size();
    return true;
  }
  // The same for an operation of two parts: both or nothing.
  [[gnu::always_inline]] bool take(std::string_view first, std::string_view second) {
    if (first.size() + second.size() > room()) return false;
    take(first);
    take(second);
    return true;
  }
  std::size_t room() const { return capacity_ - end_; }

  // The bytes taken and not written yet.
  std::string_view queued() const { return {bytes_.get() + head_, end_ - head_}; }
  // The first count bytes of queued() are written. When all are, the whole capacity is
  // room again.
  void written(std::size_t count) {
    head_ += count;
    if (head_ == end_) head_ = end_ = 0;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t head_ = 0;
  std::size_t end_ = 0;
};

}  // namespace fxref
