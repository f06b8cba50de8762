#pragma once
// Stand-ins for services of subsystems that are not built yet. Each keeps the contract its
// callers rely on (what start-up and shutdown call, what the flags read) and logs that the
// service is not there, so the start-up log shows the whole sequence. Each is replaced by the
// real service when that subsystem arrives.
#include <string>

// ---- The servers' GUI-thread calls ----
/// Runs the calls that the linked-mode server queues for the GUI thread (its methods that edit
/// come with the corpus link; until then nothing is queued).
void zServerUpdateTest();
