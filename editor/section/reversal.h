#pragma once
// Reversing one entry of a bilingual dictionary into the other section, without windows.
//
// zcReverseCandidates is what the reversal dialog shows and hands back: the source entry's
// translation equivalents (TEs), for each the headword it translates, whether the other section
// already has an entry that carries that headword as an equivalent (nothing to do), the entry to
// attach to when one has the equivalent as its lemma sign, and the user's exclusions. It watches
// the source entry, the candidates and the targets, so deletions made while the dialog was open
// (by a script or another user) are noticed when the candidates are fetched.
//
// zReverseEntryCandidates carries the reversal out: new entries in the other section, or the
// headword added as a further TE of an existing entry. GUI thread only; the document's write
// lock is taken for each change and never held across a check-out request.
#include <functional>
#include <string>
#include <vector>

#include "Shared/editing/reversetext.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcLanguage;
class zcNode;
struct zsFormatSettings;

class zcReverseCandidates
{
public:
    /// Finds the candidates of `source` (an entry of a section of `doc`; the document needs a
    /// second section). Candidates whose reversal text is empty are left out: they would make
    /// entries without a headword.
    zcReverseCandidates(zcDocument* doc, zcEntry* source);

    size_t GetNumCandidates() const { return m_aCandidates.size(); }
    zcNode* GetCandidate(size_t j) const { return m_aCandidates[j].pNode; }
    moID GetCandidateAttrID(size_t j) const { return m_aCandidates[j].nAttrID; }
    const std::wstring& GetHeadword(size_t j) const { return m_aCandidates[j].sHeadword; }
    const std::wstring& GetReversedText(size_t j) const { return m_aCandidates[j].sReversed; }
    zcEntry* GetExistingTarget(size_t j) const { return m_aCandidates[j].pExisting; }
    zcEntry* GetAttachTarget(size_t j) const { return m_aCandidates[j].pAttach; }
    bool IsExcluded(size_t j) const { return m_aCandidates[j].bExcluded; }
    void SetExcluded(size_t j, bool excluded);

    /// Candidates neither excluded nor already present in the other section.
    int GetNumToReverse() const;
    /// The n-th of those: its TE node, attribute ID, headword and attach target (null: a new
    /// entry is needed). False (with a soft assertion) when there is no n-th one; false when the
    /// candidate or its attach target was deleted meanwhile.
    bool GetNthToReverse(int n, zcNode*& te, moID& attrID, std::wstring& headword, zcEntry*& attach) const;

    /// Whether the source entry, or one candidate TE, still exists.
    bool SourcePresent() const;
    bool CandidatePresent(const zcNode* te) const { return m_Candidates.NodeInSet(te); }
    zcEntry* GetSourceEntry() const { return m_pSourceEntry; }
    zcLanguage* GetOtherSection() const { return m_pOther; }
    zcDocument* GetDocument() const { return m_pDoc; }

    /// A link of the candidate page: "zedra://IN:<j>/" includes, "zedra://EX:<j>/" excludes
    /// candidate j. True for both prefixes (the page is to be built again, also when the number
    /// was unusable); false for any other link, which changes nothing.
    bool OnLink(const std::wstring& url);

    /// The candidate page (UTF-8). `settings` are the renderings' display settings. A deleted
    /// source entry gives the short page that says so (and a visible warning).
    std::string BuildPage(const zsFormatSettings& settings);

private:
    struct zsCandidate
    {
        zcNode* pNode = nullptr;
        moID nAttrID = 0;
        std::wstring sHeadword;
        std::wstring sReversed;
        zcEntry* pExisting = nullptr;
        zcEntry* pAttach = nullptr;
        bool bExcluded = false;
    };
    int IndexOfNthToReverse(int n) const;

    zcDocument* m_pDoc;
    zcEntry* m_pSourceEntry;
    zcLanguage* m_pOther = nullptr;
    std::vector<zsCandidate> m_aCandidates;
    zcNodeSet m_Source;
    zcNodeSet m_Candidates;
    zcNodeSet m_Targets;
};

/// Adds a field for one of `choices` (element ID, attribute ID; 0 for the element's text) to
/// `entry` where the entry's present structure suggests: among the paths from the entry element
/// to the field (depth from "/TreeView" "MaxDepth"), the one whose steps are most like the nodes
/// of `scoringNode` (the entry when null) at the same levels; equal scores keep the first. The
/// path's elements are made (reused where only one may exist). A non-empty `text` goes into the
/// attribute (as display text for list and number types) or, for an element field that allows
/// text, into a new text node. Returns the new field's node; null, with nothing changed, when no
/// choice has a path.
zcNode* zAddFieldWhereItFits(zcDocument* doc, const std::vector<zcAttributeDesc>& choices, zcEntry* entry,
                             const std::wstring& text, zcNode* scoringNode);

/// How a reversal run ended.
enum class zeReversalEnd
{
    Completed,
    SourceGone,       ///< the source entry vanished (before attaching)
    SourceOrTEGone,   ///< the source entry or the candidate's TE vanished (before creating)
};

/// What the reversal asks of its surroundings.
struct zsReversalHost
{
    /// The check-out of an entry about to be changed; false refuses (the candidate is skipped).
    std::function<bool(zcEntry* entry)> fnRequestModify;
    /// Runs after each reversed equivalent (the document's hook): target entry, its new TE field
    /// (null when none was made), source entry, source TE.
    std::function<void(zcEntry* target, zcNode* field, zcEntry* source, zcNode* sourceTE)> fnAfterEach;
    /// A new entry was inserted into the other section.
    std::function<void(zcEntry* entry)> fnInserted;
    /// A warning the user sees (log and status).
    std::function<void(const std::wstring& text)> fnWarn;
};

struct zsReversalResult
{
    zeReversalEnd eEnd = zeReversalEnd::Completed;
    std::vector<zcEntry*> apEntries;  ///< targets in the order processed, new and attached
    int nCreated = 0;
    int nAttached = 0;
    int nSkipped = 0;
};

/// Reverses every accepted candidate into the other section: an attach target gets the headword
/// as a further TE and is marked changed and incomplete; otherwise a new entry (lemma sign: the
/// TE's reversal text; marked new, changed and incomplete) is inserted with the headword as its
/// TE. The document is marked dirty. A vanished source ends the run early; what was done stays
/// and is in the result.
zsReversalResult zReverseEntryCandidates(zcReverseCandidates& candidates, const zsReversalHost& host);

/// Runs the document's "OnReverse" hook (group "Lua" of the document's properties) for one
/// reversed equivalent: its function OnReverse(document, target entry, field, source entry,
/// source TE), as a document script (trusted documents only, restricted environment). Returns
/// the error text; empty when it ran or there is no hook. An untrusted document's hook does not
/// run and gives "not trusted".
std::wstring zRunReverseHook(zcDocument* doc, zcEntry* target, zcNode* field, zcEntry* source, zcNode* sourceTE);
