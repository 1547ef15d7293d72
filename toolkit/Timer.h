// One-shot timers keyed by an owner. Callbacks run on the GUI thread from the event loop, once,
// after at least `ms` milliseconds. An owner key is any address that identifies the owner (a
// control passes `this`); destroying a Ctrl kills the callbacks keyed by it.
#pragma once

#include <functional>

// Schedules `fn` to run once after `ms` milliseconds (negative counts as 0). Callbacks already
// set for the same owner and id stay set; use KillSetTimeCallback to replace them.
void SetTimeCallback(int ms, std::function<void()> fn, const void* owner = nullptr, int id = 0);
// Cancels every pending callback of this owner and id.
void KillTimeCallback(const void* owner, int id = 0);
// Cancels every pending callback of this owner, whatever its id.
void KillTimeCallbacks(const void* owner);
// KillTimeCallback, then SetTimeCallback.
void KillSetTimeCallback(int ms, std::function<void()> fn, const void* owner, int id = 0);
// Whether a callback of this owner and id is pending.
bool ExistsTimeCallback(const void* owner, int id = 0);
// Cancels every pending callback (at shutdown).
void KillAllTimeCallbacks();
