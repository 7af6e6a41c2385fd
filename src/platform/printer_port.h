// A printer destination: where the bytes of the printer channel go, one send per
// printer operation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/printer_queue.h"

namespace fxref {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;

  // Makes the destination ready; opened on first use and kept open. Throws
  // PlatformFailure (68) when it cannot be reached. Calling it again is cheap.
  virtual void connect() = 0;
  // Takes the bytes of one printer operation. The port writes them at once or queues
  // them for a later write, as its destination asks. Throws PlatformFailure on a failed
  // write: what earlier operations handed over and is not written yet stays queued and
  // goes out first on the next send or flush, so nothing accepted is lost; the
  // unwritten rest of the failing operation is dropped, since its step is performed
  // again whole after the fault.
  virtual void send(std::string_view bytes) = 0;
  // Writes everything queued. Throws PlatformFailure as send does.
  virtual void flush() = 0;
  // At the way out: writes what is still queued, as far as the destination takes it,
  // and releases the destination. Returns the number of queued bytes that could not be
  // written. Never throws.
  virtual std::size_t release() noexcept = 0;
  // After release: one sentence on what went wrong at the way out (bytes that could not
  // be written, a printer command that failed), or empty when all went well.
  virtual std::string releaseProblem() const { return {}; }
  // The queue of a port that is written in blocks, or null. An operation that fits in
  // its room may go there instead of to send: it cannot fail, and goes out with the
  // queue, before the next operation that send takes. The same queue for the whole life
  // of the port; it takes nothing before the port is connected nor after release.
  virtual PrinterQueue* queue() { return nullptr; }
};

}  // namespace fxref
