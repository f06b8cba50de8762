#pragma once
// The corpus of a dictionary section (or of the corpus program): its texts, the result sort order,
// the memory cache of text contents and the corpus block stored in the document.
//
// Locking: operations that read or change the text list, the access counts or the pending set take
// the corpus mutex themselves; it is recursive, so a holder may call them. Texts are passed between
// threads by handle and looked up under the mutex; a CText* is valid only while the mutex is held
// (another thread may remove the text once it is released). The text signals are raised on the
// calling thread with the mutex held: their slots must not wait for a thread that needs it.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Shared/corpus/text.h"
#include "quendle/base/signal.h"
#include "quendle/runtime/cache.h"
#include "quendle/model/node.h"
#include "quendle/text/guid.h"

class zcDocument;
class zcLanguage;
class CCorpusSearch;
class zcInStream;
class zcOutStream;
struct zsTextFileGuess;

/// Kind GUID and name of the corpus block in a dictionary document.
inline constexpr const wchar_t* zCORPUS_BLOCK_GUID = L"{2C50CBF2-909E-4C5A-A8D8-1577DCFEBDA1}";
inline constexpr const wchar_t* zCORPUS_BLOCK_NAME = L"Corpus tool";

/// Kinds of change the text-changed signal carries.
enum zeTextChange { zTEXT_CHANGED_ENCODING = 0, zTEXT_CHANGED_LANGUAGE = 1, zTEXT_CHANGED_RTL = 2 };

/// Whether password opens the encrypted file at path (every chunk authenticated); false also for a
/// file that cannot be opened or is no intact encrypted text.
bool zEncryptedTextPasswordFits(const std::wstring& path, const std::wstring& password);

/// A section's corpus.
class CCorpus
{
public:
    /// A block of an unknown section kept for writing back.
    struct zsUnknownSection
    {
        std::wstring sName;
        std::vector<std::wstring> asStrings;
    };

    /// doc may be null (the corpus program): then no block is written. blockIndex is the position
    /// of the section's language node among its siblings (0 without one). largeCache chooses the
    /// corpus program's larger cache steps.
    CCorpus(zcDocument* doc, unsigned blockIndex, const std::wstring& name, bool largeCache = false);
    virtual ~CCorpus();
    CCorpus(const CCorpus&) = delete;
    CCorpus& operator=(const CCorpus&) = delete;

    /// Removes every text, the last first (each raising the text-removed signal); the corpus stays
    /// usable.
    void Destroy();

    /// Adds one text; null when a text with the same stored path exists (compared exactly). The
    /// password is the plain one, kept in memory only. See StorePath for the stored form.
    CText* AddText(const std::wstring& path, const std::wstring& name, const std::wstring& password, bool rtl,
                   const std::wstring& language = L"", const std::wstring& encoding = L"",
                   const std::wstring& date = L"", const std::wstring& dateAdded = L"",
                   const std::wstring& sourceURL = L"");

    /// Adds every regular file of folder matching pattern ("*.txt"), sorted by name, then with
    /// recursive every subfolder's (sorted, hidden folders and folder links skipped). An encrypted
    /// file met while password is empty asks the password callback; an empty answer (or no
    /// callback) ends the whole call, keeping what was added. An encrypted file whose password does
    /// not fit is removed again, and with showErrors the wrong-password callback runs once per call.
    /// password is read and written back; added texts are appended to out when given.
    void AddTexts(std::vector<CText*>* out, const std::wstring& folder, const std::wstring& pattern, bool recursive,
                  std::wstring& password, bool showErrors);
    /// Asks for a password (message, caption); returns the answer, "" for none.
    using zPasswordPrompt = std::function<std::wstring()>;
    /// Tells the user that a password did not fit.
    using zWrongPasswordNotice = std::function<void()>;
    void SetAddTextsCallbacks(zPasswordPrompt prompt, zWrongPasswordNotice wrongPassword);
    /// True when the user asked a running AddTexts to stop; it then ends before the next file,
    /// keeping what was added. An empty check (the default) never stops it.
    using zCancelCheck = std::function<bool()>;
    void SetAddTextsCancelCheck(zCancelCheck cancelled);

    size_t GetNumTexts() const;
    /// Null when index is out of range.
    CText* GetText(size_t index) const;
    /// -1 when the corpus does not hold the text.
    int GetTextIndex(const CText* text) const;
    bool HasText(const CText* text) const;
    /// Null for an unknown handle and for a removed one still pending release.
    CText* GetTextByTextHandle(zHANDLE handle) const;

    /// Nothing for an index out of range or a text not in the corpus.
    void RemoveTextByIndex(int index);
    void RemoveTextByText(CText* text);

    /// True while a reader holds the text open.
    bool IsTextInUse(zHANDLE handle) const;
    /// Readers holding the text open.
    unsigned GetAccessCount(zHANDLE handle) const;
    /// True for a removed text whose cached copy was in use at its removal.
    bool IsPendingRelease(zHANDLE handle) const;
    /// Idle work: drops the cached copies of removed texts no reader holds any more.
    void CollectReleasedTexts();

    /// Detects the encoding of the text at index from its file; raises text changed (index, 0) when
    /// it differs.
    void DetectTextEncoding(int index);
    /// Detects the language and from it the direction; raises (index, 1) and (index, 2) for changes.
    void DetectTextLanguageAndDirection(int index);
    /// DetectTextEncoding and then DetectTextLanguageAndDirection, with one opening of the file.
    void DetectTextEncodingLanguageAndDirection(int index);
    /// DetectTextEncodingLanguageAndDirection of each text still held, in the order given, with
    /// the same changes and signals; the files are read side by side, without the lock. done(i + 1,
    /// the text) is called after the text at i of texts, when it is still held.
    void DetectTextsEncodingLanguageAndDirection(const std::vector<zHANDLE>& texts,
                                                 const std::function<void(size_t, const CText&)>& done = {});

    void Lock() const { m_Mutex.lock(); }
    void Unlock() const { m_Mutex.unlock(); }
    std::recursive_mutex& GetMutex() const { return m_Mutex; }

    /// The result sort order, most significant key first (read and changed with the mutex held).
    std::vector<int32_t>& GetSortOrder() { return m_aSortOrder; }
    /// Appends every missing key of 0, 5, 1, 9, 2, 3, 4, 6, 7, 8 in that order.
    void EnsureDefaultSortOrder();

    /// Reads a corpus block (texts are added to those already held). False when the block does not
    /// start with its begin marker; a damaged block keeps what was read before the fault and logs it.
    bool ReadBlocks(zcInStream& in);
    /// The corpus block's bytes.
    std::string BuildBlocks() const;
    /// Stores the block in the document (nothing without one).
    void WriteBlocks();
    /// Reads the document's stored block, if any.
    void LoadFromDocument();

    // ---- Searches (GUI thread; these take no lock) ----
    /// Shows a search for the query: with the cache on (MaxCorpusCachedResults above 0) an equal
    /// cached search is resumed and every other paused, else a new one starts; the oldest is
    /// evicted (its first id raised on m_SigSearchRemoved) when the cache is over its size. Each
    /// call gives a new id; 0 for an empty query. termTree is owned by the search.
    int Search(const std::wstring& query, std::unique_ptr<zcNode> termTree = nullptr);
    /// Cancels the search of that id (its first id raised on m_SigSearchRemoved); it is deleted by
    /// a later ProcessIdle once its thread ended. An unknown id changes nothing.
    void ClearSearch(int id);
    void ClearSearches();
    /// Idle work: deletes cancelled searches whose thread ended, drops released cached copies.
    void ProcessIdle();
    void StopCurrentSearch();
    void StartCurrentSearch();
    CCorpusSearch* GetCurrentSearch() const { return m_pCurrentSearch; }
    /// Makes the search of that id current (resumed); false for an unknown id.
    bool SetCurrentSearch(int id);
    size_t GetNumSearches() const { return m_dqSearches.size(); }
    size_t GetNumCancelledSearches() const { return m_dqCancelledSearches.size(); }
    /// Null for 0, an unknown id, or a search no longer in the search list.
    CCorpusSearch* GetSearchByID(int id) const;
    /// The id of the search at that place of the search list (oldest first), 0 beyond it.
    int GetSearchIDByIndex(size_t index) const;
    int GetSearchProgressMax() const;
    int GetSearchProgressPos() const;
    /// Shows the current search's queued warnings in the log (and hands them to shown) and returns
    /// whether its results changed since the last call; false without a current search. A missing
    /// text file is told once, whichever search finds it gone; again only when it was back at the
    /// start of a later search and is gone again.
    bool ProcessSearchMessages(std::vector<std::wstring>* shown = nullptr);
    /// Sets the cache size and stores it under "/Settings" "MaxCorpusCachedResults"; 0: no cache
    /// (every search runs on, none is evicted).
    void SetMaxCachedResults(int count);
    int GetMaxCachedResults() const { return m_nMaxCachedSearches; }
    /// Raised with a search id when its search is dropped from the cache.
    zcSignal<int> m_SigSearchRemoved;

    /// The section language whose lemma comparison orders results (none: case-insensitive).
    void SetLanguage(zcLanguage* language) { m_pLanguage = language; }
    zcLanguage* GetLanguage() const { return m_pLanguage; }

    /// The memory cache of text contents, keyed by text handle.
    zcMemoryCache& GetMemCache() { return *m_pMemCache; }
    const std::wstring& GetName() const { return m_sName; }

    /// The form a path is stored in: relative to the program folder when the file lies inside it,
    /// else absolute and normalised; a relative path naming no file stays as given.
    static std::wstring StorePath(const std::wstring& path);

    zcSignal<zHANDLE> m_SigTextAdded;
    zcSignal<zHANDLE> m_SigTextRemoved;
    /// (text index, zeTextChange); raised by whoever changed the text, never by the editor.
    zcSignal<int, int> m_SigTextChanged;

    std::vector<std::wstring> m_asSortOrderFuture;
    std::vector<zsUnknownSection> m_aUnknownSections;

private:
    friend class zcTextAccess;
    friend class zcCorpusBlockReader;

    void DoRemoveText(size_t index);
    // Stores a detected language code ("" leaves the language) and the direction it gives,
    // raising what changed; nothing when index is out of range.
    void SetDetectedLanguage(int index, const std::wstring& code);
    void ApplyGuess(int index, const zsTextFileGuess& guess);
    int RegisterSearch(CCorpusSearch* search);
    int FirstIDOf(const CCorpusSearch* search) const;
    // Moves a cached search to the cancelled list, telling its first id.
    void DropSearch(size_t index);
    void DestroySearches();
    zHANDLE NextHandle(CText* text);

    zcDocument* m_pDoc;
    zcLanguage* m_pLanguage = nullptr;
    unsigned m_nBlockIndex;
    std::wstring m_sName;
    std::unique_ptr<zcMemoryCache> m_pMemCache;
    mutable std::recursive_mutex m_Mutex;
    std::vector<std::unique_ptr<CText>> m_apTexts;
    std::unordered_set<std::wstring> m_setFilenames;  ///< the stored paths of m_apTexts
    std::unordered_map<zHANDLE, CText*> m_mapHandles;
    /// Each text's place in m_apTexts, for GetTextIndex; rebuilt on the next look-up once a text
    /// before the end was removed.
    mutable std::unordered_map<const CText*, size_t> m_mapPlaces;
    mutable bool m_bPlacesStale = false;
    std::map<zHANDLE, unsigned> m_mapTextAccessCount;
    std::set<zHANDLE> m_setPendingRelease;
    std::vector<int32_t> m_aSortOrder;
    std::deque<std::unique_ptr<CCorpusSearch>> m_dqSearches;
    std::deque<std::unique_ptr<CCorpusSearch>> m_dqCancelledSearches;
    CCorpusSearch* m_pCurrentSearch = nullptr;
    std::map<int, CCorpusSearch*> m_mapSearchIDs;
    std::set<std::wstring> m_setToldMissingFiles;
    int m_nNextSearchID = 100;
    int m_nMaxCachedSearches = 20;
    zPasswordPrompt m_fnPasswordPrompt;
    zWrongPasswordNotice m_fnWrongPassword;
    zCancelCheck m_fnAddTextsCancelled;
};

/// RAII lock of the corpus mutex.
class zcCorpusLocker
{
public:
    explicit zcCorpusLocker(const CCorpus& corpus) : m_Lock(corpus.GetMutex()) {}

private:
    std::lock_guard<std::recursive_mutex> m_Lock;
};
