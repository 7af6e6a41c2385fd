/*
 * Ends a run at its first failure and later puts that failure into words. handle() keeps the first
 * failure and answers with a stop; a further one is kept as well but leaves as an exception. Both
 * can then be given to failureSentence(), which builds a single line from them.
 */
#include "driver/unattended.h"

#include <cstring>

#include "driver/error_recovery.h"
#include "platform/cp437.h"
#include "platform/failure_codes.h"

namespace fxref {
namespace {

bool isPrinterFailure(int code) {
  return code == DEVICE_TIMEOUT || code == DEVICE_FAULT || code == OUT_OF_PAPER ||
         code == DEVICE_UNAVAILABLE;
}

std::string reason(const Failure& failure) {
  std::string text(failureText(failure.code));
  // strerror() may reuse its buffer, so its text is copied here at once.
  if (failure.error != 0) text += std::string(": ") + std::strerror(failure.error);
  return text;
}

std::string codeAndSite(const Failure& failure) {
  return " (error " + std::to_string(failure.code) + " at site " + std::to_string(failure.site) +
         ")";
}

}  // namespace

Answer UnattendedFailures::handle(const Failure& failure) {
  if (first_) {
    // Kept before the throw, so that whileStopping() still has it after the unwinding.
    second_ = failure;
    throw TrapFailed{failure};
  }
  first_ = failure;
  return Resolution::StopRun;
}

std::string failureSentence(std::string_view fileName, std::string_view printerName,
                            const Failure& failure, const std::optional<Failure>& whileStopping,
                            const FailureWords& words) {
  std::string sentence = visibleName(fileName);
  // The file's own words replace printer and reason, but code and site follow either way.
  if (!words.ofTheFile.empty()) {
    if (!sentence.empty()) sentence += ' ';
    sentence += words.ofTheFile;
  } else {
    if (!sentence.empty()) sentence += ": ";
    if (isPrinterFailure(failure.code)) {
      sentence += "printer ";
      sentence += visibleName(printerName);
      sentence += ": ";
    }
    sentence += reason(failure);
  }
  if (!words.kept.empty()) sentence += "; " + words.kept;
  sentence += codeAndSite(failure);
  if (whileStopping) {
    sentence += ", then " + reason(*whileStopping) + codeAndSite(*whileStopping) + " while stopping";
  }
  return sentence;
}

}  // namespace fxref
