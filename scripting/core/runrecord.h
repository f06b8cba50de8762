#pragma once
// The record of one script run on this thread, shared by the gate and the run sequence: the
// kinds of the runs nested in it and what the gate let change. Internal to scripting/core.
#include "Shared/editing/scriptruns.h"

/// Opens a run on this thread; a run inside another joins the outer one's record. True for the
/// outermost run.
bool zScriptRecordOpen(const zsScriptRun& run);
/// Closes the innermost run; closing the outermost one puts back the entries left out of their
/// sections and runs the post-edit sequence for what changed.
void zScriptRecordClose();
/// True while a run of the sequence is open on this thread.
bool zScriptRecordIsOpen();
