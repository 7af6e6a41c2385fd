/*
 * Records what is sent and throws on demand; connect, send and flush share one count, kept both
 * overall and by site.
 */
#include "testing/scripted_printer_port.h"

#include "platform/failure_codes.h"

namespace fxref {

int ScriptedPrinterPort::operationsAtSite(int site) const {
  for (const auto& [counted, operations] : siteCounts_) {
    if (counted == site) return operations;
  }
  return 0;
}

void ScriptedPrinterPort::count() {
  const int n = ++operations_;
  int atSite = 0;
  for (auto& [counted, operations] : siteCounts_) {
    if (counted == site_) atSite = ++operations;
  }
  // No entry matched, so this is the site's first operation. Both counts are updated before the
  // throws below, so a failed operation counts too.
  if (atSite == 0) siteCounts_.emplace_back(site_, atSite = 1);
  for (const Fault& fault : faults_) {
    if (n >= fault.first && (fault.last == 0 || n <= fault.last)) throw PlatformFailure{fault.code};
  }
  for (const SiteFault& fault : siteFaults_) {
    if (fault.site == site_ && fault.nth == atSite) throw PlatformFailure{fault.code};
  }
}

void ScriptedPrinterPort::connect() {
  // A failure here leaves connected_ as it was.
  count();
  connected_ = true;
}

void ScriptedPrinterPort::send(std::string_view bytes) {
  printed_.append(bytes);
  count();
}

}  // namespace fxref
