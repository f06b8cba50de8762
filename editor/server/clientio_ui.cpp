/*
 * Supplies the wxWidgets dialogs behind the server client. One function asks in a loop for server
 * and port until the pair makes a valid data-source URL or the user cancels, starting from the
 * stored options. The other hands the client callbacks for log-on and progress, so the client
 * itself needs no window code.
 */
#include "editor/server/clientio_ui.h"

#include <wx/utils.h>
#include <wx/wx.h>

#include "Shared/dialogs/logon_ui.h"
#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "editor/server/clientio.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/properties.h"

namespace {

const wchar_t* const kGroup = L"/zdClient";

std::wstring LocalHostName()
{
    // The host name can come back empty; "localhost" then keeps the field usable.
    const std::wstring name = wxGetHostName().ToStdWstring();
    return name.empty() ? std::wstring(L"localhost") : name;
}

/// The name comes pre-filled (the one typed before a refused try), the password never.
bool AskLogon(std::wstring& name, std::wstring& password)
{
    password.clear();
    return GetUserNameAndPassword(nullptr, name, password, zTranslate("LOGON_TITLE"));
}

zcProgress* NewProgress()
{
    // The caller owns the display and must delete it. Without an application object it simply has
    // no parent window.
    return new zcProgressDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, L"", L"", 0);
}

}  // namespace

bool zSelectDatasource_ZDClient(std::wstring& datasource)
{
    zcOptions* options = zGetOptions();
    const std::wstring defaultPort = std::to_wstring(ZDCLIENT_DEFAULT_PORT);
    std::wstring server = LocalHostName(), port = defaultPort;
    if (options) {
        // The properties are added with their defaults before they are read; without options those
        // defaults are used directly.
        options->AddProperty(zTYPE_STRING, kGroup, L"Server", server);
        options->AddProperty(zTYPE_STRING, kGroup, L"Port", port);
        server = options->GetString(kGroup, L"Server", server);
        port = options->GetString(kGroup, L"Port", port);
    }
    for (;;) {
        std::vector<zsTextInputField> fields = {zsTextInputField(L"Server", server), zsTextInputField(L"Port", port)};
        if (!zGetTextInputValuesFromUser(
                nullptr, fields,
                L"Please select server name and port.\n\nThis is to connect to a running instance of a zdServer such as "
                L"one started on another computer using 'Tools/Start server'.",
                L"Please select server name and port", wxString(), std::wstring(),
                g_sDataPath + L"/Images/CrystalProject/48x48/apps/database.png"))
            return false;
        server = fields[0].m_strResult.empty() ? LocalHostName() : fields[0].m_strResult;
        port = fields[1].m_strResult.empty() ? defaultPort : fields[1].m_strResult;
        const std::wstring url = zClientDatasourceURL(server, port);
        if (url.empty()) {
            moLogVisibleWarning(L"\"%ls\" with port \"%ls\" is not a server address: the name may hold letters, digits, "
                                L"dots, hyphens and underscores, and the port is a number from 1 to 65535.",
                                server.c_str(), port.c_str());
            // The next round shows the refused values again, because server and port already hold
            // them.
            continue;
        }
        // Stored only once the URL is valid, so a refused or cancelled input never replaces the
        // last good one.
        if (options) {
            options->SetString(kGroup, L"Server", server);
            options->SetString(kGroup, L"Port", port);
        }
        datasource = url;
        return true;
    }
}

void zInstallClientWindows()
{
    zSetClientLogonPrompt(&AskLogon);
    zSetClientProgress(&NewProgress);
}
