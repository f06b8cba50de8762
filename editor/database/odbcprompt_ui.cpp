/*
 * Puts up the windows through which the user supplies what the database code needs: the data
 * source and table prefix, the database credentials, the dictionary log-on, and the wait during a
 * reconnect. The prompts share one pattern: show the dialog, return false on cancel, and write the
 * out parameters only once the answers are accepted. The data source prompt also keeps its
 * accepted answers in the "/ODBC" options, where its next call finds them as defaults. The
 * reconnect window is the one piece of state kept between calls, so its caller must end with a
 * negative value to close it.
 */
#include "editor/database/odbcprompt_ui.h"

#include <wx/progdlg.h>
#include <wx/wx.h>

#include <memory>

#include "Shared/dialogs/logon_ui.h"
#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/database/datasource.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbpool.h"
#include "platform/progressdialog_ui.h"
#include "quendle/runtime/properties.h"

bool zAskODBCDatasource(wxWindow* parent, const std::wstring& defaultSQLiteFile, std::wstring& datasource)
{
    zcOptions* options = zGetOptions();
    options->AddProperty(zTYPE_STRING, L"/ODBC", L"LastDatasource", L"");
    options->AddProperty(zTYPE_STRING, L"/ODBC", L"LastPrefix", L"zd_");
    std::wstring last = options->GetString(L"/ODBC", L"LastDatasource", L"");
    const std::vector<std::wstring> sources = zDbListDataSources();
    if (last.empty() && sources.empty())
        last = defaultSQLiteFile;
    std::vector<zsTextInputField> fields = {
        zsTextInputField(zTranslate("ODBC_ENTER_DATASOURCE"), last),
        zsTextInputField(zTranslate("ODBC_ENTER_PREFIX"), options->GetString(L"/ODBC", L"LastPrefix", L"zd_")),
    };
    std::wstring message = zTranslate("ODBC_PROMPT_MESSAGE");
    if (!sources.empty()) {
        message += L"\n" + zTranslate("ODBC_PROMPT_SOURCES") + L" ";
        for (size_t i = 0; i < sources.size(); ++i)
            message += (i ? L", " : L"") + sources[i];
    }
    if (!zGetTextInputValuesFromUser(parent, fields, message.c_str(), zTranslate("ODBC_ENTER_DATASOURCE").c_str()))
        return false;
    const std::wstring dsn = fields[0].m_strResult;
    const std::wstring prefix = fields[1].m_strResult;
    if (prefix.empty())
        return false;
    std::wstring error;
    zsDbConnectInfo info;
    // The prefix is checked first, so one message at most is shown. A "|" in the source is refused
    // because it separates the two halves of the result. An empty source skips the connection
    // check and is accepted.
    if (!zIsValidTablePrefix(prefix))
        error = zTranslate("ODBC_BAD_PREFIX") + L" \"" + prefix + L"\"";
    else if (dsn.find(L'|') != std::wstring::npos || (!dsn.empty() && !zODBCConnectInfo(dsn, info, error)))
        error = zTranslate("ODBC_BAD_FILE") + L" " + dsn;
    if (!error.empty()) {
        zMessageBox(error, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, parent);
        return false;
    }
    // Source "dict" with prefix "zd_" gives "dict|zd_". The options are written only here, past
    // every check, so a refused answer is not offered next time.
    datasource = dsn + L"|" + prefix;
    options->SetProperty(zTYPE_STRING, L"/ODBC", L"LastDatasource", dsn);
    options->SetProperty(zTYPE_STRING, L"/ODBC", L"LastPrefix", prefix);
    return true;
}

bool zAskODBCCredentials(const std::wstring& dsn, std::wstring& user, std::wstring& password)
{
    std::vector<zsTextInputField> fields = {
        zsTextInputField(zTranslate("ODBC_USERNAME"), user),
        zsTextInputField(zTranslate("ODBC_PASSWORD"), L"", true),
    };
    const std::wstring message = zTranslate("ODBC_ENTER_USERNAME") + L" " + dsn;
    if (!zGetTextInputValuesFromUser(nullptr, fields, message.c_str(), zTranslate("ODBC_ENTER_USERNAME").c_str()))
        return false;
    user = fields[0].m_strResult;
    password = fields[1].m_strResult;
    std::fill(fields[1].m_strResult.begin(), fields[1].m_strResult.end(), L'D');
    return true;
}

bool zAskODBCLogon(std::wstring& name, std::wstring& password)
{
    return GetUserNameAndPassword(nullptr, name, password, zTranslate("LOGON_TITLE"));
}

bool zShowODBCReconnectWait(int waited)
{
    // Static, because the caller polls: the first call with `waited` at zero or above creates the
    // window, later ones only pulse it, and a negative value destroys it so that the next loss
    // starts a fresh one.
    static std::unique_ptr<wxProgressDialog> dialog;
    if (waited < 0) {
        dialog.reset();
        return true;
    }
    if (!dialog)
        dialog = std::make_unique<wxProgressDialog>(
            "Reconnecting to the database",
            "The connection to the database was lost. Trying to connect again...\nAbort saves an automatic backup "
            "of your work and closes the program.",
            100, nullptr, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
    return dialog->Pulse();
}

zcProgress* zNewODBCLoadProgress()
{
    return new zcProgressDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, L"", L"", 0);
}
