#pragma once
// The simulated idle loop that keeps a program's window alive during a long operation on the
// GUI thread.

/// Rounds of the loop for `milliseconds`: one round per started 10 ms, none for 0.
unsigned zFakeIdleRounds(unsigned milliseconds);
