// The main frame's Dictionary menu: document properties, structure editing and its gate, the
// structure file, the document lock, user accounts and statistics, alphabet ruler data and the
// full reversal. Dialogs that belong to areas not built yet end in the frame's "not available"
// handler after their guards.
#include "editor/shell/framewindow_ui.h"


#include <algorithm>
#include <wx/menu.h>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/control/structureopener.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/dictionarymenu.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/fullreversalhook_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/server/useraccounts_ui.h"
#include "editor/server/userstats_ui.h"
#include "editor/structure/docproperties_ui.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/reftypes_ui.h"
#include "editor/structure/sortingconfig_ui.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/model/dtd.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "platform/filedialogs_ui.h"

namespace {

/// A save dialog as the Dictionary menu's files use it; empty when cancelled or nobody can be
/// asked.
std::wstring AskOutputFile(wxWindow* parent, const std::wstring& defaultName, const wxString& filter)
{
    if (zNoUserInteraction())
        return std::wstring();
    std::wstring name = defaultName;
    zMakeValidFilename(name);
    return zDlgFileSave(wxString(filter).ToStdWstring(), {}, name, wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).ToStdWstring(),
                        parent);
}

}  // namespace

// Runs the properties dialog modally and then applies its result in steps: the document values,
// the edited properties, and last the refresh of whatever shows them. The refresh must stay last,
// since it reads what the earlier steps wrote.
void CFrameWindow::OnDictionaryProperties(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnDictionaryProperties");
    zcDebugInfo trace("Prop");
    if (!g_pDoc)
        return;
    CloseOpenDialogs();
    zcDocument* doc = g_pDoc;
    zcDictionary* dict = doc->GetDictionary();
    if (!dict || zNoUserInteraction())
        return;
    // Without the structure right (or in the reader, whose edit gate is closed) the values show
    // read-only and OK applies nothing.
    const bool mayEdit = zUserHasPrivilege(100, doc) && !zIsEditGateClosed();
    CDlgDocumentProperties dlg(dict, zTranslate("PROPERTIES_TITLE"), this, !mayEdit);
    // Events go on being handled while the dialog is open, so the current document may have
    // changed by the time it returns. The values are applied only if it is still the document the
    // dialog was opened for.
    if (dlg.ShowModal() != wxID_OK || !mayEdit || g_pDoc != doc)
        return;
    const zsDocumentProperties& values = dlg.GetValues();
    bool convert = false;
    // Answering No does not abandon the edit: `convert` stays false and the other values are still
    // applied.
    if (zWouldConvertToBilingual(dict, values))
        convert = zMessageBox("Are you absolutely sure that you want to convert this to a bilingual database? (This "
                              "cannot easily be undone - make sure you back up your data first.)",
                              zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                              this) == wxYES;
    const bool sectionAdded = zApplyDocumentProperties(doc, values, convert);
    // The write lock spans just the copy and its notification and is released before the windows
    // are refreshed. Without edited properties the document keeps its own.
    if (zcProperties* edited = dlg.GetEditedProperties(); edited && doc->GetProperties()) {
        zcDocumentWriteLock lock(doc);
        *doc->GetProperties() = *edited;
        doc->PropertiesModified();
    }
    // Comes before the loop over the section windows below, which fetches its list anew and so
    // works on the state after this update.
    if (sectionAdded)
        OnSectionsChanged();
    // The friendly names are among the properties.
    if (CController* controller = zGetController())
        if (CDocController* dc = controller->GetDocController(doc))
            dc->RebuildDocInfo();
    UpdateTabTitles();
    for (CSectionWindow* window : GetSectionWindowList())
        window->OnPropertiesEdited();
}

// Tests run from cheap to costly: the privilege, then the state that can be read without loading,
// then the warning to the user, and last the full load. The refusal test runs twice, because the
// load result is known only after the load.
void CFrameWindow::OnDictionaryCustomiseDTD(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnDictionaryCustomiseDTD");
    zcDebugInfo trace("CustDTD");
    // The assert macros yield true when their condition fails, so the branch is the way out for a
    // missing document.
    if (ZSOFTASSERT(g_pDoc != nullptr, "GetDoc()!=NULL"))
        return;
    if (!zUserCanEditDTD(g_pDoc)) {
        ShowDocumentMessage(zTranslate("STRUCTURE_NO_PRIVILEGE"), "MESSAGETITLE_INFO", wxICON_INFORMATION);
        return;
    }
    zcIO* io = zApp()->GetCurrentIO();
    zsStructureEditState state;
    state.nUnsavedDeletions = g_pDoc->GetNumDeleted();
    state.bHasDriver = io != nullptr;
    // Without a driver the lock counts as held, so that the refusal test sees the missing driver
    // as the problem and not a lost lock.
    state.bDriverHoldsLock = io ? io->CheckDocLock() : true;
    zeStructureEditRefusal refusal = zStructureEditRefusal(state);
    if (refusal != zeStructureEditRefusal::None) {
        ShowDocumentMessage(zStructureEditRefusalText(refusal), "MESSAGETITLE_INFO", wxICON_INFORMATION);
        return;
    }
    // The reader's dialog changes nothing: there is nothing to warn about.
    if (!zNoUserInteraction() && zMayEditStructure(g_pDoc)) {
        zcOptions* options = zGetOptions();
        // Registers the option with the default "0" before the message box below is given the same
        // path and name.
        if (options)
            options->AddProperty(0, L"/UserInterface", L"DontShowDTDEditorOpenWarning", L"0",
                                 L"Don't show warning every time");
        // Anything but Yes ends the command before the full load starts, and No is the preselected
        // button.
        if (zMessageBoxDontShowAgain(options, L"/UserInterface", L"DontShowDTDEditorOpenWarning",
                                     zTranslate("DTD_EDIT_WARNING"), zTranslate("MESSAGETITLE_CONFIRM"),
                                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
            return;
    }
    // Structure changes are refused unless every entry is in memory: a change applied to a
    // partly loaded document could lose data in the entries that are not.
    state.nFullLoadResult = zRequestLoadAll(nullptr, true, nullptr, nullptr);
    // Same test as above on the same state, now with nFullLoadResult filled in. The other fields
    // keep the values read before the warning was shown.
    refusal = zStructureEditRefusal(state);
    if (refusal != zeStructureEditRefusal::None) {
        zMessageBox(zStructureEditRefusalText(refusal), zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION);
        return;
    }
    // False from the opener ends in the frame's "not available" handler, so the command does not
    // end without an answer.
    if (!zOpenStructureDialog(g_pDoc, 0, nullptr))
        OnCommandNotAvailable(event);
}

// Opens a modeless window, unlike the sorting and user dialogs further down. The lock, the full
// load and the structure right are checked on each call, even when the window already exists and
// is merely brought to the front.
void CFrameWindow::OnDictionaryRefTypes(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnDictionaryRefTypes");
#ifdef ZD_READER
    // The reader changes no structure: it has no cross-reference types window.
    OnCommandNotAvailable(event);
    return;
#else
    (void)event;
#endif
    if (ZASSERT(g_pDoc))
        return;
    zcIO* io = zApp()->GetCurrentIO();
    // A null driver passes this test; the refusal is for a driver that reports the lock as not
    // held.
    if (io && !io->CheckDocLock()) {
        zMessageBox(zStructureEditRefusalText(zeStructureEditRefusal::NotLocked), zTranslate("MESSAGETITLE_INFO"),
                    wxOK | wxICON_INFORMATION, this);
        return;
    }
    // 1 is the one result taken as a complete load. Any other ends the command without a message
    // from here.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return;
    if (!zUserHasPrivilege(100, g_pDoc) || zIsEditGateClosed()) {
        zMessageBox(zTranslate("STRUCTURE_NO_PRIVILEGE"), zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION,
                    this);
        return;
    }
    // Built on first use and kept in the member, so later calls raise the same window. The size is
    // two thirds of the frame with a floor: a 1200 by 600 frame gives 800 by 440, as 600 * 2 / 3 =
    // 400 is under the minimum height.
    if (!m_pXRefTypesWindow) {
        const wxSize frame = GetSize();
        m_pXRefTypesWindow = new CDlgRefTypes(g_pDoc, this, wxSize(std::max(700, frame.x * 2 / 3),
                                                                   std::max(440, frame.y * 2 / 3)));
    }
    m_pXRefTypesWindow->Show();
    m_pXRefTypesWindow->Raise();
}

void CFrameWindow::OnDictionarySaveDTD(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnDictionarySaveDTD");
    // Both the document and its DTD are needed, and the order of the && keeps GetDTD from being
    // called on a null document.
    if (ZASSERT(g_pDoc && g_pDoc->GetDTD()))
        return;
    const std::wstring path =
        AskOutputFile(this, L"DTD.zddtd", zTranslate("FILETYPE_ZEDRA_DTD") + L" (*.zddtd)|*.zddtd");
    if (path.empty())
        return;
    // The detailed reason goes to the log, while the user gets the general "could not save" text.
    std::wstring error;
    if (!zWriteStructureFile(g_pDoc, path, &error)) {
        moLog(L"OnDictionarySaveDTD: %ls", error.c_str());
        zMessageBox(zTranslate("FILE_COULD_NOT_SAVE"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    }
}

// Toggles the document lock according to what the driver reports now, not according to the menu
// item's check mark.
void CFrameWindow::OnDictionaryLock(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnDictionaryLock");
    zcDebugInfo trace("DLock");
    zcIO* io = zApp()->GetCurrentIO();
    if (!g_pDoc || !io)
        return;
    if (io->CheckDocLock()) {
        // Unsaved changes have to be saved before the lock is given up. If the user declines, the
        // save fails or nobody can be asked, the command ends with the lock still held.
        if (g_pDoc->IsDirty()) {
            if (zNoUserInteraction())
                return;
            if (zMessageBox(zTranslate("DOC_UNSAVED_CHANGES"), zTranslate("MESSAGETITLE_CONFIRM"),
                            wxYES_NO | wxICON_QUESTION, this) != wxYES ||
                !Save())
                return;
        }
        io->RequestDocUnlock();
    } else {
        io->RequestDocLock();
    }
    // The requests above return nothing that is looked at here, so the check mark is taken from
    // the driver's state afterwards. A request that was not granted thus leaves the mark showing
    // the real state.
    if (wxMenuBar* bar = GetMenuBar())
        if (wxMenuItem* item = bar->FindItem(ID_DICT_LOCK); item && item->IsCheckable())
            item->Check(io->CheckDocLock());
    // Triggered after either request, whether or not the lock state changed.
    Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

// Writes one file per section and asks for each name separately. The sections are independent:
// files already written stay when a later one is cancelled or fails.
void CFrameWindow::OnDictionarySaveRulerData(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnDictionarySaveRulerData");
    moLog("OnDictionarySaveRulerData");
    if (!g_pDoc || !g_pDoc->GetDictionary())
        return;
    // Counting a partly loaded document would give wrong figures, so nothing is written unless the
    // load is complete.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return;
    zcDictionary* dict = g_pDoc->GetDictionary();
    const int sections = dict->GetNumLanguages();
    for (int i = 0; i < sections; ++i) {
        zcLanguage* lang = dict->GetLanguage(i);
        // Filters belong to sections, so one file may be filtered and the next not. A null filter
        // counts every entry and leaves the filter suffix out of the file name.
        zcFilter* filter = g_pDoc->GetCurrentFilter((unsigned)i);
        if (filter)
            moLog("Using filter.");
        int counted = 0;
        const auto counts = zRulerCounts(lang, filter, counted);
        // A section that is null or has no name gets an empty language, which leaves empty
        // brackets in the proposed name.
        const std::wstring language = lang && lang->GetName() ? lang->GetName() : L"";
        const std::wstring name = zRulerDefaultFileName(zTranslate("RULER_SAVEDATA_DEFAULT_FILENAME"), language, i + 1,
                                                        sections, filter != nullptr);
        const wxString fileFilter = zTranslate("FILETYPE_CSV") + " (*.csv)|*.csv|" + zTranslate("FILETYPE_TEXT") +
                                    " (*.txt)|*.txt|" + zTranslate("FILETYPE_ALL") + " (*.*)|*.*";
        const std::wstring path = AskOutputFile(this, name, fileFilter);
        // Cancelling one save dialog ends the whole command; the remaining sections are not
        // offered.
        if (path.empty())
            return;
        // A failed write is reported and the loop goes on with the next section, unlike a
        // cancelled dialog.
        if (!zWriteFileAtomic(path, zRulerCSV(counts, counted)))
            zMessageBox(zTranslate("FILE_COULD_NOT_SAVE"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    }
}

// Checks rights, load and selection, asks the user, then hands the work to the registered hook and
// reports its counts. The reversal itself is not done here: this method only guards it and builds
// the summary.
void CFrameWindow::OnDictionaryFullReversal(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnDictionaryFullReversal");
    zcDebugInfo trace("FullRev");
    if (!g_pDoc || !zUserCanEditEntries() || !zUserCanAddEntries())
        return;
    // The || makes the load run first, so the selected section window is looked up after it, in
    // the state the load left behind.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1 || !GetSelectedSectionWindow())
        return;
    zcNode* language = GetCurrentLanguage();
    // GetCurrentLanguage returns a plain node. This class test is what makes the casts to
    // zcLanguage below valid, so it must stay ahead of them.
    if (!language || !language->IsKindOfClass(NODE_SECTION)) {
        moLogVisibleWarning("Full reversal not applicable in generic-XML mode");
        return;
    }
    if (zNoUserInteraction())
        return;
    const wchar_t* languageName = static_cast<zcLanguage*>(language)->GetName();
    const wxString name = languageName ? languageName : L"";
    wxString question = zTranslate("FULLREVERSAL_WARNING");
    // Replaces the first "%s" as text instead of using the question as a format string, so a
    // percent sign in a language name does no harm.
    question.Replace("%s", name, false);
    if (zMessageBox(question, zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) !=
        wxYES)
        return;
    // Looked up on each run. Without a registered function the command counts as not available,
    // which the user learns after confirming.
    const zsFullReversalHooks& hooks = zGetFullReversalHooks();
    if (!hooks.pfnRun) {
        OnCommandNotAvailable(event);
        return;
    }
    zsFullReversalCounts counts;
    // Must exist before the run starts and live until AppendTo below, since it gathers the
    // refusals that occur in between.
    zcCheckoutRefusals refusals;  // named in the summary, not a box per held target entry
    // False means there is nothing to report. A run that was cancelled part way but returns true
    // still gets its summary, with the cancelled note added from bCancelled.
    if (!hooks.pfnRun(this, static_cast<zcLanguage*>(language), counts))
        return;
    // The run marked the document and told the target section; a run that changed nothing is
    // reported too, so that a second run shows it found everything in place.
    wxString summary = wxString(zTranslate("FULLREVERSAL_SUMMARY")) + "\n\n" +
                       wxString(zTranslateWith("FULLREVERSAL_CREATED", std::to_wstring(counts.nCreated))) + "\n" +
                       wxString(zTranslateWith("FULLREVERSAL_ADDED", std::to_wstring(counts.nAdded)));
    if (counts.nSkipped > 0)
        summary += "\n\n" + wxString(zTranslateWith("FULLREVERSAL_SKIPPED", std::to_wstring(counts.nSkipped)));
    if (counts.bCancelled)
        summary += "\n\n" + wxString(zTranslate("FULLREVERSAL_CANCELLED"));
    // Appended last, so the refusals follow the counts and the notes.
    summary = refusals.AppendTo(summary.ToStdWstring());
    zMessageBox(summary, zTranslate("FULLREVERSAL_SUMMARY_TITLE"), wxOK | wxICON_INFORMATION, this);
}

// Checks the document and the structure right itself, because the dispatcher below calls it
// without any test of its own.
void CFrameWindow::OnDictionaryConfigureSorting()
{
    if (ZASSERT(g_pDoc))
        return;
    if (!zUserHasPrivilege(100, g_pDoc) || zIsEditGateClosed()) {
        zMessageBox(zTranslate("STRUCTURE_NO_PRIVILEGE"), zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION,
                    this);
        return;
    }
    if (zNoUserInteraction())
        return;
    const wxSize frame = GetSize();
    // Five sixths of the frame with a floor: a 900 by 500 frame gives 750 by 440, since 500 * 5 /
    // 6 = 416 is below the minimum.
    CDlgConfigureSorting dlg(this, g_pDoc, wxSize(std::max(620, frame.x * 5 / 6), std::max(440, frame.y * 5 / 6)));
    dlg.ShowModal();
}

void CFrameWindow::OnDictionaryUserManagement()
{
    if (ZASSERT(g_pDoc) || zNoUserInteraction())
        return;
    const wxSize frame = GetSize();
    CDlgUsers dlg(g_pDoc, this, wxSize(std::max(620, frame.x * 5 / 6), std::max(440, frame.y * 5 / 6)));
    dlg.ShowModal();
}

void CFrameWindow::OnDictionaryUserStats()
{
    if (ZASSERT(g_pDoc))
        return;
    // The load comes before the test for unattended runs, so such a run still loads all entries
    // and merely skips the dialog.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1 || zNoUserInteraction())
        return;
    const wxSize frame = GetSize();
    CDlgUserStats dlg(this, g_pDoc, wxSize(std::max(620, frame.x * 8 / 9), std::max(440, frame.y * 8 / 9)));
    dlg.ShowModal();
}

// Shared handler for several menu commands, told apart by their id. The three cases log their
// usage and call methods that do their own guarding; any other id falls through to the document
// check and the "not available" handler.
void CFrameWindow::OnDictionaryDialogCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_DICT_USERMANAGEMENT:
        zLogUsage("ui,CFrameWindow::OnDictionaryUserManagement");
        OnDictionaryUserManagement();
        return;
    case ID_DICT_SORTING:
        zLogUsage("ui,CFrameWindow::OnDictionaryConfigureSorting");
        OnDictionaryConfigureSorting();
        return;
    case ID_DICT_USERSTATISTICS:
        zLogUsage("ui,CFrameWindow::OnDictionaryUserStats");
        OnDictionaryUserStats();
        return;
    default:
        break;
    }
    if (ZASSERT(g_pDoc))
        return;
    OnCommandNotAvailable(event);
}
