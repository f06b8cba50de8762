// The main frame's reactions to the open document changing: finishing a loaded document,
// building or emptying the frame's windows, and the closing steps.
#include "editor/shell/framewindow_ui.h"

#include <wx/config.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/options/options.h"
#include "Shared/recent/recent.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/docreactions.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/zdwindow_ui.h"
#ifndef ZD_READER
#include "editor/publishing/onlinesettings.h"
#endif
#include "platform/configstore.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"

namespace {

#ifdef ZD_READER
constexpr bool kReader = true;
#else
constexpr bool kReader = false;
#endif

#ifndef ZD_CUSTOMISED_DICTIONARY_TITLE
// A build can define the title itself. The text is a narrow literal read as UTF-8 where it is
// used, so a title with accents has to be encoded that way.
#define ZD_CUSTOMISED_DICTIONARY_TITLE ""
#endif

// Without options the answer is 0, for which zStartInExpandedView gives false.
int ExpandedViewDefault()
{
    zcOptions* options = zGetOptions();
    return options ? options->GetInt(L"/UserInterface", L"ExpandedViewDefault", 0) : 0;
}

}  // namespace

// Finishes a loaded document in a fixed order: type, termbase repair, properties, controller,
// consistency checks, customisation, and only then the event for everyone else.
void CFrameWindow::OnDocumentLoaded()
{
    zcDebugInfo trace("CFrameWindow::OnDocumentLoaded");
    m_bDocumentBeingCreated = false;
    // The macro yields true when its condition fails, so this leaves when there is no document.
    if (ZSOFTASSERT(g_pDoc != nullptr, "pDoc!=NULL"))
        return;
    zcDocument* doc = g_pDoc;
    zZedraApp()->SetIndexByAttribute(nullptr);
    doc->OnLoaded();

    const std::wstring type = zSettleDocumentType(doc);
    if (type == L"Terminology")
        for (const std::wstring& warning : zRepairTermbaseSpecials(doc))
            moLog(L"%ls", warning.c_str());

    // Has to come before the properties are read further down, and after the type is known, since
    // the type decides whether the dictionary rows are included.
    zDeclareDocumentProperties(doc, type == L"Zedra", kReader);
#ifndef ZD_READER
    zcOnlineExportController::InitDocumentProperties(doc->GetProperties(), doc);
#endif
    // Raised only while the document's controller handles the load, and lowered again before
    // TBCreate() runs below.
    m_bToolbarFollows = true;
    if (CController* controller = zGetController())
        if (CDocController* docController = controller->GetDocController(doc))
            docController->OnDocumentLoaded();
    m_bToolbarFollows = false;
    if (type == L"Zedra" && doc->GetProperties()->GetBool(L"Format", L"ReferencesDisplayChildren", false))
        zLogUsage("DocProperty,Format,ReferencesDisplayChildren,true");

    const zcIO* io = zApp()->GetCurrentIO();
    // A driver flagged as a network source counts as loading on demand. Without a driver or a
    // registry the document is checked as a complete one.
    const bool partial = io && g_pIORegistry && (g_pIORegistry->GetIOFlags(io->GetDatasourceType()) & IOFLAG_NETWORK);
    for (const std::wstring& warning : zConsistencyWarnings(doc, partial))
        moLogVisibleWarning(L"%ls", warning.c_str());
    zApplyOneDictionaryCustomisation(doc, wxString::FromUTF8(ZD_CUSTOMISED_DICTIONARY_TITLE).ToStdWstring());

    TBCreate();
    // Triggered last, so that listeners find the type, properties, repairs and customisation
    // already in place.
    Evt_DocumentLoaded.Trigger(this, doc);
}

void CFrameWindow::OnDocumentChanged(zcDocument* doc)
{
    zcDebugInfo trace("OnDocumentChanged");
    zcStopWatch watch;
    // A document without a root is treated like no document here: its section windows are removed.
    // The menus below still count it as open, because they are given only whether a document
    // exists.
    if (doc && zDocumentHasRoot(doc)) {
        CreateSectionWindows(doc);
        const int expanded = ExpandedViewDefault();
        // Read only for option 2, and stays false when there is no configuration or no settings
        // path for the data source.
        bool remembered = false;
        std::wstring path;
        if (expanded == 2 && g_pConfig && zGetPerDatasourceSettingsPath(path))
            g_pConfig->Read(wxString(path + L"/UserInterface/ExpandedView"), &remembered, false);
        if (zStartInExpandedView(expanded, remembered))
            zPostMenuCommand(ID_WINDOW_EXPANDED);
    } else {
        DeleteSectionWindows();
        Refresh();
    }
    moLog("Load time CREATE SECTION WINDOWS: %d ms", (int)watch.GetTime());
    UpdateMenuStates(doc != nullptr);
    UpdateDatasourceName();
    zcDebugInfo layout("CFrameWindow::RepositionWindows");
    RepositionWindows();
}

// Must run while the document and its driver still exist: it reads the document's properties and
// sections, and the settings path belongs to the data source. Both closing paths in the frame call
// it before Delete_IO and Delete_Doc.
void CFrameWindow::OnDocumentClosing(zcDocument* doc)
{
    zcDebugInfo trace("CFrameWindow::OnDocumentClosing");
    moLog("CFrameWindow::OnDocumentClosing");
    if (!doc)
        return;
    // The compare window's rows point into the closing document: it goes first, at once.
    if (m_pCompareWindow) {
        moLog("CFrameWindow::OnDocumentClosing: the compare window closes");
        wxWindow* compare = m_pCompareWindow;
        // Cleared before Destroy(), so that nothing reaches the dying window through the member.
        m_pCompareWindow = nullptr;
        compare->Destroy();
    }
    zClearEditEvents();

    const std::wstring script = doc->GetProperties()->GetString(L"Lua", L"OnDocumentClose", L"");
    if (!script.empty()) {
        zcDebugInfo luaTrace("LuaOnDocumentClose");
        // A change would be lost with the document: the hook reads only.
        zsScriptRun run;
        run.eKind = zeScriptRunKind::ReadOnly;
        run.sName = L"OnDocumentClose";
        run.sOperation = "the document closes";
        run.bInteractive = false;
        std::wstring output;
        zRunScript(run, [&](std::wstring& e) { return zLuaRunDocumentScriptFromString(doc, script, e, "main"); },
                   output);
    }

    std::wstring path;
    const bool havePath = g_pConfig && zGetPerDatasourceSettingsPath(path);
    zcDictionary* dict = doc->GetDictionary();
    // A document without a dictionary counts as having 0 sections, so no selected section is
    // written and false is remembered for the expanded view.
    const int sections = dict ? dict->GetNumLanguages() : 0;
    if (havePath && sections > 1) {
        // Sections are compared by pointer and stored by their index from 0. If none matches,
        // nothing is written and the earlier stored index stays.
        zcNode* selected = GetCurrentLanguage();
        for (int i = 0; i < sections; ++i)
            if (dict->GetLanguage(i) == selected) {
                g_pConfig->Write(wxString(path + L"/SelectedSection"), (long)i);
                break;
            }
    }
    // Written only under option 2, the one case in which OnDocumentChanged reads the same key
    // back.
    if (havePath && ExpandedViewDefault() == 2)
        g_pConfig->Write(wxString(path + L"/UserInterface/ExpandedView"),
                         zExpandedViewToRemember((int)zCountWindowsOfKind(0), sections));
}
