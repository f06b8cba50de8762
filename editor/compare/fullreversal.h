#pragma once
// The full reversal of a section of a bilingual dictionary, without windows: every translation
// equivalent (TE) of every entry of the source section becomes, in the other section, an entry
// whose lemma sign is the TE's text, or a further TE of the entry that already has that lemma
// sign, carrying the source headword.
//
// What is already there stays: a TE whose headword the target entry already carries (exact,
// case-sensitive text) changes nothing, and a filled field is never written over. Only entries
// created or given a TE are marked changed, so a second run changes nothing. Existing entries are
// checked out before they change; a refused check-out skips that TE. The run ends with one
// homonym renumbering and one announcement for the target section (Evt_LemmasInserted).
// GUI thread; the document's write lock is taken for each change and never held across a
// check-out request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Shared/editing/fields.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcFilter;
class zcNode;
class zcProgress;

/// The choices of the full-reversal dialog.
struct zsFullReversalOptions
{
    int nWordLimit = -1;          ///< most words a TE may have to be reversed (1..3); -1 no limit
    bool bMarkIncomplete = true;  ///< new entries are marked incomplete
    bool bUseFilters = true;      ///< only entries passing the section's current filter
};

/// The counts of one run.
struct zsFullReversalResult
{
    int nCreated = 0;       ///< entries made in the target section
    int nAdded = 0;         ///< headwords added as TEs (to new and existing entries)
    int nAlreadyThere = 0;  ///< TEs whose target entry already carries the headword
    int nNoRoom = 0;        ///< TEs the target's structure has no free field for
    int nRefused = 0;       ///< TEs skipped because the target's check-out was refused
    int nTooLong = 0;       ///< TEs with more words than the limit
    bool bFiltered = false; ///< a filter restricted the run
    bool bCancelled = false;
    int Skipped() const { return nAlreadyThere + nNoRoom + nRefused; }
};

/// What the run asks of its surroundings.
struct zsFullReversalHost
{
    /// The check-out of an existing target entry about to change; false refuses. Empty: the edit
    /// gate's zRequestModify.
    std::function<bool(zcEntry* entry)> fnRequestModify;
    /// A display with Cancel, updated between source entries; null for none.
    zcProgress* pProgress = nullptr;
};

class zcFullReversal
{
public:
    /// Reverses `source` (a section of `doc`) into its other section (zGetReversalTargetSection);
    /// IsUsable() is false when there is none.
    zcFullReversal(zcDocument* doc, zcLanguage* source, const zsFullReversalOptions& options,
                   zsFullReversalHost host = {});

    bool IsUsable() const { return m_pTarget != nullptr; }
    zcLanguage* GetTargetSection() const { return m_pTarget; }

    /// One TE node of `sourceEntry`, found through a source TE field with attribute `attrID` (0:
    /// the element's text). Its text (trimmed) is looked up as a lemma sign in the target
    /// section; without a match an entry is made. The headword goes into the first target TE
    /// field the structure has a path for, walked from the entry: a level's first child is
    /// reused except at the last two steps, where a new node is made while the structure allows
    /// another. A walk that ends on a field already holding text makes a new branch at the
    /// deepest level allowing one instead, or skips the TE (counted).
    void ReverseTE(zcNode* te, moID attrID, zcEntry* sourceEntry);

    /// Every TE of every source entry (those passing the current filter when asked), then
    /// Finish. Cancel in the progress display stops between two source entries.
    const zsFullReversalResult& Run();

    /// After the TEs: the homonyms of the new entries' lemma groups renumbered, and when anything
    /// changed the document marked dirty and the target section announced once.
    void Finish();

    const zsFullReversalResult& GetResult() const { return m_Result; }

private:
    bool RequestModify(zcEntry* entry);
    /// Whether the target entry's TE fields already hold the headword (during a run from what
    /// is known of the entry: read once, then kept in step as fields are filled).
    bool AlreadyThere(zcEntry* target, const std::wstring& headword);
    /// The non-empty texts of the target entry's TE fields.
    std::vector<std::wstring> TEHeadwords(zcEntry* target) const;
    /// Records that `node`, a field of `entry`, was filled.
    void Filled(zcEntry* entry, zcNode* node);
    /// Where the headword goes below `entry`: the node to fill (existing) or the node to make a
    /// new branch below and the path position it starts at. False when there is no room.
    bool PlanField(zcEntry* entry, zcNode*& fill, zcNode*& branchParent, int& branchFrom) const;
    zcNode* MakeBranch(zcNode* parent, int from);
    void Fill(zcNode* node, const std::wstring& headword);
    /// `entry` was given a headword (or made outside a run): its post-edit steps now, or during a
    /// run once at its end.
    void Changed(zcEntry* entry);
    void PostEdit(zcEntry* entry);

    zcDocument* m_pDoc;
    zcLanguage* m_pSource;
    zcLanguage* m_pTarget = nullptr;
    zsFullReversalOptions m_Options;
    zsFullReversalHost m_Host;
    zsFullReversalResult m_Result;
    /// The target TE field the headwords go into: its path from the entry element (empty: none
    /// fits), and whether it is an attribute field.
    std::vector<zcField> m_Path;
    zcAttribute* m_pAttribute = nullptr;
    bool m_bFieldUsable = false;
    std::vector<zcEntry*> m_apCreated;
    /// During Run: the section's entry count before it (new entries are appended after them until
    /// Finish sorts them in), and the new entries by lemma sign; -1 outside a run.
    int m_nFirstAppended = -1;
    /// A text kept in the pool (followed there by a 0): where it starts, its length, and (for the
    /// TE texts of an entry) the next of them; kNone ends a list.
    static constexpr size_t kNone = static_cast<size_t>(-1);
    struct zsPooled
    {
        const wchar_t* pAt = nullptr;
        size_t nLength = 0;
        size_t nNext = kNone;
    };
    /// The TE texts a target entry holds during a run: the first of them (in m_aPooled) and how
    /// many; past kFewHeadwords they are also in m_Held under `nOwner`, the entry's own number
    /// there.
    struct zsHeld
    {
        size_t nFirst = kNone;
        size_t nCount = 0;
        uint64_t nOwner = 0;
    };
    /// An entry made during a run: its lemma sign, its hash, and the TE texts it holds (kept in
    /// step as fields are filled); whether it was given a headword after it was made (its
    /// post-edit steps are then repeated at the end).
    struct zsMade
    {
        zsPooled text;
        size_t nHash = 0;
        zcEntry* pEntry = nullptr;
        zsHeld held;
        bool bChangedAgain = false;
    };
    /// The entry made in this run with lemma sign `text` (its hash `hash`); null for none. Valid
    /// until the next AddMade.
    zsMade* FindMade(const std::wstring& text, size_t hash);
    void AddMade(zsMade made);
    /// m_aMade[k] put in its slot; the table with `slots` slots (a power of two), every made
    /// entry placed again.
    void PlaceMade(size_t k);
    void SetMadeSlots(size_t slots);
    /// During Run, after `done` of `total` source entries: the made entries' lists and table
    /// given the room the whole run is likely to need.
    void RoomForTheRest(int done, int total);
    /// Whether `held` includes `headword` (of hash `hash`): its texts read when they are few,
    /// else looked up in m_Held.
    static constexpr size_t kFewHeadwords = 8;
    bool Holds(const zsHeld& held, const std::wstring& headword, size_t hash) const;
    /// Adds `text` to `held`: the current source headword's pooled copy when it is that.
    void AddHeadword(zsHeld& held, const std::wstring& text);
    /// A copy of `text` in the pool, which keeps its place until the end of the run.
    const wchar_t* Pool(const std::wstring& text);
    /// During Run: the entries made, in the order they were made, and their places in it in an
    /// open-addressing table by lemma sign, at most half full, of 2^m_nSlotBits slots of four
    /// bytes: the place + 1 in the low m_nSlotBits bits (0 a free slot), the top bits of the lemma
    /// sign's hash in the bits above. A made entry costs no node of its own, a probe reads a made
    /// entry only when those bits agree, and the table of a large run takes little of the cache.
    /// Their texts are in one pool of blocks, not a string each: a run makes hundreds of
    /// thousands, and a block once filled is not copied.
    std::vector<zsMade> m_aMade;
    std::vector<uint32_t> m_aMadeSlots;
    unsigned m_nSlotBits = 0;
    /// The bits above the place that a slot of the table keeps of `hash`.
    uint32_t SlotTag(size_t hash) const;
    /// During Run: what the section places each made entry by at the end (its lemma sign, node
    /// ID and homonym number after its post-edit steps), by its place in m_aMade.
    std::vector<zcLanguage::zsAppendedKey> m_aMadeKeys;
    std::vector<std::unique_ptr<wchar_t[]>> m_aPoolBlocks;
    wchar_t* m_pPoolFree = nullptr;
    size_t m_nPoolRoom = 0;
    std::vector<zsPooled> m_aPooled;
    /// The texts of the entries holding more than a few, by a key per (owner, text hash), each
    /// with its owner and its place in m_aPooled: an entry many sources share is not read text
    /// by text for each new one.
    struct zsHeldText
    {
        uint64_t nOwner = 0;
        size_t nPooled = 0;
    };
    std::unordered_multimap<uint64_t, zsHeldText> m_Held;
    /// During Run: the headword of the source entry or sub-entry met last (a source entry's TE
    /// fields come one after the other).
    const zcEntry* m_pHeadwordOf = nullptr;
    std::wstring m_sHeadword;
    /// Where m_sHeadword is in the pool; null until a made entry holds it.
    const wchar_t* m_pHeadwordAt = nullptr;
    size_t m_nHeadwordHash = 0;
    /// During Run: zGetReversalHeadword(te), kept for the next TE of the same entry.
    const std::wstring& RunHeadword(zcNode* te);
    /// During Run: the TE texts of each target entry that was there before it, met so far (their
    /// owners in m_Held numbered from kExistingOwner up, the made entries' by their index).
    static constexpr uint64_t kExistingOwner = uint64_t(1) << 62;
    std::unordered_map<zcEntry*, zsHeld> m_Headwords;
    /// `held` read from the entry's fields.
    void ReadHeld(zcEntry* target, zsHeld& held);
    /// During Run: the entries whose post-edit steps wait for its end, in the order they first
    /// changed: those that were there before it (also in the set), and new entries given a
    /// further headword after the steps they went through when made (joining the list once).
    std::vector<zcEntry*> m_apChanged;
    /// During Run, by their places in m_aMade: the made entries that had a homonym number after
    /// the post-edit steps they took when made, and those given a further headword (read again
    /// after their steps at the end). The end of a run reads no other new entry again.
    std::vector<size_t> m_aNumberedMade;
    std::vector<size_t> m_aMadeAgain;
    std::unordered_set<zcEntry*> m_ChangedSet;
    bool m_bFinished = false;
};
