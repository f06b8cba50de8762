// The section window's usage examples from corpus lines (one example, the corpus program's
// interchange text, the paste command) and its web and image searches for the selected entry.
#include <algorithm>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/section/corpusexamples.h"
#include "editor/section/entrywebsearch.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/frameinterface.h"
#include "platform/shellopen.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"

// Adds the example at the selected node, or at the entry when no node is selected, and marks the
// entry changed. Null covers an empty example as well as a refusal. The views are not updated
// here: the caller passes the changed entries to AnnounceExamples, so that a batch does it once.
zcNode* CSection::InsertExample(const std::wstring& example, const std::wstring& source)
{
    if (example.empty())
        return nullptr;
    zcNode* target = m_pSelectedNode ? m_pSelectedNode : m_pSelectedEntry;
    // The callback answers whether the entry may be changed; before a no, it lets the window
    // follow the state the entry turned out to have.
    const zsExampleResult r = zAddUsageExample(m_pDoc, target, example, source, zsExampleOptions::FromOptions(),
                                               [this](zcEntry* entry) {
                                                   zeChangedStatus status = CHANGEDSTATUS_NONE;
                                                   if (zRequestModify(entry, status, false, nullptr))
                                                       return true;
                                                   UpdateSectionUIIfEntryChanged(entry, status);
                                                   return false;
                                               });
    if (!r.pNode) {
        // Some refusals may have no text; those return null without a message.
        const std::wstring text = zExampleRefusalText(r.eRefusal, r.sElementName);
        if (!text.empty())
            zMessageBox(text, "Error", wxOK | wxICON_ERROR | wxCENTRE, nullptr);
        return nullptr;
    }
    // The post-edit sequence: the entry is stamped and marked changed, the document dirty.
    zcEntry* entry = zGetNodeEntry(r.pNode, true);
    // Held until the method returns, so the node's stamp, the entry's changed mark and the
    // document's dirty mark are all set under one lock.
    zcDocumentWriteLock lock(m_pDoc);
    zNodeModified(m_pDoc, r.pNode, true, true);
    if (entry)
        entry->SetChanged(true, true);
    m_pDoc->SetDirty();
    return r.pNode;
}

// List rows and listeners are served entry by entry, the panels once at the end. An entry listed
// twice would be announced twice, so callers pass it once.
void CSection::AnnounceExamples(const std::vector<zcEntry*>& entries)
{
    for (zcEntry* entry : entries) {
        m_pEntries->UpdateLemmaListOnEntryChange(entry);
        Evt_EntryChanged.Trigger(this, entry);
    }
    RefreshControls(true, false, true, true);
}

zcNode* CSection::AddExample(const std::wstring& example, const std::wstring& source)
{
    zcDebugInfo scope("CSection::AddExample");
    zcNode* node = InsertExample(example, source);
    if (!node)
        return nullptr;
    std::vector<zcEntry*> entries;
    if (zcEntry* entry = zGetNodeEntry(node, true))
        entries.push_back(entry);
    AnnounceExamples(entries);
    return node;
}

#ifndef ZD_READER
// Adds the sentences of an interchange text one after another at the current selection. Text that
// lacks the opening tag or is not well formed adds nothing and shows no message.
void CSection::AddExampleFromXML(const std::wstring& text)
{
    zcDebugInfo scope("CSection::AddExampleFromXML");
    zcLog::LogStr("CSection::AddExampleFromXML");
    // With 0 as its start position rfind can match only at the very beginning, so this is a prefix
    // test; even a leading space fails it.
    if (text.rfind(L"<zdCorpus>", 0) != 0)
        return;
    zcLog::LogStr("Parse");
    std::vector<zsCorpusSentence> sentences;
    size_t dropped = 0;
    const bool read = zReadCorpusInterchange(text, sentences, zMAX_CORPUS_SENTENCES_PER_CALL, &dropped);
    zcLog::LogStr(read ? "Parse: Done" : "Parse: not a well-formed example text");
    if (!read)
        return;
    // The total is what was kept plus what was dropped: if the limit were 200, a text of 230
    // sentences would log 230, from 200 kept and 30 dropped.
    moLog("NumSentences: %d", static_cast<int>(sentences.size() + dropped));
    if (dropped)
        moLogVisibleWarning("AddExampleFromXML: %d example(s) beyond the limit of %d per call were not added",
                            static_cast<int>(dropped), static_cast<int>(zMAX_CORPUS_SENTENCES_PER_CALL));
    // Every view follows once, after the last example: a call may carry hundreds of sentences.
    // The first refusal (no right, checked out elsewhere, no place for an example) ends the call
    // with its one message.
    std::vector<zcEntry*> changed;
    for (const zsCorpusSentence& s : sentences) {
        // Has to be skipped here, because InsertExample returns null for an empty example and the
        // loop would take that for a refusal and stop.
        if (s.sExample.empty())
            continue;
        moLog(L"Example: %ls", s.sExample.c_str());
        zcLog::LogStr("Add example");
        zcNode* node = InsertExample(s.sExample, s.sSource);
        if (!node)
            break;
        zcEntry* entry = zGetNodeEntry(node, true);
        // An entry is noted once, in the order of first change, so ten sentences added to one
        // entry lead to one announcement.
        if (entry && std::find(changed.begin(), changed.end(), entry) == changed.end())
            changed.push_back(entry);
    }
    if (!changed.empty())
        AnnounceExamples(changed);
}

// The text is copied and the clipboard closed before an example is added. If the clipboard cannot
// be opened or holds no Unicode text, text stays empty, fails the prefix test and leads to the
// message, or to silence when no user is there.
void CSection::PasteCorpusExamples()
{
    zcDebugContext context(L"zCMD_PASTE_ZDCORPUS_EXAMPLES");
    zcLog::LogStr("zCMD_PASTE_ZDCORPUS_EXAMPLES");
    zLogUsage("cmd,zCMD_PASTE_ZDCORPUS_EXAMPLES");
    std::wstring text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText().ToStdWstring();
        wxTheClipboard->Close();
    }
    if (text.rfind(L"<zdCorpus>", 0) == 0) {
        moLog(L"Clipboard: %ls", text.c_str());
        AddExampleFromXML(text);
    } else if (!zNoUserInteraction()) {
        zMessageBox("Clipboard data not found. This tool works in conjunction with the zdCorpus 'Copy Example "
                    "Sentence For Zedra' command.",
                    zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    }
}
#endif

namespace
{
// Searches for the text of the current list row, so it needs a selected entry and also a row
// within the list. An empty address is logged and nothing is opened.
void EntrySearch(CSection* section, zeEntryWebSearch kind)
{
    zcSectionEntries* entries = section->GetEntries();
    if (!section->GetSelectedEntry() || !entries)
        return;
    const int row = entries->GetCurrentEntryListIndex();
    if (row < 0 || static_cast<size_t>(row) >= entries->GetModel().GetCount())
        return;
    const std::wstring text = zEntryWebSearchText(section->GetDocument(), entries->GetModel().GetText(row));
    const std::wstring url = zEntryWebSearchURL(zEntryWebSearchTemplate(kind), text);
    if (url.empty()) {
        moLog("Entry web search: no usable address for the settings' template");
        return;
    }
    moLog(L"Entry web search: %ls", url.c_str());
    zShellExecuteW(url);
}
} // namespace

void CSection::EntryWebSearch()
{
    zcDebugInfo scope("CSection::EntryWebSearch");
    zcLog::LogStr("CSection::EntryWebSearch");
    EntrySearch(this, zeEntryWebSearch::Web);
}

void CSection::EntryWebImageSearch()
{
    zcDebugInfo scope("CSection::EntryWebImageSearch");
    zcLog::LogStr("CSection::EntryWebImageSearch");
    EntrySearch(this, zeEntryWebSearch::Image);
}
