#pragma once
// Merging a data source into the open document through a temporary driver, the report of what a
// merge added, and the decision what to do with files dropped on the main window.
//
// Contract: window-free and exception-free. The merge holds the document's write lock while the
// driver opens its source and while it writes, but not while the driver prepares (PrepareLoad,
// where it may ask the user) nor while it reports (FinishLoad); the document's own driver is
// never touched. A merge that wrote anything leaves
// the document dirty, also when the driver failed half-way (nothing is rolled back, so the user
// must see that the document changed).
#include <string>
#include <vector>

#include "quendle/text/guid.h"

class zcDocument;
class zcIORegistry;

/// The shape of a document: its sections and the entries of each.
struct zsDocumentCounts
{
    std::vector<std::wstring> asSectionNames;
    std::vector<int> anEntries;

    int GetNumSections() const { return (int)anEntries.size(); }
    int GetTotalEntries() const;
};
zsDocumentCounts zCountDocument(zcDocument* doc);

/// What was added between two counts, e.g. "1 section, 12 entries (English: 10, French: 2)";
/// "nothing" when nothing was added. Sections are matched by position.
std::wstring zMergeAddedText(const zsDocumentCounts& before, const zsDocumentCounts& after);

struct zsMergeRequest
{
    zcIORegistry* pRegistry = nullptr;  ///< g_pIORegistry when null
    zGUID guidDriver{};
    zcDocument* pDoc = nullptr;
    std::wstring sDatasource;
};

struct zsMergeOutcome
{
    /// 1 merged; 0 cancelled by the driver or nothing to merge into; < 0 the driver failed.
    int nResult = 0;
    bool bCancelled = false;
    bool bSectionsChanged = false;
    /// The driver started writing into the document (it may have changed it even when it failed).
    bool bWrote = false;
    zsDocumentCounts before;
    zsDocumentCounts after;
    /// The driver's load errors (warnings on success), in order.
    std::vector<std::wstring> asErrors;
    /// The driver's own name of the source (for the recent list).
    std::wstring sDatasource;
    int64_t nLoadMs = 0;
};

/// Merges the data source into the document: creates a driver of the type, takes the write lock,
/// opens the source, lets the driver read it into the document, and destroys the driver. Marks
/// the document dirty when the merge succeeded or when a failing driver had started writing.
zsMergeOutcome zMergeIntoDocument(const zsMergeRequest& request);

/// What a drop of files on the main window does: only the first file counts; a file whose
/// extension is "lua" in any case is a script, every other file is opened as a document.
enum class zeDropAction
{
    None,
    Open,
    RunScript,
};
struct zsDropDecision
{
    zeDropAction eAction = zeDropAction::None;
    std::wstring sPath;
};
zsDropDecision zDecideDroppedFiles(const std::vector<std::wstring>& files);
