#pragma once
// What an entry's user-tracking attributes say of its last change, and setting them.
#include "quendle/base/datetime.h"

class zcNode;
class zcAttribute;

// When an entry was last changed: the text of its first date-changed attribute as zStrToDateTime
// reads it (a stored wall-clock time without zone comes back in the UTC fields). Invalid when the
// entry's element has no such attribute or its text is no date.
zcDateTime zGetChangedTimestamp(const zcNode* entry);
// The same read from one attribute of the node (any text attribute of its element); invalid for
// an attribute of another element or a text that is no date.
zcDateTime zGetChangedTimestampAttr(const zcNode* node, const zcAttribute* attr);

// Writes `time` (as the date-changed stamps are written, "YYYY-MM-DD hh:mm:ss") into the node's
// first date-changed attribute; an invalid time empties it. False when the node's element has no
// such attribute. Only the value changes: the caller announces it.
bool zSetChangedTimestamp(zcNode* node, const zcDateTime& time);
// The same into the given attribute of the node; false for an attribute of another element.
bool zSetChangedTimestampAttr(zcNode* node, const zcAttribute* attr, const zcDateTime& time);
