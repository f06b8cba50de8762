#pragma once
// The window-free half of the compare dialog: the other dictionary opened from its file, the
// entries of one section of each document paired and classified, the rows kept current while the
// user edits or deletes current entries, and the labels and colours of the rows.
//
// - Pairing: both entry lists are ordered by exactly the pairing key with the current section's
//   comparator (stable sorts) before the walk, so no pair is split into a current-only and an
//   other-only row. Dictionaries pair by lemma sign and homonym number; termbases by the index
//   term alone when an index attribute is set (the other terms only break ties), otherwise by all
//   terms. By node ID, pairs go through a map of IDs: the rows keep the current section's order
//   and the other-only rows follow at the end, in the other section's order.
// - The other document is an outside file: read by the native file driver only, never saved, and
//   none of its scripts run. No driver stays open after the load.
// - The rows are in merge order (as the walk meets their entries). The class of a row is derived
//   from it (zGetCompareClass). The engine holds the current document's read lock only while it
//   reads the current section.
// - GUI thread only; what needs the user goes through zcCompareHost.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "quendle/model/clone.h"
#include "quendle/model/nodepool.h"

class zcDocument;
class zcNode;
class zcLanguage;
class zcAttribute;
class zcIORegistry;
class zcProperties;
class wxConfigBase;
struct zcSpecialType;

enum zeCompareClass {
    COMPARE_ONLYINCURRENT,
    COMPARE_ONLYINOTHER,
    COMPARE_SAME,
    COMPARE_DIFFERENTNEWER,
    COMPARE_DIFFERENT,
};

/// One row: a current entry, an other entry, or a pair. `nResult` is the key order for a single
/// entry (negative: current only, positive: other only) and 0 (same) or not (different) for a
/// pair; the three counts come from the tree comparison of a pair (0 otherwise).
struct zsCompareItem
{
    int nResult = 0;
    int nDiffChanged = 0;
    int nDiffOnlyCurrent = 0;
    int nDiffOnlyOther = 0;
    zcNode* pNode = nullptr;
    zcNode* pNodeOther = nullptr;

    // Rows come from the small-object pool: made one after the other, they lie side by side, so
    // that a walk over every row (each list rebuild) reads memory in order.
    static void* operator new(size_t size) { return zdmodel::PoolAlloc(size); }
    static void operator delete(void* p, size_t size) { zdmodel::PoolFree(p, size); }
};

/// Current only, other only, same, or different: newer when the current entry's changed time is
/// earlier than the other's (both valid), otherwise plain different. A row with neither entry
/// counts as same (it is never made).
zeCompareClass zGetCompareClass(const zsCompareItem& item);

/// The options of the tree comparison of a pair (stored among the compare-and-merge options).
struct zsCompareTreeOptions
{
    bool bAttrTypesStrict = true;
    bool bCompareElementTypeIDs = true;
    bool bCompareElementTypesByName = false;
    bool bCompareNodeIDs = false;
};

/// The pairing of two documents: options, the two documents and their term fields.
class zcCompareMerge
{
public:
    bool m_bCompareEntriesByNodeID = false;
    zcDocument* m_pDoc1 = nullptr;
    zcDocument* m_pDoc2 = nullptr;
    /// The base of every pair's comparison; its attribute-by-name switch is an option.
    zsCompareContext m_CompareContext;
    zcAttribute* m_pTermAttr1 = nullptr;
    zcAttribute* m_pTermAttr2 = nullptr;
    zcSpecialType* m_pTermSpecial1 = nullptr;
    zcSpecialType* m_pTermSpecial2 = nullptr;

    /// "/CompareMerge" EntryListCompareEntriesByNodeID and CompareAttributesByName (both default
    /// false). Null `options` reads the defaults.
    void LoadOptions(const zcProperties* options);
    /// The term fields of both documents: the special term fields of each termbase and, when
    /// `indexBy` is set and the current document is a termbase, it and the attribute of the same
    /// element and attribute names in the other termbase.
    void InitCompare(zcAttribute* indexBy);
    /// Key order of a current and an other entry in `section` (the current section): negative,
    /// 0 or positive.
    int CompareEntries(zcLanguage* section, zcNode* current, zcNode* other) const;
    /// The text by which an entry of side 1 or 2 is paired (termbases only): with an index attribute
    /// the index term alone, otherwise all terms.
    std::wstring PairingKey(int side, zcNode* entry) const;
};

/// The compare string of a termbase entry into `out` (replaced): the index term of `termAttr`
/// ("-" without one), then the other fields of `termSpecial` joined by " ; " in square brackets;
/// without `termAttr` the joined fields alone ("-" when there are none).
void GetTermCompareString(std::wstring& out, zcDocument* doc, zcNode* entry, zcAttribute* termAttr,
                          zcSpecialType* termSpecial);

/// What the engine asks its user for. The dialog shows the progress with Cancel; tests answer.
class zcCompareHost
{
public:
    virtual ~zcCompareHost() = default;
    /// The walk is `percent` done; false when the user cancelled.
    virtual bool OnCompareProgress(int percent);
    /// Reads the entries of `doc` its database driver has not read yet (they hold only their
    /// headwords), before the compare lists, sorts and pairs them: 1 read or nothing to read, 0
    /// the user cancelled the reading, -1 it failed. The default asks the edit gate's
    /// zRequestLoadAll when `doc` is the current driver's document.
    virtual int LoadUnreadEntries(zcDocument* doc);
    /// The Lua file whose Compare(DOCLeft, DOCRight) is to run; empty when the user chose none.
    virtual std::wstring ChooseCompareScript();
    /// False when no dialog may be shown (then a file that requires a logon is not compared).
    virtual bool UserInteractionAllowed();
    /// The user name last used for the current document's data source (pre-fills the logon).
    virtual std::wstring LastUserName();
    /// Asks for a user name and password for the other file (`user` pre-filled, `attempt` from 1);
    /// false when the user cancelled.
    virtual bool AskLogon(std::wstring& user, std::wstring& password, int attempt);
};

/// The user name last used for the application's current data source ("Username" in the "/User"
/// group of its settings in `config`), which pre-fills the other file's logon. Empty without a
/// store, a current data source or a stored name.
std::wstring zLastDatasourceUserName(const wxConfigBase* config);

/// The logon to an other document that requires one (user management on, an active account,
/// nobody logged on): asked through `host` until the password is right or the user cancels; a
/// stored password hash is never taken as a credential. True when the document may be compared:
/// no logon needed, logged on, or cancelled where the document allows working without a logon.
/// Without user interaction a document that requires a logon is refused (one log line).
bool zLogonToOtherDocument(zcDocument* other, zcCompareHost& host);

/// Row colours (red, green, blue).
struct zsCompareColour
{
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const zsCompareColour& o) const { return r == o.r && g == o.g && b == o.b; }
};
zsCompareColour zGetCompareItemColour(zeCompareClass cls);
/// The background of a list item: white for same rows, light grey for every other class.
zsCompareColour zGetCompareItemBackground(zeCompareClass cls);

/// The label of one side of a row: the lemma sign with " [n]" for a homonym number ("-" when
/// empty), or a termbase entry's compare string; with `diffCounts` three blanks, then two blanks
/// and one "*" per changed node, two blanks and one "+" per node only on this side, and
/// "  [ADD. ONLY]" when `addOnly`. Empty without a document or an entry.
std::wstring zCompareLabel(zcDocument* doc, zcNode* entry, zcAttribute* termAttr, zcSpecialType* termSpecial,
                           int changed, int onlyHere, bool addOnly, bool diffCounts);

/// A link clicked in the compare preview: an absolute "http://" or "https://" address (zIsWebAddress)
/// is handed to `open` (the desktop's opener, given the address as one argument) and the click
/// counts as handled; any other link is not followed here (false, for the preview's own handling).
bool zCompareOnPreviewLink(const std::wstring& url, const std::function<bool(const std::wstring&)>& open);

/// The result of comparing one section of the current document with one of the other document.
class zcCompareEngine
{
public:
    explicit zcCompareEngine(zcDocument* current);
    ~zcCompareEngine();
    zcCompareEngine(const zcCompareEngine&) = delete;
    zcCompareEngine& operator=(const zcCompareEngine&) = delete;

    /// Opens the other document from `path` with the native file driver of `registry`, then logs
    /// on to it through `host` where it requires a logon (zLogonToOtherDocument). False with the
    /// driver's reason in `error` when the file cannot be opened, is not a dictionary, is damaged
    /// or of a newer format; false with `error` empty when the logon was refused or cancelled.
    /// Nothing is then held and no driver stays open.
    bool LoadOther(const std::wstring& path, zcIORegistry* registry, zcCompareHost& host, std::wstring& error);
    /// Takes an other document already in memory (replacing any); the result is emptied.
    void SetOther(std::unique_ptr<zcDocument> other);
    zcDocument* GetCurrent() const { return m_pDoc; }
    zcDocument* GetOther() const { return m_pOther.get(); }

    /// Output-text mode: a pair is compared by its text as every style set of the current document
    /// renders it (the other document with its style set of the same name, when it has one), not
    /// by its tree. The current style set of both documents is restored after each pair.
    void SetCompareOutputText(bool on) { m_bCompareOutputText = on; }
    bool GetCompareOutputText() const { return m_bCompareOutputText; }

    zcCompareMerge& Merge() { return m_CompareMerge; }
    zsCompareTreeOptions& TreeOptions() { return m_TreeOptions; }
    /// The sections compared (0 at start).
    void SetSections(int current, int other);
    int GetSection() const { return m_nLang; }
    int GetOtherSection() const { return m_nLangOther; }

    /// Empties the result and builds it for the compared section pair. Without the other document
    /// nothing is built. False when the host cancelled: the result is then empty and IsCancelled.
    bool CompareDatabases(zcCompareHost& host, zcAttribute* indexBy = nullptr);
    /// Asks the host for a Lua file and runs its Compare(DOCLeft, DOCRight) with the two documents;
    /// then, whatever the script did, the result is built again so that its changes show. A script
    /// error is shown as a visible warning and returned (empty when it ran, or when the host chose
    /// no file: then nothing is run or rebuilt). Needs both documents.
    std::wstring RunCompareScript(zcCompareHost& host, zcAttribute* indexBy = nullptr);
    /// Empties the result (rows, counters, term fields).
    void CleanExistingCompare();
    bool IsCancelled() const { return m_bCancelled; }

    /// Sets the row's two entries and recomputes its value and (for a pair of equal key) its counts;
    /// a row with neither entry is left as it was. The class counters are the caller's.
    void Recompare(zsCompareItem& item, zcNode* current, zcNode* other);

    /// Recompare, with the class counters following the row from its old class to its new one.
    void RecompareCounted(zsCompareItem& item, zcNode* current, zcNode* other);
    /// A new current-only row for `entry` (a second entry of the lemma sign of `from`'s current
    /// entry): placed after `from` and after the rows that follow it whose current entry has
    /// exactly that lemma sign, and counted. Null when `from` is no row of this result.
    zsCompareItem* InsertCurrentOnlyRow(const zsCompareItem* from, zcNode* entry);

    /// The row whose current entry changed, recompared; null when no row has it.
    zsCompareItem* OnEntryChanged(zcNode* entry);
    /// Before a current entry is deleted: a row with a partner becomes other-only (returned), a
    /// row without one leaves the result and is handed to `removed` (null returned), so that the
    /// caller drops its list item and its selection of it before releasing it. The counters follow.
    zsCompareItem* OnEntryPreDelete(zcNode* entry, std::unique_ptr<zsCompareItem>& removed);

    /// What the live updates tell the dialog: the row recompared or turned (`row`), or the row
    /// about to be released (`removed`, still valid during the call).
    using zRowUpdate = std::function<void(zsCompareItem* row, zsCompareItem* removed)>;
    /// Follows the entry events of the process until the engine ends or StopWatching: an entry
    /// changed by any sender but `ownSender` is recompared, an entry about to be deleted turns or
    /// removes its row; `onRow` (may be empty) is told each affected row.
    void WatchEntryEvents(void* ownSender, zRowUpdate onRow);
    void StopWatching();

    const std::vector<std::unique_ptr<zsCompareItem>>& Items() const { return m_apItems; }
    /// The row of a current entry, or null.
    zsCompareItem* FindItem(const zcNode* entry) const;
    /// The label of the current (side 0) or other (side 1) entry of a row.
    std::wstring GetLemmaSignF(const zsCompareItem& item, int side, bool diffCounts) const;

    int m_nSame = 0;
    int m_nDifferent = 0;
    int m_nOnlyInCurrent = 0;
    int m_nOnlyInOther = 0;
    int m_nAdded = 0;

private:
    /// Adds `delta` to the counter of the row's class.
    void Count(const zsCompareItem& item, int delta);
    void ComparePair(zsCompareItem& item);
    void ComparePairText(zsCompareItem& item);
    zsCompareItem* AddItem(int result, zcNode* current, zcNode* other);

    zcDocument* m_pDoc;
    std::unique_ptr<zcDocument> m_pOther;
    int m_nLang = 0;
    int m_nLangOther = 0;
    bool m_bCancelled = false;
    bool m_bCompareOutputText = false;
    zcCompareMerge m_CompareMerge;
    zsCompareTreeOptions m_TreeOptions;
    std::vector<std::unique_ptr<zsCompareItem>> m_apItems;
    std::unordered_map<const zcNode*, zsCompareItem*> m_RowOfEntry;
    bool m_bWatching = false;
};
