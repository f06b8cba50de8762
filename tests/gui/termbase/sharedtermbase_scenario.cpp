// A termbase shared on a database, through the real window. Roles (ZD_TERMDB_ROLE):
// - "edit": the termbase opened from the command line (English "en-GB" and French) gets the
//   account Admin, is written to the database (ZD_TERMDB_SOURCE) and opened from it as Admin.
//   Dictionary > Properties shows "Add additional languages to existing termbase" disabled (no
//   language set-up on a shared source). Without the document lock, the create-entry link of a
//   translation-memory hit with a German line (multi-document search window, its chooser answered
//   by sharedtermbase.sh) is refused with the lock message and changes nothing. After
//   Dictionary > Lock the same link makes the entry and German reaches every entry; File > Save
//   and Dictionary > Lock again store and release it.
// - "read": a second program opened on the database as Admin reads every entry: German is a
//   language with its term field, every entry has a German node, the new entry its German term.
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../messages/dialogdriver.h"
#include "Shared/editing/editgate.h"
#include "editor/database/odbc.h"
#include "editor/search/dlgmultidocmanager_ui.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/panelmultidocsearch_ui.h"
#include "editor/settings/termbasesetup.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/docproperties_ui.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace fs = std::filesystem;

namespace
{
using namespace zdgui;

const char* const kLockMessage = "You must first lock the database before you can use this functionality.";

CDlgMultiDocumentManager* SearchWindow()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgMultiDocumentManager*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

wxButton* ButtonLabelled(wxWindow* parent, const wxString& label)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label)
            return b;
        if (wxButton* deeper = ButtonLabelled(child, label))
            return deeper;
    }
    return nullptr;
}

std::string NativeXML()
{
    std::string xml;
    zWriteNativeXML(g_pDoc, xml);
    return xml;
}

/// The term of the entry's first node of the language ("<none>" without a node).
std::wstring TermOf(zcEntry* entry, zcElement* language)
{
    zcNode* node = entry && language ? entry->GetNthChildOfElementType(language->GetID(), 0) : nullptr;
    zcAttribute* term = language ? language->FindAttributeByName(L"Term") : nullptr;
    return node && term ? node->GetAttributeDisplayAsString(term) : L"<none>";
}

/// Entries of the section without a node of the language.
int EntriesWithout(zcLanguage* section, zcElement* language)
{
    int without = 0;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        without += !language || !section->GetEntry(i)->GetNthChildOfElementType(language->GetID(), 0);
    return without;
}

/// Clicks the hit's create-entry link, answering every box by a click on Yes (or OK), and waits
/// until `done` holds and no dialog is up; the texts of the boxes answered (their labels, read
/// when answered: a box that follows another at once may not be told apart by the driver).
std::vector<wxString> ClickCreateLink(CPanelMultiDocumentManagerSearch* panel, size_t hit,
                                      const std::function<bool(const std::vector<wxString>&)>& done)
{
    std::vector<wxString> texts;
    DialogDriver yes([&texts](wxDialog* box) {
        wxString text = box->GetTitle();
        for (wxWindow* child : box->GetChildren())
            if (!wxDynamicCast(child, wxButton))
                text += "\n" + child->GetLabel();
        texts.push_back(text);
        if (wxWindow* b = box->FindWindow(wxID_YES))
            ClickWindow(b);
        else if (wxWindow* ok = box->FindWindow(wxID_OK))
            ClickWindow(ok);
    });
    const wxString link =
        wxString::Format("a[href=\"zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/%d\"]", static_cast<int>(hit));
    Check(ClickPagePoint(panel->GetHtmlView(), PointOf(link)), "the hit's create-entry link is clicked");
    SettleUntil([&] { return done(texts) && !ModalOfType<wxDialog>(); });
    return texts;
}

bool Saw(const std::vector<wxString>& texts, const char* what)
{
    for (const wxString& text : texts)
        if (text.Find(what) != wxNOT_FOUND)
            return true;
    return false;
}

void Edit(CFrameWindow* frame)
{
    // The termbase written to the database and opened from it as Admin.
    zcUserManager* users = g_pDoc->GetUserManager();
    if (!Check(users && users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") && users->Logon(L"Admin", L"Vortu"),
               "the account Admin is added and logged on"))
        return;
    const std::wstring source = zFromUTF8(Env("ZD_TERMDB_SOURCE"));
    {
        zcODBC writer;  // gone before the document it writes is closed
        writer.SetDoc(g_pDoc);
        if (!Check(writer.SaveAs(source) == 1, "the termbase is written to the database"))
            return;
    }
    g_pDoc->ClearDirty();
    Check(frame->OpenDocument(L"Admin:Vortu?odbc|" + source, true, false), "the database is opened as Admin");
    SettleUntil([&] { return g_pDoc && zIsNetworkDocument(g_pDoc) && frame->GetSelectedSectionWindow(); });
    zcIO* io = zApp()->GetCurrentIO();
    if (!Check(g_pDoc && zIsNetworkDocument(g_pDoc) && io && zUserHasPrivilege(100, g_pDoc),
               "a database termbase is open, Admin with the structure right"))
        return;
    Check(!io->CheckDocLock(), "this editor does not hold the document lock");
    zcLanguage* section = g_pDoc->GetSection(0);
    bool invalidated = false;
    if (!Check(section && zRequestLoadAll(section, false, nullptr, &invalidated) > 0, "its entries are read"))
        return;
    zcElement* british = FindClosestMatchingTermLang(g_pDoc, L"en-GB");
    Check(british && !FindClosestMatchingTermLang(g_pDoc, L"de"), "the termbase has en-GB and no German");
    const int entriesBefore = section->GetNumEntries();
    zApp()->SetNoUserInteraction(false);

    // Dictionary > Properties: the set-up button is there, disabled on a shared source.
    int buttonState = -1;  // -1 missing, 0 disabled, 1 enabled
    Drive(frame, ID_DICT_PROPERTIES,
          {On<CDlgDocumentProperties>([&buttonState](CDlgDocumentProperties* d) {
              wxButton* add = ButtonLabelled(d, "Add additional languages to existing termbase");
              wxWindow* cancel = d->FindWindow(wxID_CANCEL);
              if (!cancel || !d->IsShownOnScreen())
                  return false;
              buttonState = add ? add->IsEnabled() : -1;
              ClickCentreNoWait(cancel);
              return true;
          })});
    Check(buttonState == 0, "Dictionary > Properties shows the set-up button disabled (state " +
                                std::to_string(buttonState) + ")");

    // The multi-document search window on the memory, "green" searched.
    {
        const fs::path work = Env("ZD_SCENARIO_WORK");
        std::ofstream(work / "answer.new") << (work / "memory.tmx").string() << "\nOpen\n";
        fs::rename(work / "answer.new", work / "answer");
    }
    MenuCommand(frame, ID_FILE_MULTIDOC_SEARCH);
    SettleUntil([] { return zGetMultiDocumentManager().GetCount() == 1 && SearchWindow(); });
    CDlgMultiDocumentManager* window = SearchWindow();
    if (!Check(window && zGetMultiDocumentManager().GetCount() == 1, "the search window holds the chosen TMX"))
        return;
    CPanelMultiDocumentManagerSearch* panel = window->GetSearchPanel();
    auto* field = dynamic_cast<wxSearchCtrl*>(panel->GetControls().Find(L"search_text"));
    FocusByClick(field, wxPoint(field->GetSize().x / 3, field->GetSize().y / 2));
    Check(XdoType("green", 12, 20), "a word is typed into the search field");
    Key(WXK_RETURN);
    SettleUntil([&] { return !panel->GetResults().aMatches.empty(); });
    const zsResultsTest& results = panel->GetResults();
    size_t hit = results.aMatches.size();
    for (size_t i = 0; i < results.aMatches.size(); ++i)
        if (results.aMatches[i].pDoc && results.aMatches[i].pDoc->DocumentTypeIs(L"TMX"))
            hit = i;
    if (!Check(hit < results.aMatches.size(), "the TMX unit is among the hits"))
        return;

    // Without the lock: the lock message, and nothing changes.
    g_pDoc->ClearDirty();
    const std::string before = NativeXML();
    const std::vector<wxString> refused =
        ClickCreateLink(panel, hit, [](const std::vector<wxString>& texts) { return Saw(texts, kLockMessage); });
    wxString seen;
    for (const wxString& text : refused)
        seen += "[" + text + "]";
    seen.Replace("\n", " / ");
    Check(Saw(refused, kLockMessage), "without the lock the user is told to lock the database: " + seen.ToStdString());
    Check(section->GetNumEntries() == entriesBefore && !FindClosestMatchingTermLang(g_pDoc, L"de") &&
              NativeXML() == before && !g_pDoc->IsDirty(),
          "and the termbase is unchanged (no entry, no German, the same native XML, not modified)");

    // Dictionary > Lock through the menu bar, then the same link.
    wxMenuItem* lockItem = frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(ID_DICT_LOCK) : nullptr;
    Check(lockItem && MenuBarCommand(frame, ID_DICT_LOCK), "Dictionary > Lock is chosen");
    Check(io->CheckDocLock() && lockItem && lockItem->IsChecked(), "this editor holds the lock, the item ticked");
    const std::vector<wxString> made = ClickCreateLink(
        panel, hit, [&](const std::vector<wxString>&) { return section->GetNumEntries() == entriesBefore + 1; });
    Check(!Saw(made, kLockMessage) && !Saw(made, "left out"), "with the lock nothing is refused or left out");
    zcElement* german = FindClosestMatchingTermLang(g_pDoc, L"de");
    zcEntry* added = nullptr;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->IsNew())
            added = section->GetEntry(i);
    if (!Check(german && added, "one new entry is made and German is added"))
        return;
    Check(TermOf(added, british) == L"green house" && TermOf(added, german) == L"Gewächshaus",
          "the new entry has its en-GB and German terms");
    Check(EntriesWithout(section, german) == 0, "every entry has a German node");
    std::ofstream(fs::path(Env("ZD_SCENARIO_WORK")) / "entry-id") << added->GetID() << ' ' << section->GetNumEntries();

    // File > Save, then Dictionary > Lock again releases the lock.
    Check(MenuBarCommand(frame, ID_FILE_SAVE) && !g_pDoc->IsDirty(), "File > Save stores the changes");
    Check(MenuBarCommand(frame, ID_DICT_LOCK) && !io->CheckDocLock(), "Dictionary > Lock again releases the lock");
    zApp()->SetNoUserInteraction(true);
    Check(true, "the checks ran to their end");
}

void Read()
{
    zcLanguage* section = g_pDoc && zIsNetworkDocument(g_pDoc) ? g_pDoc->GetSection(0) : nullptr;
    bool invalidated = false;
    if (!Check(section && zRequestLoadAll(section, false, nullptr, &invalidated) > 0,
               "the second program reads every entry of the database termbase"))
        return;
    zcElement* german = FindClosestMatchingTermLang(g_pDoc, L"de");
    Check(german && german->FindAttributeByName(L"Term"), "German is a language with its term field");
    std::ifstream idFile(fs::path(Env("ZD_SCENARIO_WORK")) / "entry-id");
    unsigned id = 0;
    int entries = -1;
    idFile >> id >> entries;
    Check(entries > 1 && section->GetNumEntries() == entries,
          "the entries the first program saved: " + std::to_string(section->GetNumEntries()));
    Check(EntriesWithout(section, german) == 0, "every entry has a German node");
    auto* added = dynamic_cast<zcEntry*>(g_pDoc->FindNodeByID(id));
    Check(added && TermOf(added, german) == L"Gewächshaus", "the new entry's German term is stored");
    g_pDoc->ClearDirty();
    Check(true, "the checks ran to their end");
}

class CSharedTermbaseScenarioApp : public CWithMenuWatch<CScenarioApp>
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && g_pDoc->GetDictionary(), "the termbase is open"))
            return;
        if (Env("ZD_TERMDB_ROLE") == "read")
            Read();
        else
            Edit(frame);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CSharedTermbaseScenarioApp);
