/*
 * Runs the character helper dialog around one central text box. The code and name boxes do not
 * draw anything themselves: they replace the content of the text box, whose change event then
 * rebuilds the page and hands it to the HTML view. Clicks in the view come back through a static
 * callback to the dialog, which leaves the decision to zCharacterHelperLink and supplies the
 * clipboard copy.
 */
#include "Shared/characters/charhelper_ui.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Shared/characters/charhelper.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/controls/windowicon_ui.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/messages/applink.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"

namespace {

constexpr int kTextId = 9299, kCodesId = 9300, kSearchId = 9301;

// The clipboard takes ownership of the data object, so it must not be deleted here. If the
// clipboard cannot be opened, nothing is copied and no message appears.
void CopyTextToClipboard(const std::wstring& text)
{
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

}  // namespace

wxBEGIN_EVENT_TABLE(CDlgCharacterHelper, wxDialog)
    EVT_TEXT(kTextId, CDlgCharacterHelper::OnTextText)
    EVT_TEXT(kCodesId, CDlgCharacterHelper::OnTextCodes)
    EVT_TEXT(kSearchId, CDlgCharacterHelper::OnTextSearch)
wxEND_EVENT_TABLE()

CDlgCharacterHelper::CDlgCharacterHelper(wxWindow* parent, int x, int y, int width, int height,
                                         const std::wstring& initialText)
    : wxDialog(parent, wxID_ANY, g_LocEngine.FindTranslation("CHARACTER_TITLE"), wxDefaultPosition,
               wxSize(width, height), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX)
{
    zcLog::Log(L"CDlgCharacterHelper::CDlgCharacterHelper");
    zWaitCharacterData();  // start-up reads the tables on a worker thread
    zSetWindowIcon(this, zPathCombineW(g_sDataPath, L"Images/Menu/Character.png"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto label = [&](const wxString& text) { sizer->Add(new wxStaticText(this, wxID_ANY, text), 0, wxEXPAND | wxALL, 2); };
    auto box = [&](int id) {
        auto* ctrl = new CTextCtrl(this, id, true, "");
        sizer->Add(ctrl, 0, wxEXPAND | wxALL, 2);
        return ctrl;
    };
    label(g_LocEngine.FindTranslation("CHARACTER_ENTER"));
    m_pText = box(kTextId);
    label(g_LocEngine.FindTranslation("CHARACTER_ENTERBYCODE"));
    m_pCodes = box(kCodesId);
    label("Search [Name]");
    m_pSearch = box(kSearchId);
    m_pView = CreateHTMLWindow(this, this, &CDlgCharacterHelper::OnLinkClickedStatic, nullptr, -1);
    sizer->Add(m_pView->GetWindow(), 1, wxEXPAND);
    sizer->Add(new wxButton(this, wxID_OK, g_LocEngine.FindTranslation("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(sizer);
    if (x < 0 || y < 0)
        Centre(wxBOTH);
    else
        Move(x, y);
    // Must stay after the view is created: SetValue raises the text event, and its handler writes
    // to m_pView. With no initial text there is no such event to rely on, so the bare page is set
    // directly.
    if (!initialText.empty())
        m_pText->SetValue(initialText);
    else
        UpdateHTML(nullptr);
}

CDlgCharacterHelper::~CDlgCharacterHelper()
{
    zcDebugInfo scope("CDlgCharacterHelper::~CDlgCharacterHelper");
    // Done here, while the dialog is still whole; wxDialog's destructor destroys the remaining
    // child windows afterwards.
    DeleteHTMLWindow(&m_pView);
}

// Passes a non-null pointer even for an emptied box, so clearing the text shows an empty table,
// not the bare starting page.
void CDlgCharacterHelper::OnTextText(wxCommandEvent& event)
{
    const std::wstring text = event.GetString().ToStdWstring();
    UpdateHTML(&text);
}

// Each edit replaces everything in the text box, including text typed there by hand. SetValue
// sends the change event, so no call to UpdateHTML is needed.
void CDlgCharacterHelper::OnTextCodes(wxCommandEvent& event)
{
    m_pText->SetValue(zCharacterCodesToText(event.GetString().ToStdWstring()));
}

// Runs on the GUI thread at every change of the search box, hence the busy cursor. The default
// limit of 1000 characters applies.
void CDlgCharacterHelper::OnTextSearch(wxCommandEvent& event)
{
    wxBusyCursor busy;
    m_pText->SetValue(zCharacterNameSearchText(g_UnicodeDB, event.GetString().ToStdWstring()));
}

void CDlgCharacterHelper::UpdateHTML(const std::wstring* text)
{
    zcDebugInfo scope("CDlgCharacterHelper::SetHtml");
    // Stored in the member before it is shown, so GetPage gives the same bytes that the view
    // received.
    m_sPage = zCharacterHelperPage(g_UnicodeDB, text, moFontExists(L"Arial Unicode MS"));
    m_pView->SetPage8(m_sPage);
}

bool CDlgCharacterHelper::OnLinkClickedStatic(void* owner, const wchar_t* link)
{
    // A void pointer is cast back without adjustment, so the owner must have been stored as a
    // wxWindow pointer. The dynamic_cast then gives null for another kind of window, and the link
    // is reported as not handled.
    auto* dialog = dynamic_cast<CDlgCharacterHelper*>(static_cast<wxWindow*>(owner));
    return dialog && link && dialog->OnLinkClicked(link);
}

bool CDlgCharacterHelper::OnLinkClicked(const wxString& link)
{
    moLog(L"CHARHELPER:LINK:%ls", link.wc_str());
    return zCharacterHelperLink(link.ToStdWstring(), zHandleAppLink, CopyTextToClipboard);
}
