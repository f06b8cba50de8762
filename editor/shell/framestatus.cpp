/*
 * Builds the texts of the status bar and the window title from plain values, without touching a
 * window or the document. For a database source, the type and registry flags are first turned into
 * a cache kind, which decides whether a database part is built at all; that part is then joined
 * with the server text and the word count. The functions share no changing state, so they can be
 * called in any order.
 */
#include "editor/shell/framestatus.h"

#include "editor/database/odbc.h"
#include "quendle/text/guid.h"
#include "quendle/text/strings.h"

namespace {

// Type ids of the two database sources (registered by their drivers).
const zGUID& CachedDatabaseType()
{
    // Parsed on the first call and then kept, so the conversion does not run during static
    // initialisation.
    static const zGUID g = zStringToGUID(ODBC_CACHED_GUID_TEXT);
    return g;
}

const zGUID& UncachedDatabaseType()
{
    static const zGUID g = zStringToGUID(ODBC_GUID_TEXT);
    return g;
}

constexpr int IOFLAG_MULTIUSER = 0x100;

// A missing key gives an empty text instead of adding an entry, which operator[] would do.
std::wstring Lookup(const std::map<std::wstring, std::wstring>& info, const wchar_t* key)
{
    const auto it = info.find(key);
    return it == info.end() ? std::wstring() : it->second;
}

} // namespace

std::wstring zStatusUserText(bool hasUser, const std::wstring& name, int id)
{
    if (!hasUser)
        return {};
    return name + L" [" + std::to_wstring(id) + L"] ";
}

zeCacheStatusKind zCacheStatusKindOf(const zGUID& type, int registryFlags)
{
    if (!(registryFlags & IOFLAG_MULTIUSER))
        return zeCacheStatusKind::None;
    if (type == CachedDatabaseType())
        return zeCacheStatusKind::Cached;
    if (type == UncachedDatabaseType())
        return zeCacheStatusKind::NoCache;
    return zeCacheStatusKind::None;
}

std::wstring zStatusDatabaseText(zeCacheStatusKind kind, long totalEntries,
                                 const std::map<std::wstring, std::wstring>& info)
{
    if (kind == zeCacheStatusKind::None || totalEntries <= 0)
        return {};
    const std::wstring loaded = Lookup(info, L"numloaded");
    const std::wstring checkouts = Lookup(info, L"numcheckouts");
    // The total is above 0 here, so the division is defined. Multiplying by 100.0 moves the
    // calculation to double, which avoids overflow of a long. The fraction is cut: 150 loaded of
    // 400 is 37.5 and shows as 37%.
    const int percent = static_cast<int>(zStringToLong(loaded) * 100.0 / static_cast<double>(totalEntries));
    std::wstring text = kind == zeCacheStatusKind::Cached ? L"DBCache: " : L"NO CACHE. ";
    text += std::to_wstring(percent) + L"% (" + loaded + L"/" + std::to_wstring(totalEntries) + L")";
    text += L" Checkouts:" + checkouts;
    return text;
}

std::wstring zStatusField2Text(const std::wstring& serverText, const std::wstring& databaseText,
                               bool showWordCount, const std::wstring& wordCountText)
{
    std::wstring text = serverText;
    if (!databaseText.empty())
        text = text.empty() ? databaseText : text + L" | " + databaseText;
    // Put in front last, so the word count leads: "Words: 12 | server | DBCache: ...".
    if (showWordCount && !wordCountText.empty())
        text = L"Words: " + wordCountText + (text.empty() ? std::wstring() : L" | " + text);
    return text;
}

std::wstring zBuildFrameTitle(const zsTitleInputs& in)
{
    std::wstring title = in.appName + in.stressTestText;
    // The unsaved mark sits inside this branch, so a dirty flag without an open document has no
    // effect.
    if (in.documentOpen) {
        title += L" - ";
        if (in.datasourceName.empty())
            title += L"<" + in.untitledText + L">";
        else
            title += L"[" + in.datasourceName + L"]";
        if (in.dirty)
            title += L" (*" + in.unsavedText + L")";
    }
    if (!in.notice.empty())
        title += L" [" + in.notice + L"]";
    if (in.debugInfo) {
        if (in.powerStatusKnown)
            title += L"PowerStatus:AC=" + std::to_wstring(in.acLineStatus);
        title += L" timerRes=" + std::to_wstring(in.timerPeriod);
    }
    if (in.onBattery)
        title += L" [battery]\U0001F50B";
    if (in.lowBattery)
        title += L" [low battery]\U0001FAAB";
    if (in.lowPowerMode)
        title += L" [low power mode]";
    return title;
}
