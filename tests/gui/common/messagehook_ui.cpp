/*
 * Sorts each dialog about to run modally by its type: message boxes are recorded and answered
 * unseen, the others go on to show.
 */
#include "tests/gui/common/messagehook_ui.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <cstdio>

#include "Shared/messages/messagebox_ui.h"

namespace zdgui
{
int CMessageHook::Enter(wxDialog* dialog)
{
    // Returning wxID_NONE lets the dialog show; any other value becomes the result of its
    // ShowModal.
    if (dynamic_cast<wxFileDialog*>(dialog)) {
        ++m_nFileDialogs;
        return wxID_NONE;
    }
    wxString text;
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        text = box->GetMessage();
    else if (dynamic_cast<zcMessageBox*>(dialog)) {
        // Direct static text children are joined, each followed by a blank: "A" and "B" give "A B
        // ".
        for (wxWindow* child : dialog->GetChildren())
            if (wxDynamicCast(child, wxStaticText))
                text += child->GetLabel() + " ";
    } else {
        return wxID_NONE;
    }
    text.Replace("\n", " ");
    m_aMessages.push_back(text);
    std::fprintf(stderr, "INFO: message: %s\n", static_cast<const char*>(text.Left(300).utf8_str()));
    if (auto* box = dynamic_cast<zcMessageBox*>(dialog); box && box->GetAnswerButton(wxYES))
        return m_nAnswer;
    return wxID_OK;
}
} // namespace zdgui
