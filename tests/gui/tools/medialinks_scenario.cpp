// Tools > "Auto-link sound/image/video files" in the real editor with a copy of the sample beside
// media files the check wrote (a WAV by Python's wave module, a PNG by ImageMagick, an MP3 name, a
// WAV in a sub-folder, a WAV naming no entry). The set-up (not the subject) gives the entry
// element a sound and an image attribute. Answered No, the command changes nothing; a name
// pattern that is no regular expression is refused; answered Yes, with the sound mask edited in
// its dialog to "*.wav", the files go to the entries they name, the summary box counts them, the
// two reports handed to the desktop list every decision, the linked image shows in the preview
// (screenshot into ZD_MEDIA_SHOTS), and File > Save saves. With ZD_MEDIA_SCENARIO=reopened the
// saved file, opened again, holds the links.
//
// On a shared PostgreSQL database (medialinksdb.sh passes the turns through files in
// ZD_MEDIA_WORK): "dbsetup" gives the sample the two attributes, the media folder ZD_MEDIA_FOLDER
// as its sound path and the accounts Admin and Bob, and writes it to ZD_MEDIA_SOURCE; "dbbob",
// opened as Bob, checks out apple and the second bank ("bob: holds") and keeps them until the file
// "done" is there; "dbadmin", opened as Admin, runs the command with its dialog confirmed: the one
// summary box names both held entries among the skipped, and no box of the edit gate follows it.
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/database/odbc.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {
using namespace zdgui;

std::string Env(const char* name) { const char* v = std::getenv(name); return v ? v : ""; }

void TextFields(wxWindow* w, std::vector<wxTextCtrl*>& out)
{
    for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<wxTextCtrl*>(c); t && t->IsEditable())
            out.push_back(t);
        TextFields(c, out);
    }
}

std::string Texts(wxWindow* w)
{
    std::string out;
    for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<wxStaticText*>(c))
            out += t->GetLabel().utf8_string() + "\n";
        else if (auto* m = dynamic_cast<wxTextCtrl*>(c))
            out += m->GetValue().utf8_string() + "\n";
        out += Texts(c);
    }
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A step answering the message box that is up with the button `id`; its texts into `seen`.
CStepDriver::Step Answer(int id, std::string* seen = nullptr)
{
    return [id, seen] {
        wxDialog* box = TopModal();
        if (!box || dynamic_cast<CDlgTextInput*>(box) || !box->IsShownOnScreen() || !box->FindWindow(id))
            return false;
        if (seen)
            *seen = Texts(box);
        ClickCentre(box->FindWindow(id));
        return true;
    };
}

int ToolsItem(CFrameWindow* frame, const char* label)
{
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    const int menu = bar ? bar->FindMenu("Tools") : wxNOT_FOUND;
    if (menu != wxNOT_FOUND)
        for (wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems())
            if (item->GetItemLabelText().EndsWith(label))
                return item->GetId();
    return wxNOT_FOUND;
}

// ---- the shared database ----

const std::filesystem::path kWork = Env("ZD_MEDIA_WORK");

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

zcODBC* Driver() { return dynamic_cast<zcODBC*>(zApp()->GetCurrentIO()); }

bool OpenedAs(zcDocument* doc, const wchar_t* name)
{
    const zcUser* user = doc ? doc->GetUserManager()->GetCurrentUser() : nullptr;
    return Check(Driver() && zIsDatabaseDocument(doc, Driver()) && user && user->GetName() == name,
                 "the database document is open as " + zToUTF8(name));
}

void DatabaseSetup(zcDocument* doc)
{
    zcElement* lemma = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    Check(zAddAttribute(doc, lemma, L"Sound", ATTR_CDATA, ATTRDEF_SOUNDFILE, L"") &&
              zAddAttribute(doc, lemma, L"Picture", ATTR_CDATA, ATTRDEF_IMAGEFILE, L""),
          "the entry element has a sound and an image attribute");
    doc->GetDictionary()->SetSoundPath(zFromUTF8(Env("ZD_MEDIA_FOLDER")).c_str());
    zcUserManager* users = doc->GetUserManager();
    Check(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin") != nullptr, "the account Admin is added");
    zcUser* bob = users->AddUser(L"Bob", L"secret", L"Bob", L"An editor");
    if (!Check(bob != nullptr, "the account Bob is added"))
        return;
    bob->RemovePrivilege(200);
    Check(users->Logon(L"Admin", L"Vortu"), "Admin is logged on");
    zcODBC writer;
    writer.SetDoc(doc);
    Check(writer.SaveAs(zFromUTF8(Env("ZD_MEDIA_SOURCE"))) == 1, "the dictionary is written to the database");
    doc->ClearDirty();
    Check(true, "the database is set up");
}

void DatabaseBob(zcDocument* doc, zcEntry* apple, zcEntry* bank2)
{
    if (!OpenedAs(doc, L"Bob"))
        return;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!Check(zRequestModify(apple, status, true) && zRequestModify(bank2, status, true),
               "Bob checks out apple and the second bank, as an edit does"))
        return;
    Say("bob: holds");
    // Four minutes at most: the other editor starts and runs meanwhile, slowly on a loaded machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!std::filesystem::exists(kWork / "done") && std::chrono::steady_clock::now() < until)
        Settle(10);
    Check(std::filesystem::exists(kWork / "done"), "the other editor ran the tool");
    Check(true, "the scenario ran to its end");
}

void DatabaseAdmin(CFrameWindow* frame, zcDocument* doc, zcEntry* apple, zcEntry* bank2, zcEntry* bird)
{
    if (!OpenedAs(doc, L"Admin"))
        return;
    const int id = ToolsItem(frame, "Auto-link sound/image/video files");
    if (!Check(id != wxNOT_FOUND, "Tools holds \"Auto-link sound/image/video files\""))
        return;
    zZedraApp()->SetSelectedSection(0);
    zcElement* lemma = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* sound = lemma->FindAttributeByName(L"Sound");
    zcAttribute* picture = lemma->FindAttributeByName(L"Picture");
    if (!Check(sound && picture, "the database's structure has the two attributes"))
        return;
    CFakeOpener opener;
    // Every box answered as a person does: the question Yes, the dialog as offered, others OK.
    DialogDriver answer([](wxDialog* d) {
        if (dynamic_cast<CDlgTextInput*>(d))
            ClickWindow(ButtonOf(d, wxID_OK));
        else
            ClickWindow(ButtonOf(d, ButtonOf(d, wxID_YES) ? wxID_YES : wxID_OK));
    });
    MenuCommand(frame, id);
    // Warnings are shown in arrival order, and never over another box: once this one is up, any
    // the tool left behind have been shown before it or beside it.
    const char* const marker = "The window check's own marker, after the tool.";
    moLogVisibleWarning("%s", marker);
    SettleUntil([&] { return !answer.m_aTexts.empty() && answer.LastText().Contains(marker) && !TopModal(); }, 3000);
    std::vector<wxString> boxes;
    for (wxString text : answer.m_aTexts) {
        text.Replace("\n", " ");  // a long text is wrapped to the box's width
        boxes.push_back(text);
    }
    std::string all;
    for (const wxString& text : boxes)
        all += " [" + text.utf8_string() + "]";
    if (!Check(boxes.size() >= 2 && boxes.back().Contains(marker), "the marker's box came up after the tool:" + all))
        return;
    int summaries = 0, gate = 0;
    for (const wxString& text : boxes) {
        summaries += text.Contains("Sound files:");
        gate += text.Contains("is checked out by");
    }
    // The gate's boxes would come after the summary (none opens over another box), before the marker.
    const wxString summary = boxes[boxes.size() - 2];
    Check(summaries == 1 && summary.Contains("Sound files:") && gate == 0,
          "one summary box and no box of the edit gate per held entry:" + all);
    Check(summary.Contains("Sound files: 1 linked, 1 not linked to entries, 2 skipped") &&
              summary.Contains("Image files: 0 linked, 0 not linked to entries, 1 skipped"),
          "the summary counts the held entries' files among the skipped: " + summary.utf8_string());
    Check(summary.Contains("\"apple\" (Bob)") && summary.Contains("\"bank\" (Bob)"),
          "the summary names both held entries and their holder: " + summary.utf8_string());
    Check(apple->GetAttributeDisplayAsString(sound).empty() && apple->GetAttributeDisplayAsString(picture).empty() &&
              bank2->GetAttributeDisplayAsString(sound).empty() &&
              bird->GetAttributeDisplayAsString(sound) == L"sub/bird.wav",
          "the held entries are left as they were; the free one is linked");
    std::vector<std::string> opened;
    SettleUntil([&] { return (opened = opener.Opened()).size() >= 2; }, 400);
    std::string soundReport;
    for (const std::string& path : opened)
        if (path.find("(SOUND)") != std::string::npos)
            soundReport = ReadFile(path);
    Check(soundReport.find("FILES SKIPPED") != std::string::npos &&
              soundReport.find("apple.wav") != std::string::npos && soundReport.find("bank_2.wav") != std::string::npos,
          "the sound report lists the held entries' files as skipped:\n" + soundReport);
    Check(true, "the scenario ran to its end");
}

class CMediaScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        zcDocument* doc = zApp()->GetCurrentDoc();
        zcLanguage* section = doc ? doc->GetDictionary()->GetLanguage(0) : nullptr;
        if (!Check(section != nullptr, "the sample is open"))
            return;
        zcEntry* apple = section->FindEntries(L"apple").size() == 1 ? section->FindEntries(L"apple")[0] : nullptr;
        const std::vector<zcEntry*> banks = section->FindEntries(L"bank");
        const std::vector<zcEntry*> birds = section->FindEntries(L"bird");
        if (!Check(apple && banks.size() == 2 && birds.size() == 1, "the sample has apple, two banks and a bird"))
            return;
        zcElement* lemma = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
        const std::string role = Env("ZD_MEDIA_SCENARIO");
        if (role == "dbsetup")
            return DatabaseSetup(doc);
        if (role == "dbbob" || role == "dbadmin") {
            zApp()->SetNoUserInteraction(false);
            if (role == "dbbob")
                return DatabaseBob(doc, apple, banks[1]);
            return DatabaseAdmin(frame, doc, apple, banks[1], birds[0]);
        }
        if (role == "reopened") {
            zcAttribute* sound = lemma->FindAttributeByName(L"Sound");
            zcAttribute* picture = lemma->FindAttributeByName(L"Picture");
            Check(sound && picture && apple->GetAttributeDisplayAsString(sound) == L"apple.wav" &&
                      apple->GetAttributeDisplayAsString(picture) == L"apple.png" &&
                      banks[1]->GetAttributeDisplayAsString(sound) == L"bank_2.wav" &&
                      birds[0]->GetAttributeDisplayAsString(sound) == L"sub/bird.wav" &&
                      banks[0]->GetAttributeDisplayAsString(sound).empty(),
                  "the reopened file holds the links");
            return;
        }
        // Set-up: a sound and an image attribute on the entry element.
        auto attribute = [&](const wchar_t* name, zeDefaultType type) {
            return zAddAttribute(doc, lemma, name, ATTR_CDATA, type, L"");
        };
        zcAttribute* sound = attribute(L"Sound", ATTRDEF_SOUNDFILE);
        zcAttribute* picture = attribute(L"Picture", ATTRDEF_IMAGEFILE);
        for (zcEntry* e : {apple, banks[0], banks[1], birds[0]})
            e->SetChanged(false, false);
        zZedraApp()->SetSelectedSection(0);

        const int id = ToolsItem(frame, "Auto-link sound/image/video files");
        if (!Check(id != wxNOT_FOUND, "Tools holds \"Auto-link sound/image/video files\""))
            return;
        CFakeOpener opener;

        // No: nothing changes.
        std::string question;
        Drive(frame, id, {Answer(wxID_NO, &question)});
        Check(question.find("This process may modify many entries") != std::string::npos, "the command asks first");
        Check(apple->GetAttributeDisplayAsString(sound).empty() && !apple->HasChanged() && opener.Opened().empty(),
              "answered No, nothing is linked and no report opens");

        // Yes with a name pattern that is no regular expression: said so, nothing linked.
        std::string refusal;
        Drive(frame, id,
              {Answer(wxID_YES),
               On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   if (f.size() == 5)
                       TypeOver(f[3], "([");
                   return true;
               }),
               On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   if (f.size() != 5 || f[3]->GetValue() != "([")
                       return false;
                   ClickCentre(d->FindWindow(wxID_OK));
                   return true;
               }),
               Answer(wxID_OK, &refusal)});
        Check(refusal.find("not a valid regular expression") != std::string::npos, "a broken pattern is refused: " + refusal);
        Check(apple->GetAttributeDisplayAsString(sound).empty() && !apple->HasChanged() && opener.Opened().empty(),
              "after the refusal nothing is linked and no report opens");

        // Yes, with the sound mask edited.
        std::string summary;
        Drive(frame, id,
              {Answer(wxID_YES),
               On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   Check(f.size() == 5, "the dialog has its five rows (" + std::to_string(f.size()) + ")");
                   if (f.size() == 5)
                       TypeOver(f[0], "*.wav");
                   return true;
               }),
               On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   if (f.size() != 5 || f[0]->GetValue() != "*.wav")
                       return false;  // the keys are still arriving
                   ClickCentre(d->FindWindow(wxID_OK));
                   return true;
               }),
               Answer(wxID_OK, &summary)});
        Check(summary.find("Sound files: 3 linked, 1 not linked to entries, 0 skipped") != std::string::npos &&
                  summary.find("Image files: 1 linked, 0 not linked to entries, 0 skipped") != std::string::npos,
              "the summary box counts each kind:\n" + summary);
        Check(apple->GetAttributeDisplayAsString(sound) == L"apple.wav" &&
                  banks[1]->GetAttributeDisplayAsString(sound) == L"bank_2.wav" &&
                  banks[0]->GetAttributeDisplayAsString(sound).empty() &&
                  birds[0]->GetAttributeDisplayAsString(sound) == L"sub/bird.wav",
              "each WAV went to the entry it names, the one in the sub-folder with its path; the MP3 was left out (" +
                  zToUTF8(apple->GetAttributeDisplayAsString(sound)) + ", " +
                  zToUTF8(banks[1]->GetAttributeDisplayAsString(sound)) + ", " +
                  zToUTF8(birds[0]->GetAttributeDisplayAsString(sound)) + ")");
        Check(apple->GetAttributeDisplayAsString(picture) == L"apple.png", "the PNG went to apple");
        Check(apple->HasChanged() && banks[1]->HasChanged() && !banks[0]->HasChanged() && doc->IsDirty(),
              "the linked entries are marked changed");

        std::vector<std::string> opened;
        SettleUntil([&] { return (opened = opener.Opened()).size() >= 2; }, 400);
        Check(opened.size() == 2, "a report per kind was handed to the desktop (" + std::to_string(opened.size()) + ")");
        std::string soundReport, imageReport;
        for (const std::string& path : opened)
            (path.find("(SOUND)") != std::string::npos ? soundReport : imageReport) = ReadFile(path);
        Check(soundReport.rfind("SUCCESSFULLY LINKED ENTRIES:\napple\nbank [2]\nbird\n\n"
                                "FILES THAT WERE NOT LINKED TO ENTRIES:\nzebra.wav\n\n"
                                "ENTRIES THAT WERE NOT MATCHED TO FILES:\nalone\n", 0) == 0 &&
                  soundReport.find("\nbank [1]\n") != std::string::npos,
              "the sound report lists every decision:\n" + soundReport);
        Check(imageReport.rfind("SUCCESSFULLY LINKED ENTRIES:\napple\n\n", 0) == 0, "the image report:\n" + imageReport);

        // The linked image in the preview.
        CSection* window = Section(0);
        CHtmlProvider* view = window ? window->GetPreviewView() : nullptr;
        if (Check(view && view->SupportsScripts(), "the section window's preview is a web view")) {
            window->SetSelectedEntry(apple, true);
            const wxString loaded = "(function(){var i=document.querySelector('img[src$=\"apple.png\"]');"
                                    "return i&&i.complete&&i.naturalWidth>0?'yes':'';})()";
            Check(WaitFor([&] { return Script(view, loaded) == "yes"; }), "the preview shows the linked image");
            ShotOfDisplay(frame, Env("ZD_MEDIA_SHOTS"), "medialinks-preview.png");
        }
        MenuCommand(frame, ID_FILE_SAVE);
        Check(SettleUntil([&] { return !doc->IsDirty(); }, 400), "File > Save saved the document");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CMediaScenarioApp);
