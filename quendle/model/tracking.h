#pragma once
// What an entry's user-tracking attributes say of its last change.
#include "quendle/base/datetime.h"

class zcNode;

// When an entry was last changed: the text of its first date-changed attribute as zStrToDateTime
// reads it (a stored wall-clock time without zone comes back in the UTC fields). Invalid when the
// entry's element has no such attribute or its text is no date.
zcDateTime zGetChangedTimestamp(const zcNode* entry);
