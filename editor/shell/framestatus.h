#pragma once
// Texts of the main frame's status bar and title, built from plain inputs so that every
// combination can be checked without a window. The frame gathers the inputs (document, data
// source, user, power state) and sets the results only when they changed.
#include <map>
#include <string>

struct zGUID;

/// Field 1: the user's name followed by " [<id>] ", or empty when there is no user.
std::wstring zStatusUserText(bool hasUser, const std::wstring& name, int id);

/// The kinds of data source whose cache state the status bar shows.
enum class zeCacheStatusKind
{
    None,     ///< any other source: no database part
    Cached,   ///< the cached database source: "DBCache: "
    NoCache,  ///< the database source without cache: "NO CACHE. "
};

/// The kind of a data-source type: only a multi-user type (registry flag 0x100) with one of the two
/// database type ids has a cache state.
zeCacheStatusKind zCacheStatusKindOf(const zGUID& type, int registryFlags);

/// The database part of field 2: "<prefix><percent>% (<numloaded>/<total>) Checkouts:<numcheckouts>",
/// empty for kind None or a total of 0 or less. Missing values show as empty text and count as 0.
std::wstring zStatusDatabaseText(zeCacheStatusKind kind, long totalEntries,
                                 const std::map<std::wstring, std::wstring>& info);

/// Field 2: the server text and the database part joined by " | ", preceded by "Words: <n> | "
/// when the word count is shown and known.
std::wstring zStatusField2Text(const std::wstring& serverText, const std::wstring& databaseText,
                               bool showWordCount, const std::wstring& wordCountText);

/// Everything the window title is made of.
struct zsTitleInputs
{
    std::wstring appName;
    std::wstring stressTestText;  ///< empty unless the random stress tester runs
    bool documentOpen = false;
    std::wstring datasourceName;  ///< empty for a document never saved
    bool dirty = false;
    std::wstring untitledText;  ///< translation of DOC_WINDOWTITLE_UNTITLED
    std::wstring unsavedText;   ///< translation of DOC_WINDOWTITLE_UNSAVED_CHANGES
    std::wstring notice;
    bool debugInfo = false;
    bool powerStatusKnown = false;
    int acLineStatus = 255;  ///< 0 off line, 1 on line, 255 unknown
    int timerPeriod = 0;
    bool onBattery = false;
    bool lowBattery = false;
    bool lowPowerMode = false;
};

/// The title: application name, stress-test text, " - <untitled>" or " - [name]" with
/// " (*unsaved)", " [notice]", the debug power line, and the battery and low-power marks.
std::wstring zBuildFrameTitle(const zsTitleInputs& in);
