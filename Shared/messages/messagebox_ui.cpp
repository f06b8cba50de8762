/*
 * Builds the message-box windows from wxWidgets controls and offers them to the rest of the
 * program through the presenter interface. Each answer flag is tied to its window identifier and
 * label key by one table, which button creation, button lookup and the choice of the Escape button
 * share. A box runs modally on the stack, and its buttons end it with the answer flag itself, so
 * ShowModal's result needs no translation. zInstallMessageBoxWindows has to run before the
 * presenter can reach these windows.
 */
#include "Shared/messages/messagebox_ui.h"

#include "Shared/messages/dontshowagain_ui.h"
#include "Shared/messages/messagebox.h"

#include "quendle/loc/locengine.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace
{
wxArtID IconFor(long style)
{
    // Only a single icon bit matches a case. A style with two of them, such as wxICON_WARNING |
    // wxICON_QUESTION, equals none of the labels and falls to the error icon, as wxICON_ERROR
    // itself does.
    switch (style & (wxICON_WARNING | wxICON_ERROR | wxICON_QUESTION | wxICON_INFORMATION))
    {
    case 0:
        return wxArtID();
    case wxICON_WARNING:
        return wxART_WARNING;
    case wxICON_QUESTION:
        return wxART_QUESTION;
    case wxICON_INFORMATION:
        return wxART_INFORMATION;
    default:
        return wxART_ERROR;
    }
}

// The window identifier and the catalogue key of each answer's button.
struct ButtonKind
{
    int answer;
    wxWindowID id;
    const char* label;
};
constexpr ButtonKind kButtons[] = {
    {wxOK, wxID_OK, "DIALOG_OK"},
    {wxYES, wxID_YES, "BUTTON_YES"},
    {wxNO, wxID_NO, "BUTTON_NO"},
    {wxCANCEL, wxID_CANCEL, "DIALOG_CANCEL"},
};

// Matches one whole flag, so a combination such as wxYES | wxNO gives null, and callers must check
// for that. The result points into the static table and is not to be freed.
const ButtonKind* KindOf(int answer)
{
    for (const ButtonKind& kind : kButtons)
        if (kind.answer == answer)
            return &kind;
    return nullptr;
}

class zcMessageBoxWindows : public zcMessageBoxPresenter
{
public:
    int Show(const wxString& message, const wxString& caption, long style, wxWindow* parent) override
    {
        zcMessageBox box(message, caption, style, parent);
        return box.ShowModal();
    }

    int ShowDontShowAgain(const wxString& message, const wxString& caption, long style, wxWindow* parent,
                          bool withCheckBox, bool& checked) override
    {
        CMessageBoxDontShowAgain box(message, caption, style, parent, withCheckBox);
        const int answer = box.ShowModal();
        // Read after the modal loop, while the box still exists, and whatever the answer was:
        // Cancel reports the check box too.
        checked = box.IsDontShowAgainChecked();
        return answer;
    }

    bool PostToGUIThread(std::function<void()> call) override
    {
        wxAppConsole* app = wxAppConsole::GetInstance();
        if (!app)
            return false;
        // CallAfter only queues the call for the event loop and returns at once, so true means
        // queued, not done.
        app->CallAfter(std::move(call));
        return true;
    }
};
} // namespace

wxWindow* zCreateMessageBoxIcon(wxWindow* parent, long style)
{
    const wxArtID icon = IconFor(style);
    if (icon.empty())
        return nullptr;
    return new wxStaticBitmap(parent, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX));
}

wxSizer* zAddMessageBoxButtons(wxDialog* dialog, long style, const int (&order)[4])
{
    const long buttons = zMessageBoxButtons(style);
    const int preferred = zMessageBoxDefaultButton(style);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int answer : order)
    {
        const ButtonKind* kind = KindOf(answer);
        if (!kind || !(buttons & answer))
            continue;
        auto* button = new wxButton(dialog, kind->id, g_LocEngine.FindTranslation(kind->label));
        // The captures are copies because the handler runs long after this loop. It ends the
        // dialog with the flag (wxYES), not the window identifier (wxID_YES).
        button->Bind(wxEVT_BUTTON, [dialog, answer](wxCommandEvent&) { dialog->EndModal(answer); });
        row->Add(button, 0, wxALL, 2);
        if (answer == preferred)
        {
            button->SetDefault();
            button->SetFocus();
        }
    }
    // Escape and the close box press the button of the safe answer, so they never agree.
    const ButtonKind* safe = KindOf(zMessageBoxSafeAnswer(style));
    // wxWidgets answers Escape by pressing the button with this identifier, so the handler bound
    // above supplies the answer.
    dialog->SetEscapeId(safe ? safe->id : wxID_CANCEL);
    return row;
}

wxStaticText* zCreateMessageText(wxWindow* parent, const wxString& message, int width)
{
    // Doubles each "&": "AT&T" is passed as "AT&&T" and drawn as "AT&T".
    auto* text = new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(message));
    text->Wrap(width);
    return text;
}

zcMessageBox::zcMessageBox(const wxString& message, const wxString& caption, long style,
                           wxWindow* parent)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (wxWindow* icon = zCreateMessageBoxIcon(this, style))
        row->Add(icon, 0, wxLEFT | wxRIGHT, 5);
    wxStaticText* text = zCreateMessageText(this, message, 600);
    row->Add(text, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 15);
    column->Add(row, 0, wxTOP | wxBOTTOM | wxEXPAND, 10);
    column->Add(new wxStaticLine(this, wxID_ANY), 0, wxALL | wxEXPAND, 5);
    // The array is the order from left to right; a style with Yes, No and Cancel skips wxOK and
    // shows those three.
    column->Add(zAddMessageBoxButtons(this, style, {wxYES, wxNO, wxOK, wxCANCEL}), 0, wxALIGN_RIGHT);
    // Fitting needs the wrapped text and all buttons in place, and centring needs the fitted size,
    // so these two come last.
    SetSizerAndFit(column);
    Centre(wxBOTH);
}

wxButton* zcMessageBox::GetAnswerButton(int answer) const
{
    const ButtonKind* kind = KindOf(answer);
    // Null both for a flag outside the table and for a button this box's style did not ask for.
    return kind ? wxDynamicCast(FindWindow(kind->id), wxButton) : nullptr;
}

void zInstallMessageBoxWindows()
{
    // Static because the presenter is handed over by address and has to outlive this call.
    static zcMessageBoxWindows windows;
    zSetMessageBoxPresenter(&windows);
}
