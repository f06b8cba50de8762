// Observers of what happens to documents' entries (and sub-entries): attached, detached, given
// another ID (told once with each ID), or their changed or new flag turned on. For a checker
// that looks only at what changed. Observers are not owned; the owner removes one before it goes.
// Observers are told on the thread that changes the document; adding and removing are guarded.
#pragma once

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcNode;

class zcEntryObserver {
public:
  virtual ~zcEntryObserver() = default;
  virtual void EntryTouched(zcDocument* doc, zcEntry* entry, moID id, bool flagged) = 0;
};

void zAddEntryObserver(zcEntryObserver* observer);
void zRemoveEntryObserver(zcEntryObserver* observer);

// Called by the document for every node attached, detached or re-identified (entries alone are
// told) and for every entry flagged. Costs one atomic read while no observer is registered.
void zTellEntryObservers(zcDocument* doc, zcNode* node, moID id, bool flagged);
