// What shows the run holds back some of what it shows, to paint seldom (the terminal
// console paints at most every few dozen milliseconds). Before the program waits for
// input that may be long in coming (a FIFO's writer, a device with nothing to read), it
// lets that be shown: a line read from a FIFO stands on the screen while the next one
// is awaited, not only once it has come.
#pragma once

namespace fxref {

// Called before such a wait; must not throw. One at a time: setting another replaces
// it, and null removes it.
using WaitHook = void (*)(void* context) noexcept;
void setBeforeWaiting(WaitHook hook, void* context) noexcept;
// Calls the hook that is set, if any.
void beforeWaiting() noexcept;

}  // namespace fxref
