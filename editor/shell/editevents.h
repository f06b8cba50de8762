#pragma once
// Delayed edits of the XML editing control: an edit is queued with a delay and runs once the
// queue timer has counted that delay down. GUI thread only.
#include <functional>

/// Queues `edit` to run after `delayMs` milliseconds of queue-timer time (0 or less: next round).
void zQueueEditEvent(int delayMs, std::function<void()> edit);

/// Counts every pending edit down by `elapsedMs` and runs, in queue order, those that are due.
/// An edit queued while the edits run waits for the next call.
void zProcessEditEvents(int elapsedMs);

/// Number of edits waiting.
unsigned zGetNumPendingEditEvents();
