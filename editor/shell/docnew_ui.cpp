// File > New: the new-document dialog and building the new document.
#include "editor/shell/framewindow_ui.h"

#include <filesystem>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/stresstest/newdictionary.h"
#include "Shared/stresstest/stresstests.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/newdocument.h"
#include "editor/shell/placeholders.h"
#include "editor/shell/programinfo.h"
#include "editor/structure/docproperties_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace fs = std::filesystem;

namespace {

std::wstring TemplateFolder()
{
    return (fs::path(g_sDataPath) / "Templates").wstring();
}

}  // namespace

void CFrameWindow::OnFileNew(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFileNew");
    zcDebugInfo scope("OnFileNew");
    moLog("FRM: OnFileNew");
    DoFileNew();
}

// Closes the current document first and builds the new one afterwards, so a cancelled dialog or a
// failed build leaves no document open, not the previous one.
void CFrameWindow::DoFileNew()
{
    // Lives until the method returns and therefore covers both the closing and the building.
    zcBackgroundProcessingLocker locker;
    // Tested before the close: closing the document in the middle of a load would pull it away
    // from under that load.
    if (g_bInRequestLoad) {
        moLog("Abandoning DoFileNew as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    if (!TryCloseCurrentDocument())
        return;
    // In the reader the command ends here, with the current document closed and no new one made.
    if (!zIsReader())
        NewDocument();
}

// Returns true once the document is built and announced; false when the dialog is cancelled or the
// build fails.
bool CFrameWindow::NewDocument()
{
    // Decided before the settings are prepared, as the stress tester makes its own dictionary and
    // must not meet the dialog.
    if (zStressTestsRunning())
        return NewStressTestDocument();
    zsNewDocumentSettings settings = zDefaultNewDocumentSettings(TemplateFolder());
    if (!zNoUserInteraction()) {
        moLog("new:dialog");
        CDlgDocumentProperties dlg(nullptr, zTranslate("PROPERTIES_NEW_TITLE"), this);
        const int answer = dlg.ShowModal();
        moLog("new:dialog done");
        if (answer != wxID_OK)
            return false;
        // Replaces the defaults as a whole. An unattended run skips the dialog and keeps the
        // defaults.
        settings = zNewDocumentSettingsFrom(dlg.GetValues());
    }
    moLog("new:createdoc");
    // Created after the dialog is accepted, so that cancelling leaves nothing to clean up.
    zcDocument* doc = Create_Doc(L"Zedra");
    moLog("new:createdoc done");
    moLog(settings.sTemplatePath.empty() ? "new:createdefaultdtd" : "new:dtd");
    std::wstring error;
    if (!zBuildNewDocument(doc, settings, g_sAppName, error)) {
        moLogError(L"New document: %ls", error.c_str());
        zMessageBox(zTranslate("DOC_NEW_DTD_TEMPLATE_FAILED"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        // Create_Doc has already made the half-built document current, so it has to be closed
        // again before leaving.
        ClosePartialDoc(false, g_pDoc);
        return false;
    }
    if (zApp()->GetDoc())
        OnDocumentLoaded();
    // Loading gives a structure without xml:lang its attribute; the codes chosen go into it.
    if (zcDictionary* dict = doc->GetDictionary()) {
        bool set = false;
        // Two codes were chosen, so at most two languages are visited: index 0 takes the primary
        // code, index 1 the target code. Further languages keep what they have.
        for (int i = 0; i < dict->GetNumLanguages() && i < 2; ++i) {
            const std::wstring& code = i == 0 ? settings.primary.sCode : settings.target.sCode;
            // An empty code or one already in place changes nothing, so the document is not marked
            // dirty without need. zSetXMLLang stands left of the || on purpose: the other way
            // round, a success for the first language would skip the call for the second.
            if (!code.empty() && zGetXMLLang(dict->GetLanguage(i)) != code)
                set = zSetXMLLang(dict->GetLanguage(i), code) || set;
        }
        if (set)
            doc->SetDirty();
    }
    // Sent after the language codes are in, so those who react to it see the finished document.
    OnDocumentChanged(g_pDoc);
    moLog(L"New document: %ls", settings.sTemplatePath.empty() ? L"default structure" : settings.sTemplatePath.c_str());
    return true;
}

// Counterpart of NewDocument that asks nobody: the stress tester fills the dictionary, then its
// account logs on. On either failure the document is closed again and false is returned.
bool CFrameWindow::NewStressTestDocument()
{
    moLog("new:stresstest");
    zcDocument* doc = Create_Doc(L"Zedra");
    if (!doc || !zStressTestSetupNewDictionary(doc)) {
        moLogError("New document: the stress tester's dictionary could not be made");
        // This branch also serves a failed Create_Doc, where there is no document to close.
        if (doc)
            ClosePartialDoc(false, doc);
        m_bLoadingDatasource = false;
        return false;
    }
    if (zApp()->GetDoc())
        OnDocumentLoaded();
    // The tester's dictionary has user management on half of the time: its test account logs on.
    if (!zDoDocumentAuthentication(doc, wxString(), wxString())) {
        zcDebugInfo scope("ClosePartialDoc");
        moLog("New document: the stress tester's account could not log on");
        // The document has already been announced as loaded by now, so a refused logon must close
        // it and then refresh the data source name shown for it.
        ClosePartialDoc(false, doc);
        UpdateDatasourceName();
        m_bLoadingDatasource = false;
        return false;
    }
    OnDocumentChanged(g_pDoc);
    moLog("New document: the stress tester's dictionary");
    return true;
}
