#pragma once
// The Tools menu row of the smart-reference set-up (the window side of smartstyles.h).

/// "[Advanced] Create dynamic-ref-tree smartref elements": asks first, then adds the structure.
void zCreateSmartRefElements();
