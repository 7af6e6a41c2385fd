// A printer destination: where the bytes of the printer channel go.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fxref {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // Makes the destination ready; opened on first use and kept open. Throws
  // PlatformFailure (68) when it cannot be reached. Calling it again is cheap.
  virtual void connect() = 0;
  // Accepts the bytes of one printer operation and sends what is queued when the
  // destination asks for it (a device or pipe at once, a regular file in large
  // blocks). Throws PlatformFailure on a failed write: what earlier operations handed
  // over and is not sent yet stays queued and goes out first on the next send or
  // flush, so nothing accepted is lost; the unsent rest of the failing operation is
  // dropped, since its step is performed again whole after the fault.
  [[gnu::always_inline]] void send(std::string_view bytes) {
    // Most operations fit in the room a queueing port has lent: copied, no call.
    if (bytes.size() < room_) [[likely]] {
      copy(bytes);
      return;
    }
    deliver(bytes);
  }
  // send for an operation of size bytes (at most 7) held in a word, byte i of the
  // operation in bits 8i to 8i + 7. When the lent room holds the whole word it is
  // stored at once: the bytes behind the operation are free room that the next
  // operation overwrites.
  [[gnu::always_inline]] void sendWord(std::uint64_t word, std::size_t size) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    if (sizeof word < room_) [[likely]] {
      std::memcpy(free_, &word, sizeof word);
      free_ += size;
      room_ -= size;
      return;
    }
    char bytes[sizeof word];
    std::memcpy(bytes, &word, sizeof word);
    send(std::string_view(bytes, size));
  }
  // True when an operation of size bytes goes into the lent room: several sends that
  // together take no more are as one operation, since none of them can fail.
  bool takesAtOnce(std::size_t size) const { return size < room_; }
  // Sends everything queued. Throws PlatformFailure as send does.
  virtual void flush() = 0;
  // At the way out: sends what can be sent without waiting for the printer time-out
  // and releases the destination. Returns the number of queued bytes that could not
  // be sent. Never throws.
  virtual std::size_t release() noexcept = 0;
  // After release: one sentence on what went wrong at the way out (bytes that could not
  // be sent, a printer command that failed), or empty when all went well.
  virtual std::string releaseProblem() const { return {}; }

 protected:
  // Takes an operation that does not fit in the lent room (all of them when the port
  // lends none), as send describes.
  virtual void deliver(std::string_view bytes) = 0;

  // A port that queues bytes for a later write (a regular file) lends the free part of
  // its queue: free_ is where the next byte goes and room_ how many may go there. No
  // room (0) sends every operation to deliver.
  char* free_ = nullptr;
  std::size_t room_ = 0;

 private:
  // Into the lent room.
  [[gnu::always_inline]] void copy(std::string_view bytes) {
    std::memcpy(free_, bytes.data(), bytes.size());
    free_ += bytes.size();
    room_ -= bytes.size();
  }
};

}  // namespace fxref
