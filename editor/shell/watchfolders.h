#pragma once
// Watch folders: a document may name folders whose matching files the editor imports into it
// while it is open. The settings live in the document's property set, group "WatchFolders"
// (keys in docs/formats.md). Because a document can come from anyone, its folders are used only
// after the user has confirmed exactly these settings for this document on this machine.
//
// WatchFolderManager_Update runs on the GUI thread from the frame's timer with the timer's
// interval; it accumulates the time and scans when the check interval (at least one second) has
// passed. Each matching file is merged through the installed merge hook, then moved, deleted or
// left as the settings say. A file left in place (or one that failed and stayed) is not imported
// again until it changes; a file written to in the last two seconds waits for the next scan.
// Nothing here throws.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class zcDocument;
class zcProperties;

/// The watch-folder settings of a document.
struct zsWatchFolderSettings
{
    std::vector<std::wstring> aFolders;  ///< "WatchFolders", split at ";" (blank parts dropped)
    std::vector<std::wstring> aMasks;    ///< "ImportFileTypes": wildcard patterns (* and ?)
    uint32_t nCheckIntervalMs = 20000;   ///< "CheckIntervalMilliseconds", raised to at least 1000
    bool bIgnoreFilesAlreadyImported = true;
    std::wstring sImportedFolder;        ///< "MoveImportedFilesToFolder"
    int nOnSuccessfulImport = 0;         ///< 0 move to the imported folder, 1 delete, else leave
    std::wstring sFailedFolder;          ///< "MoveFailedFilesToFolder"
    bool bAutoSave = true;
};

/// Reads the settings; false (nothing to watch) when the folder list or the mask list is empty.
bool zReadWatchFolderSettings(const zcProperties* props, zsWatchFolderSettings& out);

/// What the user confirms: every setting that decides where files are read, moved or deleted.
std::wstring zWatchFolderFingerprint(const zsWatchFolderSettings& s);

/// The text of the confirmation question for these settings (English, one line per folder).
std::wstring zWatchFolderConfirmText(const zsWatchFolderSettings& s);

/// True when `name` matches the wildcard pattern ("*" any run, "?" one character), case-sensitive.
bool zWatchFolderMatch(const std::wstring& pattern, const std::wstring& name);

/// What the frame lends the manager.
struct zsWatchFolderHooks
{
    /// Merges a file into the open document: > 0 imported, < 0 failed, 0 cancelled or refused.
    std::function<int(const std::wstring& path)> fnMerge;
    /// Saves the open document; false when it was not saved.
    std::function<bool()> fnSave;
    /// Asks the user whether the document may use these settings; not called in
    /// no-user-interaction mode (the answer is then no).
    std::function<bool(const zsWatchFolderSettings&)> fnConfirm;
};

/// The process-wide watch-folder state.
class WatchFolderManager
{
public:
    /// Milliseconds accumulated since the last scan.
    uint32_t m_nElapsedMs = 0;
    zsWatchFolderHooks m_Hooks;

    /// A file as seen on disk: size and modification time.
    struct zsFileSig
    {
        uint64_t nSize = 0;
        int64_t nTime = 0;
        bool operator==(const zsFileSig& o) const { return nSize == o.nSize && nTime == o.nTime; }
    };
    /// Per document key: files imported (or failed) that stayed where they were, with the state in
    /// which they were handled.
    std::map<std::wstring, std::map<std::wstring, zsFileSig>> m_Handled;
    /// Per document key: the fingerprint the user refused in this session (not asked again).
    std::map<std::wstring, std::wstring> m_Refused;
    /// Per document key without a data source: the fingerprint confirmed in this session.
    std::map<std::wstring, std::wstring> m_Confirmed;
};

/// The process-wide manager.
WatchFolderManager* zGetWatchFolderManager();

/// One timer tick (see the header comment). `doc` may be null.
void WatchFolderManager_Update(WatchFolderManager* manager, zcDocument* doc, uint32_t elapsedMs);

/// The key under which a document's confirmation and handled files are kept: its data source
/// path, or "#" and its process stamp when it has none.
std::wstring zWatchFolderDocumentKey(zcDocument* doc);

/// The confirmation stored in the configuration store for a document key (empty when none).
std::wstring zWatchFolderStoredConfirmation(const std::wstring& docKey);
/// Stores (or, with an empty fingerprint, removes) the confirmation. Nothing without a store.
void zWatchFolderStoreConfirmation(const std::wstring& docKey, const std::wstring& fingerprint);
