/*
 * Works out where the window opens and carries out the links of its page. A followed link goes
 * through zParseWordLink, which turns its text into a kind and numbers without touching any state.
 * OnLink then checks those numbers against the window's state and the host, and calls the host to
 * act. The toolbar commands and text menus take their text from the state's members, so they act
 * on what is stored there at the moment of the click. An option link starts no search itself: it
 * changes the options and sets the refresh countdown.
 */
#include "editor/wordlink/wordwindow.h"

#include <algorithm>

#include "editor/search/multidoclinks.h"
#include "quendle/export/entrylinks.h"
#include "quendle/text/strings.h"

namespace
{
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 200;
constexpr int kMinimumSide = 30;
constexpr const wchar_t* kScheme = L"zedra://";

/// Decimal digits only, not too many to fit; -1 otherwise.
long long ReadNumber(const std::wstring& text)
{
    // 18 digits reach at most 999999999999999999, which fits a long long, so the loop below needs
    // no overflow check.
    if (text.empty() || text.size() > 18)
        return -1;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Keeps empty parts and returns at least one part: "OPTION/WordOn/ON" gives three, and a text
// without a slash gives itself.
std::vector<std::wstring> SplitAtSlash(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find(L'/', start);
        parts.push_back(text.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
        if (slash == std::wstring::npos)
            return parts;
        start = slash + 1;
    }
}

struct zsOptionName
{
    const wchar_t* pszName;
    bool CSearchOptions::*pFlag;
};

struct zsCommandName
{
    const wchar_t* pszLink;
    zeWordCommand eCommand;
};

// Matched against the whole link, case included, after zParseWordLink has taken off the scheme and
// one trailing slash, so entries here must have neither.
constexpr zsCommandName kCommands[] = {
    {L"DOCOMMAND/F3", WORDCMD_F3},
    {L"DOCOMMAND/F6", WORDCMD_F6},
    {L"DOCOMMAND/MDM", WORDCMD_MDM},
    {L"DOCOMMAND/EXCELVALUE_MENU", WORDCMD_CELL_MENU},
    {L"DOCOMMAND/WORDVALUE_MENU", WORDCMD_WORD_MENU},
};

constexpr zsOptionName kOptions[] = {
    {L"SubentrySearch", &CSearchOptions::bSubentrySearch},
    {L"UseFilters", &CSearchOptions::bUseFilters},
    {L"IncludeIncomplete", &CSearchOptions::bIncludeIncomplete},
    {L"SearchAllTermLanguages", &CSearchOptions::bSearchAllTermLanguages},
    {L"WordOn", &CSearchOptions::bWordOn},
    {L"ExcelOn", &CSearchOptions::bExcelOn},
};
} // namespace

zsWordGeometry zPlaceWordWindow(const zsWordGeometry& stored, const zsWordArea& area)
{
    zsWordGeometry out;
    out.nWidth = stored.nWidth;
    out.nHeight = stored.nHeight;
    // One missing side resets both, since a lone stored side is no usable size: 500 by -1 becomes
    // 320 by 200. A side that is merely too small is replaced alone below: 500 by 10 becomes 500
    // by 200.
    if (stored.nWidth == -1 || stored.nHeight == -1) {
        out.nWidth = kDefaultWidth;
        out.nHeight = kDefaultHeight;
    }
    if (out.nWidth < kMinimumSide)
        out.nWidth = kDefaultWidth;
    if (out.nHeight < kMinimumSide)
        out.nHeight = kDefaultHeight;

    // The tests against 0 catch the -1 of a place never stored, even where the work area itself
    // extends to negative coordinates. Right and bottom are exclusive, hence >=.
    const bool outside = stored.nX < 0 || stored.nY < 0 || stored.nX < area.nLeft || stored.nY < area.nTop ||
                         stored.nX >= area.nRight || stored.nY >= area.nBottom;
    out.nX = stored.nX;
    out.nY = stored.nY;
    if (outside) {
        if (area.nTop > 0) {
            out.nX = area.nRight - out.nWidth;
            out.nY = area.nTop;
        } else if (area.nLeft > 0) {
            out.nX = area.nLeft;
            out.nY = area.nBottom - out.nHeight;
        } else {
            // For an area of 0, 0, 1920, 1040 and the default size this gives 1600, 840.
            out.nX = area.nRight - out.nWidth;
            out.nY = area.nBottom - out.nHeight;
        }
        // A work area smaller than the window: start at its corner and shrink below.
        out.nX = std::max(out.nX, area.nLeft);
        out.nY = std::max(out.nY, area.nTop);
    }
    // Applies to stored places too: x 1800 with width 320 in an area ending at 1920 keeps x and
    // gets width 120.
    if (out.nX + out.nWidth > area.nRight)
        out.nWidth = area.nRight - out.nX;
    if (out.nY + out.nHeight > area.nBottom)
        out.nHeight = area.nBottom - out.nY;
    return out;
}

bool zSetWordOption(CSearchOptions& options, const std::wstring& name, bool on)
{
    for (const zsOptionName& option : kOptions)
        if (name == option.pszName) {
            options.*option.pFlag = on;
            return true;
        }
    return false;
}

// A known prefix with an unreadable number or too few parts keeps its kind and leaves the field at
// its default, so OnLink still treats the link as handled. A section link that does not read
// becomes NONE instead.
zsWordLink zParseWordLink(const std::wstring& link)
{
    zsWordLink out;
    if (link.empty())
        return out;
    // 8 is the length of kScheme; the two must change together.
    std::wstring work = zStrStartsWithW(link, kScheme) ? link.substr(8) : link;

    // Tried before the trailing slash is removed, so the multi-document parser sees the link's
    // ending as written.
    const zsMultiDocLink multi = zParseMultiDocLink(work);
    if (multi.eKind == zsMultiDocLink::TEXT_MENU || multi.eKind == zsMultiDocLink::CREATE_ENTRY) {
        out.eKind = zsWordLink::MULTIDOC;
        return out;
    }
    if (!work.empty() && work.back() == L'/')
        work.pop_back();

    if (zStrStartsWithW(work, L"DOCOMMAND/")) {
        out.eKind = zsWordLink::COMMAND;
        for (const zsCommandName& command : kCommands)
            if (work == command.pszLink)
                out.eCommand = command.eCommand;
    } else if (zStrStartsWithW(work, L"EDIT:")) {
        out.eKind = zsWordLink::EDIT;
        out.nNodeId = ReadNumber(work.substr(5));
    } else if (work == L"CLOSE") {
        out.eKind = zsWordLink::CLOSE;
    } else if (work == L"ADD") {
        out.eKind = zsWordLink::ADD;
    } else if (work == L"OPEN") {
        out.eKind = zsWordLink::OPEN;
    } else if (zStrStartsWithW(work, L"RESULTSTRING_POPUP/")) {
        out.eKind = zsWordLink::RESULT_MENU;
        // Part 1 exists because the prefix just matched ends in a slash.
        const long long index = ReadNumber(SplitAtSlash(work)[1]);
        out.nIndex = index >= 0 && index <= 0x7fffffff ? static_cast<int>(index) : -1;
    } else if (zStrStartsWithW(work, L"OPTION/")) {
        out.eKind = zsWordLink::OPTION;
        const std::vector<std::wstring> parts = SplitAtSlash(work);
        if (parts.size() >= 3) {
            out.sOption = parts[1];
            out.bOn = zStrIsTrueHelper(parts[2]);
        }
    } else if (zStrStartsWithW(work, L"[")) {
        // "[<n>]L[<id>]<rest>": the n-th section window's entry, then the entry page's own link;
        // "[<n>]L:<id>/": that section window's entry alone.
        const size_t close = work.find(L']');
        if (close != std::wstring::npos && work.compare(close + 1, 2, L"L[") != 0) {
            const long long section = ReadNumber(work.substr(1, close - 1));
            const zsEntryLink entryLink = zReadEntryLink(kScheme + work.substr(close + 1));
            if (section < 0 || section > 0x7fffffff || entryLink.eKind != zENTRYLINK_ID)
                return out;
            out.eKind = zsWordLink::SECTION;
            out.nSection = static_cast<int>(section);
            out.nNodeId = entryLink.nID;
            return out;
        }
        // A bracket that is not found passes npos on through both searches, so the single test
        // below covers them all.
        const size_t entry = close == std::wstring::npos ? close : work.find(L"L[", close + 1);
        const size_t entryEnd = entry == std::wstring::npos ? entry : work.find(L']', entry + 2);
        if (entryEnd == std::wstring::npos)
            return out;
        const long long section = ReadNumber(work.substr(1, close - 1));
        const long long node = ReadNumber(work.substr(entry + 2, entryEnd - entry - 2));
        if (section < 0 || section > 0x7fffffff || node < 0)
            return out;
        out.eKind = zsWordLink::SECTION;
        out.nSection = static_cast<int>(section);
        out.nNodeId = node;
        const std::wstring rest = work.substr(close + 1, entry - close - 1) + work.substr(entryEnd + 1);
        if (!rest.empty())
            out.sRest = kScheme + rest;
    }
    return out;
}

void zcWordWindowState::TextMenu(const std::wstring& text, zcWordWindowHost& host)
{
    // A count rather than a flag, so a menu opened while another is showing does not clear the
    // state early.
    ++m_nMenuDepth;
    host.ShowTextCommandMenu(text);
    --m_nMenuDepth;
}

bool zcWordWindowState::OnLink(const std::wstring& link, zcWordWindowHost& host)
{
    const zsWordLink parsed = zParseWordLink(link);
    switch (parsed.eKind) {
    case zsWordLink::NONE:
        return false;
    case zsWordLink::MULTIDOC:
        // The host gets the link as followed, scheme included, not the stripped text.
        return host.MultiDocLink(link);
    case zsWordLink::COMMAND:
        DoPseudoToolbarCommand(parsed.eCommand, host);
        return true;
    case zsWordLink::EDIT:
        // Without a document the link does nothing but still counts as handled.
        if (host.HasDocument() && parsed.nNodeId >= 0) {
            host.RaiseFrame();
            host.EditEntry(parsed.nNodeId);
        }
        return true;
    case zsWordLink::CLOSE:
        host.PostClose();
        return true;
    case zsWordLink::ADD:
        if (host.HasDocument()) {
            host.RaiseFrame();
            host.NewEntry(m_sNoResultsText);
        }
        return true;
    case zsWordLink::OPEN:
        host.RaiseFrame();
        return true;
    case zsWordLink::RESULT_MENU:
        // The index comes from the link's text, so it is checked against the current list; ruling
        // out -1 first makes the cast to size_t sound.
        if (parsed.nIndex >= 0 && static_cast<size_t>(parsed.nIndex) < m_asResultStrings.size())
            TextMenu(m_asResultStrings[static_cast<size_t>(parsed.nIndex)], host);
        return true;
    case zsWordLink::OPTION:
        if (zSetWordOption(m_SearchOptions, parsed.sOption, parsed.bOn)) {
            // Drops the cell text read earlier, so that the cell menu no longer offers it once the
            // spreadsheet is switched off.
            if (parsed.sOption == L"ExcelOn" && !parsed.bOn)
                m_sExcelValue.clear();
            // The shortest countdown, so the poll rebuilds with the new option. An unknown option
            // name leaves the countdown alone.
            m_nRefreshCountdown = 1;
        }
        return true;
    case zsWordLink::SECTION: {
        // Only an entry of that section window's own section: a side document's node is not one.
        if (!host.SectionHasEntry(parsed.nSection, parsed.nNodeId))
            return false;
        bool handled = host.SectionLink(parsed.nSection, kScheme + std::wstring(L"L:") + std::to_wstring(parsed.nNodeId));
        if (!parsed.sRest.empty())
            handled = host.SectionLink(parsed.nSection, parsed.sRest);
        if (handled)
            host.RaiseFrame();
        return handled;
    }
    }
    return false;
}

bool zcWordWindowState::DoPseudoToolbarCommand(zeWordCommand command, zcWordWindowHost& host)
{
    switch (command) {
    case WORDCMD_F3: host.F3Search(m_sWordText); return true;
    case WORDCMD_F6: host.F6Search(m_sWordText); return true;
    case WORDCMD_MDM: host.OpenMultiDocumentManager(); return true;
    case WORDCMD_CELL_MENU: TextMenu(m_sExcelValue, host); return true;
    case WORDCMD_WORD_MENU: TextMenu(m_sWordText, host); return true;
    // Listed instead of a default case, so a compiler can warn when a new command is not handled
    // here.
    case WORDCMD_NONE: break;
    }
    return false;
}

bool zcWordWindowState::GenericCommand(const std::string& sub, const std::vector<std::wstring>& args,
                                       zcWordWindowHost& host)
{
    if (sub != "inserttext" || args.empty())
        return false;
    std::wstring reason;
    // The return value tells that the command was recognised, not that the text went in: a failed
    // insertion is reported to the user and still gives true. Arguments after the first are
    // ignored.
    if (!host.InsertIntoWordProcessor(args[0], reason))
        host.Tell(L"Inserting into a word processor is not available: " + reason);
    return true;
}
