#pragma once
// The Tools menu's batch field tools (the window side of fieldtools.h): each asks for its
// settings, runs over the entries with progress and Cancel, and tells what it did.

/// "[Advanced] Convert attribute to PCDATA [beta]".
void zConvertAttributeToPCDATA();
/// "Split field".
void SplitField();
/// "Copy field".
void Tools_CopyField();
