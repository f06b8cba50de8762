#pragma once
// The simulated idle loop over a program's main frame.
#include <functional>

class wxWindow;

/// Runs zFakeIdleRounds(milliseconds) rounds, each: the application's pending events, a 10 ms
/// sleep, a safe yield for the frame and an idle event sent to the frame and its children.
/// `frame` is asked before every round and after the yield (the frame may close meanwhile);
/// nothing runs, or the loop ends, once it gives null.
void zFakeIdleProcessMessageLoopFor(const std::function<wxWindow*()>& frame, unsigned milliseconds);
