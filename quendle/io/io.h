#pragma once
// The storage-driver contract: the base class every data source derives from (native file,
// databases, cached database, server client, importers, driver exporters).
//
// Return conventions:
//   OpenDatasource            0 cancelled, > 0 opened, < 0 failed
//   LoadDictionary, LoadMerge > 0 call again, 0 done, < 0 failed ("progress" runs 0..100)
//   Save, SaveAs, ExportDictionary   < 0 failed (a driver that recorded a save error returns < 0);
//                             zIO_SAVE_CANCELLED: the user cancelled a question of the driver,
//                             nothing was written and the document is as it was
// Errors found while loading or saving go to the driver's load and save error lists.
// No function of this class lets an exception escape.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quendle/model/checkout.h"
#include "quendle/text/guid.h"

class zcDocument;
class zcEntry;
class zcNode;
class zcLanguage;
class zcProgress;
class zcInterface;
class zcDateTime;
struct SExportOptions;

/// The answer of Save, SaveAs and ExportDictionary when the user cancelled (a failure to a caller
/// that does not look for it).
constexpr int zIO_SAVE_CANCELLED = -2;

/// Capability bits of a registered driver or exporter.
enum : int {
    IOFLAG_SAVE = 1,           ///< a document from this source can be saved back to it
    IOFLAG_SAVEACOPY = 2,      ///< listed as an export target data source
    IOFLAG_SAVEAS = 4,         ///< listed in Save As
    IOFLAG_EXPORT = 8,         ///< listed as an exporter
    IOFLAG_OPEN = 16,          ///< listed in Open
    IOFLAG_IMPORT = 32,        ///< listed in Import
    IOFLAG_CANMERGE = 64,
    IOFLAG_MERGEONLY = 128,    ///< can only import into an existing document
    IOFLAG_NETWORK = 256,      ///< multi-user: lazy loading, per-entry check-out, saves without the write lock
    IOFLAG_FORMATTED = 512,    ///< the export dialog offers format options
    IOFLAG_EXPORTENTRY = 1024, ///< listed in Export Entry; needs no pre-load of all entries
    IOFLAG_RECENT = 2048,      ///< documents opened from it enter the recent list
};

class zcIO : public zcCheckoutSource
{
public:
    zcIO();
    virtual ~zcIO();
    zcIO(const zcIO&) = delete;
    zcIO& operator=(const zcIO&) = delete;

    // ---- virtual slots (order binds only our own code) -------------------------------------
    /// Opens the data source (file path, connection text, server address).
    virtual int OpenDatasource(const std::wstring& datasource);
    /// The data-source text of the open source; never contains a password.
    virtual std::wstring GetDatasource() const;
    /// Folder that relative paths of the document (images, sounds) are resolved against.
    virtual std::wstring GetRelativeRoot();
    /// Merges the opened source into the attached document; called while it returns > 0.
    virtual int LoadMerge(int& progress, std::wstring& status);
    /// Called after OpenDatasource and AttachDoc, before the caller takes the document's write lock
    /// for LoadMerge (merge true) or LoadDictionary: the one place where a driver may ask the user
    /// (a dialog never shows under the lock). 0 cancelled, < 0 failed (load errors say why), > 0
    /// go on. Default: 1.
    virtual int PrepareLoad(bool merge);
    /// Called once the load has ended and the write lock is given back: where a driver shows its
    /// own report. Default: nothing.
    virtual void FinishLoad();
    virtual bool CanRestore();
    /// Returns the stored version of an entry (own), or null.
    virtual zcEntry* Restore(zcEntry* entry);
    virtual void ClearRestoreInfo();
    virtual bool CanOptimiseIndexes();
    virtual bool OptimiseIndexes();
    virtual bool CanModifyDTDWithoutLocking();
    /// 0 = no limit.
    virtual int GetMaximumEntriesAllowedInMemory();
    /// Fills the attached document; called while it returns > 0.
    virtual int LoadDictionary(int& progress, std::wstring& status);
    virtual int LoadDictionaryPartial(int& progress, std::wstring& status);
    /// Saves the given (changed) entries and everything else that changed.
    virtual int Save(std::vector<zcEntry*>& entries);
    virtual int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                                 zcProgress* progress = nullptr);
    virtual int SaveAs(const std::wstring& path, zcProgress* progress = nullptr);
    /// Only stores the document pointer (used before SaveAs).
    virtual void SetDoc(zcDocument* doc);
    /// Binds the driver to the document; drivers install their own ID assigner here.
    virtual void AttachDoc(zcDocument* doc);
    virtual void DetachDoc();
    /// False for entries a lazily loading driver has not read yet. Default: true.
    virtual bool IsNodeLoaded(uint32_t nodeID);
    /// Takes over changes made elsewhere; default: nothing to do, true.
    virtual bool IOUpdate();
    virtual bool SupportsIOUpdate();
    virtual void GetCheckoutStatus(zcNode* node, zcCheckout* checkout);
    /// Default: granted (single-user sources), status "none".
    bool RequestCheckout(zcNode* node, zcCheckout* checkout, zeChangedStatus* status) override;
    virtual int GetNumCheckouts();
    virtual bool ReleaseAllCheckouts();
    virtual bool RequestDocLock();
    virtual bool RequestDocUnlock();
    virtual bool CheckDocLock();
    /// Makes sure the entry is in memory; `invalidated` tells that pointers into it went stale.
    virtual bool LoadEntry(zcNode* entry, bool& invalidated, bool allowReplace = true);
    /// Status pairs for the status display: keys "numloaded", "numcheckouts".
    virtual void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info);
    /// Loads every entry (of one section when given): the entries whose IsNodeLoaded is false go
    /// to LoadEntries (with its progress display); true at once when there are none, as for file
    /// drivers, which hold everything in memory.
    virtual bool LoadAll(zcLanguage* section, bool showProgress, zcNode* keep, bool& cancelled,
                         bool& invalidated);
    virtual bool LoadEntries(const std::vector<zcNode*>& entries, bool showProgress, zcNode* keep,
                             bool& cancelled, bool& invalidated, bool showProgressDialog);
    /// Server-side search of the source; fills the IDs of matching entries. Default: -1
    /// (unsupported), else the number of matches.
    virtual int Search(const std::wstring& query, std::vector<uint32_t>& entryIDs);
    /// For a search on a thread that must not wait for the one that loads entries (the server's):
    /// detached copies, read as a load would read them, of the entries not in memory whose stored
    /// content may hold `text` (a superset of those in whose text, CDATA or non-list attribute
    /// values zSearch finds it with the case switch; an empty text names none) and of those of
    /// `alsoIDs` not in memory (other IDs are skipped), in entry ID order. The lemma sign and
    /// homonym number, which every entry holds in memory, are the caller's to search. Each copy
    /// reads as a child of its section (zcNode::SetOutsideParent) and is freed by the caller with
    /// zDeleteTree. Called under the document's read lock, on any thread; reads on a connection
    /// of its own and changes neither the document nor the source's state. False when the source
    /// could not be read (no copies then). Default: none, true.
    virtual bool CopyUnloadedEntriesHolding(const std::wstring& text, bool caseSensitive,
                                            const std::vector<uint32_t>& alsoIDs, std::vector<zcEntry*>& copies);
    /// One piece of idle work (reconnect, refresh check-outs, load a batch); false = failed.
    virtual bool ProcessUserIdle(const zcDateTime& lastActivity, zcNode* selected);
    virtual int GetNumLabelSets();
    virtual std::wstring GetLabelSetName(int index);
    virtual void GetLabelSetList(std::vector<std::wstring>& names);
    virtual void GetSortMethodList(std::vector<std::wstring>& names);
    virtual bool ChangeSortMethod(int sectionIndex, const std::wstring& sortMethodName);
    /// Address where patches of this source are published; empty when none.
    virtual std::wstring GetPatchAddress();
    /// Attributes whose values are shown as clickable in views of this source.
    virtual void GetClickableAttributes(std::vector<std::wstring>& names);

    // ---- document and type -----------------------------------------------------------------
    zcDocument* GetDoc() const { return m_pDoc; }
    zGUID GetDatasourceType() const { return m_guidType; }
    void SetDatasourceType(const zGUID& guid) { m_guidType = guid; }

    // ---- credentials (the password is wiped on clear and on destruction) -------------------
    void SetAuthCredentials(const std::wstring& user, const std::wstring& password);
    const std::wstring& GetAuthUser() const { return m_sAuthUser; }
    const std::wstring& GetAuthPassword() const { return m_sAuthPassword; }
    void ClearAuthCredentials();

    // ---- progress: the driver calls "UpdateProgress" (one text argument) on this interface
    // and stops loading when it returns false. The caller keeps ownership; null clears it.
    void SetInterfaceProgress(zcInterface* progress) { m_pInterfaceProgress = progress; }
    zcInterface* GetInterfaceProgress() const { return m_pInterfaceProgress; }
    /// Reports a progress text; false when the receiver asked to stop (true without receiver).
    bool UpdateProgress(const std::wstring& text);

    // ---- error lists (thread-safe) ---------------------------------------------------------
    void AddLoadError(const char* utf8Text);
    void AddLoadErrorW(const wchar_t* text);
    int GetNumLoadErrors() const;
    /// Null when the index is out of range; valid until the list is changed.
    const wchar_t* GetLoadError(int index) const;
    void ClearLoadErrors();
    void AddSaveError(const char* utf8Text, uint32_t nodeID = 0);
    void AddSaveErrorW(const wchar_t* text, uint32_t nodeID = 0);
    int GetNumSaveErrors() const;
    /// The text and the node ID (0 = none) of an error; an empty pair when out of range.
    std::pair<std::wstring, uint32_t> GetSaveError(int index) const;
    void ClearSaveErrors();

protected:
    zcDocument* m_pDoc = nullptr;

private:
    zGUID m_guidType{};
    std::wstring m_sAuthUser;
    std::wstring m_sAuthPassword;
    zcInterface* m_pInterfaceProgress = nullptr;
    mutable std::mutex m_mutexErrors;
    std::vector<std::wstring> m_asLoadErrors;
    std::vector<std::pair<std::wstring, uint32_t>> m_aSaveErrors;
};

class zcDictionary;
/// The folder the dictionary's sounds, images and videos are read from (zMediaFolder): the sound
/// path when absolute, else that path below the folder of the document's file (the current
/// driver's relative root), that folder when the sound path is empty; the sound path as stored
/// for a dictionary of no open document. "" for null.
std::wstring zDocumentSoundPath(const zcDictionary* dict);

