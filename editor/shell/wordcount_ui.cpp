// The frame's word-count commands: count, then show the report in the popup window.
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/progressdialog_ui.h"
#include "editor/shell/wordcount.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace {
void ShowWordCountPage(const std::string& html)
{
    // The builders deliver UTF-8, so the page is turned back into a wide string for the popup.
    zShowPopupHTML(nullptr, wxT("Word count"), zFromUTF8(html));
}
}  // namespace

namespace {
/// The section window that shows `section`, or null.
CSectionWindow* WindowOfSection(zcNode* section)
{
    // The loop ends at the first null, which zGetWindowOfKind gives once n passes the last window
    // of the kind. The cast is tested as well, so a kind 0 window of another class is passed over.
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
        if (auto* sw = dynamic_cast<CSectionWindow*>(window); sw && sw->GetSectionNode() == section)
            return sw;
    return nullptr;
}
}  // namespace

void CFrameWindow::OnToolsWordCount(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsWordCount");
    zcDebugInfo scope("WordCount");
    zcDocument* doc = g_pDoc;
    if (!doc)
        return;
    // Loading comes before the read lock below, since loads take the document's write lock. Any
    // answer other than 1 ends the command without a report.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return;
    EnsureNotInExpandedView();
    wxBusyCursor busy;
    std::vector<zsWordCount> scopes;
    {
        // Covers both the tree walk and the formatting callback, which runs inside
        // zCountDocumentWords on this thread.
        zcDocumentReadLock lock(doc);
        // The formatted words of a section are counted through its window, as its preview shows
        // the entries.
        auto formatted = [this](zcLanguage* section, uint64_t& words) {
            CSectionWindow* window = WindowOfSection(section);
            // True here means "nothing to add": the section keeps 0 formatted words and the count
            // goes on, whereas false would end the whole report.
            if (!window || !window->IsLanguageSection())
                return true;
            zcProgressDialog progress(this, std::wstring(), std::wstring(), 0);
            // The result is kept in a variable so that the progress display is closed after a
            // cancel as well as after a full count.
            const bool done = zCountFormattedWords(
                section, [window](zcEntry* entry) { return window->GetEntryAsText(entry); }, &progress,
                zTranslate("GENERIC_PLEASEWAIT"), words);
            progress.Done();
            return done;
        };
        // Reached with false after a cancel or for a document without a dictionary; in both cases
        // no page is shown.
        if (!zCountDocumentWords(doc, formatted, scopes))
            return;
    }
    ShowWordCountPage(zBuildWordCountReport(zWordCountPageHead(), scopes));
}

void CFrameWindow::DoWordCountToolTagged()
{
    zcDebugInfo scope("CFrameWindow::DoWordCountToolTagged");
    zcLog::LogStr("CFrameWindow::DoWordCountToolTagged");
    zLogUsage("cmd,WordCountTagged");
    if (!g_pDoc)
        return;
    wxBusyCursor busy;
    std::vector<std::vector<zsTaggedWordCountRow>> sections;
    // Goes by windows, not by the dictionary's sections, because the tags belong to the windows;
    // the tables therefore follow the window order.
    for (unsigned n = 0; CZDWindow* w = zGetWindowOfKind(n, 0); ++n)
    {
        auto* window = dynamic_cast<CSectionWindow*>(w);
        if (!window || !window->IsLanguageSection())
            continue;
        std::set<uint32_t> ids;
        window->AddTaggedIDsToSet(ids);
        // A section without tagged entries gets neither a progress display nor a table. If no
        // section has any, the page still opens with its heading alone.
        if (ids.empty())
            continue;
        std::vector<zsTaggedWordCountRow> rows;
        zcProgressDialog progress(this, std::wstring(), std::wstring(), 0);
        // The loads take the document's write lock: only the texts are read under its read lock.
        const bool done = zCollectTaggedWordCounts(
            static_cast<zcLanguage*>(window->GetSectionNode()), ids,
            [window](zcEntry* entry) {
                // Held for one entry's text at a time and released when the lambda returns.
                zcDocumentReadLock lock(window->GetDocument());
                return window->GetEntryAsText(entry);
            },
            [](zcEntry* entry) { return zRequestLoadSafe(entry); }, &progress, zTranslate("GENERIC_PLEASEWAIT"),
            rows);
        progress.Done();
        // A cancel in one section drops the tables already collected for the earlier ones too.
        if (!done)
            return;
        sections.push_back(std::move(rows));
    }
    ShowWordCountPage(zBuildTaggedWordCountReport(zWordCountPageHead(), sections,
                                                  g_LocEngine.FindTranslation("STATISTICS_TOTAL")));
}
