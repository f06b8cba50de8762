#pragma once
// Core globals that scripts read and assign through the bindings: the node and entry a script
// works on, the comparison a Lua sort is asked for, the style a smart-style modifier adjusts and
// the group item being rendered. The program sets them around a script run and restores them.
#include <cstdint>

class zcNode;
class zcEntry;
class zcLanguage;
class zcStyle;
class zcAttribute;

extern zcNode* gCurrentNode;
extern zcEntry* gCurrentEntry;
extern zcLanguage* gCurrentSortSection;
extern zcEntry* gCurrentSortCmp1;
extern zcEntry* gCurrentSortCmp2;
extern zcStyle* gCurrentStyle;
extern zcAttribute* gCurrentStyleAttribute;  ///< null for an element style
extern uint32_t gCurrentGroupItemIndex;
extern uint32_t gCurrentGroupItemCount;

/// The node the running script works on: gCurrentNode, which every script run sets and restores,
/// so null outside a run and in runs that name no node.
zcNode* zCurrentElement();
