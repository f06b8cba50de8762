/*
 * Connects the start page's requests to the main frame. Requests that need the frame look it up
 * afresh through zGetFrame, and without one they do nothing or return an empty list. The backups
 * folder, posted commands, named-interface calls and help pages bypass the frame pointer and go to
 * free functions or the interface registry. The host keeps no state of its own, so a single shared
 * instance is enough.
 */
#include "editor/shell/startpagehost_ui.h"

#include "Shared/options/appoptions.h"
#include "editor/shell/backups.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/helplinks.h"
#include "quendle/base/globals.h"
#include "quendle/runtime/interface.h"

namespace {

class CFrameStartPageHost : public IStartPageHost
{
public:
    std::vector<std::wstring> GetRecentDocuments() override
    {
        CFrameWindow* frame = zGetFrame();
        return frame ? frame->GetMRU().m_aFiles : std::vector<std::wstring>();
    }
    std::wstring GetBackupsFolder() override { return zSettleBackupFolder(g_Options.m_sBackupFolder, g_sAppPath); }
    void OpenDocument(const std::wstring& entry, bool updateRecent) override
    {
        if (CFrameWindow* frame = zGetFrame())
            frame->OpenDocument(entry, false, updateRecent);
    }
    void OpenDataSource(const zGUID& guid) override
    {
        if (CFrameWindow* frame = zGetFrame())
            frame->DoFileOpen(guid);
    }
    void PostCommand(int id) override { zPostMenuCommand(id); }
    void CallNamedInterface(const std::string& name, const std::string& method) override
    {
        zcInterfaceRegistry::ICallMethodInNamedInterface0(name, method.c_str());
    }
    void Help(zeStartPageAction which) override
    {
        switch (which) {
        case SPA_HELP_USERGUIDE: zOnUserGuide(); break;
        case SPA_HELP_FAQ: zOnFAQ(); break;
        case SPA_HELP_VIDEOS: zOnHelpVideos(); break;
        case SPA_HELP_SUPPORT: zOnSupport(); break;
        // An action that has no help page here is ignored.
        default: break;
        }
    }
};

}  // namespace

IStartPageHost* zGetFrameStartPageHost()
{
    // Built on the first call and kept until the program ends, so callers must not delete it.
    static CFrameStartPageHost host;
    return &host;
}
