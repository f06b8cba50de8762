#pragma once
// The background work items that use a document, so that closing the document can ask them to
// stop first. A work item that reads or writes a document enters itself while it runs and leaves
// when it ends; the document's readers-writer lock still guards every access. Thread-safe.
#include <cstddef>

class zcDocument;
class zcWork;

/// Enters `work` as a user of `doc`; false (nothing entered) for null arguments or while the
/// document is closing, in which case the work must not start on it.
bool zAddDocumentWork(zcDocument* doc, zcWork* work);
/// Removes `work` from the users of `doc`; nothing when it is not there.
void zRemoveDocumentWork(zcDocument* doc, zcWork* work);
/// Marks `doc` as closing (no new work is entered) and asks every entered work item to stop
/// (cooperative cancel); returns how many were asked.
size_t zCancelDocumentWork(zcDocument* doc);
/// Number of work items entered for `doc`.
size_t zCountDocumentWork(zcDocument* doc);
/// Forgets `doc` (its closing mark and any entries) once it is destroyed.
void zForgetDocumentWork(zcDocument* doc);
