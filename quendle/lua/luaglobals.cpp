/*
 * Holds the storage behind the script globals, all null or zero at start, and returns the current
 * node without a check.
 */
#include "quendle/lua/luaglobals.h"

zcNode* gCurrentNode = nullptr;
zcEntry* gCurrentEntry = nullptr;
zcLanguage* gCurrentSortSection = nullptr;
zcEntry* gCurrentSortCmp1 = nullptr;
zcEntry* gCurrentSortCmp2 = nullptr;
zcStyle* gCurrentStyle = nullptr;
zcAttribute* gCurrentStyleAttribute = nullptr;
uint32_t gCurrentGroupItemIndex = 0;
uint32_t gCurrentGroupItemCount = 0;

zcNode* zCurrentElement() { return gCurrentNode; }
