// Tools > "[Advanced] Section editor" on the sample in the real editor: two rows; a click on the
// second row selects its tab; "Move up" puts it first, the program's record of the selected
// section (and its selected entry) moving with it; "Rename/Edit" with a typed name and code;
// "Add" and "Delete" as a run without user interaction answers them, then through their message
// boxes (Add answered No, then Yes with a typed name; Delete through both questions);
// Dictionary > Edit sections opens the same editor; File > Save (a fresh read of the saved file
// written as native XML for sections.sh) and a reopen keep order, names and codes. Then the
// refusals, each a message box and nothing changed: a one-section document; a user without the
// structure right; the document written to an SQLite file through ODBC and opened from it.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/database/odbc.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/structure/docproperties.h"
#include "editor/tools/sectioneditor_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace
{
using namespace zdgui;

const std::string kShots = std::getenv("ZD_SECTIONS_SHOTS") ? std::getenv("ZD_SECTIONS_SHOTS") : "";

std::vector<std::wstring> Names()
{
    std::vector<std::wstring> names;
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
        names.push_back(dict->GetLanguage(i)->GetName() ? dict->GetLanguage(i)->GetName() : L"");
    return names;
}

std::string Joined(const std::vector<std::wstring>& names)
{
    std::string s;
    for (const std::wstring& n : names)
        s += (s.empty() ? "" : ", ") + zToUTF8(n);
    return s;
}

CEditSections* Panel(wxDialog* d)
{
    for (wxWindow* c : d->GetChildren())
        if (auto* p = dynamic_cast<CEditSections*>(c))
            return p;
    return nullptr;
}

wxButton* Button(CEditSections* p, const char* name)
{
    return p ? wxDynamicCast(p->FindWindow(name), wxButton) : nullptr;
}

bool IsEditor(wxDialog* d)
{
    return d && d->GetTitle() == "Section Editor [Advanced]" && Panel(d) && d->IsShownOnScreen();
}

int EditSectionsCommand(wxFrame* frame)
{
    return frame->GetMenuBar()->FindMenuItem("Dictionary", "Edit sections");
}

/// The texts a window shows, line breaks of wrapping as blanks.
std::string TextsOf(wxWindow* window)
{
    std::string all;
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
        {
            wxString label = text->GetLabel();
            label.Replace("\n", " ");
            all += label.ToStdString(wxConvUTF8) + "\n";
        }
        all += TextsOf(child);
    }
    return all;
}

/// The message box on top that no step has answered yet, once it is on screen; null otherwise.
zcMessageBox* FreshBox()
{
    auto* box = dynamic_cast<zcMessageBox*>(TopModal());
    return box && box->IsShownOnScreen() && box->GetName() != "answered" ? box : nullptr;
}

/// A step that waits for a message box saying `text` and presses its button `answer` (wxOK,
/// wxYES, wxNO); `said` gets what the box said. A box saying something else fails the check.
/// The box is marked answered, so that the next step does not take it while it closes.
CStepDriver::Step Answer(int answer, std::string text, std::string& said)
{
    return [answer, text, &said] {
        zcMessageBox* box = FreshBox();
        if (!box || !box->GetAnswerButton(answer))
            return false;
        said = TextsOf(box);
        Check(said.find(text) != std::string::npos, "a box says \"" + text + "\": " + said);
        box->SetName("answered");
        ClickCentreNoWait(box->GetAnswerButton(answer));
        return true;
    };
}

bool TextInputShown()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && w->GetLabel() == "Enter details for new section")
            return true;
    return false;
}

class SectionsApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        Check(frame && g_pDoc && Names().size() == 2, "the sample is open with two sections: " + Joined(Names()));
        if (!frame || !g_pDoc || Names().size() != 2)
            return;
        const std::vector<std::wstring> original = Names();
        std::string said;
        const int editor = ToolCommand(frame, "[Advanced] Section editor");
        Check(editor >= 0, "Tools lists the section editor");
        zcDictionary* dict = g_pDoc->GetDictionary();
        zcLanguage* second = dict->GetLanguage(1);
        // An entry chosen in each section (row 2 in the first, row 3 in the second), so that the
        // sections' selections differ.
        for (int i = 0; i < 2; ++i)
            if (CSection* s = SectionShowing(i); Check(s != nullptr, "a window shows section " + std::to_string(i + 1)))
            {
                frame->SetSelectedTabBySectionWindow(s);
                ClickRow(s->GetEntryList(), i + 1);
                WaitUntil([&] { return s->GetSelectedEntry() != nullptr; }, "a clicked entry of section " + std::to_string(i + 1));
            }
        zApp()->SetNoUserInteraction(false);
        Drive(frame, editor,
              {[&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   if (!IsEditor(d))
                       return false;
                   Check(Panel(d)->GetList()->GetItemCount() == 2, "the editor lists two rows");
                   if (!kShots.empty())
                       ShotOfWindow(d, wxString::FromUTF8(kShots), "sections-editor.png");
                   return true;
               },
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   ClickRow(Panel(d)->GetList(), 1);
                   WaitUntil([&] { return frame->GetSelectedSectionWindow() &&
                                          frame->GetSelectedSectionWindow()->GetSectionNode() == second; },
                             "a click on row 2 selecting the second section's tab");
                   return true;
               },
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   ClickCentre(Button(Panel(d), "MoveUp"));
                   WaitUntil([&] { return dict->GetLanguage(0) == second; }, "Move up putting the second section first");
                   Check(g_pDoc->IsDirty(), "the move marks the document changed");
                   // The commands on the selected section's entry (the raw XML entry export, the
                   // keyboard's scripts) read the program's record of the selected section.
                   CSectionWindow* shown = frame->GetSelectedSectionWindow();
                   const zcZedraAppContext* app = zZedraApp();
                   const int at = app->nSelectedSection;
                   const bool agrees = shown && shown->GetSectionNode() == second && at == shown->GetSectionIndex() &&
                                       at >= 0 && at < (int)app->aSections.size() &&
                                       app->aSections[at].pLanguage == second &&
                                       app->aSections[at].pSelectedEntry == shown->GetSelectedEntry();
                   Check(agrees, "after the move the selected section's record is the moved section's, with its entry (record " +
                                     std::to_string(at) + ")");
                   return true;
               },
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   ClickCentreNoWait(Button(Panel(d), "Edit"));
                   return true;
               },
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   if (!d || d->GetTitle() != "Edit section details" || !d->IsShownOnScreen())
                       return false;
                   auto* name = dynamic_cast<wxTextCtrl*>(d->FindWindow(kTextInputFirstFieldId));
                   auto* code = dynamic_cast<wxTextCtrl*>(d->FindWindow(kTextInputFirstFieldId + 1));
                   if (!Check(name && code && !d->FindWindow(kTextInputFirstFieldId + 2),
                              "the edit dialog asks for a name and a code"))
                       return true;
                   Check(name->GetValue() == "Lorvan", "the name field shows the section's name: " + name->GetValue().ToStdString(wxConvUTF8));
                   TypeOver(name, "Lorvan edited");
                   TypeOver(code, "lv-x");
                   if (name->GetValue() != "Lorvan edited" || code->GetValue() != "lv-x")
                       return false;
                   ClickCentreNoWait(d->FindWindow(wxID_OK));
                   return true;
               },
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   if (!IsEditor(d))
                       return false;
                   Check(dict->GetLanguage(0)->GetName() == std::wstring(L"Lorvan edited"),
                         "the section is renamed: " + Joined(Names()));
                   Check(zGetXMLLang(dict->GetLanguage(0)) == L"lv-x", "its code is set: " + zToUTF8(zGetXMLLang(dict->GetLanguage(0))));
                   Check(Panel(d)->GetList()->GetItemText(0, 1) == "Lorvan edited", "the list shows the new name");
                   // Add and Delete as a run without user interaction answers their questions.
                   zApp()->SetNoUserInteraction(true);
                   ClickCentre(Button(Panel(d), "Add"));
                   WaitUntil([&] { return Names().size() == 3; }, "Add making a third section");
                   Check(Panel(d)->GetList()->GetItemCount() == 3, "the list shows three rows");
                   ClickRow(Panel(d)->GetList(), 2);
                   WaitUntil([&] { return frame->GetSelectedSectionWindow() &&
                                          frame->GetSelectedSectionWindow()->GetSectionNode() == dict->GetLanguage(2); },
                             "the new section's tab selected");
                   ClickCentre(Button(Panel(d), "Delete"));
                   WaitUntil([&] { return Names().size() == 2; }, "Delete removing the new section");
                   zApp()->SetNoUserInteraction(false);
                   // Add again, now through its dialogs: the question answered No adds nothing.
                   ClickCentreNoWait(Button(Panel(d), "Add"));
                   return true;
               },
               Answer(wxOK, "advanced users only", said), Answer(wxNO, "add a new 'section'", said),
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   if (!IsEditor(d))
                       return false;
                   Check(Names().size() == 2 && Panel(d)->GetList()->GetItemCount() == 2 && !TextInputShown(),
                         "No to the question adds nothing and asks no name: " + Joined(Names()));
                   ClickCentreNoWait(Button(Panel(d), "Add"));
                   return true;
               },
               Answer(wxOK, "advanced users only", said), Answer(wxYES, "add a new 'section'", said),
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   if (!d || d->GetTitle() != "Enter details for new section" || !d->IsShownOnScreen())
                       return false;
                   auto* name = dynamic_cast<wxTextCtrl*>(d->FindWindow(kTextInputFirstFieldId));
                   if (!Check(name != nullptr, "the new section's dialog asks for a name"))
                       return true;
                   TypeOver(name, "Brenish");
                   if (name->GetValue() != "Brenish")
                       return false;
                   ClickCentreNoWait(d->FindWindow(wxID_OK));
                   return true;
               },
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   if (!IsEditor(d))
                       return false;
                   Check(Names().size() == 3 && Names()[2] == L"Brenish", "Yes and a typed name add the section: " + Joined(Names()));
                   Check(Panel(d)->GetList()->GetItemCount() == 3 && Panel(d)->GetList()->GetItemText(2, 1) == "Brenish",
                         "the list shows the added section");
                   if (Names().size() != 3)
                       return true;
                   ClickRow(Panel(d)->GetList(), 2);
                   WaitUntil([&] { return frame->GetSelectedSectionWindow() &&
                                          frame->GetSelectedSectionWindow()->GetSectionNode() == dict->GetLanguage(2); },
                             "the added section's tab selected");
                   ClickCentreNoWait(Button(Panel(d), "Delete"));
                   return true;
               },
               Answer(wxOK, "advanced users only", said), Answer(wxYES, "extremely dangerous", said),
               Answer(wxYES, "Section name: Brenish", said),
               [&] {
                   auto* d = dynamic_cast<wxDialog*>(TopModal());
                   if (!IsEditor(d))
                       return false;
                   Check(said.find("entries that will be deleted: 0") != std::string::npos,
                         "the last question counts the section's entries: " + said);
                   Check(Names().size() == 2 && Panel(d)->GetList()->GetItemCount() == 2,
                         "Delete answered Yes twice removes the section: " + Joined(Names()));
                   ClickCentreNoWait(d->FindWindow(wxID_OK));
                   return true;
               }});
        Check(Names() == std::vector<std::wstring>{L"Lorvan edited", original[0]}, "sections now: " + Joined(Names()));


        // Dictionary > Edit sections opens the same editor.
        const int named = EditSectionsCommand(frame);
        Check(named != wxNOT_FOUND, "Dictionary > Edit sections is there");
        if (named != wxNOT_FOUND)
            Drive(frame, named, {[&] {
                      auto* d = dynamic_cast<wxDialog*>(TopModal());
                      if (!IsEditor(d))
                          return false;
                      Check(Panel(d)->GetList()->GetItemText(0, 1) == "Lorvan edited", "the same editor, the same rows");
                      ClickCentreNoWait(d->FindWindow(wxID_CANCEL));
                      return true;
                  }});
        zApp()->SetNoUserInteraction(true);

        // Saved and read back.
        const char* file = std::getenv("ZD_SECTIONS_FILE");
        const std::wstring path = file ? wxString::FromUTF8(file).ToStdWstring() : std::wstring();
        Check(frame->Save(), "File > Save");
        {
            // A copy of the saved file read fresh (the open document holds the file), written
            // as native XML for xmllint in sections.sh.
            const std::string copy = Env("ZD_SECTIONS_XML") + ".zddict";
            std::error_code ec;
            std::filesystem::copy_file(file ? file : "", copy, std::filesystem::copy_options::overwrite_existing, ec);
            zsReadFile saved(zFromUTF8(copy));
            std::wstring error;
            if (Check(!ec && saved.ok, "a copy of the saved file reads fresh"))
                Check(zWriteNativeXMLFile(saved.doc.get(), zFromUTF8(Env("ZD_SECTIONS_XML")), {}, &error),
                      "and is written as native XML " + zToUTF8(error));
        }
        Check(frame->OpenDocument(path, true, false), "the dictionary reopened");
        SettleUntil([&] { return g_pDoc && Names().size() == 2; });
        Check(Names() == std::vector<std::wstring>{L"Lorvan edited", original[0]}, "the reopened order and names: " + Joined(Names()));
        Check(g_pDoc && zGetXMLLang(g_pDoc->GetDictionary()->GetLanguage(0)) == L"lv-x", "the reopened code");

        // One section left: deleting it is refused.
        zcDictionary* reopened = g_pDoc->GetDictionary();
        SettleUntil([&] { return frame->GetSelectedSectionWindow() != nullptr; });
        const int deleteTool = ToolCommand(frame, "[Advanced] Delete selected section");
        zApp()->SetNoUserInteraction(true);
        MenuCommand(frame, deleteTool);
        Check(reopened->GetNumLanguages() == 1 || Names().size() == 1, "with user interaction off the selected section was deleted");
        MenuCommand(frame, deleteTool);
        Check(Names().size() == 1, "the last section is not deleted (\"Already only one section\")");

        // A user without the structure right: the Tools row and the editor's buttons refuse.
        zcUserManager* users = g_pDoc->GetUserManager();
        zcUser* admin = users ? users->AddUser(L"Admin", L"Vortu", L"Admin", L"all rights") : nullptr;
        zcUser* clerk = users ? users->AddUser(L"clerk", L"Clerk1pass", L"Clerk", L"no structure right") : nullptr;
        if (!Check(admin && clerk, "the accounts Admin and clerk are made"))
            return;
        clerk->RemovePrivilege(100);
        users->SetEnabled(true);
        users->ForceLogon(clerk);
        Check(!zUserHasPrivilege(100, g_pDoc), "clerk is logged on without the structure right");
        zApp()->SetNoUserInteraction(false);
        RefusedEverywhere(frame, editor, "you currently need DTD edit privileges", "Insufficient privileges, requires DTD edit privileges",
                          "privilege");

        // A database document (the dictionary written to an SQLite file through ODBC and opened
        // from it as Admin): the same refusals with the database's messages.
        zApp()->SetNoUserInteraction(true);
        users->ForceLogon(admin);
        const std::wstring database = zFromUTF8(Env("ZD_SECTIONS_DB"));
        {
            zcODBC writer;  // gone before the document it writes is closed
            writer.SetDoc(g_pDoc);
            if (!Check(writer.SaveAs(database + L"|zd_") == 1, "the dictionary is written to an SQLite database"))
                return;
        }
        g_pDoc->ClearDirty();
        Check(frame->OpenDocument(L"Admin:Vortu?odbc|" + database + L"|zd_", true, false), "the database is opened as Admin");
        SettleUntil([&] { return g_pDoc && zIsNetworkDocument(g_pDoc) && frame->GetSelectedSectionWindow(); });
        if (!Check(g_pDoc && zIsNetworkDocument(g_pDoc) && zUserHasPrivilege(100, g_pDoc) && Names().size() == 1,
                   "a database document with one section is open, Admin with the structure right"))
            return;
        zApp()->SetNoUserInteraction(false);
        RefusedEverywhere(frame, editor, "cannot be performed directly on ODBC datasources",
                          "not yet supported on ODBC datasources", "database");
        zApp()->SetNoUserInteraction(true);
        Check(true, "section editor run complete");
    }

    // Tools > "[Advanced] Add a new section" and the editor's Add, Delete and Move buttons on a
    // one-section document the section tools refuse: each says `toolSays` or `editorSays` and
    // the document keeps its section and stays unchanged. Screenshots of both messages.
    void RefusedEverywhere(CFrameWindow* frame, int editor, const std::string& toolSays, const std::string& editorSays,
                           const std::string& shot)
    {
        std::string said;
        const bool dirty = g_pDoc->IsDirty();
        const std::vector<std::wstring> before = Names();
        // The message box's screenshot, once it is on screen.
        auto shoot = [shot](const std::string& name) {
            return [name, shot] {
                zcMessageBox* box = FreshBox();
                if (box && !kShots.empty())
                    ShotOfDisplay(box, wxString::FromUTF8(kShots), wxString::FromUTF8("sections-" + shot + "-" + name + ".png"));
                return box != nullptr;
            };
        };
        Drive(frame, ToolCommand(frame, "[Advanced] Add a new section"),
              {Answer(wxOK, "advanced users only", said), shoot("tool"), Answer(wxOK, toolSays, said)});
        Check(Names() == before && g_pDoc->IsDirty() == dirty, "the Tools row added nothing (" + shot + "): " + Joined(Names()));
        std::vector<CStepDriver::Step> steps;
        for (const char* button : {"Add", "Delete", "MoveDown"})
        {
            steps.push_back([&, button] {
                auto* d = dynamic_cast<wxDialog*>(TopModal());
                if (!IsEditor(d))
                    return false;
                ClickRow(Panel(d)->GetList(), 0);
                ClickCentreNoWait(Button(Panel(d), button));
                return true;
            });
            if (std::string(button) == "Add")
                steps.push_back(shoot("editor"));
            steps.push_back(Answer(wxOK, editorSays, said));
        }
        steps.push_back([&] {
            auto* d = dynamic_cast<wxDialog*>(TopModal());
            if (!IsEditor(d))
                return false;
            Check(Panel(d)->GetList()->GetItemCount() == (int)before.size(), "the editor still lists the same rows (" + shot + ")");
            ClickCentreNoWait(d->FindWindow(wxID_OK));
            return true;
        });
        Drive(frame, editor, steps);
        Check(Names() == before && g_pDoc->IsDirty() == dirty, "the editor's buttons changed nothing (" + shot + "): " + Joined(Names()));
    }
    int ExitStatus(int loopStatus) override
    {
        const int status = ReportFailures();
        return status ? status : loopStatus;
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(SectionsApp)
