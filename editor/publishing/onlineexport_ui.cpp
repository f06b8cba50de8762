/*
 * Puts the export's questions and messages on screen through one shared object, which callers
 * reach only as a zcOnlineExportUI. Answers come back as return values and hold up the export
 * until given. An upload is instead handed to a window and goes on after the call has returned.
 */
#include "editor/publishing/onlineexport_ui.h"

#include <wx/msgdlg.h>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/publishing/onlineexporter.h"
#include "editor/publishing/onlineupload.h"
#include "editor/publishing/queueprogress_ui.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

namespace {

class CWindowOnlineExportUI : public zcOnlineExportUI
{
public:
    // A missing application context counts as interactive; only an existing one with
    // no-user-interaction set turns the questions off.
    bool IsInteractive() const override { return !(zApp() && zApp()->GetNoUserInteraction()); }
    bool Confirm(const std::wstring& text) override
    {
        return zMessageBox(text, zTranslate("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) == wxYES;
    }
    bool AskPassword(std::wstring& password) override
    {
        std::vector<zsTextInputField> fields{zsTextInputField(L"Password", L"", true)};
        if (!zGetTextInputValuesFromUser(nullptr, fields, L"Enter publish password", L"Publish to Web"))
            return false;
        password = fields[0].m_strResult;
        return true;
    }
    // Joins the run's visible warnings (its settings log), shown in one box after the command.
    void ShowMessage(const std::wstring& text) override { moLogVisibleWarningStr(text); }
    // The upload runs on behind its modeless progress window, which reports its end.
    void Upload(std::unique_ptr<zcOnlineUpload> upload) override
    {
        // The window takes over ownership, so `upload` is empty from here on.
        auto* dlg = new CDlgQueueProgress(std::move(upload));
        dlg->Show();
    }
};

}  // namespace

zcOnlineExportUI& zWindowOnlineExportUI()
{
    static CWindowOnlineExportUI ui;
    return ui;
}
