// Wiring of the frame's word-count, Tools, Help, interface-language and watch-folder commands:
// event subscriptions, the watch folders' use of the frame, and the windows these commands own.

#include "Shared/messages/messagebox.h"
#include "editor/formats/xmlimporter.h"
#include "editor/formats/xpressiveimporter_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/programinfo.h"
#include "editor/shell/watchfolders.h"
#include "editor/shell/toolshook.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"

void CFrameWindow::InitToolsConcern()
{
    if (m_bToolsConcernInit)
        return;
    m_bToolsConcernInit = true;
    Evt_InterfaceLanguageChanged.AddHandler(this, [this](zcEvent*, void*, void*) { UILangChanged(); });
    if (!zIsReader())
    {
        // The built-in tools are registered before the frame listens: the menu is built once
        // below, not again for each of them with every icon loaded anew.
        zRegisterToolPlugins();
        zsWatchFolderHooks& hooks = zGetWatchFolderManager()->m_Hooks;
        hooks.fnMerge = [this](const std::wstring& path) {
            // Nobody is there to answer the options dialog at every scan: the stored settings.
            zcUnattendedXMLImport unattended;
            return MergeDatasource(path, zStringToGUID(XMLIMPORTER_GUID), true);
        };
        hooks.fnSave = [this] { return Save(); };
        hooks.fnConfirm = [this](const zsWatchFolderSettings& s) {
            return zMessageBox(zWatchFolderConfirmText(s), g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                               wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
        };
    }
    auto plugins = [this](zcEvent*, void*, void*) { UpdateToolsPluginsMenu(); };
    Evt_PluginRegistered.AddHandler(this, plugins);
    Evt_PluginUnregistered.AddHandler(this, plugins);
    UpdateToolsPluginsMenu();
}

void CFrameWindow::DoneToolsConcern()
{
    if (!m_bToolsConcernInit)
        return;
    m_bToolsConcernInit = false;
    Evt_InterfaceLanguageChanged.RemoveHandler(this);
    Evt_PluginRegistered.RemoveHandler(this);
    Evt_PluginUnregistered.RemoveHandler(this);
    if (!zIsReader())
        zGetWatchFolderManager()->m_Hooks = zsWatchFolderHooks();
    zUnregisterToolPlugins();
    CloseToolsWindows();
}

void CFrameWindow::CloseToolsWindows()
{
    // The importer's window is a child of the frame: it goes before the frame does.
    Done_Xpressive();
    for (wxWindow** slot : {&m_pAboutWindow, &m_pHelpWindow, &m_pWordPanel})
        if (wxWindow* w = *slot)
        {
            *slot = nullptr;
            w->Destroy();
        }
}

void CFrameWindow::WatchFolderTick(int intervalMs)
{
    if (zIsReader() || m_bLoadingDatasource || intervalMs <= 0)
        return;
    WatchFolderManager_Update(zGetWatchFolderManager(), g_pDoc, (uint32_t)intervalMs);
}
