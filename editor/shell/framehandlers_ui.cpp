// The main frame's own Edit, View, Entry and Format commands: they record the command, find their
// target (the selected section window, the document, a setting) and hand over, or flip a setting
// and tell the views. Commands whose target is not part of this version say so to the user.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filefn.h>
#include <wx/menu.h>

#include <filesystem>

#include "Shared/fonts/fontevents.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/text/menulabel.h"
#include "Shared/tabs/tabs_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/programevents.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "editor/shell/frameinterface.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "platform/filedialogs_ui.h"

namespace
{
/// Puts `text` on the clipboard as plain text; nothing when the clipboard does not open.
void CopyText(const wxString& text)
{
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so nothing deletes it here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// Alternates description and pattern, separated by bars in the wxWidgets wildcard form: text files
// first, then all files. A translated description must therefore contain no bar.
wxString ColourSchemeFilter()
{
    return zTranslate("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + zTranslate("FILETYPE_ALL") + L" (*.*)|*.*";
}

/// A setting toggle of the Edit, View and Format menus.
struct zsSettingToggle
{
    int nID;
    const char* szUsage;
    // A pointer to member, so that one table row can name any bool field of COptions and one
    // handler can flip it.
    bool COptions::*pSetting;
    // When set, the options are saved right after the flip and before the event.
    bool bStore;
    zcEvent* pEvent;  ///< null: no event
};

// Finds the row by a linear search over the menu ids. The result points into a static table, so it
// stays valid after the return; an id without a row gives null.
const zsSettingToggle* FindToggle(int id)
{
    // The attribute colours raise the fonts event, the other rows the preview event. A repeated id
    // would never be reached, since the first match wins.
    static const zsSettingToggle toggles[] = {
        {ID_EDIT_SHOW_TAGGED, "ui,CFrameWindow::OnShowTagged", &COptions::m_bShowTagged, true, &Evt_PreviewOptionChanged},
        {ID_VIEW_FANOUTS, "ui,CFrameWindow::OnViewFanouts", &COptions::m_bShowFanouts, true, &Evt_PreviewOptionChanged},
        {ID_VIEW_ATTRIBUTECOLOURS, "ui,CFrameWindow::OnViewUseColoursInAttributesWindow",
         &COptions::m_bUseColoursInAttributesWindow, true, &Evt_OptionsFontsChanged},
        {ID_FORMAT_HIGHLIGHT_UNDEFINED_TES, "ui,CFrameWindow::OnFormatHighlightUndefinedTEs",
         &COptions::m_bHighlightUndefinedTES, true, &Evt_PreviewOptionChanged},
        {ID_FORMAT_HIGHLIGHT_UNDEFINED_EX, "ui,CFrameWindow::OnFormatHighlightUndefinedEx",
         &COptions::m_bHighlightUndefinedEX, true, &Evt_PreviewOptionChanged},
        {ID_FORMAT_HIGHLIGHT_DUPLICATES, "ui,CFrameWindow::OnFormatHighlightDuplicates",
         &COptions::m_bHighlightDuplicates, true, &Evt_PreviewOptionChanged},
        {ID_FORMAT_HIGHLIGHTSELECTED, "ui,CFrameWindow::OnFormatHighlightSelected", &COptions::m_bHighlightSelected,
         true, &Evt_PreviewOptionChanged},
        {ID_FORMAT_CLICKTOSELECT, "ui,CFrameWindow::OnFormatClickToSelect", &COptions::m_bClickToSelect, true,
         &Evt_PreviewOptionChanged},
        {ID_FORMAT_PREVIEWSELECTEDSUBTREE, "ui,CFrameWindow::OnFormatPreviewSelectedSubtree",
         &COptions::m_bPreviewSelectedSubtree, true, &Evt_PreviewOptionChanged},
        {ID_FORMAT_UNDERLINEHYPERLINKS, "ui,CFrameWindow::OnFormatUnderlineHyperlinks", &COptions::m_bUnderlineLinks,
         true, &Evt_PreviewOptionChanged},
    };
    for (const zsSettingToggle& toggle : toggles)
        if (toggle.nID == id)
            return &toggle;
    return nullptr;
}
}  // namespace

void CFrameWindow::OnEditFind(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnEditFind");
    zcDebugInfo scope("Find");
    OpenFindDialog(false);
}

void CFrameWindow::OnEditReplace(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnEditReplace");
    zcDebugInfo scope("Replace");
    OpenFindDialog(true);
}

void CFrameWindow::OnEditCopyArticleHTML(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnEditCopyArticleHTML");
    zcDebugInfo scope("CopyHTML");
    CSectionWindow* window = GetSelectedSectionWindow();
    if (!window || !window->GetSelectedEntry())
        return;
    std::string html;
    {
        // The lock covers only the conversion, which reads the document. The braces end it before
        // the clipboard is opened, as the copy needs nothing but the local string.
        zcDocumentReadLock lock(window->GetDocument());
        Entry2HTML(html, window->GetSelectedEntry(), window->GetFormatSettings(), nullptr, false, false, true,
                   nullptr);
    }
    // The HTML source as plain text, not an HTML clipboard format.
    CopyText(wxString(zFromUTF8(html)));
}

void CFrameWindow::OnNextTagged(wxCommandEvent&)
{
    if (CSectionWindow* window = GetSelectedSectionWindow())
        window->SelectNextTagged();
}

void CFrameWindow::OnViewToggleTree(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnViewToggleTree");
    // Applies to the section windows in general, not just the selected one. Enumeration ends at
    // the first null, and the cast passes over windows of another class.
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
        if (auto* section = dynamic_cast<CSectionWindow*>(window))
            section->ToggleTreeView();
}

// One handler serves all the toggles in the table: the event's id picks the row, and the row
// supplies the setting, the usage text and the event. The order is flip, menu mark, save, event,
// so listeners find the new value in place.
void CFrameWindow::OnSettingToggle(wxCommandEvent& event)
{
    const zsSettingToggle* toggle = FindToggle(event.GetId());
    if (!toggle)
        return;
    zLogUsage(toggle->szUsage);
    bool& setting = g_Options.*(toggle->pSetting);
    setting = !setting;
    // The mark is set from the setting and not inverted, so the two agree again even if they had
    // drifted apart.
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(toggle->nID); item && item->IsCheckable())
            item->Check(setting);
    if (toggle->bStore)
        SaveOptions();
    if (toggle->pEvent)
        toggle->pEvent->Trigger(this, nullptr);
}

void CFrameWindow::OnViewToggleFullscreen(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnViewToggleFullscreen");
    m_bFullscreen = !m_bFullscreen;
    ShowFullScreen(m_bFullscreen, wxFULLSCREEN_ALL);
    if (m_pTabs)
        m_pTabs->Move(0, 0);
    // The message is for entering full screen only and is skipped while user interaction is off.
    if (m_bFullscreen && !zNoUserInteraction())
    {
        zcOptions* options = zGetOptions();
        options->AddProperty(zTYPE_BOOL, L"/UserInterface", L"DontShowFullscreenWarning", L"0",
                             L"Don't show warning every time");
        zMessageBoxDontShowAgain(options, L"/UserInterface", L"DontShowFullscreenWarning",
                                 ProcessMessageBoxString(zTranslate("FULLSCREEN_MESSAGE")),
                                 zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
    }
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

// The limits are tested per direction, so at g_nZoomMax zooming in changes nothing and the early
// return below leaves out both event and status text. The same holds for the default command when
// the zoom is already at its default.
void CFrameWindow::OnViewZoom(wxCommandEvent& event)
{
    const int id = event.GetId();
    const int before = g_nZoom;
    if (id == ID_VIEW_ZOOMIN && g_nZoom < g_nZoomMax)
        ++g_nZoom;
    else if (id == ID_VIEW_ZOOMOUT && g_nZoom > g_nZoomMin)
        --g_nZoom;
    else if (id == ID_VIEW_ZOOMDEFAULT)
        g_nZoom = g_nZoomDefault;
    if (g_nZoom == before)
        return;
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
    // The status text shows the percentage asked for after the change, not the g_nZoom value
    // itself.
    SetStatusFieldText(wxString::Format("%d%%", zGetZoomLevelPercentage()), 0);
}

void CFrameWindow::OnFormatShowWhitespace(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFormatShowWhitespace");
    zcOptions* options = zGetOptions();
    // Read and written through the option store, unlike the COptions toggles above. A missing
    // value reads as false, so the first use turns whitespace on.
    options->SetBool(L"/Preview", L"ShowWhitespace", !options->GetBool(L"/Preview", L"ShowWhitespace", false));
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnFormatLoadColourScheme(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFormatLoadColourScheme");
    zcDocument* doc = g_pDoc;
    if (!doc)
        return;
    // Asked before the file dialog; No is the default button, and any answer but Yes leaves the
    // document's colours alone.
    if (zMessageBox(zTranslate("LOAD_COLOUR_SCHEME_WARNING"), zTranslate("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    const std::wstring folder = (std::filesystem::path(g_sDataPath) / "Colours").wstring();
    const std::wstring path = zDlgFileOpen(wxString(ColourSchemeFilter()).ToStdWstring(), folder, {}, {}, true, this);
    if (path.empty())
        return;
    if (!zLoadColours(doc, path))
    {
        zMessageBox(zTranslate("COLOUR_SCHEME_NOT_LOADED"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        return;
    }
    // The loaded colours are a change of the current set: marked for saving, the previews follow.
    zStyleSetsChanged(doc, true, false);
}

void CFrameWindow::OnFormatSaveColourScheme(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFormatSaveColourScheme");
    zcDocument* doc = g_pDoc;
    if (!doc)
        return;
    // The file dialog may change the process's working directory. It is remembered here and put
    // back before the path is tested, so cancelling restores it too.
    const wxString workingFolder = wxGetCwd();
    const std::wstring path = zDlgFileSave(wxString(ColourSchemeFilter()).ToStdWstring(), {}, L"Colours.txt",
                                           wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).ToStdWstring(), this);
    wxSetWorkingDirectory(workingFolder);
    if (path.empty())
        return;
    if (!zSaveColours(doc, path))
        zMessageBox(zTranslate("FILE_COULD_NOT_SAVE"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}

void CFrameWindow::OnFormatToggleStyleSet(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFormatToggleStyleSet");
    zcDocument* doc = g_pDoc;
    // With fewer than two sets there is nothing to switch to; the test also keeps the remainder
    // below from dividing by zero.
    if (!doc || doc->GetNumStyleSets() < 2)
        return;
    // Steps to the next set and wraps after the last: with 3 sets, 1 gives 2 and 2 gives (2 + 1) %
    // 3 = 0.
    doc->SetCurrentStyleSet(static_cast<int>((static_cast<unsigned>(doc->GetCurrentStyleSet()) + 1) %
                                             doc->GetNumStyleSets()));
    Evt_StylesChanged.Trigger(this, doc->GetCurrentStyles());
}

void CFrameWindow::OnFileCompare(wxCommandEvent& event)
{
    // Two menu commands share this handler. The id decides the flag, which selects the log texts
    // and is passed on to DoFileCompare.
    const bool formatted = event.GetId() == ID_FILE_COMPARE_TEXT;
    zLogUsage(formatted ? "ui,CFrameWindow::OnFileCompareOutputText" : "ui,CFrameWindow::OnFileCompare");
    zcDebugInfo scope(formatted ? "OnFileCompareOutputText" : "OnFileCompare");
    moLog(formatted ? "FRM: OnFileCompareOutputText" : "FRM: OnFileCompare");
    DoFileCompare(formatted);
}

void CFrameWindow::OnDictionaryStatistics(wxCommandEvent& event)
{
    // The id turns into the flag: true for the full statistics command, false for any other id.
    ShowStatistics(event.GetId() == ID_DICT_FULLSTATISTICS);
}

void CFrameWindow::OnDictionaryRulerTool(wxCommandEvent&)
{
    DoRulerTool();
}

void CFrameWindow::OnDictionaryErrorCheck(wxCommandEvent&)
{
    ErrorCheck();
}

void CFrameWindow::OnHelpAutoUpdate(wxCommandEvent&) {}
