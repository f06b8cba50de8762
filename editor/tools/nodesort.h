#pragma once
// The node sort tool's run over a document: one element type's nodes re-sorted among their
// siblings by an attribute, a query, or both, in the current section or in all. A dry run lists
// the entries that would change; the real run asks the edit gate for every one of them first,
// then sorts under the write lock and ends each changed entry in the post-edit sequence.
#include <set>
#include <string>
#include <vector>

#include "quendle/filter/autosort.h"

class zcDocument;
class zcElement;
class zcAttribute;
class zcEntry;
class zcLanguage;

/// The tool's settings ("/Tool/NodeSort").
struct zsNodeSortSettings
{
    std::wstring sElement = L"Subentry";
    std::wstring sAttribute = L"LemmaSign";
    std::wstring sQuery;
    bool bCurrentSectionOnly = true;
    bool bDryRunOnly = false;
    bool bTagEntries = false;
};

/// Why the settings cannot run, in the order they are checked.
enum class zeNodeSortCheck
{
    Ok,
    ElementNotFound,    ///< "Element not found"
    SpecialElement,     ///< "Can't node-sort 'special' elements, sorry"
    EntryElement,       ///< "Can't node-sort 'entry' element yet, sorry"
    NoAttributeOrQuery  ///< "Warning: Need either a valid attribute, or a zQuery (or both)"
};
/// The message of a failed check ("" for Ok).
std::wstring zNodeSortCheckText(zeNodeSortCheck check);

/// What the real run did.
struct zsNodeSortApplied
{
    int nChanged = 0;   ///< entries whose nodes were re-sorted
    int nRefused = 0;   ///< entries the gate refused; when not 0 nothing was changed
};

/// One run of the tool over `doc`. `currentSection` is the frame's current section (null when
/// there is no frame): with bCurrentSectionOnly only that section is configured, else (or when
/// it is null) every section. A section without a sort method compares texts by code points.
class zcNodeSortRun
{
public:
    zcNodeSortRun(zcDocument* doc, const zsNodeSortSettings& settings, zcLanguage* currentSection);

    zeNodeSortCheck Check() const { return m_eCheck; }
    zcElement* GetElement() const { return m_pElement; }
    zcAttribute* GetAttribute() const { return m_pAttribute; }
    /// The sections configured, in document order.
    const std::vector<zcLanguage*>& GetSections() const { return m_aSections; }

    /// The entries that would change, in document order; nothing is changed.
    std::vector<zcEntry*> DryRun();
    /// Asks the gate for every entry of `entries` (the dry run's); when one is refused nothing is
    /// changed. Otherwise sorts and announces each changed entry.
    zsNodeSortApplied Apply(const std::vector<zcEntry*>& entries);

private:
    std::vector<zcEntry*> InDocumentOrder(const std::set<zcEntry*>& entries) const;

    zcDocument* m_pDoc;
    zsNodeSortSettings m_S;
    zeNodeSortCheck m_eCheck = zeNodeSortCheck::Ok;
    zcElement* m_pElement = nullptr;
    zcAttribute* m_pAttribute = nullptr;
    std::vector<zcLanguage*> m_aSections;
    zcAutoSortManager m_Manager;
};

/// The entries as the tool lists them: their lemma signs (with homonym numbers) separated by
/// ", ", a line break ("\r\n") after every tenth.
std::wstring zNodeSortEntryList(const std::vector<zcEntry*>& entries);
/// The dry run's report over the listed entries.
std::wstring zNodeSortDryRunReport(const std::vector<zcEntry*>& entries);
