#include "editor/filtering/entryactions.h"

#include <algorithm>
#include <cwctype>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "editor/filtering/snapshotdiff.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

void zcActionEntriesTag::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    if (m_bUntag)
        m_pHost->Untag(entry);
    else
        m_pHost->Tag(entry);
    m_pHost->RefreshPreview();
    m_pHost->RequestRowsRedraw();
}

bool zcActionEntriesSaveTagset::InitialConfigure(zcDocument*, zcProperties*)
{
    m_sPath = m_pHost->AskSavePath(L"*.txt", L"Tagset.txt");
    return !m_sPath.empty();
}

bool zcActionEntriesSaveTagset::DoStuffPreAll(zcDocument*)
{
    m_sOut.clear();
    m_bOpen = !m_sPath.empty();
    return m_bOpen;
}

void zcActionEntriesSaveTagset::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    if (m_bOpen)
        m_sOut += std::to_string(entry->GetID()) + "\n";
}

void zcActionEntriesSaveTagset::DoStuffPostAll(zcDocument*)
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    if (!zWriteFileAtomic(m_sPath, m_sOut))
        m_pHost->Tell(L"The tag set could not be written to " + m_sPath);
}

void zcActionEntriesCreateSnapshot::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    if (!m_bClear) {
        m_pHost->CreateSnapshotOfEntry(entry);
        return;
    }
    if (zcSnapshots* store = m_pHost->GetSnapshotStore(); store && store->HaveSnapshot(entry->GetID()))
        store->ClearSnapshot(entry->GetID());
    m_pHost->RequestRowsRedraw();
}

void zcEntryListActionTagHaveDifferencesTxt::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    zcSnapshots* store = m_pHost->GetSnapshotStore();
    if (!store || !store->HaveSnapshot(entry->GetID()))
        return;
    if (!zSnapshotTextsDiffer(store->GetSnapshot(entry->GetID()), m_pHost->GenerateNodeHTML(entry)))
        return;
    m_pHost->Tag(entry);
    m_pHost->RequestRowsRedraw();
    if (m_pHost->GetSelectedNode() == entry)
        m_pHost->RefreshPreview();
}

void zcActionEntriesXMLRewrite::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned)
{
    if (!zRequestModify(entry, true)) {
        m_aFailed.push_back(entry->GetID());
        return;
    }
    const std::wstring before = entry->GenerateXMLChildren(true, true);
    std::wstring after = before;
    if (!Rewrite(after)) {
        m_aFailed.push_back(entry->GetID());
        return;
    }
    if (after == before && !ParseUnchanged())
        return;
    zcDocumentWriteLock lock(doc);
    if (!entry->ParseXML(after, doc, 0)) {
        m_aFailed.push_back(entry->GetID());
        return;
    }
    entry->SetChanged(true, false);
    zNodeModified(doc, entry, true, true);
    ++m_nChanged;
}

void zcActionEntriesXMLRewrite::DoStuffPostAll(zcDocument*)
{
    moLog(L"%ls: %d entries changed, %d left as they were", GetActionName().c_str(), m_nChanged,
          static_cast<int>(m_aFailed.size()));
    if (m_aFailed.empty())
        return;
    std::wstring ids;
    for (size_t i = 0; i < m_aFailed.size() && i < 200; ++i)
        ids += (i ? L", " : L"") + std::to_wstring(m_aFailed[i]);
    if (m_aFailed.size() > 200)
        ids += L", ...";
    m_pHost->Tell(GetActionName() + L": " + std::to_wstring(m_aFailed.size()) +
                  L" entries were left as they were (refused, or their new XML did not parse). Entry IDs: " + ids);
}

bool zcActionEntriesReparseXML::InitialConfigure(zcDocument*, zcProperties*)
{
    return m_pHost->Confirm(zTranslate("GENERIC_CONFIRM_DANGEROUS"), zTranslate("MESSAGETITLE_WARNING"));
}

bool zcActionEntriesXMLRegexReplace::InitialConfigure(zcDocument*, zcProperties*)
{
    zcDebugInfo scope("zcActionEntriesXMLRegexReplace::InitialConfigure");
    std::vector<std::pair<std::wstring, std::wstring>> fields = {
        {L"Search for regular expression", L""},
        {L"Replace with (you may use \\1 \\2 etc. for bracketed match substitutions)", L""},
    };
    if (!m_pHost->AskTexts(
            L"Enter options (Note it is recommended you use this command together with 'All With Diffs' snapshot "
            L"command afterwards to help check changes and check for errors, as well as using Compare/Merge against "
            L"the original to check what is changed and to check for errors; also be sure to try on a backup of your "
            L"data first as dry run)",
            L"Enter options", fields))
        return false;
    SetPattern(fields[0].second, fields[1].second);
    const std::wstring error = m_sPattern.empty() ? L"the pattern is empty" : zGetRegExError(m_sPattern);
    if (!error.empty()) {
        m_pHost->Tell(L"The regular expression cannot be used: " + error);
        return false;
    }
    return m_pHost->Confirm(zTranslate("GENERIC_CONFIRM_DANGEROUS") + L"\r\nReview settings:\r\n\r\n" +
                                L"Search for regular expression: " + m_sPattern + L"\r\nReplace with: " +
                                m_sReplacement,
                            zTranslate("MESSAGETITLE_WARNING"));
}

bool zcActionEntriesXMLRegexReplace::Rewrite(std::wstring& xml)
{
    if (!zGetRegExError(m_sPattern).empty())
        return false;
    zRegReplaceW(xml, m_sPattern, m_sReplacement, true);
    return true;
}

// ---- tag sets

std::set<moID> zParseTagset(const std::wstring& text)
{
    std::set<moID> ids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        zStrTrimL(line);
        line = line.substr(0, line.find(L'\t'));
        if (!line.empty())
            if (const moID id = zStringToID(line))
                ids.insert(id);
        start = end + 1;
    }
    return ids;
}

bool zReadTagsetFile(const std::wstring& path, std::set<moID>& ids)
{
    std::wstring text;
    if (!zLoadFileIntoString(path, text))
        return false;
    ids = zParseTagset(text);
    return true;
}

// ---- snapshot lines

bool zParseSnapshotLine(const std::wstring& line, moID& id, std::wstring& html)
{
    const size_t tab = line.find(L'\t');
    if (line.empty() || tab == std::wstring::npos)
        return false;
    id = zStringToID(line.substr(0, tab));
    html = line.substr(tab + 1);
    return id != 0;
}

namespace
{
std::wstring Lower(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

bool IsNameChar(wchar_t c)
{
    return std::iswalnum(c) || c == L'-' || c == L'_' || c == L':' || c == L'.';
}

std::wstring EscapeAttr(const std::wstring& v)
{
    std::wstring out;
    for (wchar_t c : v) {
        switch (c) {
        case L'"': out += L"&quot;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'&': out += L"&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

/// True for an address whose scheme runs something ("javascript:", "zedra:" and the like); blanks
/// and control characters inside the scheme are ignored as browsers do.
bool IsActiveAddress(const std::wstring& value)
{
    std::wstring scheme;
    for (wchar_t c : value) {
        if (c == L':')
            break;
        if (c <= L' ' || c == 0x7F)
            continue;
        scheme += static_cast<wchar_t>(std::towlower(c));
        if (scheme.size() > 16)
            return false;
    }
    if (value.find(L':') == std::wstring::npos)
        return false;
    // Character references could hide a scheme: any "&" before the colon counts as active.
    if (value.substr(0, value.find(L':')).find(L'&') != std::wstring::npos)
        return true;
    return scheme == L"javascript" || scheme == L"vbscript" || scheme == L"data" || scheme == L"zedra";
}
} // namespace

std::wstring zMakeHTMLInert(const std::wstring& html)
{
    std::wstring out;
    out.reserve(html.size());
    size_t p = 0;
    const size_t n = html.size();
    while (p < n) {
        const wchar_t c = html[p];
        if (c != L'<') {
            out += c == L'>' ? std::wstring(L"&gt;") : std::wstring(1, c);
            ++p;
            continue;
        }
        // Comments and declarations go whole.
        if (html.compare(p, 4, L"<!--") == 0) {
            const size_t end = html.find(L"-->", p + 4);
            p = end == std::wstring::npos ? n : end + 3;
            continue;
        }
        size_t q = p + 1;
        const bool closing = q < n && html[q] == L'/';
        if (closing)
            ++q;
        size_t nameStart = q;
        while (q < n && IsNameChar(html[q]))
            ++q;
        const std::wstring name = Lower(html.substr(nameStart, q - nameStart));
        if (name.empty() || !std::iswalpha(name[0])) {
            if (q < n && (html[q] == L'!' || html[q] == L'?')) {
                const size_t end = html.find(L'>', q);
                p = end == std::wstring::npos ? n : end + 1;
                continue;
            }
            out += L"&lt;";
            ++p;
            continue;
        }
        // The attributes, read with their quotes, up to the tag's end.
        std::vector<std::pair<std::wstring, std::wstring>> attrs;
        bool selfClosing = false;
        while (q < n && html[q] != L'>') {
            if (std::iswspace(html[q])) {
                ++q;
                continue;
            }
            if (html[q] == L'/') {
                selfClosing = true;
                ++q;
                continue;
            }
            size_t a = q;
            while (q < n && !std::iswspace(html[q]) && html[q] != L'=' && html[q] != L'>' && html[q] != L'/')
                ++q;
            std::wstring an = Lower(html.substr(a, q - a));
            if (an.empty()) {
                ++q;
                continue;
            }
            std::wstring value;
            size_t r = q;
            while (r < n && std::iswspace(html[r]))
                ++r;
            if (r < n && html[r] == L'=') {
                ++r;
                while (r < n && std::iswspace(html[r]))
                    ++r;
                if (r < n && (html[r] == L'"' || html[r] == L'\'')) {
                    const wchar_t quote = html[r];
                    const size_t end = html.find(quote, r + 1);
                    value = html.substr(r + 1, (end == std::wstring::npos ? n : end) - r - 1);
                    r = end == std::wstring::npos ? n : end + 1;
                } else {
                    const size_t v = r;
                    while (r < n && !std::iswspace(html[r]) && html[r] != L'>')
                        ++r;
                    value = html.substr(v, r - v);
                }
                q = r;
            }
            selfClosing = false;
            attrs.emplace_back(an, value);
        }
        p = q < n ? q + 1 : n;
        if (name == L"script" || name == L"style" || name == L"iframe" || name == L"object" || name == L"embed" ||
            name == L"base" || name == L"meta" || name == L"link") {
            if (!closing && !selfClosing && (name == L"script" || name == L"style" || name == L"iframe" ||
                                             name == L"object")) {
                // Everything up to the matching end tag goes too.
                const std::wstring lower = Lower(html.substr(p));
                const size_t end = lower.find(L"</" + name);
                if (end == std::wstring::npos) {
                    p = n;
                } else {
                    const size_t close = html.find(L'>', p + end);
                    p = close == std::wstring::npos ? n : close + 1;
                }
            }
            continue;
        }
        out += closing ? L"</" : L"<";
        out += name;
        if (!closing) {
            for (const auto& [an, value] : attrs) {
                if (an.rfind(L"on", 0) == 0 || an == L"style" || an == L"formaction" || an == L"srcdoc")
                    continue;
                if ((an == L"href" || an == L"src" || an == L"action" || an == L"xlink:href" || an == L"background" ||
                     an == L"poster" || an == L"data") &&
                    IsActiveAddress(value))
                    continue;
                if (!std::all_of(an.begin(), an.end(), IsNameChar))
                    continue;
                out += L" " + an + L"=\"" + EscapeAttr(value) + L"\"";
            }
            if (selfClosing)
                out += L" /";
        }
        out += L">";
    }
    return out;
}

zsSnapshotLoadResult zLoadSnapshotLines(const std::wstring& text, zcLanguage* section, zcSnapshots& store)
{
    zsSnapshotLoadResult result;
    int pauses = 0;
    for (; store.Paused(); ++pauses)
        store.Unpause();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        moID id = 0;
        std::wstring html;
        if (section && zParseSnapshotLine(line, id, html) && section->FindEntryByID(id) &&
            store.CreateSnapshot(id, zToUTF8(zMakeHTMLInert(html)), "html", "Original"))
            ++result.nLoaded;
        else
            ++result.nSkipped;
    }
    while (pauses-- > 0)
        store.Pause();
    return result;
}
