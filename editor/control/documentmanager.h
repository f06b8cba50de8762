#pragma once
// The one place where the editor creates and destroys documents. Both are announced through the
// program events Evt_CreateDoc and Evt_DeleteDoc, on which the rest of the program hangs its
// per-document objects. The main frame is the only caller; between the two calls it owns the
// document.
//
// Deleting a document is safe against background readers: the close gate is taken first (threads
// reading the current document through zcCurrentDocumentReadLock finish, new ones wait and then
// find it gone), the document's work items are asked to stop, then the document's write lock is taken (with the busy indicator shown while it has
// to wait), so no reader is inside the document while it is emptied and destroyed.
#include <functional>
#include <string>

class zcDocument;

/// Shows (true) or hides (false) the busy indicator while a deletion waits for readers.
using zDocumentBusyIndicator = std::function<void(bool busy)>;
/// Installs the window side's busy indicator; an empty function shows nothing.
void zSetDocumentBusyIndicator(zDocumentBusyIndicator indicator);

class CDocumentManager
{
public:
    /// An empty document of `type` ("Zedra", "Terminology", ...). Reports (assertion "!zApp()->
    /// GetCurrentIO()") and carries on when a data source is current. When it returns, Evt_CreateDoc
    /// has run, so the document has its check-out and per-document controllers.
    zcDocument* CreateEmptyDocument(const std::wstring& type);
    /// Deletes a document: cancels its work, waits for its readers under the busy indicator, logs
    /// its user off, empties it, clears it as the application's current document, triggers
    /// Evt_DeleteDoc and destroys it. Nothing for null.
    void DeleteDocument(zcDocument* doc);
};
