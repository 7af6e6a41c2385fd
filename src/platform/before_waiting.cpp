/*
 * Keeps one hook and its context in file-level variables; beforeWaiting() does nothing while the
 * hook is null.
 */
#include "platform/before_waiting.h"

namespace fxref {
namespace {

WaitHook waitHook = nullptr;
void* waitContext = nullptr;

}  // namespace

void setBeforeWaiting(WaitHook hook, void* context) noexcept {
  waitHook = hook;
  waitContext = context;
}

void beforeWaiting() noexcept {
  if (waitHook != nullptr) waitHook(waitContext);
}

}  // namespace fxref
