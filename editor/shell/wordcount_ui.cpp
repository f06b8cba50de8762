// The frame's word-count commands: count, then show the report in the popup window.
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/wordcount.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace {
void ShowWordCountPage(const std::string& html)
{
    zShowPopupHTML(nullptr, wxT("Word count"), zFromUTF8(html));
}
}  // namespace

void CFrameWindow::OnToolsWordCount(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnToolsWordCount");
    zcDebugInfo scope("WordCount");
    zcDocument* doc = g_pDoc;
    if (!doc)
        return;
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return;
    EnsureNotInExpandedView();
    wxBusyCursor busy;
    std::vector<zsWordCount> scopes;
    {
        zcDocumentReadLock lock(doc);
        // The section windows do not format entries as text yet, so no formatted count is
        // offered: the report shows 0 for it.
        if (!zCountDocumentWords(doc, nullptr, scopes))
            return;
    }
    ShowWordCountPage(zBuildWordCountReport(zWordCountPlainHead(), scopes));
}

void CFrameWindow::DoWordCountToolTagged()
{
    zcDebugInfo scope("CFrameWindow::DoWordCountToolTagged");
    zcLog::LogStr("CFrameWindow::DoWordCountToolTagged");
    zLogUsage("cmd,WordCountTagged");
    if (!g_pDoc)
        return;
    wxBusyCursor busy;
    // Section windows keep no tagged entries yet: every section is skipped.
    const std::vector<std::vector<zsTaggedWordCountRow>> sections;
    ShowWordCountPage(zBuildTaggedWordCountReport(zWordCountPlainHead(), sections,
                                                  g_LocEngine.FindTranslation("STATISTICS_TOTAL")));
}
