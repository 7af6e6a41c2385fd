// A printer for tests: captures every byte and fails on command.
//
// Operations are counted from 1 over connect(), send() and flush() calls, so that the
// final flush of a run can fail like any other operation. A failing send keeps its
// bytes, as paper keeps what was printed before the fault, and then throws; so a
// repeated step shows on the page a second time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/printer_port.h"

namespace fxref {

class ScriptedPrinterPort : public PrinterPort {
 public:
  // The nth operation fails with code.
  void failOnce(int nth, int code) { faults_.push_back({nth, nth, code}); }
  // Operations first to last (inclusive) fail with code; last 0 means for ever.
  void failFrom(int first, int code, int last = 0) { faults_.push_back({first, last, code}); }

  // The steps being performed, as the run announces them, so that a fault can be aimed
  // at the nth operation (counted from 1) performed under a site.
  void enterSite(int site) { site_ = site; }
  void failAtSite(int site, int nth, int code) { siteFaults_.push_back({site, nth, code}); }
  // Operations performed so far under the site.
  int operationsAtSite(int site) const;

  const std::string& printed() const { return printed_; }
  int operations() const { return operations_; }
  bool connected() const { return connected_; }

  void connect() override;
  void send(std::string_view bytes) override;
  // Sends nothing more (every byte is captured as it is sent) but counts, and fails on
  // command.
  void flush() override { count(); }
  std::size_t release() noexcept override { return 0; }

 private:
  struct Fault {
    int first;
    int last;
    int code;
  };
  void count();

  struct SiteFault {
    int site;
    int nth;
    int code;
  };

  std::string printed_;
  std::vector<Fault> faults_;
  std::vector<SiteFault> siteFaults_;
  std::vector<std::pair<int, int>> siteCounts_;  // site, operations
  int site_ = 0;
  int operations_ = 0;
  bool connected_ = false;
};

}  // namespace fxref
