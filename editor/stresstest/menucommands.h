#pragma once
// The menu commands the stress tester sends at random (MONKEY_MENUCOMMAND): the main frame's
// commands, in a fixed order, some on several rows so that they come more often. A row is picked
// uniformly by position. Commands that open the user's own files or end the program are not in
// it; the hamburger menu is, and shows nothing while a run lasts.
#include <vector>

struct zsStressMenuCommand
{
    int nID;            ///< the frame's command ID (commandids.h)
    const char* sName;  ///< the name the run's log lines give it
};

/// The rows in order; View > Full screen only with `fullscreen` (the "/StressTest/Tests"
/// option "Fullscreen").
std::vector<zsStressMenuCommand> zStressMenuCommands(bool fullscreen);
