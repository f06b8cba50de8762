// Window checks of the shared controls and dialogs on a (virtual) display: the program's text
// field typed into with simulated keys (markup keys, keyboard shortcuts, the value list, a
// refusing owner), the text-input dialogs answered through their real buttons, and the popup menu
// answered with keys.
#include "Shared/controls/markupkeys.h"
#include "Shared/controls/popupmenu_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/logon_ui.h"
#include "Shared/dialogs/searchbox_ui.h"
#include "Shared/dialogs/selectdir_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/dialogs/textinputview_ui.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/editqueue/parseback.h"
#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "Shared/fonts/fontevents.h"
#include "Shared/options/appoptions.h"

#include "../messages/dialogdriver.h"

#include "quendle/base/globals.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/textinputview.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <functional>
#include <string>

namespace
{
using namespace zdgui;

// Puts the pointer over the window and clicks it, so that keys go to it.
void FocusByClick(wxWindow* w)
{
    // The click lands 8 pixels in from the right edge at half height, for example at x = 292 in a
    // field 300 wide. In a field with a short text this is beyond the last character, so the caret
    // ends up behind the text as well.
    zdgui::FocusByClick(w, wxPoint(w->GetSize().x - 8, w->GetSize().y / 2));
}

// Takes no target window: the simulated keys go to whatever has the focus, so a caller has to
// focus its field first. Settle lets the key events be handled before the caller reads the result.
void Type(const char* text)
{
    wxUIActionSimulator sim;
    sim.Text(text);
    Settle();
}

// Shared by the text field and XML editor checks through AskOwner. A check sets the count to 0
// before the keys it wants to count, and sets g_bAllow back to true when it is done refusing.
int g_nAsked = 0;
bool g_bAllow = true;
// Stands in for the owner of a control: it counts the question and answers with g_bAllow, so one
// callback serves the refusing and the allowing case.
bool AskOwner(wxWindow*, void*)
{
    ++g_nAsked;
    return g_bAllow;
}

// The steps build on each other: many expected texts are the result of the step before plus one
// key, so moving or removing a step changes what the later ones must expect. The options it
// changes are global and outlive the panel.
void CheckTextField(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    auto* field = new CTextCtrl(panel, wxID_ANY, true, wxString(), nullptr, wxPoint(10, 10), wxSize(300, -1));
    auto* multi = new CTextCtrl(panel, wxID_ANY, true, wxString(), nullptr, wxPoint(10, 60), wxSize(300, 80),
                                false, true);
    frame->SetSize(400, 250);
    frame->Show();
    // The window has to be up and laid out before the first simulated click, since the click goes
    // to a position on the screen.
    Settle(20);

    FocusByClick(field);
    Type("abc");
    Check(field->GetValue() == "abc", "typing reaches the text field: " + field->GetValue().ToStdString());
    Key('B', wxMOD_CONTROL);
    Check(field->GetValue() == "abc%b", "Ctrl+B without a selection writes the start markup: " +
                                            field->GetValue().ToStdString());
    // The caret still stands behind the first %b, so "x" and the second code are appended:
    // "abc%b", then "abc%bx", then "abc%bx%b". The start and the end of this markup are written
    // with the same code.
    Type("x");
    Key('B', wxMOD_CONTROL);
    Check(field->GetValue() == "abc%bx%b", "a second Ctrl+B closes the span: " + field->GetValue().ToStdString());

    // Positions 0 to 3 cover just "abc". The key puts %i on both sides of it and leaves the rest
    // "%bx%b" alone.
    field->SetSelection(0, 3);
    Key('I', wxMOD_CONTROL);
    Check(field->GetValue() == "%iabc%i%bx%b", "Ctrl+I on a bare selected word encloses it: " +
                                                   field->GetValue().ToStdString());
    // Seven characters are selected now: two for %i, three for "abc" and two for the closing %i.
    // With the whole "%iabc%i" selected, the same key takes the codes away again.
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
    // ChangeValue sends no text event and puts the caret at position 0, so the caret is moved to
    // the end first; otherwise the tag would be written in front of "see ".
    field->ChangeValue("see ");
    field->SetInsertionPointEnd();
    Key('T', wxMOD_CONTROL | wxMOD_SHIFT);
    Type("w");
    // The same shortcut text "$TAG$:i" gives <i> on the first press and </i> on the second, so the
    // field must know that the tag is still open: "see " + "<i>" + "w" + "</i>".
    Key('T', wxMOD_CONTROL | wxMOD_SHIFT);
    Check(field->GetValue() == "see <i>w</i>", "a $TAG$ shortcut opens and then closes the tag: " +
                                                   field->GetValue().ToStdString());

    // The owner refuses: typing and markup change nothing; copy does not even ask.
    field->SetRequestModifyCallback(AskOwner, nullptr);
    g_bAllow = false;
    g_nAsked = 0;
    const wxString before = field->GetValue();
    field->SetInsertionPointEnd();
    // Three kinds of change are tried: a plain character, a markup key and a deletion. Each must
    // put the question to the owner, hence at least 3 calls; the check leaves room for a key that
    // asks more than once.
    Type("z");
    Key('B', wxMOD_CONTROL);
    Key(WXK_BACK);
    Check(field->GetValue() == before, "a refusing owner keeps the text as it was: " + field->GetValue().ToStdString());
    Check(g_nAsked >= 3, "  the owner was asked for each key (" + std::to_string(g_nAsked) + ")");
    g_nAsked = 0;
    // Gives Ctrl+C something to copy. Both keys leave the text alone, so the count has to stay
    // exactly 0 although the owner would refuse.
    field->SetSelection(0, 3);
    Key('C', wxMOD_CONTROL);
    Key('A', wxMOD_CONTROL);
    Check(g_nAsked == 0, "Ctrl+C and Ctrl+A never ask the owner");
    g_bAllow = true;
    Type("q");
    // Testing only the end of the text holds whether "q" was appended or took the place of the
    // text that Ctrl+A had selected. The count must be exactly 1 for one typed character.
    Check(g_nAsked == 1 && field->GetValue().EndsWith("q"), "an allowing owner lets the key through");
    // Takes the owner away, so the steps below can type without being counted or refused.
    field->SetRequestModifyCallback(nullptr, nullptr);

    // The value list.
    std::vector<std::wstring> values = {L"noun", L"verb", L"adjective"};
    // The field is given the address of this local vector, so the list is taken away again with
    // nullptr before the function ends.
    field->SetDropdownValues(&values);
    field->ChangeValue("verb");
    // "verb" is entry 1 of the list, so Down writes entry 2, "adjective". That is the last entry,
    // and the next Down has nowhere to go; it does not wrap round to "noun".
    Key(WXK_DOWN);
    Check(field->GetValue() == "adjective", "Down on the second value writes the third: " +
                                                field->GetValue().ToStdString());
    Key(WXK_DOWN);
    Check(field->GetValue() == "adjective", "Down on the last value changes nothing");
    Key(WXK_UP);
    Check(field->GetValue() == "adjective", "Up never changes anything");
    // "something" matches no entry, so there is no position to move on from and Down starts at
    // entry 0.
    field->ChangeValue("something");
    Key(WXK_DOWN);
    Check(field->GetValue() == "noun", "Down on a text in no entry writes the first value");
    field->SetDropdownValues(nullptr);

    // Either form of having no binding is accepted: no table at all, or a table that holds nothing
    // valid.
    Check(multi->GetAcceleratorTable() == nullptr || !multi->GetAcceleratorTable()->IsOk(),
          "a multi-line field has no F12 binding");
    Check(field->GetAcceleratorTable() && field->GetAcceleratorTable()->IsOk(), "a single-line field has one");

    // The interface font follows the options when they announce a change.
    g_Options.SetUIItem(UI_ID_DEFAULT, L"", 17);
    Evt_OptionsFontsChanged.Trigger(nullptr, nullptr);
    Check(field->GetFont().GetPointSize() == 17, "the field takes the interface font when it changes");
    // Size 10 is put back and announced too, so that the option and the open controls agree again
    // for the checks that follow.
    g_Options.SetUIItem(UI_ID_DEFAULT, L"", 10);
    Evt_OptionsFontsChanged.Trigger(nullptr, nullptr);

    // The first call only sets the starting point, as the field may have had another face until
    // now; the second call with the same name is the one under test.
    field->UseFont(L"");
    const wxFont font = field->GetFont();
    field->UseFont(L"");
    Check(field->GetFont() == font, "the same face name keeps the font");

    // Read-only switch.
    field->SetReadOnly(true);
    // The field is clicked although it is read-only, so the typed key really goes to it and the
    // unchanged text is not merely a matter of missing focus.
    FocusByClick(field);
    const wxString fixed = field->GetValue();
    Type("k");
    Check(field->GetValue() == fixed && field->IsReadOnlyLook(), "a read-only field takes no typing");
    field->SetReadOnly(false);

    // Replace-as-you-type: a letters-only record replaces the word when a blank follows.
    SRAYTEntry teh;
    teh.sFrom = L"teh";
    teh.sTo = L"the";
    teh.bLettersOnly = true;
    g_Options.m_aRAYT = {teh};
    // OnInit switches this option off so that it cannot alter the text typed in other checks. It
    // is on for this step only, and the list is emptied again afterwards.
    g_Options.m_bEnableRAYT = true;
    field->ChangeValue("");
    FocusByClick(field);
    // The text is typed in one go: the blank after "teh" triggers the change to "the", and the
    // caret must then stand behind that blank for "cat" to give "the cat".
    Type("teh cat");
    Check(field->GetValue() == "the cat", "replace-as-you-type corrects a word as it is typed: " +
                                              field->GetValue().ToStdString());
    g_Options.m_bEnableRAYT = false;
    g_Options.m_aRAYT.clear();
    // Destroying the panel takes its controls with it, so the next check that uses the frame
    // starts without them.
    panel->Destroy();
}

// In these blocks the driver is created before the call that opens the dialog, because a modal
// call does not return until the dialog is closed. The driver's function therefore acts while the
// call is still waiting.
void CheckTextInputDialog()
{
    // Dialogs are only shown while user interaction is allowed; with it off the call answers at
    // once, as a later block checks.
    zApp()->SetNoUserInteraction(false);
    // The third field refers to this object by its address, so it is declared before the fields
    // and outlives them.
    zcControlDescCheckbox box(L"Include sub-entries", false);
    std::vector<zsTextInputField> fields = {zsTextInputField(L"Name", L"lemma"),
                                            zsTextInputField(L"Note", L"", false, true, false, 60, false, true),
                                            zsTextInputField(&box)};
    {
        DialogDriver driver([](wxDialog* d) {
            // The text fields have consecutive ids in the order of the vector. The check box is
            // found by its type among the dialog's children instead.
            auto* name = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl);
            auto* note = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId + 1), CTextCtrl);
            wxCheckBox* check = nullptr;
            for (wxWindow* w : d->GetChildren())
                if (auto* c = wxDynamicCast(w, wxCheckBox))
                    check = c;
            if (!name || !note || !check)
                return;
            // Guards against typing twice: after the first pass the field holds "lemmas", so
            // another call for the same dialog goes straight to the test of the check box.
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
            // OK is clicked only once the box reads as ticked, so a result of "1" cannot come from
            // a dialog closed too early.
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
        // Fills the results with a marker that no field has as its initial value, so anything
        // written in spite of Cancel would show.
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
        // The results still held "kept" from the block before, so these values prove that the
        // initial ones were written: "lemma", the empty note, and "0" for a box created unticked.
        Check(fields[0].m_strResult == L"lemma" && fields[1].m_strResult.empty() && fields[2].m_strResult == L"0",
              "  with the initial values");
        // Must be switched back, or the dialogs of the blocks and checks below would not appear
        // for their drivers to answer.
        zApp()->SetNoUserInteraction(false);
    }
    {
        std::vector<zsTextInputField> one = {zsTextInputField(L"Name", L"x")};
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_CANCEL)); });
        // The answer is not looked at; this block is only about the row of buttons the driver
        // recorded before it cancelled.
        zGetTextInputValuesFromUser(nullptr, one, L"", L"Help", wxString(), L"sorting");
        // The message is built whether the check passes or not, so it tests for an empty list
        // itself before it reads the first entry.
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0].Contains("[Help]"),
              "a help topic adds a Help button: " + (driver.m_aSeen.empty() ? std::string() : driver.m_aSeen[0].ToStdString()));
    }
    {
        std::vector<zsTextInputField> none;
        // This dialog is only built and measured, not shown. The minimum size has to hold although
        // there are no fields to give it any height.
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
            // "initial" has 7 characters, so a selection from 0 to 7 is the whole value. Were it
            // not selected, nothing would be typed and the check on "new" would fail.
            if (from == 0 && to == 7) {  // the initial value came selected
                FocusByClick(text);
                // The click that gives the focus also drops the selection, so it is made again;
                // otherwise "new" would be added to the old value instead of replacing it.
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
        // The result must still be "before", neither the initial value shown in the field nor an
        // empty text.
        Check(!moGetTextFromUser(result, "Rename", "Rename", "initial") && result == L"before",
              "single text entry: Cancel leaves the result");
    }
    {
        wxPanel* panel = nullptr;
        CDlgGeneric dialog(nullptr, "Generic");
        // The content panel is created as a child of the dialog and handed to Init before the
        // dialog is shown.
        panel = new wxPanel(&dialog);
        dialog.Init(panel);
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
        Check(dialog.ShowModal() == wxID_OK, "the generic dialog ends with OK");
        // The driver records the buttons as one string, with a star on the default button, so this
        // one comparison covers the labels, their order and the default.
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0] == "[OK*][Cancel]",
              "  its row has OK (default) and Cancel");
    }
}

// Presses keys in the open popup from a timer while zPopupMenu waits.
class MenuKeys : public wxTimer
{
public:
    // The timer starts on construction, so the object has to be created right before the call that
    // opens the menu. The 400 ms give the menu time to open; keys sent earlier would go to the
    // window below it.
    explicit MenuKeys(std::vector<int> keys) : m_aKeys(std::move(keys)) { StartOnce(400); }
    // Runs from the event loop of the open menu, since zPopupMenu has not returned yet. The short
    // pause after a key keeps the presses apart.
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
    // Puts the pointer at a known place inside the panel, wherever the clicks of earlier checks
    // left it.
    wxUIActionSimulator().MouseMove(r.x + 50, r.y + 50);
    Settle(5);

    int ownCommands = 0;
    // This is the id the third label gets in the menu, so the panel's own handler would be called
    // if the choice leaked out of zPopupMenu as an ordinary command.
    panel->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++ownCommands; }, kPopupMenuFirstId + 2);
    const std::vector<std::wstring> labels = {L"noun", L"verb", L"adjective"};
    {
        // With nothing highlighted at first, the three Down keys go to items 0, 1 and 2, and
        // Return picks item 2, "adjective".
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
        // Both start as the opposite of what is expected, so the check fails if the menu-open
        // handler does not run.
        bool firstMarked = false, secondMarked = true;
        auto marks = [&](wxMenuEvent& e) {
            // The menu is recognised by its second item before its marks are read, so an event for
            // some other menu leaves the two flags alone.
            if (wxMenu* m = e.GetMenu(); m && m->FindItem(kPopupMenuFirstId + 1)) {
                firstMarked = m->IsChecked(kPopupMenuFirstId);
                secondMarked = m->IsChecked(kPopupMenuFirstId + 1);
            }
            e.Skip();
        };
        panel->Bind(wxEVT_MENU_OPEN, marks);
        // Choosing a check item normally toggles its mark. The caller's vector is passed by
        // address and must come back unchanged, which is tested after the choice.
        const std::vector<bool> checks = {true, false};
        MenuKeys keys({WXK_DOWN, WXK_RETURN});
        const int chosen = zPopupMenu(panel, {L"marked", L"unmarked"}, &checks);
        Check(chosen == 0, "popup menu with check items: the first chosen answers 0 (" + std::to_string(chosen) + ")");
        Check(firstMarked && !secondMarked, "  the first item showed a mark, the second none");
        Check(checks[0] && !checks[1], "  the flags are left as they were");
        // Removed before the block ends, because the lambda refers to locals of this block.
        // wxWidgets finds a bound function object by its address, so the very same object has to
        // be given here.
        panel->Unbind(wxEVT_MENU_OPEN, marks);
    }
    {
        // Escape is there in case a menu does open. If the call returns at once, the timer is
        // destroyed with the block before it can fire.
        MenuKeys keys({WXK_ESCAPE});
        Check(zPopupMenu(panel, {}) == -1, "an empty popup menu answers -1");
    }
    wxCommandEvent own(wxEVT_MENU, kPopupMenuFirstId + 2);
    panel->GetEventHandler()->ProcessEvent(own);
    // Exactly 1 also shows that none of the menus above sent its choice to this handler.
    Check(ownCommands == 1, "after the menu the window's own command handler works again");
    panel->Destroy();
}


void CheckLogon()
{
    {
        std::wstring name = L"anna", password;
        bool focusOnPassword = false;
        DialogDriver driver([&](wxDialog* d) {
            auto* pw = wxDynamicCast(d->FindWindow(CDlgLogon::ID_PASSWORD), wxTextCtrl);
            // The focus is noted before anything is clicked, since the click on the field would
            // set it anyway.
            focusOnPassword = wxWindow::FindFocus() == pw;
            if (pw && pw->GetValue().empty()) {
                FocusByClick(pw);
                Type("secret");
            }
            ClickWindow(d->FindWindow(wxID_OK));
        });
        Check(GetUserNameAndPassword(nullptr, name, password, "Log on"), "log-on: OK answers true");
        Check(name == L"anna" && password == L"secret", "  with the given name and the typed password");
        Check(focusOnPassword, "  the password field had the focus, since a name was given");
    }
    {
        std::wstring name, password = L"kept";
        DialogDriver driver([](wxDialog* d) {
            auto* user = wxDynamicCast(d->FindWindow(CDlgLogon::ID_USERNAME), wxTextCtrl);
            // A name is typed before cancelling so that there is a change to discard; the caller's
            // variables must not show "bob".
            if (user && user->GetValue().empty()) {
                FocusByClick(user);
                Type("bob");
            }
            ClickWindow(d->FindWindow(wxID_CANCEL));
        });
        Check(!GetUserNameAndPassword(nullptr, name, password, "Log on"), "log-on: Cancel answers false");
        Check(name.empty() && password == L"kept", "  and leaves name and password");
    }
    {
        // The dialog is built directly here rather than through GetUserNameAndPassword, so that
        // its members can still be read after it has closed.
        CDlgLogon dialog(nullptr, "anna", "", "Log on", wxOK | wxCANCEL);
        DialogDriver driver([](wxDialog* d) {
            auto* pw = wxDynamicCast(d->FindWindow(CDlgLogon::ID_PASSWORD), wxTextCtrl);
            if (pw && pw->GetValue().empty()) {
                FocusByClick(pw);
                Type("pw12");
            }
            ClickWindow(d->FindWindow(wxID_OK));
        });
        Check(dialog.ShowModal() == wxID_OK && dialog.m_strPassword == "pw12", "log-on dialog keeps the typed password");
        // Wiping must overwrite both copies of the password, the member and the text in the
        // control. "pw12" has 4 characters, so both become "DDDD".
        dialog.WipePassword();
        Check(dialog.m_pPasswordCtrl->GetValue() == "DDDD" && dialog.m_strPassword == "DDDD",
              "  until it is wiped: only letters D, as many as the password had");
    }
}

void CheckSelectDirectory()
{
    // The temporary folder serves as one that is expected to exist on the machine.
    const wxString existing = wxStandardPaths::Get().GetTempDir();
    {
        // This dialog is not shown: the state of the OK button and the default choices are set up
        // by the constructor alone.
        CDlgSelectDirectory dialog(nullptr, {L"Text files (*.txt)", L"XML files (*.xml)"}, existing);
        Check(dialog.m_pOK->IsEnabled(), "folder dialog with an existing folder starts with OK enabled");
        Check(dialog.GetFileTypeString() == "Text files (*.txt)" && dialog.IsRecursive(),
              "  the first file type chosen, sub-folders included");
    }
    {
        CDlgSelectDirectory dialog(nullptr, {L"Text files (*.txt)"}, "");
        Check(!dialog.m_pOK->IsEnabled(), "folder dialog with no folder starts with OK disabled");
        DialogDriver driver([&](wxDialog* d) {
            // The cast is unchecked, so this driver must meet no dialog but the one created above.
            auto* dlg = static_cast<CDlgSelectDirectory*>(d);
            if (dlg->m_pPathCtrl->GetValue().empty()) {
                FocusByClick(dlg->m_pPathCtrl);
                Type("/no/such/folder");
                Check(!dlg->m_pOK->IsEnabled(), "  a missing folder keeps OK disabled");
                // With the wrong path selected, the next typed text replaces it. Without this the
                // two paths would run together into one that does not exist.
                dlg->m_pPathCtrl->SelectAll();
                Type(existing.ToStdString().c_str());
                Check(dlg->m_pOK->IsEnabled(), "  typing an existing folder enables it");
            }
            ClickWindow(dlg->m_pOK);
        });
        Check(dialog.ShowModal() == wxID_OK && dialog.GetPath() == existing, "  and OK gives that folder");
    }
}

void CheckSearchBox(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    auto* box = new CSearchBox(panel, 7001, 7002);
    box->SetSize(10, 10, 240, 30);
    frame->SetSize(400, 200);
    frame->Show();
    Settle(10);
    // The expected position is the icon's width plus 4 pixels, or just 4 if no icon could be
    // loaded.
    Check(box->m_pText->GetPosition().x == (box->m_bmpIcon.IsOk() ? box->m_bmpIcon.GetWidth() : 0) + 4,
          "search box: the field stands right of the icon");
    wxString entered;
    // The handler sits on the panel, not on the box: the Enter event has to rise from the inner
    // field through the box to its parent, carrying the field's id and its text.
    panel->Bind(wxEVT_TEXT_ENTER, [&](wxCommandEvent& e) { entered = e.GetString(); }, 7001);
    FocusByClick(box->m_pText);
    Type("run");
    Key(WXK_RETURN);
    Check(entered == "run", "  Enter in its field reaches the owner by the field's id: " + entered.ToStdString());
    panel->Destroy();
}

void CheckFieldList(wxFrame* frame)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    // A return value of 0 means success. On failure the check gives up before any window is
    // created, as there would be no rows to test.
    if (zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")) != 0) {
        Check(false, "the sample dictionary loads");
        return;
    }
    auto* panel = new wxPanel(frame);
    auto* list = new CFieldList(&doc, true, true, panel, wxID_ANY, false, wxPoint(0, 0), wxSize(300, 400));
    frame->SetSize(400, 500);
    frame->Show();
    Settle(10);
    int changes = 0;
    // The handler is registered under the address of the counter, and the same address is used to
    // remove it at the end. Counting starts here, so building the list does not count.
    list->m_EventSelectionChanged.AddHandler(&changes, [&](zcEvent*, void*, void*) { ++changes; });
    wxCheckListBox* rows = list->GetCheckList();
    Check(rows->GetCount() == list->m_Items.size() && rows->GetString(1) == "Lemma" && rows->IsChecked(1),
          "field list: the sample's rows are listed, all ticked");

    ClickWindow(list->FindWindow(CFieldList::ID_NONE));
    Settle();
    bool allClear = true;
    // The ticks exist twice, in m_Items and in the visible list, and the two must agree; therefore
    // both are looked at in many of the checks here.
    for (size_t i = 0; i < list->m_Items.size(); ++i)
        allClear = allClear && !list->m_Items[i].m_bChecked && !rows->IsChecked(static_cast<unsigned>(i));
    Check(allClear && changes == 1, "  None clears every row and announces it once");

    // Tick the attribute "  Lemma::HomNum" (row 3) by clicking its box: Lemma (row 1) comes along.
    const auto clickBox = [rows](int row) {
        // The row height is not known, so the row is found by hit-testing the pixels downwards,
        // and the click goes to the middle of those that match. With rows 20 pixels high, row 3
        // spans 60 to 79 and is clicked at 69. A row out of view gives no hit and no click.
        int top = -1, bottom = -1;
        for (int y = 0; y < rows->GetClientSize().y; ++y)
            if (rows->HitTest(wxPoint(30, y)) == row) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        if (top < 0)
            return;
        const wxPoint at = rows->ClientToScreen(wxPoint(12, (top + bottom) / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        Settle(3);
        sim.MouseClick();
        Settle();
    };
    // An attribute needs its element, so ticking row 3 ticks row 1 too. It does not work the other
    // way: unticking the attribute leaves the element as it is.
    clickBox(3);
    Check(rows->IsChecked(3) && list->m_Items[3].m_bChecked, "  a click ticks the attribute row");
    Check(rows->IsChecked(1) && list->m_Items[1].m_bChecked, "  and its element's row is ticked along");
    Check(!rows->IsChecked(2), "  other attribute rows stay clear");
    clickBox(3);
    Check(!rows->IsChecked(3) && rows->IsChecked(1), "  unticking the attribute leaves the element ticked");

    // The announcements so far are taken as the base, so the checks below count only their own:
    // none for the unlisted element, one for the text row and one more for the attribute.
    int before = changes;
    zcElement* database = doc.GetDTD()->FindElementByName(L"Database");
    list->UncheckField(database, nullptr);
    Check(changes == before, "  unchecking a field that is not listed changes nothing and announces nothing");
    // No element at all stands for the text row, which is row 0.
    list->UncheckField(nullptr, nullptr);
    Check(changes == before + 1 && !list->m_Items[0].m_bChecked && !rows->IsChecked(0),
          "  unchecking the text row clears it and announces it");
    zcElement* lemma = doc.GetDTD()->FindElementByName(L"Lemma");
    // Attribute 0 of Lemma is row 2, directly below the element's own row 1.
    list->UncheckField(lemma, lemma ? lemma->GetAttribute(0) : nullptr);
    Check(changes == before + 2 && !rows->IsChecked(2), "  and so for an attribute row");

    ClickWindow(list->FindWindow(CFieldList::ID_ALL));
    Settle();
    Check(rows->IsChecked(0) && rows->IsChecked(2) && rows->IsChecked(3), "  All ticks every row");
    // One row is cleared first, so that the rebuild has something to undo; with all rows ticked
    // already the check would prove nothing.
    list->UncheckField(lemma, nullptr);
    Evt_DTDStructureHasChanged.Trigger(nullptr, doc.GetDTD());
    Check(rows->IsChecked(1) && list->m_Items[1].m_bChecked, "  a structure change rebuilds the list all ticked");
    // The counter and the handler's captures are locals, so the handler is taken off before they
    // and the list are gone.
    list->m_EventSelectionChanged.RemoveHandler(&changes);
    panel->Destroy();
}

void CheckXMLEditor(wxFrame* frame)
{
    // The document is declared before the windows and the panel is destroyed at the end of the
    // function, so the editors do not outlive the nodes they show.
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->Create(L"Edit", L"English", 0, L"French", 0, L"", L"tests");
    auto* entry = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"run");
    dict->GetLanguage(0)->InsertEntry(entry);
    zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
    entry->AddChildOrdered(sense);
    zParseNodeTextLenient(sense, L"<Definition>to go fast</Definition>", &doc, 0);
    // The editor writes the child's node ID into the start tag, so the ID is needed as text to
    // build the expected fragments below.
    const std::wstring id = std::to_wstring(sense->GetChild(0)->GetID());
    // Starts from an empty queue, since the checks below expect exact numbers of waiting edits.
    zClearEditEvents();

    auto* panel = new wxPanel(frame);
    auto* editor = new ZDXMLEditor(panel, wxID_ANY, &doc, false, false, true, nullptr, wxPoint(10, 10),
                                   wxSize(360, 120));
    frame->SetSize(400, 200);
    frame->Show();
    Settle(10);
    editor->SetNode(sense, 0);
    const std::wstring shown = editor->GetText().ToStdWstring();
    Check(shown == L"<Definition id=\"" + id + L"\">to go fast</Definition>",
          "XML editor shows the node's children as XML: " + editor->GetText().ToStdString());

    FocusByClick(editor);
    // The position right before the closing tag is the end of "to go fast", so typing "er" there
    // gives "faster". The text is plain ASCII, so the character index serves as the control's
    // position.
    editor->GotoPos(static_cast<int>(shown.find(L"</Definition>")));
    // Two characters are typed but only one edit may wait in the queue, as the later key belongs
    // to the same change of the same node.
    Type("er");
    const auto& queued = g_EditController.GetEvents();
    Check(queued.size() == 1 && queued[0].m_pNode == sense && queued[0].m_nDelay == 100,
          "  typing queues one edit of the node with delay 100 (" + std::to_string(queued.size()) + ")");
    // An edit queued with delay 100 must survive the first call with 100 and be carried out by the
    // second, so one tick is not enough to write typed text.
    zProcessEditEvents(100);
    Check(sense->GetChild(0)->GenerateXMLChildren(false) == L"to go fast", "  not carried out at the first tick");
    zProcessEditEvents(100);
    Check(sense->GetChild(0)->GenerateXMLChildren(false) == L"to go faster",
          "  the typed text is in the node after the second tick: " +
              zToUTF8(sense->GetChild(0)->GenerateXMLChildren(false)));
    // The ID in the start tag lets the parsed child take over its old identity instead of getting
    // a new one.
    Check(sense->GetChild(0)->GetID() == std::stoul(id), "  and the child keeps its node ID");

    // Markup keys of the default table work in the XML editor too.
    Key('B', wxMOD_CONTROL);
    // The caret still stands between "faster" and the closing tag, also after the edit was carried
    // out, so the code lands inside the element.
    zProcessEditEvents(100);
    zProcessEditEvents(100);
    Check(sense->GetChild(0)->GenerateXMLChildren(false) == L"to go faster%b",
          "  Ctrl+B writes its markup: " + zToUTF8(sense->GetChild(0)->GenerateXMLChildren(false)));

    // Backspace at the end removes the closing ">": the fragment no longer parses.
    editor->SetNode(sense, 0);
    editor->SetInsertionPointEnd();
    const std::wstring before = editor->GetText().ToStdWstring();
    Key(WXK_BACK);
    const std::wstring broken = editor->GetText().ToStdWstring();
    Check(broken == before.substr(0, before.size() - 1), "  Backspace removes the last character");
    Check(g_EditController.GetEvents().size() == 1 && g_EditController.GetEvents()[0].m_nDelay == 20,
          "  and queues its edit with delay 20");
    // One tick is enough here: the delay is 20, where the typed text above had 100 and needed two.
    zProcessEditEvents(100);
    // The child is only read if there is exactly one, and the cast gives null for any other kind
    // of node, so the checks below fail rather than read a wrong node.
    auto* error = sense->GetNumChildren() == 1 ? dynamic_cast<zcErrorNode*>(sense->GetChild(0)) : nullptr;
    Check(error && error->GetErrorText() == broken, "  an unparsable fragment becomes an error node with the text");
    Check(error && !error->GetErrorSuggestion().empty(), "  carrying the parser's message");
    // Loads the text again from the error node, which proves that the broken fragment is kept in
    // the document and not only in the control.
    editor->SetNode(sense, 0);
    Check(editor->GetText().ToStdWstring() == broken, "  shown again, nothing typed is lost");

    // An owner that refuses: nothing changes, nothing is queued.
    editor->SetRequestModifyCallback(AskOwner, nullptr);
    g_bAllow = false;
    g_nAsked = 0;
    Type("q");
    Check(editor->GetText().ToStdWstring() == broken && g_EditController.GetEvents().empty() && g_nAsked > 0,
          "  a refusing owner keeps text and node");
    g_bAllow = true;
    editor->SetRequestModifyCallback(nullptr, nullptr);

    // The older path: the control's own timer parses and redisplays, nothing is queued.
    g_bUseNewEditController = false;
    editor->SetText(L"<Definition id=\"" + id + L"\">old</Definition>");
    Check(g_EditController.GetEvents().empty(), "without the queue nothing is queued");
    // The timer only fires while events are handled, so this waits in small steps until the error
    // node is replaced. After 200 steps it gives up and the check below fails.
    for (int i = 0; i < 200 && sense->GetChild(0)->GetClassType() == NODE_ERROR; ++i)
        Settle(1);
    Check(sense->GetChild(0)->GenerateXMLChildren(false) == L"old", "  the control's timer writes the text into the node");
    g_bUseNewEditController = true;

    // Copying leaves the node IDs out.
    editor->SetText(L"<Definition id=\"" + id + L"\">x</Definition>");
    // Again two ticks, so that the node holds "x" before the editor is loaded from it and copied.
    zProcessEditEvents(100);
    zProcessEditEvents(100);
    editor->SetNode(sense, 0);
    editor->SelectAll();
    editor->Copy();
    wxString copied;
    // If the clipboard cannot be opened, the text stays empty and the check fails. Once opened it
    // has to be closed again, or other users of the clipboard would be locked out.
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            copied = data.GetText();
        wxTheClipboard->Close();
    }
    Check(copied == "<Definition>x</Definition>", "  copied text carries no node ID: " + copied.ToStdString());
    zClearEditEvents();

    // A single-line control: Enter moves on to the next field and writes nothing, Shift+Enter
    // comes back.
    auto* line = new ZDXMLEditor(panel, wxID_ANY, &doc, true, false, false, nullptr, wxPoint(10, 140),
                                 wxSize(200, 24));
    // The order of creation gives the order of the fields: editor, line, next. Enter and Tab
    // therefore lead from the line to this field, and Shift+Enter leads back to the editor.
    auto* next = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(220, 140), wxSize(100, -1));
    line->SetNode(sense, 0);
    Settle(5);
    const wxString lineText = line->GetText();
    FocusByClick(line);
    Key(WXK_RETURN);
    Check(wxWindow::FindFocus() == next && line->GetText() == lineText && g_EditController.GetEvents().empty(),
          "single-line XML editor: Enter moves to the next field and writes nothing");
    // The key before moved the focus away, so the line is clicked again before the next one.
    FocusByClick(line);
    Key(WXK_TAB);
    Check(wxWindow::FindFocus() == next, "  so does Tab");
    FocusByClick(line);
    Key(WXK_RETURN, wxMOD_SHIFT);
    Check(wxWindow::FindFocus() == editor && line->GetText() == lineText,
          "  Shift+Enter moves back to the field before");
    panel->Destroy();
}

// The core's text-input view answered by the installed dialog: three multi-line fields, two of
// them labelled, the second typed into for real; OK gives the typed value back, Cancel nothing.
void CheckTextInputView()
{
    // Has to come before DoGetData, which is answered through the view installed here.
    zInstallTextInputView();
    zcViewTextInput view;
    view.m_aValues = {L"alpha", L"beta", L"gamma"};
    // Labels are assigned by the index of the value; index 1 has none, so a field without a label
    // is covered as well.
    view.m_mapLabels = {{0, L"First value"}, {2, L"Third value"}};
    view.m_sTitle = L"Values for the script";
    wxArrayString labels;
    bool multiLine = true;
    {
        DialogDriver driver([&](wxDialog* d) {
            auto* second = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId + 1), wxTextCtrl);
            if (!second)
                return;
            // The typing is done only while the field holds its initial value, and OK is clicked
            // only once it holds "beta typed", so repeated calls neither type twice nor close the
            // dialog early.
            if (second->GetValue() == "beta") {
                labels.clear();
                for (wxWindow* w : d->GetChildren())
                    if (auto* label = wxDynamicCast(w, wxStaticText))
                        labels.Add(label->GetLabel());
                for (int i = 0; i < 3; ++i)
                    if (auto* field = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId + i), wxTextCtrl))
                        multiLine = multiLine && field->IsMultiLine();
                FocusByClick(second);
                second->SetInsertionPointEnd();
                Type(" typed");
                Settle();
            }
            if (second->GetValue() == "beta typed")
                ClickWindow(d->FindWindow(wxID_OK));
        });
        Check(view.DoGetData(), "text-input view: OK answers true");
        Check(driver.m_aTexts.size() == 1 && driver.m_aTexts[0].StartsWith("Values for the script"),
              "  the dialog carries the view's title");
        Check(labels.Index("First value") != wxNOT_FOUND && labels.Index("Third value") != wxNOT_FOUND,
              "  the two labels are shown");
        Check(multiLine, "  every value has a multi-line field");
        // The whole vector is compared, so a value returned in the wrong place would be noticed as
        // well.
        Check(view.m_aValues == std::vector<std::wstring>{L"alpha", L"beta typed", L"gamma"},
              "  the typed value comes back, the others as they were");
    }
    {
        DialogDriver driver([](wxDialog* d) {
            if (auto* first = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl)) {
                // Changes the field first, so that Cancel has something to discard.
                first->ChangeValue("changed");
                ClickWindow(d->FindWindow(wxID_CANCEL));
            }
        });
        Check(!view.DoGetData(), "text-input view: Cancel answers false");
        Check(view.m_aValues[0] == L"alpha", "  and leaves the values");
    }
}

class CheckApp : public wxApp
{
public:
    // Sets up the global state the checks rely on, then runs them one after the other on a single
    // frame. Everything happens in here: returning false keeps wxWidgets from entering its main
    // loop.
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        // Some checks compare the captions of dialog buttons, such as "[OK*][Cancel]" and
        // "[Help]", so these texts must be set before a dialog is built.
        for (const auto& [key, text] : {std::pair<const char*, const wchar_t*>{"DIALOG_OK", L"OK"},
                                        {"DIALOG_CANCEL", L"Cancel"},
                                        {"MENU_HELP", L"&Help"},
                                        {"TEXTNODE", L"Text"}})
            g_LocEngine.SetLocString(key, text);
        zSetMarkupKeyTable(nullptr, zDefaultMarkupKeyTable());
        zInitEventGroups();
        g_Options.m_bEnableRAYT = false;
        // The size 10 given here is the one the text field check returns to after trying 17; the
        // two have to be kept the same.
        g_Options.AddUIItem(UI_ID_DEFAULT, L"", L"Default", L"", 10);

        auto* frame = new wxFrame(nullptr, wxID_ANY, "Controls");
        CheckTextField(frame);
        // Leaves user interaction switched on, which the later checks with dialogs depend on.
        CheckTextInputDialog();
        CheckTextInputView();
        CheckPopupMenu(frame);
        CheckLogon();
        CheckSelectDirectory();
        CheckSearchBox(frame);
        CheckFieldList(frame);
        CheckXMLEditor(frame);
        frame->Destroy();
        return false;
    }
};
} // namespace

ZD_CHECK_PROGRAM(CheckApp)
