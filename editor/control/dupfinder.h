#pragma once
// The duplicate finder of terminology documents: entries whose term fields, once normalised,
// give the same match string. The results belong to one document and name entries by node ID,
// so a run on another document or an entry deleted since the run never confuses them; the
// filters installed in the document's sections own a snapshot of the results they pass.
//
// The finder's window (dupfinder_ui.h) shows the groups; it is reached through a view interface
// so that this side stays window-free.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quendle/model/filter.h"
#include "quendle/model/modeldefs.h"

class wxWindow;
class zcAttribute;
class zcDocument;
class zcElement;
class zcEntry;
class zcNode;
class zcProperties;

/// The options, user preferences in "/DuplicateFinder".
struct zsDupFinderOptions
{
    bool bCaseSensitive = false;
    bool bIgnorePunctuationFront = true;
    bool bIgnorePunctuationEnd = true;
    bool bIncludeDefinitions = false;
    bool bIncludePartOfSpeech = false;

    /// The stored options, each with its default when the store has none (or no store is given).
    static zsDupFinderOptions FromStore(const zcProperties* options);
};

/// The match string of one term node: the term trimmed; leading and trailing ":", ",", "." runs
/// removed in two passes when asked; "|" and the definition appended when asked and the field
/// exists (null: no such field); "(" part of speech ")" likewise; lower-cased unless case
/// sensitive. Empty means the term gives no match string.
std::wstring zDupMatchString(const std::wstring& term, const std::wstring* definition,
                             const std::wstring* partOfSpeech, const zsDupFinderOptions& options);

/// One term field of a termbase with the fields read beside it.
struct zsDupTermField
{
    zcElement* pElement = nullptr;
    zcAttribute* pTerm = nullptr;
    zcAttribute* pDefinition = nullptr;    ///< "Definition", else "definition", else none
    zcAttribute* pPartOfSpeech = nullptr;  ///< "PartOfSpeech", else none
};

/// The term fields of the document (special type 101), in their order.
std::vector<zsDupTermField> zGetDupTermFields(zcDocument* doc);

/// What one run found, by match string and by entry node ID.
struct zsDupFinderResults
{
    std::map<std::wstring, std::set<moID>> mGroups;
    std::map<moID, std::set<std::wstring>> mKeys;

    /// True when the entry gave a match string that at least one other entry gave too.
    bool HasDuplicate(moID entryID) const;
    /// The groups of two or more entries, in match-string order, each with its entry IDs.
    std::vector<std::pair<std::wstring, std::vector<moID>>> GetGroups() const;
};

/// Computes the groups of the document over the term field (every section, every entry, every
/// node of the field's element). Entries must be in memory.
zsDupFinderResults zFindDuplicateTerms(zcDocument* doc, const zsDupTermField& field,
                                       const zsDupFinderOptions& options);

/// The entry filter "Duplicates": passes the entries that have a duplicate in its snapshot.
class zcFilterDuplicates : public zcFilter
{
public:
    explicit zcFilterDuplicates(std::shared_ptr<const zsDupFinderResults> results) : m_pResults(std::move(results)) {}
    const zGUID& GetGUID() const override;
    bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
    std::wstring GetFilterString() override { return L"Duplicates"; }

private:
    std::shared_ptr<const zsDupFinderResults> m_pResults;
};

/// One row of the finder's list.
struct zsDupListRow
{
    std::wstring sGroup;        ///< "g" on a group's first row, else empty
    std::wstring sPosition;     ///< "k/n"
    std::wstring sMatch;        ///< the match string on a group's first row
    std::wstring sEntryID;      ///< the node ID, or "<deleted>"
    std::wstring sCreated;      ///< the creation date of the entry, when its element has one
    std::vector<std::wstring> aTerms;  ///< per term field: the entry's values joined by ","
    moID nEntryID = 0;
    bool bShaded = false;       ///< rows of odd-numbered groups
};

/// The rows for the results as the document is now.
std::vector<zsDupListRow> zBuildDupListRows(zcDocument* doc, const zsDupFinderResults& results,
                                            const std::vector<zsDupTermField>& fields);

class CDupFinderController;

/// The finder's window as the controller sees it.
class zcDupFinderView
{
public:
    virtual ~zcDupFinderView() = default;
    /// Fills the list with the rows (the term-field captions name the extra columns).
    virtual void ShowRows(const std::vector<zsDupListRow>& rows) = 0;
    /// Destroys the window; the view object is gone afterwards.
    virtual void CloseView() = 0;
};

/// Makes the finder's window over the parent; installed by the window layer. Null: no window.
using zDupFinderViewFactory = zcDupFinderView* (*)(wxWindow* parent, CDupFinderController* controller);
void zSetDupFinderViewFactory(zDupFinderViewFactory factory);

/// The duplicate finder of one document, owned by its per-document controller.
class CDupFinderController
{
public:
    CDupFinderController() = default;
    virtual ~CDupFinderController();
    CDupFinderController(const CDupFinderController&) = delete;
    CDupFinderController& operator=(const CDupFinderController&) = delete;

    /// Closes an open window, binds the document, opens the window over `parent` and searches.
    void InitDupFinder(wxWindow* parent, zcDocument* doc);
    /// Closes the window (the filters stay until the filter panel or the finder's end removes them).
    void DoneDupFinder();
    /// Searches again: the groups, the section filters and the list. False (after one visible
    /// warning) for a document that is not a termbase or has no term fields, or when the entries
    /// could not be loaded.
    bool DoFind();
    /// The window went away by itself (closed by the user).
    void OnViewClosed() { m_pView = nullptr; }
    /// Selects the entry of a list row: a visible warning when it is gone, else Evt_SelectEntry.
    void SelectEntry(moID entryID);

    zcDocument* GetDocument() const { return m_pDoc; }
    zcDupFinderView* GetView() const { return m_pView; }
    const std::shared_ptr<const zsDupFinderResults>& GetResults() const { return m_pResults; }
    const std::vector<zsDupTermField>& GetTermFields() const { return m_aFields; }

private:
    /// Takes this finder's filters out of the document's sections.
    void RemoveFilters();

    zcDocument* m_pDoc = nullptr;
    zcDupFinderView* m_pView = nullptr;
    std::shared_ptr<const zsDupFinderResults> m_pResults;
    std::vector<zsDupTermField> m_aFields;
    std::vector<std::unique_ptr<zcFilterDuplicates>> m_apFilters;
};
