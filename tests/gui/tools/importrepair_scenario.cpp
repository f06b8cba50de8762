// The import-side tools through the Tools menu of the real editor, their file dialogs answered
// from outside (importrepair.sh) with typed paths and the message boxes read here:
// - "XML bulk regex replace (entry)" with no entry selected asks for no file;
// - "XML bulk regex replace (all)" with a rule file: the progress dialog, every TE changed, the
//   selected entry's preview showing the change;
// - "Automatically substitute hex entities ..." answered No (nothing) and Yes;
// - "Tag shared headwords": tag marks in both sections (screenshot);
// - "Import JSON [beta]" of a file written by Python;
// - "Import JSON BATCH ..." with three files chosen at once and the second section selected:
//   section 2 filled, two new sections named after their files, their tabs shown (screenshot);
// - "Copy entry as JSON (structured)": the clipboard read by xclip and parsed by jq, read back
//   into a section as the same native XML apart from IDs;
// - "Toolbox import [Tlingit]": the closing box and the statistics in the log;
// - "[Advanced] Force re-parse of all 'text' nodes" behind the experimental switch;
// then File > Save; the dictionary written to an SQLite database and opened from it, where the
// batch import refuses before its file dialog; and a second run (ZD_IMPORT_REOPEN) finds the imported entries and section
// names as saved and writes the dictionary's native XML for xmllint.
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/database/odbc.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionwindowctrl_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/tools/jsontools.h"
#include "editor/tools/toolplugins_ui.h"
#include "Shared/options/options.h"
#include "Shared/tabs/tabs_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/query.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/files.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace
{
using namespace zdgui;

const std::string kWork = std::getenv("ZD_IMPORT_WORK") ? std::getenv("ZD_IMPORT_WORK") : "";
const std::string kShots = std::getenv("ZD_IMPORT_SHOTS") ? std::getenv("ZD_IMPORT_SHOTS") : "";

std::string U(const wxString& s) { return std::string(s.utf8_str()); }

// Runs the tool as a user would: interactive, its file dialog answered with `answer` (lines of
// the answer file) when given.
void RunTool(CFrameWindow* frame, const wxString& label, const std::string& answer = {})
{
    RunToolAnswered(frame, label, kWork, answer);
}

// Whether the bitmap shows the pixels of the shipped 16-pixel icon `file`.
bool ShowsIcon(const wxBitmap& bitmap, const std::wstring& file)
{
    const wxImage shown = bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
    wxImage icon;
    if (!shown.IsOk() || !icon.LoadFile(wxString(g_sDataPath + L"/Images/Icons/16/" + file), wxBITMAP_TYPE_PNG) ||
        shown.GetSize() != icon.GetSize())
        return false;
    for (int y = 0; y < icon.GetHeight(); ++y)
        for (int x = 0; x < icon.GetWidth(); ++x) {
            const int a = icon.HasAlpha() ? icon.GetAlpha(x, y) : 255, b = shown.HasAlpha() ? shown.GetAlpha(x, y) : 255;
            if (a != b || (a > 0 && (icon.GetRed(x, y) != shown.GetRed(x, y) || icon.GetGreen(x, y) != shown.GetGreen(x, y) ||
                                     icon.GetBlue(x, y) != shown.GetBlue(x, y))))
                return false;
        }
    return true;
}

std::vector<zcEntry*> Entries(zcLanguage* section)
{
    std::vector<zcEntry*> out;
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        out.push_back(section->GetEntry(i));
    return out;
}

// The progress dialog seen while a run changes entries.
struct zsProgressWatch
{
    bool seen = false;
    static void On(zcEvent*, void* owner, void*, void*)
    {
        auto* self = static_cast<zsProgressWatch*>(owner);
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxGenericProgressDialog*>(w); d && d->IsShown()) {
                if (!self->seen && !kShots.empty())
                    ShotOfDisplay(d, wxString::FromUTF8(kShots), "regex-progress.png");
                self->seen = true;
            }
    }
};

class ImportRepairApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (std::getenv("ZD_IMPORT_REOPEN")) {
            Reopen(frame);
            return;
        }
        zcDocument* doc = g_pDoc;
        zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
        Check(frame && dict && dict->GetNumSections() == 2 && !kWork.empty(), "the sample is open with two sections");
        if (!frame || !dict || dict->GetNumSections() != 2 || kWork.empty())
            return;
        CMessageHook hook;
        hook.Register();
        zcLanguage* first = dict->GetLanguage(0);
        zcLanguage* second = dict->GetLanguage(1);

        // The entry form with no entry selected: no file dialog.
        Section(0)->SetSelectedEntry(nullptr, true);
        Settle();
        RunTool(frame, "[Experimental] XML bulk regex replace (entry)");
        Check(hook.m_nFileDialogs == 0, "with no entry selected the entry form shows no file dialog");
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("no entry is selected"),
              "and says that no entry is selected");

        // The whole document: every TE gets a mark.
        int tes = 0;
        for (zcLanguage* s : {first, second})
            for (zcEntry* e : Entries(s))
                tes += static_cast<int>(zQueryAll(e, L"Sense/TE").size());
        Check(tes > 20, "the sample has TEs: " + std::to_string(tes));
        std::ofstream(kWork + "/rules.txt") << "# mark every translation once (the result no longer matches)\n<TE>([^<\\[]*)</TE>_<TE>$1 [checked]</TE>\n#!exit\n"
                                               "TE_broken\n";
        zcEntry* shown = first->GetEntry(0);
        Section(0)->SetSelectedEntry(shown, true);
        Settle();
        zsProgressWatch watch;
        Evt_EntryChanged.AddHandler(&watch, &zsProgressWatch::On);
        hook.m_aMessages.clear();
        RunTool(frame, "[Experimental] XML bulk regex replace (all)", kWork + "/rules.txt\n");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Evt_EntryChanged.RemoveHandler(&watch, &zsProgressWatch::On);
        Check(hook.m_nFileDialogs >= 1, "the rule file was asked for");
        int marked = 0;
        for (zcLanguage* s : {first, second})
            for (zcEntry* e : Entries(s))
                for (const std::wstring& t : zQueryAll(e, L"Sense/TE"))
                    marked += t.size() > 10 && t.substr(t.size() - 10) == L" [checked]";
        Check(marked == tes, "every TE was changed by the rule: " + std::to_string(marked) + " of " + std::to_string(tes));
        Check(watch.seen, "the progress dialog showed during the run");
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("entries changed"),
              "the closing message tells what changed");
        SettleUntil([&] { return Section(0)->CreatePreviewHtml(false).find("[checked]") != std::string::npos; });
        Check(Section(0)->CreatePreviewHtml(false).find("[checked]") != std::string::npos,
              "the selected entry's preview shows the change");
        Check(shown->HasChanged() && doc->IsDirty(), "the changed entries are marked for saving");
        if (!kShots.empty())
            ShotOfDisplay(frame, wxString::FromUTF8(kShots), "regex-preview.png");

        // Hex references: No leaves them, Yes decodes them.
        std::vector<zcNode*> teNodes;
        first->GetEntry(1)->FindDescendantsOfElementType(ELEMID_TE, teNodes);
        zcNode* te = teNodes.empty() ? nullptr : teNodes[0];
        zcText* text = te && te->GetNumChildren() ? dynamic_cast<zcText*>(te->GetChild(0)) : nullptr;
        Check(text != nullptr, "the second entry has a TE with text");
        if (text)
            text->SetText(L"&#x3B1;&#x3B2; &#x0;");
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_NO;
        RunTool(frame, "Automatically substitute hex entities with their Unicode characters");
        Check(text && text->GetText() == L"&#x3B1;&#x3B2; &#x0;" && hook.m_aMessages.size() == 1,
              "answered No, nothing changed");
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_YES;
        RunTool(frame, "Automatically substitute hex entities with their Unicode characters");
        SettleUntil([&] { return hook.m_aMessages.size() >= 2; });
        Check(text && text->GetText() == L"\u03B1\u03B2 &#x0;", "answered Yes, the references became characters (NUL kept)");

        // Shared headwords: one of the first section's headwords put into the second.
        const std::wstring shared = first->GetEntry(2)->GetLemmaSignL();
        auto* copy = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        copy->SetLemmaSign(shared.c_str());
        second->InsertEntry(copy);
        frame->OnSectionsChanged();
        SettleUntil([&] { return Section(1) != nullptr; });
        RunTool(frame, "Tag shared headwords");
        SettleUntil([&] { return Section(0) && Section(0)->IsTagged(first->GetEntry(2)); });
        Check(Section(0) && Section(0)->IsTagged(first->GetEntry(2)) && Section(1) && Section(1)->IsTagged(copy),
              "the shared headword is tagged in both sections");
        Check(Section(0) && !Section(0)->IsTagged(first->GetEntry(0)), "other entries are not tagged");
        Settle(30);
        if (!kShots.empty())
            ShotOfDisplay(frame, wxString::FromUTF8(kShots), "tagged-shared.png");

        // One JSON file (written by Python) into the first section.
        const int before = first->GetNumEntries();
        hook.m_aMessages.clear();
        RunTool(frame, "Import JSON [beta]", kWork + "/python.json\n");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        std::vector<zcEntry*> found;
        first->FindEntries(L"\u03BB\u03CC\u03B3\u03BF\u03C2", found);
        Check(first->GetNumEntries() == before + 2 && found.size() == 1, "the JSON file's two entries were imported");
        Check(!found.empty() && zQuery(found[0], L"Sense/TE") == L"\u6F22\u5B57 \U0001D11E",
              "with their Han text and a character beyond the Basic Multilingual Plane");

        // Faulty files (written by Python): each is refused with the place it failed, and adds
        // nothing.
        for (const char* bad : {"truncated.json", "badutf8.json", "deep.json"}) {
            const int count = first->GetNumEntries();
            hook.m_aMessages.clear();
            RunTool(frame, "Import JSON [beta]", kWork + "/" + bad + "\n");
            SettleUntil([&] { return !hook.m_aMessages.empty(); });
            Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().StartsWith("Parse error: Offset ") &&
                      first->GetNumEntries() == count,
                  std::string(bad) + " is refused and adds nothing: " +
                      (hook.m_aMessages.empty() ? std::string("(no message)") : U(hook.m_aMessages.back())));
        }

        // Three files at once, the second section selected.
        CSectionWindowController::SectionWindowLast();
        SettleUntil([&] { return frame->GetSelectedSectionWindow() == Section(1); });
        Check(frame->GetSelectedSectionWindow() == Section(1), "the second section is selected");
        const int secondBefore = second->GetNumEntries();
        hook.m_aMessages.clear();
        hook.m_nFileDialogs = 0;
        RunTool(frame, "Import JSON BATCH each file into new section [beta]",
                kWork + "/batch/\nPlease select one or more files\n\nclick ctrl+a Return\n");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(hook.m_nFileDialogs >= 1, "the file chooser was shown");
        Check(dict->GetNumSections() == 4, "two sections were added: " + std::to_string(dict->GetNumSections()));
        std::set<std::wstring> names;
        for (int s = 1; s < dict->GetNumSections(); ++s)
            names.insert(dict->GetLanguage(s)->GetNameL());
        Check(names.count(L"a.b") && names.count(L"c") && names.count(L"d"),
              "the sections are named after their files (\"a.b.json\" gives \"a.b\")");
        Check(second->GetNumEntries() == secondBefore + 1, "the selected second section took the first file");
        SettleUntil([&] { return Section(3) != nullptr; });
        Check(Section(2) && Section(3), "the new sections have their windows");
        SettleUntil([&] { return frame->GetTabs() && frame->GetTabs()->GetLabels().size() == 4; });
        const std::vector<std::wstring> tabs = frame->GetTabs() ? frame->GetTabs()->GetLabels() : std::vector<std::wstring>();
        Check(tabs.size() == 4 && tabs[2].find(L"3. ") == 0 && tabs[3].find(L"4. ") == 0,
              "the tab strip shows four sections: " + std::to_string(tabs.size()));
        frame->SetSize(1200, 800);
        Settle(30);
        if (!kShots.empty())
            ShotOfDisplay(frame, wxString::FromUTF8(kShots), "batch-sections.png");

        // The selected entry copied as JSON: read back from outside (xclip, parsed by jq in
        // importrepair.sh), and the text read back into a section gives the same native XML
        // apart from node IDs.
        CSectionWindowController::SectionWindowFirst();
        SettleUntil([&] { return frame->GetSelectedSectionWindow() == Section(0); });
        zcEntry* copied = Section(0) ? Section(0)->GetSelectedEntry() : nullptr;
        Check(copied != nullptr, "an entry is selected for the copy");
        {
            wxMenuItem* item = frame->GetMenuBar()->FindItem(ToolCommand(frame, "Copy entry as JSON (structured)"));
            Check(item && ShowsIcon(item->GetBitmap(), L"drawn-json.png") &&
                      !ShowsIcon(item->GetBitmap(), L"text-x-generic.png"),
                  "the JSON copy's menu row shows the drawn JSON icon, not the generic text page");
        }
        RunTool(frame, "Copy entry as JSON (structured)");
        std::ofstream(kWork + "/copied") << "1";
        const bool parsed = WaitUntil([&] { return !ReadAll(kWork + "/clip.done").empty(); }, "the clipboard read by xclip");
        const std::string clip = ReadAll(kWork + "/clip.json");
        Check(parsed && ReadAll(kWork + "/clip.done").find("parsed") == 0, "jq parsed the clipboard's JSON");
        Check(copied && ReadAll(kWork + "/clip.lemma") == zToUTF8(copied->GetLemmaSignL()) + "\n",
              "its headword is the entry's");
        zcLanguage* target = dict->GetLanguage(3);
        const int targetBefore = target->GetNumEntries();
        const zsJSONImport back = zImportEntryJSON(doc, target, clip);
        Check(back.bOK && target->GetNumEntries() == targetBefore + 1, "the copied JSON reads back as one entry");
        zcEntry* again = nullptr;
        for (zcEntry* e : Entries(target))
            if (e->GetLemmaSignL() == (copied ? copied->GetLemmaSignL() : L""))
                again = e;
        Check(again && copied && again->GenerateXML(true, false, true) == copied->GenerateXML(true, false, true) &&
                  again->GetID() != copied->GetID(),
              "with the same native XML apart from its IDs");

        // The Toolbox analysis: the closing box and the statistics in the log.
        hook.m_aMessages.clear();
        RunTool(frame, "Toolbox import [Tlingit]", kWork + "/lexicon.sf\n");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("4 records") &&
                  hook.m_aMessages.back().Contains(wxString(g_sLogFilename)),
              "the closing box gives the record count and the log's place");
        const std::string log = ReadAll(zToUTF8(g_sLogFilename));
        Check(log.find("logNumEntries : 4") != std::string::npos && log.find("STAT: [ge => 1] => 4") != std::string::npos &&
                  log.find("STATS-INSTANCES: ps => 4") != std::string::npos && log.find("STATS done") != std::string::npos,
              "the log holds the dump and the statistics");
        // The text re-parse, behind the experimental switch (registered again as a restart
        // would): a tag left as text becomes an element, "a < b" stays text.
        zGetOptions()->SetBool(L"/App", L"Experimental", true);
        zUnregisterBuiltInTools();
        zRegisterBuiltInTools();
        frame->UpdateToolsPluginsMenu();
        zcEntry* tagged = first->GetEntry(3);
        std::vector<zcNode*> tagTEs;
        tagged->FindDescendantsOfElementType(ELEMID_TE, tagTEs);
        Check(tagTEs.size() >= 2, "the fourth entry has two TEs");
        if (tagTEs.size() >= 2) {
            auto* withTag = dynamic_cast<zcText*>(tagTEs[0]->GetChild(0));
            auto* literal = dynamic_cast<zcText*>(tagTEs[1]->GetChild(0));
            if (withTag && literal) {
                withTag->SetText(L"see <TE>inner</TE>");
                literal->SetText(L"a < b");
            }
            hook.m_aMessages.clear();
            hook.m_nAnswer = wxID_YES;
            RunTool(frame, "[Advanced] Force re-parse of all 'text' nodes");
            SettleUntil([&] { return hook.m_aMessages.size() >= 2; });
            Check(tagTEs[0]->GetNumChildren() == 2 && tagTEs[0]->GetChild(1)->GetElementTypeID() == ELEMID_TE &&
                      zQuery(tagTEs[0]->GetChild(1), L"/") == L"inner",
                  "the tag left as text became an element");
            Check(tagTEs[1]->GetNumChildren() == 1 && literal && literal->GetText() == L"a < b",
                  "\"a < b\" stayed text");
            Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("kept as text"),
                  "the closing message lists the text kept");
        }
        zGetOptions()->SetBool(L"/App", L"Experimental", false);

        // Saved: the reopening run compares the imported entries and the section names.
        const std::string saved = ImportedState(dict);
        std::ofstream(kWork + "/state", std::ios::binary) << saved;
        MenuCommand(frame, ID_FILE_SAVE);
        SettleUntil([&] { return !doc->IsDirty(); });
        Check(!doc->IsDirty(), "File > Save leaves the document clean");
        BatchRefusedOnDatabase(frame, hook);
        Check(true, "import-side tools ran through the Tools menu");
    }

    // The dictionary written to an SQLite database and opened from it as Admin: the batch
    // import, which adds sections, refuses before its file dialog and adds nothing.
    void BatchRefusedOnDatabase(CFrameWindow* frame, CMessageHook& hook)
    {
        zcUserManager* users = g_pDoc->GetUserManager();
        zcUser* admin = users ? users->AddUser(L"Admin", L"Vortu", L"Admin", L"all rights") : nullptr;
        if (!Check(admin != nullptr, "the account Admin is made"))
            return;
        users->SetEnabled(true);
        users->ForceLogon(admin);
        const std::wstring database = zFromUTF8(kWork + "/batch.sqlite");
        {
            zcODBC writer;  // gone before the document it writes is closed
            writer.SetDoc(g_pDoc);
            if (!Check(writer.SaveAs(database + L"|zd_") == 1, "the dictionary is written to an SQLite database"))
                return;
        }
        g_pDoc->ClearDirty();
        Check(frame->OpenDocument(L"Admin:Vortu?odbc|" + database + L"|zd_", true, false), "the database is opened as Admin");
        SettleUntil([&] { return g_pDoc && zIsNetworkDocument(g_pDoc) && frame->GetSelectedSectionWindow(); });
        if (!Check(g_pDoc && zIsNetworkDocument(g_pDoc) && zUserHasPrivilege(100, g_pDoc),
                   "a database document is open, Admin with the structure right"))
            return;
        const int sections = g_pDoc->GetDictionary()->GetNumSections();
        hook.m_aMessages.clear();
        hook.m_nFileDialogs = 0;
        RunTool(frame, "Import JSON BATCH each file into new section [beta]", kWork + "/batch/a.b.json\n");
        SettleUntil([&] { return !hook.m_aMessages.empty(); });
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("not supported for database and server documents") &&
                  hook.m_nFileDialogs == 0 && g_pDoc->GetDictionary()->GetNumSections() == sections && !g_pDoc->IsDirty(),
              "on a database document the batch import says it is not supported, shows no file dialog and adds no section: " +
                  (hook.m_aMessages.empty() ? std::string() : U(hook.m_aMessages.back())));
    }
    // The section names and the imported entries' native XML without node IDs.
    static std::string ImportedState(zcDictionary* dict)
    {
        std::string out;
        for (int s = 0; s < dict->GetNumSections(); ++s) {
            zcLanguage* section = dict->GetLanguage(s);
            out += "section " + zToUTF8(section->GetNameL()) + "\n";
            for (zcEntry* e : Entries(section)) {
                const std::wstring lemma = e->GetLemmaSignL();
                if (lemma == L"\u03BB\u03CC\u03B3\u03BF\u03C2" || lemma == L"zeta" || lemma.rfind(L"batch-", 0) == 0)
                    out += zToUTF8(e->GenerateXML(true, false, true)) + "\n";
            }
        }
        return out;
    }
    void Reopen(CFrameWindow* frame)
    {
        zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
        Check(frame && dict, "the saved file reopened");
        if (!dict)
            return;
        const std::string want = ReadAll(kWork + "/state"), got = ImportedState(dict);
        Check(!want.empty() && got == want, "the reopened file holds the imported entries and section names as saved");
        if (got != want) {
            std::istringstream a(want), b(got);
            for (std::string x, y; std::getline(a, x) || std::getline(b, y);) {
                std::getline(b, y);
                if (x != y)
                    std::fprintf(stderr, "INFO: saved   %s\nINFO: reopened %s\n", x.c_str(), y.c_str());
                x.clear();
                y.clear();
            }
        }
        // The dictionary in the native XML vocabulary, for xmllint.
        std::ofstream(kWork + "/reopened.xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << zToUTF8(dict->GenerateXML(true, false, true));
        Check(true, "the reopened file holds what was imported");
    }
    int ExitStatus(int loopStatus) override
    {
        const int status = ReportFailures();
        return status ? status : loopStatus;
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(ImportRepairApp)
