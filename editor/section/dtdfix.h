// The structure repairs offered by the error links of a section's pages: each is one change to
// the document's structure definition, made under the document's write lock.
#pragma once

class zcDocument;
class zcElement;
/// The change of "FIX_MISSINGCHILDRELATIONINDTD", under the document's write lock: `parent`
/// gets the child relation "zero or more" to `child`. False (nothing changed) when it has one.
/// The caller asks first and announces the change afterwards.
bool zDTDFixAddChildRelation(zcDocument* doc, zcElement* parent, zcElement* child);
/// The change of "FIX_ELEMENTORDERINDTD", under the document's write lock: the child relation
/// at `current` moves down to `other`, just after the relation that stood there. False (nothing
/// changed) unless 0 <= current < other < the number of relations.
bool zDTDFixMoveChildRelation(zcDocument* doc, zcElement* parent, int current, int other);
