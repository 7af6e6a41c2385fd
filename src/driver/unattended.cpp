#include "driver/unattended.h"

#include "driver/error_recovery.h"
#include "platform/cp437.h"
#include "platform/failure_codes.h"

namespace fxref {
namespace {

bool isPrinterFailure(int code) {
  return code == DEVICE_TIMEOUT || code == DEVICE_FAULT || code == OUT_OF_PAPER ||
         code == DEVICE_UNAVAILABLE;
}

std::string described(const Failure& failure) {
  return std::string(failureText(failure.code)) + " (error " + std::to_string(failure.code) +
         " at site " + std::to_string(failure.site) + ")";
}

}  // namespace

Answer UnattendedFailures::handle(const Failure& failure) {
  if (first_) {
    second_ = failure;
    throw TrapFailed{failure};
  }
  first_ = failure;
  return Resolution::StopRun;
}

std::string failureSentence(std::string_view fileName, std::string_view printerName,
                            const Failure& failure, const std::optional<Failure>& whileStopping) {
  std::string sentence = visibleName(fileName);
  sentence += ": ";
  if (isPrinterFailure(failure.code)) {
    sentence += "printer ";
    sentence += visibleName(printerName);
    sentence += ": ";
  }
  sentence += described(failure);
  if (whileStopping) sentence += ", then " + described(*whileStopping) + " while stopping";
  return sentence;
}

}  // namespace fxref
