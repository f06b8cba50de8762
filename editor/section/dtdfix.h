// The structure repairs offered by the error links of a section's pages: each is one change to
// the document's structure definition, made under the document's write lock.
#pragma once

class zcDocument;
class zcElement;
/// The gate of the structure fixes that error pages offer, checked when a page writes the links
/// and again when one is followed: the user holds privilege 100, the current data source is not a
/// network one, and the structure editor's gate lets edits start (no unsaved deletions, the lock
/// held where the driver needs one). Never in the reader.
bool zMayFixStructureFromLinks(zcDocument* doc);
/// The change of "FIX_MISSINGCHILDRELATIONINDTD", under the document's write lock: `parent`
/// gets the child relation "zero or more" to `child`. False (nothing changed) when it has one.
/// The caller asks first and announces the change afterwards.
bool zDTDFixAddChildRelation(zcDocument* doc, zcElement* parent, zcElement* child);
/// The change of "FIX_ELEMENTORDERINDTD", under the document's write lock: the child relation
/// at `current` moves down to `other`, just after the relation that stood there. False (nothing
/// changed) unless 0 <= current < other < the number of relations.
bool zDTDFixMoveChildRelation(zcDocument* doc, zcElement* parent, int current, int other);

/// The order errors of the whole document (every section) now and under the order the change
/// above would give `parent`'s children, counted by a dry run before asking: nothing changes.
/// Both zero unless 0 <= current < other < the number of relations. Callers hold the read lock.
struct zsDTDOrderFixCount
{
    int nNow = 0;
    int nAfter = 0;
};
zsDTDOrderFixCount zCountDTDOrderFix(zcDocument* doc, const zcElement* parent, int current, int other);
