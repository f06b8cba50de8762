// Tools > Options in the real program (the editor, or built with READER the reader) under the
// virtual display, driven by real keys and clicks. options.sh runs it in phases on one private
// home, answers the desktop's folder chooser from outside and reads the configuration file with
// Python between the runs. ZD_OPTIONS_WORK names the check's folder, ZD_OPTIONS_PHASE the run:
// - "first": the menu opens the dialog; the project folder typed, the backups folder chosen with
//   Browse, automatic backups unticked, "abc" as the interval refused on OK (the message answered),
//   "15" typed; the tree item set to 14 points; OK. The open trees use 14 points. Then a second
//   opening: the catalogue "Test.lang" of the user's catalogue folder chosen changes the menu titles
//   at once and shows the restart message; English and "Test" again show none; folders and a font
//   changed, then Cancel. The four pages are shot. New opens the localisation editor.
// - "second" (a restart): the dialog shows the values of the first OK; the trees use 14 points.
// - "keys": Shortcuts > Add, Ctrl+Shift+L pressed in the chooser (the default holding it given up
//   when asked), "x" typed, OK: an entry's text field types "x"; an addition then Cancel keeps nothing.
// - "keys-again" (a restart): Ctrl+Shift+L still types "x".
// - "localise" (a fresh home): New opens the localisation editor; three texts found through the
//   filter and translated by typing (one with Ctrl+Tab and Return); Apply [Partial] retitles the
//   menus; the close question cancelled; Save refused as "English.lang" and done as "Test.lang" of
//   the user's catalogue folder; a change discarded on closing.
// - "localise-again" (a restart): "Test" chosen in Options shows the translations in the menus;
//   Edit opens the editor on it; Edit again asks about its change (Cancel keeps it); a failing
//   save reported, Save as cancelled, the editor kept; the program's close asks about the
//   editor's change and Cancel keeps both open; Discard.
// - "size": the dialog stays open until options.sh has read its size and writes "<work>/sized".
// Phases joined by "+" ("second+keys") run one after the other in one start, each with its checks.
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../messages/dialogdriver.h"
#include "Shared/localisation/catalogs.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/appoptions.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/settings/optionsdialog_ui.h"
#include "editor/settings/optionsfonts_ui.h"
#include "editor/settings/optionsgeneral_ui.h"
#include "editor/settings/optionskeyboard_ui.h"
#include "editor/settings/localiseeditor_ui.h"
#include "editor/settings/localisemodel.h"
#include "Shared/controls/textctrl_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/programinfo.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

const std::string kWork = Env("ZD_OPTIONS_WORK");

/// Asks options.sh to type `path` into the folder chooser titled `title` once it shows.
void AnswerChooser(const std::string& path, const wxString& title)
{
    std::ofstream(kWork + "/answer.new") << path << "\n" << title.utf8_string() << "\n";
    fs::rename(kWork + "/answer.new", kWork + "/answer");
}

/// Opens Tools > Options as a user does with the keyboard: F10 opens the menu bar, Right moves
/// to the Tools menu, Down until the item is highlighted, Return. Each key is followed by a wait
/// for what it does on screen (a menu opened, an item highlighted). The driver's steps answer the
/// dialog (they run inside its modal loop); returns when they have all run.
bool OpenOptionsThroughTheMenu(CFrameWindow* frame, std::vector<CStepDriver::Step> steps)
{
    wxMenuBar* bar = frame->GetMenuBar();
    int tools = -1;
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i)->FindItem(ID_TOOLS_OPTIONS))
            tools = static_cast<int>(i);
    if (!Check(tools >= 0, "the menu bar has Tools > Options"))
        return false;
    int opens = 0;
    int highlights = 0;
    int highlighted = wxID_NONE;
    auto opened = [&](wxMenuEvent& e) { ++opens; e.Skip(); };
    auto highlight = [&](wxMenuEvent& e) { ++highlights; highlighted = e.GetMenuId(); e.Skip(); };
    // Presses the key and lets events run until `counter` has moved past its value before it.
    auto press = [](int key, const int& counter, int rounds) {
        const int before = counter;
        wxUIActionSimulator().Char(key);
        SettleUntil([&] { return counter > before; }, rounds);
    };
    frame->Bind(wxEVT_MENU_OPEN, opened);
    frame->Bind(wxEVT_MENU_HIGHLIGHT, highlight);
    frame->Raise();
    WaitMenusClosed();
    press(WXK_F10, opens, 300);
    for (int i = 0; i < tools; ++i)
        press(WXK_RIGHT, opens, 300);
    for (int i = 0; i < 40 && highlighted != ID_TOOLS_OPTIONS; ++i)
        press(WXK_DOWN, highlights, 100);
    frame->Unbind(wxEVT_MENU_OPEN, opened);
    frame->Unbind(wxEVT_MENU_HIGHLIGHT, highlight);
    if (!Check(highlighted == ID_TOOLS_OPTIONS, "the keys reach Tools > Options in the open menu")) {
        Key(WXK_ESCAPE);
        Key(WXK_ESCAPE);
        return false;
    }
    CStepDriver driver(std::move(steps));
    Key(WXK_RETURN);
    SettleUntil([&] { return driver.Finished(); }, 600);
    return Check(driver.Finished(), "the options dialog ran all its steps");
}

CDlgOptions* Dialog()
{
    return dynamic_cast<CDlgOptions*>(TopModal());
}

wxWindow* Field(int id)
{
    CDlgOptions* d = Dialog();
    return d ? d->FindWindow(id) : nullptr;
}

/// A step that does `act` once the options dialog is on top.
CStepDriver::Step OnDialog(std::function<bool(CDlgOptions*)> act)
{
    return On<CDlgOptions>(std::move(act));
}

/// Moves a choice to `item` with the keys a user presses on it (the focus, then Up or Down).
bool ChooseByKeys(wxChoice* choice, int item)
{
    choice->SetFocus();
    Settle(3);
    for (int i = 0; i < 40 && choice->GetSelection() != item; ++i)
        Key(choice->GetSelection() < item ? WXK_DOWN : WXK_UP);
    return choice->GetSelection() == item;
}

/// Whether every section window's tree uses the point size; the reader's section windows have no
/// tree view, and there only its stored size is asked.
bool TreesUse(int points)
{
    int trees = 0;
    for (unsigned i = 0; CSection* s = Section(i); ++i)
        if (s->GetTree()) {
            if (s->GetTree()->GetFont().GetPointSize() != points)
                return false;
            ++trees;
        }
    if (trees == 0 && zIsReader())
        return static_cast<int>(g_Options.GetUIConfig(UI_ID_SECTIONWINDOW_TREE).fSize) == points;
    return trees > 0;
}

void ShotOfPage(CDlgOptions* d, int page, const char* name)
{
    // The shot raises and repaints the dialog and lets the page settle before it is taken.
    d->GetNotebook()->SetSelection(static_cast<size_t>(page));
    ShotOfDisplay(d, kWork + "/shots", name);
}

std::string Program()
{
    return zIsReader() ? "the reader" : "the editor";
}

/// The localisation editor when one is on screen.
CDlgLocalise* ShownEditor()
{
    CDlgLocalise* found = nullptr;
    SettleUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* e = dynamic_cast<CDlgLocalise*>(w); e && e->IsShownOnScreen())
                found = e;
        return found != nullptr;
    }, 300);
    return found;
}

void FirstRun(CFrameWindow* frame)
{
    const std::string projects = kWork + "/projects";
    const std::string backups = kWork + "/backups";
    fs::create_directories(projects);
    fs::create_directories(backups);
    {
        std::ofstream(kWork + "/treeguid") << zToUTF8(zGUIDToString(UI_ID_SECTIONWINDOW_TREE)) << "\n";
    }
    zApp()->SetNoUserInteraction(false);
    size_t modalsBefore = 0;
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([&](CDlgOptions* d) {
            ShotOfPage(d, CDlgOptions::PAGE_GENERAL, "general.png");
            return TypeOver(d->FindWindow(COptionsGeneral::ID_PROJECT_FOLDER), projects);
        }),
        OnDialog([&](CDlgOptions* d) {
            AnswerChooser(backups, zTranslate("DLG_CHOOSE_A_FOLDER"));
            ClickCentreNoWait(d->FindWindow(COptionsGeneral::ID_BROWSE_BACKUPS));
            return true;
        }),
        [] { return ShownFileChooser() != nullptr; },
        OnDialog([&](CDlgOptions* d) {
            auto* field = static_cast<wxTextCtrl*>(d->FindWindow(COptionsGeneral::ID_BACKUP_FOLDER));
            return field->GetValue() == wxString::FromUTF8(backups);
        }),
        OnDialog([](CDlgOptions* d) {
            auto* box = static_cast<wxCheckBox*>(d->FindWindow(COptionsGeneral::ID_AUTOBACKUP));
            if (box->GetValue())
                ClickCentre(box);
            return !box->GetValue();
        }),
        OnDialog([&](CDlgOptions* d) {
            TypeOver(d->FindWindow(COptionsGeneral::ID_INTERVAL), "abc");
            modalsBefore = ModalDialogsShown();
            ClickCentreNoWait(d->FindWindow(wxID_OK));
            return true;
        }),
        // The refusal: a message over the dialog, answered with Return.
        [&] {
            wxDialog* top = TopModal();
            if (!top || dynamic_cast<CDlgOptions*>(top) || !top->IsShownOnScreen())
                return false;
            Key(WXK_RETURN);
            return true;
        },
        OnDialog([&](CDlgOptions* d) {
            Check(ModalDialogsShown() == modalsBefore + 1, "\"abc\" as the interval: OK is refused with a message");
            Check(d->IsModal() && d->GetNotebook()->GetSelection() == CDlgOptions::PAGE_GENERAL,
                  "and the dialog stays open on the General page");
            return TypeOver(d->FindWindow(COptionsGeneral::ID_INTERVAL), "15");
        }),
        OnDialog([](CDlgOptions* d) {
            ShotOfPage(d, CDlgOptions::PAGE_SHORTCUTS, "shortcuts.png");
            ShotOfPage(d, CDlgOptions::PAGE_PREFERENCES, "preferences.png");
            d->GetNotebook()->SetSelection(CDlgOptions::PAGE_FONTS);
            Settle(10);
            COptionsFonts* fonts = d->GetFontsPage();
            // The rows: default, the section-window heading, tree, entry list.
            return ClickRow(fonts->GetList(), 2) && fonts->GetSizeChoice()->IsEnabled();
        }),
        OnDialog([](CDlgOptions* d) {
            COptionsFonts* fonts = d->GetFontsPage();
            const int item = fonts->GetSizeChoice()->FindString("14");
            return ChooseByKeys(fonts->GetSizeChoice(), item);
        }),
        OnDialog([](CDlgOptions* d) {
            ShotOfPage(d, CDlgOptions::PAGE_FONTS, "fonts.png");
            ClickCentreNoWait(d->FindWindow(wxID_OK));
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    Settle(20);
    Check(TreesUse(14), "after OK the tree views of the open section windows use 14 points");
    Check(g_Options.m_nAutomaticBackupInterval == 900 && !g_Options.m_bDoAutomaticBackups,
          "the live settings hold 15 minutes and no automatic backups");

    // The language, then a Cancel.
    const fs::path catalogue = fs::path(zToUTF8(g_sCatalogFolderUser)) / "Test.lang";
    fs::create_directories(catalogue.parent_path());
    std::ofstream(catalogue) << "ZDLANG 1\nMENU_FILE\t\tDatei\nMENU_TOOLS\t\tWerkzeuge\n";
    std::ofstream(kWork + "/catalogue") << catalogue.string() << "\n";
    wxMenuBar* bar = frame->GetMenuBar();
    const wxString fileTitle = bar->GetMenuLabelText(0);
    size_t restartMessages = 0;
    auto answerRestart = [&] {
        wxDialog* top = TopModal();
        if (!top || dynamic_cast<CDlgOptions*>(top))
            return false;
        ++restartMessages;
        Key(WXK_RETURN);
        return true;
    };
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([&](CDlgOptions* d) {
            auto* language = static_cast<wxChoice*>(d->FindWindow(COptionsGeneral::ID_LANGUAGE));
            const int test = language->FindString(wxString::FromUTF8(catalogue.string()));
            if (!Check(test >= 0, "the language choice lists Test.lang of the user's catalogue folder"))
                return true;
            Check(language->GetStringSelection() == "English", "the choice shows English, the language in use");
            modalsBefore = ModalDialogsShown();
            language->SetFocus();
            Settle(3);
            // One key: the restart message it brings is answered by the next step.
            wxUIActionSimulator().Char(test > language->GetSelection() ? WXK_DOWN : WXK_UP);
            return true;
        }),
        answerRestart,
        // The switch runs once the message is closed: the titles are waited for (bounded).
        [&, ticks = 0]() mutable { return bar->GetMenuLabelText(0) == "Datei" || ++ticks > 100; },
        OnDialog([&](CDlgOptions* d) {
            Check(bar->GetMenuLabelText(0) == "Datei", "choosing Test changes the menu titles at once (now \"" +
                                                           bar->GetMenuLabelText(0).utf8_string() + "\")");
            auto* language = static_cast<wxChoice*>(d->FindWindow(COptionsGeneral::ID_LANGUAGE));
            ChooseByKeys(language, language->FindString("English"));
            Settle(10);
            Check(bar->GetMenuLabelText(0) == fileTitle, "English again gives the English titles");
            ChooseByKeys(language, language->FindString(wxString::FromUTF8(catalogue.string())));
            Settle(10);
            Check(restartMessages == 1 && ModalDialogsShown() == modalsBefore + 1,
                  "the restart message came once in three changes");
            Check(bar->GetMenuLabelText(0) == "Datei", "and Test applies again");
            return TypeOver(d->FindWindow(COptionsGeneral::ID_PROJECT_FOLDER), kWork + "/elsewhere") &&
                   TypeOver(d->FindWindow(COptionsGeneral::ID_BACKUP_FOLDER), kWork + "/elsewhere2");
        }),
        OnDialog([](CDlgOptions* d) {
            d->GetNotebook()->SetSelection(CDlgOptions::PAGE_FONTS);
            Settle(10);
            COptionsFonts* fonts = d->GetFontsPage();
            return ClickRow(fonts->GetList(), 2) && ChooseByKeys(fonts->GetSizeChoice(), fonts->GetSizeChoice()->FindString("20"));
        }),
        OnDialog([](CDlgOptions* d) {
            ClickCentreNoWait(d->FindWindow(wxID_CANCEL));
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    Settle(20);
    Check(g_Options.m_sProjectFolder == zFromUTF8(projects) && TreesUse(14),
          "Cancel keeps the project folder and the tree font as they were");
    Check(g_sCatalogFile == zFromUTF8(catalogue.string()) && bar->GetMenuLabelText(0) == "Datei",
          "and keeps the language chosen");

    // New next to the language: the dialog closes as Cancel does, and the localisation editor opens
    // on a new catalogue.
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([](CDlgOptions* d) {
            return TypeOver(d->FindWindow(COptionsGeneral::ID_PROJECT_FOLDER), kWork + "/third");
        }),
        OnDialog([](CDlgOptions* d) {
            ClickCentreNoWait(d->FindWindow(COptionsGeneral::ID_LANGUAGE_NEW));
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    CDlgLocalise* editor = ShownEditor();
    Check(editor && editor->GetTitle() == "Localisation Editor - " && !editor->IsDirty(),
          "New opens the localisation editor on a new catalogue");
    if (editor) {
        ClickCentre(editor->FindWindow(wxID_CANCEL));
        SettleUntil([&] { return !editor->IsShown(); }, 300);
        Check(!editor->IsShown(), "its Close button closes it without a question");
    }
    Check(g_Options.m_sProjectFolder == zFromUTF8(projects), "and closes the dialog as Cancel does");
    zApp()->SetNoUserInteraction(true);
    Check(true, "the checks of " + Program() + " ran to their end");
}

void SecondRun(CFrameWindow* frame)
{
    Check(TreesUse(14), "after a restart the trees still use 14 points");
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([](CDlgOptions* d) {
            auto text = [&](int id) { return static_cast<wxTextCtrl*>(d->FindWindow(id))->GetValue().utf8_string(); };
            Check(text(COptionsGeneral::ID_PROJECT_FOLDER) == kWork + "/projects", "the dialog shows the project folder");
            Check(text(COptionsGeneral::ID_BACKUP_FOLDER) == kWork + "/backups", "and the backups folder");
            Check(!static_cast<wxCheckBox*>(d->FindWindow(COptionsGeneral::ID_AUTOBACKUP))->GetValue(),
                  "automatic backups stay off");
            Check(text(COptionsGeneral::ID_INTERVAL) == "15", "the interval reads 15 minutes");
            Key(WXK_ESCAPE);
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    Check(true, "the checks of " + Program() + " ran to their end");
}

/// The first shown, editable text field of an entry (a CTextCtrl of a section window).
CTextCtrl* EntryTextField(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<CTextCtrl*>(child);
            field && field->IsShownOnScreen() && field->IsEnabled() && field->IsEditable() && !field->IsReadOnlyLook())
            return field;
        if (CTextCtrl* inner = EntryTextField(child))
            return inner;
    }
    return nullptr;
}

const SKeyboardShortcut* FindShortcut(int key, bool ctrl, bool alt, bool shift)
{
    for (const SKeyboardShortcut& s : g_Options.m_aKeyboardShortcuts)
        if (s.nKeyCode == key && s.bCtrl == ctrl && s.bAlt == alt && s.bShift == shift)
            return &s;
    return nullptr;
}

/// Ctrl+Shift+L pressed in an entry's text field: whether it typed "x".
bool ShortcutTypesX(CFrameWindow* frame)
{
    CTextCtrl* field = EntryTextField(frame);
    if (!Check(field != nullptr, "an entry's text field is on screen"))
        return false;
    const wxString before = field->GetValue();
    FocusByClick(field, wxPoint(5, field->GetSize().y / 2));
    Key(WXK_END);
    Key('L', wxMOD_CONTROL | wxMOD_SHIFT);
    SettleUntil([&] { return field->GetValue() != before; }, 100);
    const bool typed = field->GetValue() == before + "x";
    field->ChangeValue(before);
    return typed;
}

void KeysRun(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([](CDlgOptions* d) {
            d->GetNotebook()->SetSelection(CDlgOptions::PAGE_SHORTCUTS);
            Settle(10);
            ClickCentre(d->FindWindow(COptionsKeyboard::ID_ADD));
            return d->FindWindow(COptionsKeyboard::ID_KEY)->IsEnabled();
        }),
        OnDialog([](CDlgOptions* d) {
            FocusByClick(d->FindWindow(COptionsKeyboard::ID_KEY), wxPoint(5, 5));
            // The defaults give Ctrl+Shift+L a letter already: the page asks, answered below.
            wxUIActionSimulator().Char('L', wxMOD_CONTROL | wxMOD_SHIFT);
            return true;
        }),
        [] {
            wxDialog* top = TopModal();
            if (!top || dynamic_cast<CDlgOptions*>(top) || !top->IsShownOnScreen())
                return false;
            Check(top->FindWindow(wxID_YES) != nullptr, "a key another shortcut holds is asked about");
            ClickWindow(ButtonOf(top, wxID_YES));
            return true;
        },
        OnDialog([](CDlgOptions* d) {
            return TypeInto(d->FindWindow(COptionsKeyboard::ID_TEXT), "x");
        }),
        OnDialog([](CDlgOptions* d) {
            ShotOfPage(d, CDlgOptions::PAGE_SHORTCUTS, "shortcuts-edited.png");
            ClickCentreNoWait(d->FindWindow(wxID_OK));
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    const SKeyboardShortcut* added = FindShortcut('L', true, false, true);
    Check(added && added->sText == L"x", "Add, Ctrl+Shift+L pressed in the chooser and \"x\" typed give the shortcut");
    Check(ShortcutTypesX(frame), "in an entry's text field Ctrl+Shift+L types \"x\"");

    // A change, then Cancel: nothing of it stays.
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([](CDlgOptions* d) {
            d->GetNotebook()->SetSelection(CDlgOptions::PAGE_SHORTCUTS);
            Settle(10);
            ClickCentre(d->FindWindow(COptionsKeyboard::ID_ADD));
            FocusByClick(d->FindWindow(COptionsKeyboard::ID_KEY), wxPoint(5, 5));
            Key('K', wxMOD_CONTROL | wxMOD_SHIFT);
            return TypeInto(d->FindWindow(COptionsKeyboard::ID_TEXT), "y");
        }),
        OnDialog([](CDlgOptions* d) {
            ClickCentreNoWait(d->FindWindow(wxID_CANCEL));
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    Check(!FindShortcut('K', true, false, true), "a shortcut added before Cancel is not kept");
    zApp()->SetNoUserInteraction(true);
    Check(true, "the checks of " + Program() + " ran to their end");
}

void KeysAgainRun(CFrameWindow* frame)
{
    Check(ShortcutTypesX(frame), "after a restart Ctrl+Shift+L still types \"x\"");
    Check(true, "the checks of " + Program() + " ran to their end");
}

/// The shortcut list as the page shows it, a row a line: "<key>\t<text>".
std::string ListText(CDlgOptions* d)
{
    auto* list = static_cast<wxListCtrl*>(d->FindWindow(COptionsKeyboard::ID_LIST));
    std::string text;
    for (long row = 0; row < list->GetItemCount(); ++row)
        text += (list->GetItemText(row, 0) + "\t" + list->GetItemText(row, 1) + "\n").utf8_string();
    return text;
}

/// Opens the Shortcuts page, clicks `button` (Load or Save) with the chooser titled `title` answered
/// by options.sh with `path` (`key` pressed before the path is typed), then runs `after`; Cancel.
void ShortcutFile(CFrameWindow* frame, int button, const std::string& path, const wxString& title, const char* key,
                  std::function<void(CDlgOptions*)> after, std::vector<CStepDriver::Step> answers = {})
{
    std::vector<CStepDriver::Step> steps{
        OnDialog([&](CDlgOptions* d) {
            d->GetNotebook()->SetSelection(CDlgOptions::PAGE_SHORTCUTS);
            Settle(10);
            std::ofstream(kWork + "/list-before.txt") << ListText(d);
            std::ofstream(kWork + "/answer.new") << path << "\n" << title.utf8_string() << "\n" << key << "\n";
            fs::rename(kWork + "/answer.new", kWork + "/answer");
            ClickCentreNoWait(d->FindWindow(button));
            return true;
        }),
        [] { return ShownFileChooser() != nullptr; },
    };
    steps.insert(steps.end(), answers.begin(), answers.end());
    steps.push_back(OnDialog([&](CDlgOptions* d) {
        after(d);
        ClickCentreNoWait(d->FindWindow(wxID_CANCEL));
        return true;
    }));
    steps.push_back([] { return Dialog() == nullptr; });
    OpenOptionsThroughTheMenu(frame, std::move(steps));
}

void KeysSaveRun(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    ShortcutFile(frame, COptionsKeyboard::ID_SAVE, kWork + "/keys.zdkeys", zTranslate("DLG_FILE_SELECTOUTPUTFILE"),
                 "ctrl+a", [](CDlgOptions* d) { std::ofstream(kWork + "/list-saved.txt") << ListText(d); });
    zApp()->SetNoUserInteraction(true);
    Check(fs::exists(kWork + "/keys.zdkeys"), "Save wrote the file chosen in the file dialog");
    Check(true, "the checks of " + Program() + " ran to their end");
}

/// An answer to the question a Load may ask: the button `id` clicked.
CStepDriver::Step Answer(int id, bool& asked)
{
    return [id, &asked] {
        wxDialog* top = TopModal();
        if (!top || dynamic_cast<CDlgOptions*>(top) || ShownFileChooser() || !top->IsShownOnScreen())
            return false;
        asked = true;
        ClickWindow(ButtonOf(top, id));
        return true;
    };
}

void KeysLoadRun(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    const wxString title = zTranslate("FILETYPE_KEYBOARD_SHORTCUT");
    ShortcutFile(frame, COptionsKeyboard::ID_LOAD, kWork + "/keys.zdkeys", title, "ctrl+l",
                 [](CDlgOptions* d) { std::ofstream(kWork + "/list-loaded.txt") << ListText(d); },
                 {[] { return ShownFileChooser() == nullptr; }});
    bool asked = false;
    std::string before;
    ShortcutFile(frame, COptionsKeyboard::ID_LOAD, kWork + "/lua.zdkeys", title, "ctrl+l",
                 [&](CDlgOptions* d) { std::ofstream(kWork + "/list-lua.txt") << ListText(d); },
                 {Answer(wxID_NO, asked)});
    Check(asked, "a file with a script asks before importing it");
    bool told = false;
    ShortcutFile(frame, COptionsKeyboard::ID_LOAD, kWork + "/bad.zdkeys", title, "ctrl+l",
                 [&](CDlgOptions* d) { std::ofstream(kWork + "/list-bad.txt") << ListText(d); },
                 {Answer(wxID_OK, told)});
    Check(told, "a file of another format is refused with a message");
    zApp()->SetNoUserInteraction(true);
    Check(true, "the checks of " + Program() + " ran to their end");
}

/// A question or message over the localisation editor answered with the button `id`; `text` is
/// set to what it said.
CStepDriver::Step AnswerBox(int id, std::string& text)
{
    return [id, &text] {
        wxDialog* top = TopModal();
        if (!top || dynamic_cast<CDlgOptions*>(top) || ShownFileChooser() || !top->IsShownOnScreen() ||
            !ButtonOf(top, id))
            return false;
        text = zcLog::GetRecentLines(5);
        ClickWindow(ButtonOf(top, id));
        return true;
    };
}

/// Clicks `button` of the editor (it may open modal windows) and runs `steps` beside it.
bool ClickAndDrive(CDlgLocalise* editor, int button, std::vector<CStepDriver::Step> steps)
{
    CStepDriver driver(std::move(steps));
    ClickCentreNoWait(editor->FindWindow(button));
    SettleUntil([&] { return driver.Finished(); }, 600);
    return driver.Finished();
}

/// Types `filter` into the editor's filter, clicks the row of `key` and types `text` as its
/// translation, then Ctrl+Tab and `afterTab` when given.
bool Translate(CDlgLocalise* editor, const std::string& filter, const std::string& key, const std::string& text,
               const std::string& afterTab = std::string())
{
    TypeOver(editor->FindWindow(CDlgLocalise::ID_FILTER), filter);
    auto* list = static_cast<wxListCtrl*>(editor->FindWindow(CDlgLocalise::ID_LIST));
    long row = -1;
    SettleUntil([&] {
        row = -1;
        for (long r = 0; r < list->GetItemCount() && r < 2000; ++r)
            if (editor->GetCellText(r, 0) == key)
                row = r;
        return row >= 0 && list->GetItemCount() < 200;
    }, 300);
    if (!Check(row >= 0, "the filter \"" + filter + "\" lists " + key))
        return false;
    list->EnsureVisible(row);
    Settle(5);
    wxRect rect;
    list->GetItemRect(row, rect);
    ClickAt(list->ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2)));
    auto* original = static_cast<wxTextCtrl*>(editor->FindWindow(CDlgLocalise::ID_ORIGINAL));
    const wxString english = g_LocEngine.GetLocString(static_cast<size_t>(g_LocEngine.FindLocString(key.c_str()))).sOriginal;
    SettleUntil([&] { return original->GetValue() == english; }, 300);
    if (!Check(original->GetValue() == english, "clicking the row of " + key + " shows its original"))
        return false;
    wxWindow* translation = editor->FindWindow(CDlgLocalise::ID_TRANSLATION);
    TypeOver(translation, text);
    if (!afterTab.empty()) {
        Key(WXK_TAB, wxMOD_CONTROL);
        Settle(3);
        // Each line typed, Return between them.
        size_t from = 0;
        for (size_t end; (end = afterTab.find('\n', from)) != std::string::npos; from = end + 1) {
            XdoType(afterTab.substr(from, end - from), 20, 10);
            Key(WXK_RETURN);
        }
        XdoType(afterTab.substr(from), 20, 10);
    }
    const std::wstring wanted = zFromUTF8(afterTab.empty() ? text : text + "\t" + afterTab);
    const long entry = editor->GetCatalogue().FindLocString(key.c_str());
    SettleUntil([&] { return editor->GetCatalogue().GetLocString(static_cast<size_t>(entry)).sTranslation == wanted; },
                300);
    return Check(editor->GetCatalogue().GetLocString(static_cast<size_t>(entry)).sTranslation == wanted,
                 "the typed translation of " + key + " is held (\"" +
                     zToUTF8(editor->GetCatalogue().GetLocString(static_cast<size_t>(entry)).sTranslation) + "\")") &&
           Check(editor->GetCellText(zRowOfLocEntry(editor->GetShownEntries(), static_cast<size_t>(entry)), 2) ==
                     zMakeLocListText(wanted),
                 "and shown in its row with tabs and line breaks escaped");
}

/// The menu bar's title of the menu holding `id`.
wxString MenuTitleOf(CFrameWindow* frame, int id)
{
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i)->FindItem(id))
            return bar->GetMenuLabelText(i);
    return wxString();
}

/// The localisation editor opened by New: three texts translated through the filter, Apply, the
/// close question cancelled, Save refused under "English" and done as "Test.lang" of the user's
/// catalogue folder, then the editor closed with a change discarded.
void LocaliseRun(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([](CDlgOptions* d) {
            ClickCentreNoWait(d->FindWindow(COptionsGeneral::ID_LANGUAGE_NEW));
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    CDlgLocalise* editor = ShownEditor();
    if (!Check(editor != nullptr, "New opens the localisation editor"))
        return;
    Check(editor->GetTitle() == "Localisation Editor - " &&
              editor->GetShownEntries().size() == editor->GetCatalogue().GetNumLocStrings() &&
              editor->GetCatalogue().GetNumLocStrings() > 500,
          "it lists every English text of a new catalogue");
    Translate(editor, "MENU_FILE", "MENU_FILE", "Datei");
    Translate(editor, "MENU_TOOLS", "MENU_TOOLS", "Extras");
    Translate(editor, "DIALOG_CLO", "DIALOG_CLOSE", "Zu", "machen\nEnde");
    Check(editor->GetTitle() == "Localisation Editor -  *", "the title marks the changes");

    // The "Translation" header clicked (twice: still ascending) with the filter emptied: the
    // untranslated texts first, then the three translations in order.
    TypeOver(editor->FindWindow(CDlgLocalise::ID_FILTER), "");
    Key(WXK_BACK);
    auto* list = static_cast<wxListCtrl*>(editor->FindWindow(CDlgLocalise::ID_LIST));
    SettleUntil([&] { return editor->GetShownEntries().size() == editor->GetCatalogue().GetNumLocStrings(); }, 300);
    // The window made wide enough for the third column, as a user drags its border.
    editor->SetSize(wxSize(1200, editor->GetSize().y));
    SettleUntil([&] { return list->GetClientSize().x > 900; }, 100);
    wxWindow* header = nullptr;
    for (wxWindow* child : list->GetChildren())
        if (child->GetPosition().y == 0 && child->GetSize().y < 60 && child->GetSize().y > 5)
            header = child;
    int columnClicks = 0;
    list->Bind(wxEVT_LIST_COL_CLICK, [&](wxListEvent& e) { ++columnClicks; e.Skip(); });
    if (Check(header != nullptr, "the list has a header")) {
        const int x = list->GetColumnWidth(0) + list->GetColumnWidth(1) + 30;
        for (int click = 0; click < 2; ++click) {
            ClickAt(header->ClientToScreen(wxPoint(x, header->GetSize().y / 2)));
            SettleUntil([&] { return columnClicks > click; }, 100);
        }
        const size_t rows = editor->GetShownEntries().size();
        SettleUntil([&] { return editor->GetCellText(static_cast<long>(rows) - 1, 2) == "Zu\\tmachen\\nEnde"; }, 300);
        Check(editor->GetCellText(0, 2).empty() && editor->GetCellText(static_cast<long>(rows) - 3, 2) == "Datei" &&
                  editor->GetCellText(static_cast<long>(rows) - 2, 2) == "Extras" &&
                  editor->GetCellText(static_cast<long>(rows) - 1, 2) == "Zu\\tmachen\\nEnde" &&
                  zcLog::GetRecentLines(50).find("[Sort: 2]") != std::string::npos,
              "clicking the Translation header twice sorts ascending: empty translations first (last: \"" +
                  editor->GetCellText(static_cast<long>(rows) - 1, 2).utf8_string() + "\", first: \"" +
                  editor->GetCellText(0, 2).utf8_string() + "\")");
    }

    ClickCentre(editor->FindWindow(CDlgLocalise::ID_APPLY));
    SettleUntil([&] { return MenuTitleOf(frame, ID_TOOLS_OPTIONS) == "Extras"; }, 300);
    Check(MenuTitleOf(frame, ID_TOOLS_OPTIONS) == "Extras" && MenuTitleOf(frame, wxID_EXIT) == "Datei" &&
              MenuTitleOf(frame, wxID_ABOUT) == "Help",
          "Apply [Partial] retitles the translated menus at once; the untranslated Help stays English");
    Check(editor->IsDirty() && editor->GetTitle().EndsWith(" *"), "Apply saves nothing and the title keeps \" *\"");

    std::string said;
    ClickAndDrive(editor, wxID_CANCEL, {AnswerBox(wxID_CANCEL, said)});
    Settle(10);
    Check(said.find("unsaved changes") != std::string::npos && editor->IsShown() && editor->IsDirty(),
          "closing with changes asks; Cancel keeps the editor with its changes");

    const std::string folder = zToUTF8(g_sCatalogFolderUser);
    const wxString title = zTranslate("DLG_FILE_SELECTOUTPUTFILE");
    auto answerSave = [&](const std::string& name) {
        return [&, name] {
            std::ofstream(kWork + "/answer.new") << folder + "/" + name << "\n" << title.utf8_string() << "\nctrl+a\n";
            fs::rename(kWork + "/answer.new", kWork + "/answer");
            return true;
        };
    };
    std::string refused;
    answerSave("English.lang")();
    ClickAndDrive(editor, CDlgLocalise::ID_SAVE,
                  {[] { return ShownFileChooser() != nullptr; }, [] { return ShownFileChooser() == nullptr; },
                   answerSave("Test.lang"), AnswerBox(wxID_OK, refused), [] { return ShownFileChooser() != nullptr; },
                   [] { return ShownFileChooser() == nullptr && TopModal() == nullptr; }});
    Check(refused.find("Cannot save over the default language file") != std::string::npos &&
              !fs::exists(folder + "/English.lang"),
          "a save as English.lang is refused and leads to Save as again");
    const std::string saved = folder + "/Test.lang";
    Check(fs::exists(saved) && !editor->IsDirty() && editor->GetTitle() == "Localisation Editor - " + wxString::FromUTF8(saved),
          "Save as Test.lang in the user's catalogue folder saves and clears the mark");
    std::ofstream(kWork + "/localised") << saved << "\n";

    // A change discarded on closing.
    Translate(editor, "MENU_HELP", "MENU_HELP", "Hilfe");
    said.clear();
    ClickAndDrive(editor, wxID_CANCEL, {AnswerBox(wxID_NO, said)});
    SettleUntil([&] { return !editor->IsShown(); }, 300);
    Check(!editor->IsShown() && !editor->IsDirty(), "Discard closes the editor");
    zApp()->SetNoUserInteraction(true);
    Check(true, "the checks of " + Program() + " ran to their end");
}

/// A restart: "Test" chosen in Options shows the saved translations in the menus; Edit opens the
/// editor on it; the main window's close asks about a change and Cancel keeps both open.
void LocaliseAgainRun(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    std::string saved;
    std::getline(std::ifstream(kWork + "/localised"), saved);
    Check(MenuTitleOf(frame, ID_TOOLS_OPTIONS) == "Tools", "the program starts in English");
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([&](CDlgOptions* d) {
            auto* language = static_cast<wxChoice*>(d->FindWindow(COptionsGeneral::ID_LANGUAGE));
            const int test = language->FindString(wxString::FromUTF8(saved));
            if (!Check(test == language->GetSelection() + 1, "the language choice lists the saved catalogue after English"))
                return true;
            language->SetFocus();
            Settle(3);
            // One key: the restart message it brings is answered by the next step.
            wxUIActionSimulator().Char(WXK_DOWN);
            return true;
        }),
        [] {
            wxDialog* top = TopModal();
            if (!top || dynamic_cast<CDlgOptions*>(top))
                return false;
            Key(WXK_RETURN);
            return true;
        },
        [&, ticks = 0]() mutable { return MenuTitleOf(frame, ID_TOOLS_OPTIONS) == "Extras" || ++ticks > 100; },
        OnDialog([](CDlgOptions* d) {
            if (TopModal() != d)
                return false;
            ClickCentreNoWait(d->FindWindow(COptionsGeneral::ID_LANGUAGE_EDIT));
            return true;
        }),
        [] { return Dialog() == nullptr; },
    });
    Check(MenuTitleOf(frame, ID_TOOLS_OPTIONS) == "Extras" && MenuTitleOf(frame, wxID_EXIT) == "Datei" &&
              MenuTitleOf(frame, wxID_ABOUT) == "Help",
          "choosing the saved catalogue shows its translations in the menus");
    CDlgLocalise* editor = ShownEditor();
    if (!Check(editor != nullptr, "Edit opens the localisation editor"))
        return;
    Check(editor->GetTitle() == "Localisation Editor - " + wxString::FromUTF8(saved) && !editor->IsDirty(),
          "on the catalogue in use");
    Translate(editor, "MENU_EDIT", "MENU_EDIT", "Bearbeiten");

    // Edit again with the change unsaved: the question's Cancel keeps this editor with its change.
    std::string kept;
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([](CDlgOptions* d) {
            ClickCentreNoWait(d->FindWindow(COptionsGeneral::ID_LANGUAGE_EDIT));
            return true;
        }),
        AnswerBox(wxID_CANCEL, kept),
        [] { return Dialog() == nullptr; },
    });
    Check(kept.find("unsaved changes") != std::string::npos && ShownEditor() == editor && editor->IsDirty(),
          "Edit again asks about the open editor's changes; Cancel keeps it with them");

    // A save that fails (a folder has taken the catalogue's place) is reported, leads to Save as,
    // and when that is cancelled the editor stays open with its changes, asking nothing more.
    fs::remove(saved);
    fs::create_directories(saved + "/in-the-way");
    std::string asked, error;
    ClickAndDrive(editor, wxID_CANCEL,
                  {AnswerBox(wxID_YES, asked), AnswerBox(wxID_OK, error),
                   [] {
                       if (!ShownFileChooser())
                           return false;
                       Key(WXK_ESCAPE);
                       return true;
                   },
                   [] { return ShownFileChooser() == nullptr; }});
    Settle(20);
    wxDialog* again = TopModal();
    Check(asked.find("unsaved changes") != std::string::npos && error.find("could not be saved") != std::string::npos &&
              !again,
          "Yes on closing with a save that fails reports it and leads to Save as, and asks nothing after Save as is "
          "cancelled");
    if (again)
        again->EndModal(wxID_CANCEL);
    Settle(10);
    Check(editor->IsShown() && editor->IsDirty() && editor->GetTitle().EndsWith(" *"),
          "the editor stays open with its changes marked");

    std::string said;
    CStepDriver driver({AnswerBox(wxID_CANCEL, said)});
    frame->Close();
    SettleUntil([&] { return driver.Finished(); }, 600);
    Settle(10);
    Check(said.find("unsaved changes") != std::string::npos && frame->IsShown() && editor->IsShown() && editor->IsDirty(),
          "closing the program asks about the editor's changes; Cancel keeps both open");
    said.clear();
    ClickAndDrive(editor, wxID_CANCEL, {AnswerBox(wxID_NO, said)});
    SettleUntil([&] { return !editor->IsShown(); }, 300);
    Check(!editor->IsShown(), "Discard closes the editor");
    zApp()->SetNoUserInteraction(true);
    Check(true, "the checks of " + Program() + " ran to their end");
}

void SizeRun(CFrameWindow* frame)
{
    OpenOptionsThroughTheMenu(frame, {
        OnDialog([](CDlgOptions*) {
            std::ofstream(kWork + "/shown") << "1\n";
            return true;
        }),
        OnDialog([](CDlgOptions* d) {
            if (!fs::exists(kWork + "/sized"))
                return false;
            d->EndModal(wxID_CANCEL);
            return true;
        }),
    });
    Check(true, "the checks of " + Program() + " ran to their end");
}

class COptionsScenarioApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && !kWork.empty(), "the program started with a work folder"))
            return;
        // Phases joined by "+" run one after the other in this start.
        const std::string phases = Env("ZD_OPTIONS_PHASE");
        for (size_t from = 0; from <= phases.size();) {
            const size_t end = std::min(phases.find('+', from), phases.size());
            RunPhase(frame, phases.substr(from, end - from));
            from = end + 1;
        }
    }

private:
    static void RunPhase(CFrameWindow* frame, const std::string& phase)
    {
        if (phase == "first")
            FirstRun(frame);
        else if (phase == "second")
            SecondRun(frame);
        else if (phase == "keys")
            KeysRun(frame);
        else if (phase == "keys-again")
            KeysAgainRun(frame);
        else if (phase == "keys-save")
            KeysSaveRun(frame);
        else if (phase == "keys-load")
            KeysLoadRun(frame);
        else if (phase == "localise")
            LocaliseRun(frame);
        else if (phase == "localise-again")
            LocaliseAgainRun(frame);
        else if (phase == "size")
            SizeRun(frame);
        else
            Check(false, "a known phase: " + phase);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(COptionsScenarioApp);
