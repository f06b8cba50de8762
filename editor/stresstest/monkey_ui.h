#pragma once
// The editor's random stress tester: from the frame's timer it runs one random action per tick
// (a run nobody watches takes its next action as soon as the program is idle) against the live
// editor, through the commands and windows a user reaches (menu commands, the
// tree's context-menu commands, key presses in the tree, typing in the F1 panel, the F2 lists,
// the entry list and the quick search, the filter panel, the search, sort-by and index-by
// choices, the Find dialog, the exports, the preview's links, the user accounts; monkeyrun_ui.h
// has the families of actions), then checks the document (consistency.h). A failed check or a
// hard assertion stops the run, writes the run's report (seed, actions per family and kind, last
// actions, the document) to the run's folder and ends the program with a non-zero status. A run
// works on a copy of the configured data source, or on the stress tester's own new dictionary, in
// a folder of its own (its exports too): never on the document the user had open. A configured
// multi-user database is opened as it is, logged on with the configuration's account. After most actions only what the
// action could have changed is checked, the whole document every so often and at the end.
// GUI thread only.
#include <string>

class CSection;

/// The section window a stress action acts on: the frame's selected section window, else a random
/// one of the frame's section windows (drawn from the run's random source); null without a frame
/// or without a section window.
CSection* GetSectionWindowForAction();
/// The frame's timer tick; does nothing unless a run is going.
void StressTestTick();
/// The tick when the program has gone idle, for a run at the idle pace (zsStressRunRequest): true
/// when it acted, so that the next pass comes at once; false when it waits (for a command, a nested
/// event loop, the end of an idle period) or the run is not at that pace.
bool StressTestIdleTick();
/// The stop's window side: the main frame brought back from the minimised state and refreshed.
void zRestoreFrameAfterStressRun();
/// Registers the Tools-menu entries of the stress tester (start, stop, settings, edit
/// "Monkey.txt") when the system is enabled; unregisters them.
void zRegisterStressTestTools();
void zUnregisterStressTestTools();
/// The stress-test settings dialog (the "/StressTest" options).
void zStressTestOptions();
/// Exit status of a run stopped by a failed check or a hard assertion.
constexpr int kStressTestFailedStatus = 3;
