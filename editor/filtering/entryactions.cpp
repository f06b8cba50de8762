#include "editor/filtering/entryactions.h"

#include <algorithm>
#include <cwctype>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "editor/filtering/snapshotdiff.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/highlight.h"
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

bool zcActionEntriesParserApplyActions::InitialConfigure(zcDocument*, zcProperties*)
{
    if (!m_pAnalyzer) {
        m_pHost->Tell(L"There are no parser rules loaded: run a parser search first.");
        return false;
    }
    std::wstring text = zTranslate("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\nApply parser-match-actions (if any)?";
    std::wstring scripts;
    for (const auto& [key, actions] : m_pAnalyzer->m_Actions)
        for (const zsParserAction& a : actions)
            if (zStrToLower(a.sName) == L"lua")
                scripts += L"\r\n" + key + L": " + (a.asParams.empty() ? std::wstring() : a.asParams[0]);
    if (!scripts.empty())
        text += L"\r\n\r\nThe rules run these Lua scripts (only when you trust this document):" + scripts;
    return m_pHost->Confirm(text, zTranslate("MESSAGETITLE_WARNING"));
}

void zcActionEntriesParserApplyActions::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned)
{
    m_nLastPasses = 0;
    if (!m_pAnalyzer || !entry || zIsEditGateClosed())
        return;
    std::vector<zsHighlight> highlights;
    if (!m_pAnalyzer->Pass(entry, &highlights))
        return;
    int passes = 0;
    while (passes < kMaxPasses) {
        ++passes;
        // Nodes an action deletes drop out of the set before their turn comes.
        zcNodeSet starts;
        for (const zsHighlight& h : highlights)
            starts.AddNode(h.node);
        for (zcNode* node : starts.Snapshot()) {
            if (starts.NodeNotInSet(node))
                continue;
            zsParseMatchInfo info;
            if (m_pAnalyzer->Parse(node, L"root", info))
                m_nChanged += m_pAnalyzer->ApplyActions(doc, info);
        }
        highlights.clear();
        if (!m_pAnalyzer->Pass(entry, &highlights))
            break;
    }
    m_nLastPasses = passes;
    if (passes > 20)
        moLogVisibleWarning("info: graph recursion-repeat safetycount:%d", passes);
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
