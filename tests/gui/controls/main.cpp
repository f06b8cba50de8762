// Window checks of the shared controls and dialogs on a (virtual) display: the program's text
// field typed into with simulated keys (markup keys, keyboard shortcuts, the value list, a
// refusing owner), the text-input dialogs answered through their real buttons, and the popup menu
// answered with keys.
#include "Shared/controls/markupkeys.h"
#include "Shared/controls/popupmenu_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/options/appoptions.h"

#include "../messages/dialogdriver.h"

#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <functional>
#include <string>

namespace
{
int g_nFailures = 0;

void Check(bool ok, const std::string& what)
{
    std::fprintf(stderr, "%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++g_nFailures;
}

// Lets the display deliver what the simulator sent.
void Settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Puts the pointer over the window and clicks it, so that keys go to it.
void FocusByClick(wxWindow* w)
{
    const wxRect r = w->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width - 8, r.y + r.height / 2);
    Settle(3);
    sim.MouseClick();
    Settle();
    w->SetFocus();
    Settle(3);
}

void Type(const char* text)
{
    wxUIActionSimulator sim;
    sim.Text(text);
    Settle();
}

void Key(int key, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    Settle();
}

int g_nAsked = 0;
bool g_bAllow = true;
bool AskOwner(wxWindow*, void*)
{
    ++g_nAsked;
    return g_bAllow;
}

void CheckTextField(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    auto* field = new CTextCtrl(panel, wxID_ANY, true, wxString(), nullptr, wxPoint(10, 10), wxSize(300, -1));
    auto* multi = new CTextCtrl(panel, wxID_ANY, true, wxString(), nullptr, wxPoint(10, 60), wxSize(300, 80),
                                false, true);
    frame->SetSize(400, 250);
    frame->Show();
    Settle(20);

    FocusByClick(field);
    Type("abc");
    Check(field->GetValue() == "abc", "typing reaches the text field: " + field->GetValue().ToStdString());
    Key('B', wxMOD_CONTROL);
    Check(field->GetValue() == "abc%b", "Ctrl+B without a selection writes the start markup: " +
                                            field->GetValue().ToStdString());
    Type("x");
    Key('B', wxMOD_CONTROL);
    Check(field->GetValue() == "abc%bx%b", "a second Ctrl+B closes the span: " + field->GetValue().ToStdString());

    field->SetSelection(0, 3);
    Key('I', wxMOD_CONTROL);
    Check(field->GetValue() == "%iabc%i%bx%b", "Ctrl+I on a bare selected word encloses it: " +
                                                   field->GetValue().ToStdString());
    field->SetSelection(0, 7);
    Key('I', wxMOD_CONTROL);
    Check(field->GetValue() == "abc%bx%b", "Ctrl+I on a word in markup leaves the bare word: " +
                                               field->GetValue().ToStdString());

    // A keyboard shortcut of the user: a tag that opens, then closes.
    SKeyboardShortcut tag;
    tag.nKeyCode = 'T';
    tag.bCtrl = true;
    tag.bShift = true;
    tag.sText = L"$TAG$:i";
    g_Options.m_aKeyboardShortcuts.push_back(tag);
    field->ChangeValue("see ");
    field->SetInsertionPointEnd();
    Key('T', wxMOD_CONTROL | wxMOD_SHIFT);
    Type("w");
    Key('T', wxMOD_CONTROL | wxMOD_SHIFT);
    Check(field->GetValue() == "see <i>w</i>", "a $TAG$ shortcut opens and then closes the tag: " +
                                                   field->GetValue().ToStdString());

    // The owner refuses: typing and markup change nothing; copy does not even ask.
    field->SetRequestModifyCallback(AskOwner, nullptr);
    g_bAllow = false;
    g_nAsked = 0;
    const wxString before = field->GetValue();
    field->SetInsertionPointEnd();
    Type("z");
    Key('B', wxMOD_CONTROL);
    Key(WXK_BACK);
    Check(field->GetValue() == before, "a refusing owner keeps the text as it was: " + field->GetValue().ToStdString());
    Check(g_nAsked >= 3, "  the owner was asked for each key (" + std::to_string(g_nAsked) + ")");
    g_nAsked = 0;
    field->SetSelection(0, 3);
    Key('C', wxMOD_CONTROL);
    Key('A', wxMOD_CONTROL);
    Check(g_nAsked == 0, "Ctrl+C and Ctrl+A never ask the owner");
    g_bAllow = true;
    Type("q");
    Check(g_nAsked == 1 && field->GetValue().EndsWith("q"), "an allowing owner lets the key through");
    field->SetRequestModifyCallback(nullptr, nullptr);

    // The value list.
    std::vector<std::wstring> values = {L"noun", L"verb", L"adjective"};
    field->SetDropdownValues(&values);
    field->ChangeValue("verb");
    Key(WXK_DOWN);
    Check(field->GetValue() == "adjective", "Down on the second value writes the third: " +
                                                field->GetValue().ToStdString());
    Key(WXK_DOWN);
    Check(field->GetValue() == "adjective", "Down on the last value changes nothing");
    Key(WXK_UP);
    Check(field->GetValue() == "adjective", "Up never changes anything");
    field->ChangeValue("something");
    Key(WXK_DOWN);
    Check(field->GetValue() == "noun", "Down on a text in no entry writes the first value");
    field->SetDropdownValues(nullptr);

    Check(multi->GetAcceleratorTable() == nullptr || !multi->GetAcceleratorTable()->IsOk(),
          "a multi-line field has no F12 binding");
    Check(field->GetAcceleratorTable() && field->GetAcceleratorTable()->IsOk(), "a single-line field has one");

    field->UseFont(L"");
    const wxFont font = field->GetFont();
    field->UseFont(L"");
    Check(field->GetFont() == font, "the same face name keeps the font");

    // Read-only switch.
    field->SetReadOnly(true);
    FocusByClick(field);
    const wxString fixed = field->GetValue();
    Type("k");
    Check(field->GetValue() == fixed && field->IsReadOnlyLook(), "a read-only field takes no typing");
    field->SetReadOnly(false);
    panel->Destroy();
}

void CheckTextInputDialog()
{
    zApp()->SetNoUserInteraction(false);
    zcControlDescCheckbox box(L"Include sub-entries", false);
    std::vector<zsTextInputField> fields = {zsTextInputField(L"Name", L"lemma"),
                                            zsTextInputField(L"Note", L"", false, true, false, 60, false, true),
                                            zsTextInputField(&box)};
    {
        DialogDriver driver([](wxDialog* d) {
            auto* name = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl);
            auto* note = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId + 1), CTextCtrl);
            wxCheckBox* check = nullptr;
            for (wxWindow* w : d->GetChildren())
                if (auto* c = wxDynamicCast(w, wxCheckBox))
                    check = c;
            if (!name || !note || !check)
                return;
            if (name->GetValue() == "lemma") {
                FocusByClick(name);
                name->SetInsertionPointEnd();
                Type("s");
                FocusByClick(note);
                Type("a");
                Key('B', wxMOD_CONTROL);
                ClickWindow(check, 8);
                Settle();
            }
            if (check->GetValue())
                ClickWindow(d->FindWindow(wxID_OK));
        });
        const bool ok = zGetTextInputValuesFromUser(nullptr, fields, L"Give the values", L"Values");
        Check(ok, "text input: OK answers true");
        Check(fields[0].m_strResult == L"lemmas", "  the typed name comes back");
        Check(fields[1].m_strResult == L"a%b", "  the program text field typed with a markup key comes back");
        Check(fields[2].m_strResult == L"1", "  the clicked check box comes back as 1");
        Check(driver.m_aSeen.size() == 1, "  one dialog was shown");
    }
    {
        for (auto& f : fields)
            f.m_strResult = L"kept";
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_CANCEL)); });
        Check(!zGetTextInputValuesFromUser(nullptr, fields, L"", L"Values"), "text input: Cancel answers false");
        Check(fields[0].m_strResult == L"kept" && fields[2].m_strResult == L"kept", "  and leaves every result");
    }
    {
        zApp()->SetNoUserInteraction(true);
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_CANCEL)); });
        Check(zGetTextInputValuesFromUser(nullptr, fields, L"", L"Values"),
              "text input without user interaction answers true at once");
        Check(driver.m_aSeen.empty(), "  without showing a dialog");
        Check(fields[0].m_strResult == L"lemma" && fields[1].m_strResult.empty() && fields[2].m_strResult == L"0",
              "  with the initial values");
        zApp()->SetNoUserInteraction(false);
    }
    {
        std::vector<zsTextInputField> none;
        CDlgTextInput empty(nullptr, none, L"", L"Empty", zTextInputContentHeight(none), wxString(), L"", L"");
        Check(empty.GetSize().y >= 150 && empty.GetSize().x >= 520, "an empty dialog is at least 520 by 150");
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
        Check(zGetTextInputValuesFromUser(nullptr, none, L"", L"Empty"), "  and OK answers true");
    }
    {
        std::wstring result = L"before";
        DialogDriver driver([](wxDialog* d) {
            auto* text = wxDynamicCast(d->FindWindow(moTextEntryDialog::ID_TEXT), wxTextCtrl);
            long from = 0, to = 0;
            text->GetSelection(&from, &to);
            if (from == 0 && to == 7) {  // the initial value came selected
                FocusByClick(text);
                text->SelectAll();
                Type("new");
            }
            ClickWindow(d->FindWindow(wxID_OK));
        });
        Check(moGetTextFromUser(result, "Rename", "Rename", "initial", nullptr, -1, -1, false, false, true),
              "single text entry: OK answers true");
        Check(result == L"new", "  with the typed text replacing the selected value");
    }
    {
        std::wstring result = L"before";
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_CANCEL)); });
        Check(!moGetTextFromUser(result, "Rename", "Rename", "initial") && result == L"before",
              "single text entry: Cancel leaves the result");
    }
    {
        wxPanel* panel = nullptr;
        CDlgGeneric dialog(nullptr, "Generic");
        panel = new wxPanel(&dialog);
        dialog.Init(panel);
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
        Check(dialog.ShowModal() == wxID_OK, "the generic dialog ends with OK");
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0] == "[OK*][Cancel]",
              "  its row has OK (default) and Cancel");
    }
}

// Presses keys in the open popup from a timer while zPopupMenu waits.
class MenuKeys : public wxTimer
{
public:
    explicit MenuKeys(std::vector<int> keys) : m_aKeys(std::move(keys)) { StartOnce(400); }
    void Notify() override
    {
        wxUIActionSimulator sim;
        for (int k : m_aKeys) {
            sim.Char(k);
            wxMilliSleep(50);
        }
    }

private:
    std::vector<int> m_aKeys;
};

void CheckPopupMenu(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    frame->SetSize(400, 300);
    frame->Show();
    Settle(10);
    const wxRect r = panel->GetScreenRect();
    wxUIActionSimulator().MouseMove(r.x + 50, r.y + 50);
    Settle(5);

    int ownCommands = 0;
    panel->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++ownCommands; }, kPopupMenuFirstId + 2);
    const std::vector<std::wstring> labels = {L"noun", L"verb", L"adjective"};
    {
        MenuKeys keys({WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
        const int chosen = zPopupMenu(panel, labels);
        Check(chosen == 2, "popup menu: the third label chosen with keys answers 2 (" + std::to_string(chosen) + ")");
        Check(ownCommands == 0, "  the window's own handler did not see the choice");
    }
    {
        MenuKeys keys({WXK_ESCAPE});
        Check(zPopupMenu(panel, labels) == -1, "popup menu: Escape answers -1");
    }
    {
        bool firstMarked = false, secondMarked = true;
        auto marks = [&](wxMenuEvent& e) {
            if (wxMenu* m = e.GetMenu(); m && m->FindItem(kPopupMenuFirstId + 1)) {
                firstMarked = m->IsChecked(kPopupMenuFirstId);
                secondMarked = m->IsChecked(kPopupMenuFirstId + 1);
            }
            e.Skip();
        };
        panel->Bind(wxEVT_MENU_OPEN, marks);
        const std::vector<bool> checks = {true, false};
        MenuKeys keys({WXK_DOWN, WXK_RETURN});
        const int chosen = zPopupMenu(panel, {L"marked", L"unmarked"}, &checks);
        Check(chosen == 0, "popup menu with check items: the first chosen answers 0 (" + std::to_string(chosen) + ")");
        Check(firstMarked && !secondMarked, "  the first item showed a mark, the second none");
        Check(checks[0] && !checks[1], "  the flags are left as they were");
        panel->Unbind(wxEVT_MENU_OPEN, marks);
    }
    {
        MenuKeys keys({WXK_ESCAPE});
        Check(zPopupMenu(panel, {}) == -1, "an empty popup menu answers -1");
    }
    wxCommandEvent own(wxEVT_MENU, kPopupMenuFirstId + 2);
    panel->GetEventHandler()->ProcessEvent(own);
    Check(ownCommands == 1, "after the menu the window's own command handler works again");
    panel->Destroy();
}

class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        for (const auto& [key, text] : {std::pair<const char*, const wchar_t*>{"DIALOG_OK", L"OK"},
                                        {"DIALOG_CANCEL", L"Cancel"},
                                        {"MENU_HELP", L"&Help"}})
            g_LocEngine.SetLocString(key, text);
        zSetMarkupKeyTable(nullptr, zDefaultMarkupKeyTable());
        g_Options.m_bEnableRAYT = false;
        g_Options.AddUIItem(UI_ID_DEFAULT, L"", L"Default", L"", 10);

        auto* frame = new wxFrame(nullptr, wxID_ANY, "Controls");
        CheckTextField(frame);
        CheckTextInputDialog();
        CheckPopupMenu(frame);
        frame->Destroy();
        return false;
    }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(CheckApp);

int main(int argc, char** argv)
{
    wxEntry(argc, argv);
    std::fprintf(stderr, "%d failure(s)\n", g_nFailures);
    return g_nFailures == 0 ? 0 : 1;
}
