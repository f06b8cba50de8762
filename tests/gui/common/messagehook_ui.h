#pragma once
// A modal-dialog hook for window checks: message boxes are read (their text, line breaks as
// blanks, kept in order) and answered without showing, a Yes/No question with `m_nAnswer`, any
// other box with OK; file dialogs are counted and shown for an outside answerer; every other
// dialog shows.
#include <wx/modalhook.h>

#include <vector>

namespace zdgui
{
class CMessageHook : public wxModalDialogHook
{
public:
    std::vector<wxString> m_aMessages;
    int m_nAnswer = wxID_NO;
    int m_nFileDialogs = 0;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};
} // namespace zdgui
