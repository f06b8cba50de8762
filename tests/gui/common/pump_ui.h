#pragma once
// Waiting in a window check: the checks run on the GUI thread, so every wait lets the event loop
// (the display, timers, the web engine's answers) run in between. Waits are bounded by a number
// of rounds of about 10 ms each, never by a clock the check asserts on.
#include <functional>

namespace zdgui
{
/// Lets pending events run for `rounds` rounds of about 10 ms each.
void Settle(int rounds = 10);

/// Lets events run until `done` holds, for at most `rounds` rounds (about 5 s by default);
/// returns whether it held. `done` is looked at every 2 ms or so, and once before the first round.
bool SettleUntil(const std::function<bool()>& done, int rounds = 500);

/// SettleUntil with the long bound the web engine may need (about 40 s).
bool WaitFor(const std::function<bool()>& done, int rounds = 4000);

/// When on, every round also runs the calls queued for after the current event (CallAfter and
/// pending events), also while a step runs inside a dialog's modal loop, where the toolkit's
/// yield does not run them. Off by default.
void SetSettleRunsQueuedCalls(bool on);
} // namespace zdgui
