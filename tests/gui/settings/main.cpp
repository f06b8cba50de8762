// Window check of the settings dialogs on a (virtual) display, in two runs of this program on one
// configuration store. The first run opens each dialog, edits rows through the real editors with
// simulated clicks and keys (a number typed, check boxes toggled by space bar and by mouse, an
// edit cancelled with Escape), closes it with OK and counts the apply calls the section windows
// of a frame receive; it also runs the dialogs unattended. The second run finds the edited values
// in the store and in the dialog's list. Before them the panel is checked on a set of its own: its
// listeners, a masked password, cancelled editors and the desktop folder chooser.
#include "editor/control/settingsdialogs_ui.h"
#include "editor/control/userprefs.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "tests/gui/messages/dialogdriver.h"

#include "platform/configstore.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/fontdlg.h>
#include <wx/modalhook.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
using namespace zdgui;

// A section window that counts the apply calls it receives.
class FakeSection : public wxPanel, public zcSectionSettingsTarget
{
public:
    explicit FakeSection(wxWindow* parent) : wxPanel(parent) {}
    void ApplySettingsChange_AttributesWindow() override { ++m_nAttributes; }
    void ApplySettingsChange_Preview() override { ++m_nPreview; }
    void ApplySettingsChange_TreeView() override { ++m_nTree; }
    void RefreshWholeWindow() override {}
    int GetSectionIndex() const override { return -1; }
    int m_nAttributes = 0, m_nPreview = 0, m_nTree = 0;
};

// A frame with two section windows, answering the dialogs' question for them.
class FakeFrame : public wxFrame, public zcSectionWindowSource
{
public:
    FakeFrame() : wxFrame(nullptr, wxID_ANY, "Zedra", wxPoint(0, 0), wxSize(600, 400))
    {
        m_pLeft = new FakeSection(this);
        m_pRight = new FakeSection(this);
    }
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return {m_pLeft, m_pRight}; }
    bool Counts(int attributes, int preview, int tree) const
    {
        for (const FakeSection* s : {m_pLeft, m_pRight})
            if (s->m_nAttributes != attributes || s->m_nPreview != preview || s->m_nTree != tree)
                return false;
        return true;
    }
    FakeSection* m_pLeft;
    FakeSection* m_pRight;
};

long FindRow(wxListCtrl* list, const wxString& name)
{
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 1) == name)
            return row;
    return -1;
}

wxString CellOf(CDlgProperties* dlg, const wxString& name, int column)
{
    wxListCtrl* list = dlg->GetPanel()->GetList();
    const long row = FindRow(list, name);
    return row < 0 ? wxString("<no row>") : list->GetItemText(row, column);
}

// Double-clicks the row of the property in the panel's list: the row's editor opens.
void ActivateRow(CPropertiesPanel* panel, const wxString& name)
{
    wxListCtrl* list = panel->GetList();
    const long row = FindRow(list, name);
    if (row < 0)
        return;
    list->EnsureVisible(row);
    wxRect r;
    list->GetItemRect(row, r);
    const wxPoint p = list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(p);
    wxYield();
    sim.MouseDblClick();
}

void ActivateRow(CDlgProperties* dlg, const wxString& name)
{
    ActivateRow(dlg->GetPanel(), name);
}

template <class T>
T* ChildOf(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* found = wxDynamicCast(child, T))
            return found;
        if (T* deeper = ChildOf<T>(child))
            return deeper;
    }
    return nullptr;
}

// Replaces the text of the dialog's entry field by typing (click into it, select all, type).
void TypeInto(wxDialog* dlg, const char* text)
{
    wxTextCtrl* field = ChildOf<wxTextCtrl>(dlg);
    if (!field)
        return;
    ClickWindow(field, 5);
    wxYield();
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    sim.Text(text);
    wxYield();
}

// The modal dialogs open, innermost last: the desktop's folder and font choosers are outside the
// toolkit's window list, so the driver would otherwise take the dialog below them for the top one.
class ModalStack : public wxModalDialogHook
{
public:
    std::vector<wxDialog*> m_aOpen;
    size_t m_nEntered = 0;  // dialogs shown modally so far

    wxDialog* Top() const { return m_aOpen.empty() ? nullptr : m_aOpen.back(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        m_aOpen.push_back(dialog);
        ++m_nEntered;
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (auto it = std::find(m_aOpen.begin(), m_aOpen.end(), dialog); it != m_aOpen.end())
            m_aOpen.erase(it);
    }
};

ModalStack g_Modals;

// One scripted step per dialog the driver meets: what to do in the properties dialog (a row to
// activate, then OK) and in the editors it opens.
struct Script
{
    std::vector<wxString> aRows;        // rows to activate, in order
    std::function<void(wxDialog*)> fnEditor;  // answers each editor
    size_t nNext = 0;
    size_t nEnteredAtActivation = 0;    // modal dialogs shown before the last row was activated
    wxLongLong tActivated = 0;
};

std::function<void(wxDialog*)> Drive(Script& script)
{
    return [&script](wxDialog* dialog) {
        if (g_Modals.Top() != dialog)
            return;  // a chooser is up over it
        if (auto* props = dynamic_cast<CDlgProperties*>(dialog)) {
            // The last row's editor or chooser came and went before the next row; a double-click
            // that opened nothing in three seconds was lost and is made again.
            if (script.nNext > 0 && g_Modals.m_nEntered == script.nEnteredAtActivation) {
                if (wxGetLocalTimeMillis() - script.tActivated < 3000)
                    return;
                --script.nNext;
            }
            script.nEnteredAtActivation = g_Modals.m_nEntered;
            script.tActivated = wxGetLocalTimeMillis();
            if (script.nNext < script.aRows.size())
                ActivateRow(props, script.aRows[script.nNext++]);
            else
                ClickWindow(ButtonOf(props, wxID_OK));
            return;
        }
        script.fnEditor(dialog);
    };
}

// Presses Escape in the desktop's folder and font choosers once they are on screen, one key per
// chooser (another only if it is still the top dialog three seconds later).
class ChooserEscaper : public wxTimer
{
public:
    ChooserEscaper() { Start(300); }
    ~ChooserEscaper() override { Stop(); }
    bool m_bFolderSeen = false;
    bool m_bFontSeen = false;

    void Notify() override
    {
        wxDialog* top = g_Modals.Top();
        const char* title = wxDynamicCast(top, wxDirDialog) ? "Choose folder"
                            : wxDynamicCast(top, wxFontDialog) ? "Choose font"
                                                                : nullptr;
        if (!title)
            return;
        if (g_Modals.m_nEntered == m_nPressedFor && wxGetLocalTimeMillis() - m_tPressed < 3000)
            return;
        const wxRect where = OnScreen(title);
        if (where.IsEmpty())
            return;  // not mapped yet: the key would go to the dialog below
        (wxDynamicCast(top, wxDirDialog) ? m_bFolderSeen : m_bFontSeen) = true;
        m_nPressedFor = g_Modals.m_nEntered;
        m_tPressed = wxGetLocalTimeMillis();
        wxUIActionSimulator sim;
        sim.MouseMove(where.GetX() + where.GetWidth() / 2, where.GetY() + where.GetHeight() / 2);
        wxYield();
        sim.Char(WXK_ESCAPE);
    }

private:
    size_t m_nPressedFor = 0;  // the chooser (by its place in the modal count) given the last key
    wxLongLong m_tPressed = 0;

    // Where the chooser of that title is on screen; empty while it is not shown.
    static wxRect OnScreen(const std::string& title)
    {
        const std::string command = "timeout -k 2 5 xdotool search --all --onlyvisible --name '^" + title +
                                    "$' getwindowgeometry --shell 2>/dev/null";
        FILE* out = popen(command.c_str(), "r");
        if (!out)
            return {};
        int x = -1, y = -1, width = 0, height = 0;
        char line[128];
        while (std::fgets(line, sizeof line, out)) {
            std::sscanf(line, "X=%d", &x);
            std::sscanf(line, "Y=%d", &y);
            std::sscanf(line, "WIDTH=%d", &width);
            std::sscanf(line, "HEIGHT=%d", &height);
        }
        pclose(out);
        return x < 0 || width <= 0 ? wxRect() : wxRect(x, y, width, height);
    }
};

// The panel on a property set of its own: listeners hear stored edits only; a password is listed
// masked and its editor opens empty; cancelled editors and an unchanged toggle store nothing.
void CheckPanelEdits()
{
    zcProperties props;
    props.AddProperty(zTYPE_INTEGER, L"/Net", L"Port", L"8080", L"The port");
    props.AddProperty(zTYPE_STRING, L"/Net", L"Key", L"", L"", zMETATYPE_PASSWORD);
    props.AddProperty(zTYPE_BOOL, L"/Net", L"Secure", L"ON", L"");
    props.AddProperty(zTYPE_STRING, L"/Net", L"Folder", L"/tmp", L"", zMETATYPE_FOLDER);
    props.AddProperty(zTYPE_STRING, L"/Net", L"Face", L"DejaVu Sans", L"", zMETATYPE_FONT);
    props.AddProperty(zTYPE_STRING, L"/Other", L"Hidden", L"", L"");
    CDlgProperties dlg(nullptr, &props, L"Panel", L"/Net", L"Heading", L"");
    std::vector<std::wstring> heard;
    dlg.GetPanel()->m_Listeners.push_back(nullptr);
    dlg.GetPanel()->m_Listeners.push_back(
        std::make_shared<zPropertyEditedFunction>([&heard](const zcVar& var) { heard.push_back(var.GetName()); }));
    Check(dlg.GetPanel()->GetList()->GetItemCount() == 5, "the prefix shows the five /Net rows only");

    Script script;
    script.aRows = {"Port", "Key", "Key", "Secure", "Folder", "Face"};
    int editors = 0;
    wxString keyStart = "<not seen>";
    script.fnEditor = [&](wxDialog* editor) {
        switch (editors++) {
        case 0:  // the port: typed with grouping and confirmed
            TypeInto(editor, "9 090");
            PressKey(editor, WXK_RETURN);
            break;
        case 1:  // the key: starts empty, typed masked, confirmed
            if (wxTextCtrl* field = ChildOf<wxTextCtrl>(editor))
                keyStart = field->GetValue();
            TypeInto(editor, "s3cret");
            PressKey(editor, WXK_RETURN);
            break;
        case 2:  // the key again: cancelled
            TypeInto(editor, "other");
            PressKey(editor, WXK_ESCAPE);
            break;
        case 3:  // the toggle confirmed unchanged
            PressKey(editor, WXK_RETURN);
            break;
        }
    };
    // The folder and font choosers are the desktop's own dialogs: they are answered with Escape.
    ChooserEscaper escaper;
    wxString portCell, keyCell;
    DialogDriver driver([&](wxDialog* d) {
        if (auto* props = dynamic_cast<CDlgProperties*>(d); props && script.nNext == script.aRows.size()) {
            portCell = CellOf(props, "Port", 2);
            keyCell = CellOf(props, "Key", 2);
        }
        Drive(script)(d);
    });
    dlg.ShowModal();
    Check(editors == 4, "every row's editor opened");
    Check(escaper.m_bFolderSeen && escaper.m_bFontSeen, std::string("the folder and font choosers opened (folder ") +
                                                              (escaper.m_bFolderSeen ? "seen" : "not seen") + ", font " +
                                                              (escaper.m_bFontSeen ? "seen" : "not seen") + ")");
    Check(props.GetInt(L"/Net", L"Port", 0) == 9090 && portCell == "9,090", "the port is stored as 9090 and listed 9,090");
    Check(keyStart.empty(), "the password editor opens empty");
    Check(props.GetString(L"/Net", L"Key", L"") == L"s3cret" && keyCell == "**********",
          "the password is stored and listed masked");
    Check(props.GetBool(L"/Net", L"Secure", false), "an unchanged toggle stores nothing");
    Check(props.GetString(L"/Net", L"Folder", L"") == L"/tmp", "a folder chooser left by Escape stores nothing");
    Check(props.GetString(L"/Net", L"Face", L"") == L"DejaVu Sans", "a font chooser left by Escape stores nothing");
    Check((heard == std::vector<std::wstring>{L"Port", L"Key"}), "listeners heard the two stored edits only");
}

bool First()
{
    FakeFrame* frame = new FakeFrame;
    frame->Show();
    zcOptions* o = zGetOptions();

    // Unattended: nothing opens, no section window is touched.
    zApp()->SetNoUserInteraction(true);
    {
        DialogDriver driver([](wxDialog* d) { d->EndModal(wxID_CANCEL); });
        zTreeViewSettingsDialog(frame);
        zAttributesWindowSettingsDialog(frame);
        zPreview_SettingsDialog(frame);
        Check(driver.m_aSeen.empty(), "unattended, no settings dialog opens");
        Check(frame->Counts(0, 0, 0), "unattended, no section window applies anything");
    }
    zApp()->SetNoUserInteraction(false);

    // Tree view: a number typed into its editor and confirmed with Enter; an edit of the
    // separator cancelled with Escape.
    {
        Script script;
        script.aRows = {"MaxDepth", "AttributeSeparator"};
        int editors = 0;
        script.fnEditor = [&editors](wxDialog* editor) {
            if (editors++ == 0) {
                TypeInto(editor, "1,2");
                PressKey(editor, WXK_RETURN);
            } else {
                PressKey(editor, WXK_ESCAPE);
            }
        };
        wxString cell;
        DialogDriver driver([&](wxDialog* d) {
            if (auto* props = dynamic_cast<CDlgProperties*>(d); props && script.nNext == script.aRows.size())
                cell = CellOf(props, "MaxDepth", 2);
            Drive(script)(d);
        });
        zTreeViewSettingsDialog(frame);
        Check(driver.m_aTexts.size() >= 1 && driver.m_aTexts[0].StartsWith("Tree View settings"),
              "the tree-view dialog opens with its title");
        Check(editors == 2, "both row editors opened");
        Check(o->GetInt(L"/TreeView", L"MaxDepth", 0) == 12, "the typed depth (with a grouping comma) is stored as 12");
        Check(cell == "12", "the list shows the stored depth");
        Check(o->GetString(L"/TreeView", L"AttributeSeparator", L"") == L", ", "a cancelled edit stores nothing");
        Check(frame->Counts(0, 0, 1), "each section window applied the tree-view settings once");
    }

    // Attributes window: a boolean toggled with the space bar and confirmed with Enter.
    {
        Script script;
        script.aRows = {"ShowNewBoxes"};
        wxString label;
        script.fnEditor = [&label](wxDialog* editor) {
            label = editor->GetTitle();
            PressKey(editor, ' ');
            PressKey(editor, WXK_RETURN);
        };
        DialogDriver driver(Drive(script));
        zAttributesWindowSettingsDialog(frame);
        Check(driver.m_aTexts.size() >= 1 && driver.m_aTexts[0].StartsWith("Attribute Editing Window (F1/F2) settings"),
              "the attributes-window dialog opens with its title");
        Check(label == "Modify value", "a boolean is edited in the toggle dialog");
        Check(!o->GetBool(L"/AttrWindow", L"ShowNewBoxes", true), "the space bar turned ShowNewBoxes off");
        Check(frame->Counts(1, 0, 1), "each section window applied the attributes-window settings once");
    }

    // Preview: one check box ticked by mouse and confirmed with OK; a toggle dialog left by
    // Escape changes nothing.
    {
        Script script;
        script.aRows = {"ShowWhitespace", "RealTimeErrorChecks"};
        int editors = 0;
        script.fnEditor = [&editors](wxDialog* editor) {
            if (editors++ == 0) {
                ClickWindow(ChildOf<wxCheckBox>(editor), 5);
                wxYield();
                ClickWindow(ButtonOf(editor, wxID_OK));
            } else {
                PressKey(editor, ' ');
                PressKey(editor, WXK_ESCAPE);
            }
        };
        DialogDriver driver(Drive(script));
        zPreview_SettingsDialog(frame);
        Check(driver.m_aTexts.size() >= 1 && driver.m_aTexts[0].StartsWith("Preview Area settings"),
              "the preview dialog opens with its title");
        Check(o->GetBool(L"/Preview", L"ShowWhitespace", false), "a mouse click ticked ShowWhitespace");
        Check(o->GetBool(L"/Preview", L"RealTimeErrorChecks", false), "a toggle left by Escape stores nothing");
        Check(frame->Counts(1, 1, 1), "each section window applied the preview settings once");
    }

    // Closed without a change: every section window still applies the group.
    {
        Script script;
        DialogDriver driver(Drive(script));
        zTreeViewSettingsDialog(frame);
        Check(frame->Counts(1, 1, 2), "closing unchanged still applies the tree-view settings once per section");
    }
    frame->Destroy();
    return true;
}

bool Second()
{
    zcOptions* o = zGetOptions();
    Check(o->GetInt(L"/TreeView", L"MaxDepth", 0) == 12, "next start: MaxDepth is 12");
    Check(!o->GetBool(L"/AttrWindow", L"ShowNewBoxes", true), "next start: ShowNewBoxes is off");
    Check(o->GetBool(L"/Preview", L"ShowWhitespace", false), "next start: ShowWhitespace is on");
    Check(o->GetString(L"/TreeView", L"AttributeSeparator", L"") == L", ", "next start: the separator kept its default");
    FakeFrame* frame = new FakeFrame;
    frame->Show();
    wxString depth, boxes;
    DialogDriver driver([&](wxDialog* d) {
        if (auto* props = dynamic_cast<CDlgProperties*>(d)) {
            depth = CellOf(props, "MaxDepth", 2);
            PressKey(props, WXK_RETURN);  // the focused OK button
        }
    });
    zTreeViewSettingsDialog(frame);
    Check(depth == "12", "next start: the tree-view dialog lists MaxDepth 12");
    Check(frame->Counts(0, 0, 1), "Enter on the dialog closed it and the sections applied once");
    frame->Destroy();
    return true;
}

// The text-input dialog's property-list row over a small set: the row lists the prefix's
// properties; a value typed and OK reaches the set (and not before OK); Cancel leaves the set as
// it was; "abc" typed into a number row is refused and the old number stays.
void CheckPropertyListRow()
{
    zInstallPropertyListRows();
    zcProperties set;
    set.AddProperty(zTYPE_STRING, L"/Corpus", L"Name", L"first", L"The corpus name");
    set.AddProperty(zTYPE_INTEGER, L"/Corpus", L"Count", L"5", L"");
    set.AddProperty(zTYPE_STRING, L"/Other", L"Hidden", L"", L"");
    zcControlDescPropertiesPanel desc(&set, L"/Corpus");
    struct Step
    {
        const char* row;
        const char* typed;
        wxWindowID close;
        const char* what;
        std::wstring name, count;  // the set after the dialog
    } steps[] = {
        {"Name", "second corpus", wxID_OK, "a value typed and OK reaches the set", L"second corpus", L"5"},
        {"Name", "third", wxID_CANCEL, "Cancel leaves the set as it was", L"second corpus", L"5"},
        {"Count", "abc", wxID_OK, "\"abc\" in a number row is refused", L"second corpus", L"5"},
        {"Count", "12", wxID_OK, "a number typed and OK reaches the set", L"second corpus", L"12"},
    };
    for (const Step& step : steps) {
        std::vector<zsTextInputField> fields = {zsTextInputField(L"Title", L"t"), zsTextInputField(&desc)};
        int rows = -1;
        bool edited = false;
        size_t enteredAtActivation = 0;
        wxLongLong activated = 0;
        std::wstring nameWhileOpen, copyCount;
        DialogDriver driver([&](wxDialog* d) {
            if (g_Modals.Top() != d)
                return;
            if (auto* dialog = dynamic_cast<CDlgTextInput*>(d)) {
                CPropertiesPanel* panel = ChildOf<CPropertiesPanel>(dialog);
                if (!panel)
                    return;
                rows = panel->GetList()->GetItemCount();
                if (edited) {
                    nameWhileOpen = set.GetString(L"/Corpus", L"Name", L"");
                    if (zcProperties* copy = dialog->GetPropertyListCopy(1))
                        copyCount = copy->GetString(L"/Corpus", L"Count", L"");
                    ClickWindow(ButtonOf(dialog, step.close));
                    return;
                }
                // A double-click that opened no editor in three seconds was lost: again.
                if (activated != 0 && g_Modals.m_nEntered != enteredAtActivation)
                    return;
                if (activated != 0 && wxGetLocalTimeMillis() - activated < 3000)
                    return;
                enteredAtActivation = g_Modals.m_nEntered;
                activated = wxGetLocalTimeMillis();
                ActivateRow(panel, step.row);
                return;
            }
            TypeInto(d, step.typed);
            ClickWindow(ButtonOf(d, wxID_OK));
            edited = true;
        });
        const std::wstring before = set.GetString(L"/Corpus", L"Name", L"");
        const bool ok = zGetTextInputValuesFromUser(nullptr, fields, L"", L"Corpus settings");
        Check(rows == 2, std::string(step.what) + ": the row lists the two /Corpus properties");
        Check(edited && ok == (step.close == wxID_OK), std::string(step.what) + ": the row's editor was answered");
        Check(nameWhileOpen == before, std::string(step.what) + ": the set is untouched while the dialog is open");
        Check(set.GetString(L"/Corpus", L"Name", L"") == step.name && set.GetString(L"/Corpus", L"Count", L"") == step.count,
              std::string(step.what) + ": " + zToUTF8(set.GetString(L"/Corpus", L"Name", L"")) + ", " +
                  zToUTF8(set.GetString(L"/Corpus", L"Count", L"")));
        if (std::string(step.typed) == "abc")
            Check(copyCount == L"5", "  the refused text never reached the dialog's copy either");
    }
    Check(!set.IsHeld(2), "a property outside the prefix is not written");
}

class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        g_LocEngine.SetLocString("DIALOG_OK", L"OK");
        zConfigInit(L"Brenlow", L"Zedra");
        g_Modals.Register();
        zInitUserPreferenceProperties(zGetOptions(), false);
        g_Options.AddUIItem(UI_ID_DEFAULT, L"", L"Default", L"", 10);  // the program adds it on loading its options
        const bool second = argc > 1 && wxString(argv[1]) == "--second";
        if (second) {
            Second();
        } else {
            CheckPanelEdits();
            CheckPropertyListRow();
            First();
        }
        zConfigDone();
        return false;
    }
};
}  // namespace

ZD_CHECK_PROGRAM(CheckApp)
