// The View menu's web layout engine items: each stores its kind for the next start, checks itself
// and unchecks the other two, and tells the user that the change needs a restart. Views already
// open keep their kind.
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"

#include "Shared/htmlview/browserkind.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"

#include <wx/menu.h>

void CFrameWindow::OnViewHtmlProvider(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnViewHtmlProvider");
    int kind = zHTMLVIEW_WEBVIEW;
    if (event.GetId() == ID_VIEW_HTMLPROVIDER_WX)
        kind = zHTMLVIEW_SIMPLE;
    else if (event.GetId() == ID_VIEW_HTMLPROVIDER_IE)
        kind = zHTMLVIEW_FORMER_IE;
    if (!zStoreWebLayoutEngineSelection(kind))
        moLogError("The web layout engine choice could not be stored");
    if (wxMenuBar* bar = GetMenuBar())
        for (int id : {int(ID_VIEW_HTMLPROVIDER_WX), int(ID_VIEW_HTMLPROVIDER_WEBVIEW), int(ID_VIEW_HTMLPROVIDER_IE)})
            if (wxMenuItem* item = bar->FindItem(id); item && item->IsCheckable())
                item->Check(id == event.GetId());
    zMessageBox(g_LocEngine.FindTranslation("OPTIONS_CHANGE_MUST_RESTART"));
}
