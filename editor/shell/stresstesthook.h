#pragma once
// The frame's way to the random stress tester's window side, which lives in a layer above the
// frame and drives it: the program's main installs the three entry points before the
// application starts; the frame only calls them. Without them (the reader, test programs that
// host a bare frame) the Tools menu has no stress-test rows and the timer runs no action.

struct zsStressTestWindowSide
{
    void (*fnTick)() = nullptr;            ///< one action per timer tick while a run lasts
    void (*fnRegisterTools)() = nullptr;   ///< the Tools-menu rows, when the system is enabled
    void (*fnUnregisterTools)() = nullptr;
    /// A tick when the program has gone idle; true when it acted, so that another idle pass
    /// follows at once (a run at the idle pace), false when it had nothing to do.
    bool (*fnIdleTick)() = nullptr;
};

/// Sets (or, with an empty value, clears) the window side.
void zSetStressTestWindowSide(const zsStressTestWindowSide& side);
void zStressTestWindowTick();
/// The idle tick, false without a window side.
bool zStressTestWindowIdleTick();
void zStressTestWindowRegisterTools();
void zStressTestWindowUnregisterTools();
