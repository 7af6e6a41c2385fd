/*
 * Records the bytes sent and throws scripted failures by operation number, with connects and sends
 * sharing one count.
 */
#include "platform/scripted_printer_port.h"

#include "platform/failure_codes.h"

namespace fxref {

void ScriptedPrinterPort::count() {
  const int n = ++operations_;
  for (const Fault& fault : faults_) {
    // A last of 0 leaves the fault without an end.
    if (n >= fault.first && (fault.last == 0 || n <= fault.last)) throw PlatformFailure{fault.code};
  }
}

void ScriptedPrinterPort::connect() {
  count();
  connected_ = true;
}

void ScriptedPrinterPort::send(std::string_view bytes) {
  // Appended before counting, so a send that fails still leaves its bytes recorded.
  printed_.append(bytes);
  count();
}

}  // namespace fxref
