// Online publishing through the real editor's File > Export under the virtual display, attended,
// answered as a person answers: the export options dialog's OK clicked; with a publish URL the
// first question answered No (the output folder stays as it was), then both questions Yes and the
// password typed into the masked prompt; the package written. ZD_PUBLISH_RUN=cancel instead
// makes the dictionary 20,000 entries and clicks Cancel in the progress dialog during the
// entries: no closing script, the document clean. ZD_PUBLISH_RUN=options imports the fixture
// ZD_PUBLISH_FIXTURE and looks at the page "Online export options": its fields unticked at first,
// one more unticked by the user, the prefix typed; the packages before and after the click are
// copied into ZD_PUBLISH_KEEP for publish.sh. The output folder and the publish URL come
// from the settings file publish.sh prepared. Screenshots go to ZD_PUBLISH_SHOTS. Each check
// prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>
#include <wx/checklst.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/messages/messagebox_ui.h"
#include "Shared/options/options.h"
#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/formats/exportoptionsdialog_ui.h"
#include "editor/publishing/onlineoptions_ui.h"
#include "editor/publishing/onlineexporter.h"
#include "editor/publishing/onlineupload.h"
#include "editor/publishing/queueprogress_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_PUBLISH_SHOTS"));

void Shot(wxWindow* w, const wxString& name)
{
    if (kShots.empty())
        return;
    w->Update();
    Settle(5);
    // The file's ending names the image format (a name without one was written empty).
    ShotOfDisplay(w, kShots, name.EndsWith(".png") ? name : name + ".png");
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Entries()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    int n = 0;
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
        n += dict->GetLanguage(i)->GetNumEntries();
    return n;
}

int OnlineCommand()
{
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType((int)i) == zStringToGUID(ONLINEEXPORTER_GUID_TEXT))
            return ID_IO_EXPORT_FIRST + (int)i;
    return -1;
}

/// The text of a message box (its labels).
wxString BoxText(wxDialog* box)
{
    wxString texts;
    for (wxWindow* child : box->GetChildren())
        texts += child->GetLabel() + "\n";
    return texts;
}

/// Clicks button `id` of the message box that is up; its text must hold `expected` (and `also`).
CStepDriver::Step Answer(int id, const wxString& expected, const wxString& shot = wxString(),
                         const wxString& also = wxString())
{
    return [=] {
        auto* box = dynamic_cast<zcMessageBox*>(TopModal());
        if (!box || !box->IsShownOnScreen())
            return false;
        Check(BoxText(box).Contains(expected), "the message says \"" + expected.ToStdString() + "\"");
        if (!also.empty())
            Check(BoxText(box).Contains(also), "the message says \"" + also.ToStdString() + "\"");
        if (!shot.empty())
            Shot(box, shot);
        ClickCentreNoWait(box->FindWindow(id));
        return true;
    };
}

CStepDriver::Step OptionsOK(const wxString& shot = wxString())
{
    return On<CDlgExportOptions>([shot](CDlgExportOptions* d) {
        if (!shot.empty())
            Shot(d, shot);
        ClickCentreNoWait(d->FindWindow(CDlgExportOptions::ID_OK));
        return true;
    });
}

/// Yes to the second question (the warning alone), once the first box has gone.
CStepDriver::Step YesToTheWarning(const wxString& shot = wxString())
{
    return [shot] {
        auto* box = dynamic_cast<zcMessageBox*>(TopModal());
        if (!box || !box->IsShownOnScreen() || BoxText(box).Contains("You are about to upload/publish"))
            return false;
        Check(BoxText(box).Contains("WARNING: The DropTables"), "the second question is the warning");
        if (!shot.empty())
            Shot(box, shot);
        ClickCentreNoWait(box->FindWindow(wxID_YES));
        return true;
    };
}

bool OpenSample(CFrameWindow* frame, const fs::path& work)
{
    const fs::path sample = work / "sample.zddict";
    fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample, fs::copy_options::overwrite_existing);
    return Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc && Entries() > 300, "open the sample");
}

/// Types the password into the masked prompt and confirms it.
CStepDriver::Step TypePassword(const std::string& password)
{
    return On<CDlgTextInput>([password](CDlgTextInput* d) {
        if (auto* field = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl))
            TypeInto(field, password);
        ClickCentreNoWait(d->FindWindow(wxID_OK));
        return true;
    });
}

/// OK to the message boxes that hold each of `needed`, gathering their texts into `seen` (boxes
/// of the command and of the upload come in any order, merged or not, and a box of the upload may
/// open while the command still runs: made before the command, so they answer that one too). One
/// driver per box: a box may open inside the click that closed the one before, where the driver
/// that clicked cannot run again until it is closed.
class CBoxAnswers
{
public:
    /// Runs on each box before its OK is clicked: the needle it was found by, and the box.
    using OnBox = std::function<void(const wxString& needle, zcMessageBox* box)>;
    /// `waits`: how many 50 ms ticks each box may take to come (see CStepDriver).
    CBoxAnswers(const std::vector<wxString>& needed, std::shared_ptr<wxString> seen, const wxString& shot = wxString(),
                OnBox onBox = OnBox(), int waits = 400)
    {
        for (const wxString& needle : needed)
            m_aDrivers.push_back(std::make_unique<CStepDriver>(
                std::vector<CStepDriver::Step>{[=] {
                    if (seen->Contains(needle))
                        return true;
                    auto* box = dynamic_cast<zcMessageBox*>(TopModal());
                    if (!box || !box->IsShownOnScreen() || !BoxText(box).Contains(needle))
                        return false;
                    *seen += BoxText(box);
                    if (onBox)
                        onBox(needle, box);
                    if (!shot.empty())
                        Shot(box, shot);
                    ClickCentreNoWait(box->FindWindow(wxID_OK));
                    return true;
                }},
                waits));
    }
    /// Waits until every box was answered.
    bool Wait(const std::string& what)
    {
        return WaitUntil(
            [&] {
                for (const auto& d : m_aDrivers)
                    if (!d->Finished())
                        return false;
                return true;
            },
            what, 3000);
    }

private:
    std::vector<std::unique_ptr<CStepDriver>> m_aDrivers;
};

bool RunPublish(CFrameWindow* frame, const fs::path& work, const fs::path& out)
{
    bool ok = OpenSample(frame, work);
    const int command = OnlineCommand();
    ok &= Check(command > 0, "File > Export lists Zedra Online Publishing");
    { std::ofstream(out / "db0001_utf8.sql") << "-- an earlier package"; }
    Drive(frame, command,
          {OptionsOK("publish-options"),
           Answer(wxID_NO, "You are about to upload/publish this database to:", "publish-question")});
    ok &= Check(Read(out / "db0001_utf8.sql") == "-- an earlier package" && !fs::exists(out / "styles.css"),
                "No to the first question leaves the output folder as it was");
    // The experimental cross-references switch (Tools) is named in the confirmation.
    g_bEnableExperimentalXRefs = true;
    auto seen = std::make_shared<wxString>();
    bool titled = false;
    CBoxAnswers verdict(
        {"TIME:GENERATE_INDEX:", "Publish completed successfully!"}, seen, wxString(),
        [&titled](const wxString& needle, zcMessageBox* box) {
            if (!needle.StartsWith("Publish"))
                return;
            for (wxWindow* w : wxTopLevelWindows)
                titled |= w->GetLabel() == "PUBLISH COMPLETED SUCCESSFULLY";
            Shot(box, "publish-completed");
        },
        2400);
    Drive(frame, command,
          {OptionsOK(), Answer(wxID_YES, "Drop tables: ON", wxString(), "EXPERIMENTAL_XREFS: ON"), YesToTheWarning("publish-warning"),
           On<CDlgTextInput>([](CDlgTextInput* d) {
               auto* field = wxDynamicCast(d->FindWindow(kTextInputFirstFieldId), wxTextCtrl);
               Check(field && field->HasFlag(wxTE_PASSWORD), "the password prompt masks what is typed");
               Check(d->GetTitle() == "Publish to Web", "the prompt is titled Publish to Web");
               if (field)
                   TypeInto(field, "pw-typed");
               Shot(d, "publish-password");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           // After the run: the upload's window.
           [] {
               wxWindow* progress = CDlgQueueProgress::Running();
               if (!progress || !progress->IsShownOnScreen())
                   return false;
               bool gauge = false;
               for (wxWindow* child : progress->GetChildren())
                   gauge |= wxDynamicCast(child, wxGauge) != nullptr;
               Check(progress->GetLabel() == "UPLOAD/PUBLISH IN PROGRESS - PLEASE WAIT" && gauge,
                     "the upload shows its progress window with a gauge");
               Shot(progress, "publish-progress");
               return true;
           }});
    // The index passes' times, shown once the command is over, and the verdict's box, once the
    // stand-in has run every file into the database, come one after the other, in either order.
    ok &= verdict.Wait("the index times and the verdict");
    ok &= Check(titled, "the progress window is titled PUBLISH COMPLETED SUCCESSFULLY while its box is up");
    ok &= Check(!seen->Contains("SETTINGS"), "no settings box held the run");
    ok &= Check(WaitUntil([] { return !zOnlineUploadRunning(); }, "the end of the upload"), "the upload is over once answered");
    const std::string first = Read(out / "db0001_utf8.sql");
    ok &= Check(first.rfind("SET NAMES 'utf8mb4';\n", 0) == 0 && first.find("DROP TABLE IF EXISTS `t_i`;") != std::string::npos,
                "Yes to both writes the package with the settings file's prefix");
    ok &= Check(fs::exists(out / "styles.css"), "and styles.css");
    ok &= Check(!g_pDoc->IsDirty(), "the document is left clean");
    ok &= Check(true, "publish done");
    return ok;
}

// The stand-in knows another password: the first file is refused, the rest are not sent.
bool RunWrongPassword(CFrameWindow* frame, const fs::path& work, const fs::path& out)
{
    bool ok = OpenSample(frame, work);
    auto seen = std::make_shared<wxString>();
    bool titled = false;
    CBoxAnswers boxes({"TIME:GENERATE_INDEX:", "Possible authentication error, check password"}, seen,
                      "publish-wrong-password", [&titled](const wxString&, zcMessageBox* box) {
                          // The upload may end before the index times' box is up: then its
                          // warnings join that box, which the first needle answers.
                          if (!BoxText(box).Contains("Possible authentication error"))
                              return;
                          for (wxWindow* w : wxTopLevelWindows)
                              titled |= w->IsShown() && w->GetLabel() == "PUBLISH COMPLETED WITH ERRORS OR WARNINGS";
                          // The display as the user sees it: the window's verdict behind the box.
                          if (!kShots.empty())
                              ShotOfDisplay(nullptr, kShots, "publish-wrong-title.png");
                      });
    Drive(frame, OnlineCommand(),
          {OptionsOK(), Answer(wxID_YES, "You are about to upload/publish"), YesToTheWarning(),
           TypePassword("not-the-password")});
    ok &= boxes.Wait("the report of the refused upload");
    ok &= Check(titled, "the progress window is titled PUBLISH COMPLETED WITH ERRORS OR WARNINGS while the warnings are up");
    ok &= Check(seen->Contains("There were errors or warnings during the export"),
                "the warnings box explains the failed upload");
    ok &= Check(seen->Contains("file(s) were not sent:") && seen->Contains("db0002_utf8.sql.zip"),
                "and lists the files after the refused one as not sent");
    ok &= Check(WaitUntil([] { return !zOnlineUploadRunning(); }, "the end of the upload"), "the upload is over");
    ok &= Check(true, "wrong password done");
    return ok;
}

// The stand-in holds every reply until the release file exists: a second export is refused while
// the upload runs, and the program's close waits for the upload.
bool RunSlow(CFrameWindow* frame, const fs::path& work, const fs::path& out)
{
    bool ok = OpenSample(frame, work);
    const int command = OnlineCommand();
    CBoxAnswers times({"TIME:GENERATE_INDEX:"}, std::make_shared<wxString>());
    Drive(frame, command,
          {OptionsOK(), Answer(wxID_YES, "You are about to upload/publish"), YesToTheWarning(),
           TypePassword("pw-typed")});
    ok &= times.Wait("the index times");
    ok &= WaitUntil(
        [] {
            wxWindow* progress = CDlgQueueProgress::Running();
            return progress && progress->IsShownOnScreen();
        },
        "the upload's window");
    if (wxWindow* progress = CDlgQueueProgress::Running())
        Shot(progress, "publish-slow-progress");
    ok &= Check(zOnlineUploadRunning(), "the upload runs behind its window");
    const std::string first = Read(out / "db0001_utf8.sql");
    auto seen = std::make_shared<wxString>();
    CBoxAnswers refusal({"still running"}, seen, "publish-refused");
    Drive(frame, command, {OptionsOK()});
    ok &= refusal.Wait("the refusal of a second export");
    ok &= Check(Read(out / "db0001_utf8.sql") == first && zOnlineUploadRunning(),
                "a second export during the upload is refused and writes nothing");
    ok &= Check(true, "slow publish done");
    return ok;
}

bool RunCancel(CFrameWindow* frame, const fs::path& work, const fs::path& out)
{
    bool ok = OpenSample(frame, work);
    zcLanguage* section = g_pDoc ? g_pDoc->GetDictionary()->GetLanguage(0) : nullptr;
    const int originals = section ? section->GetNumEntries() : 0;
    while (section && Entries() < 20000)
        for (int i = 0; i < originals && Entries() < 20000; ++i) {
            auto* copy = static_cast<zcEntry*>(g_pDoc->AllocateElementByID(ELEMID_ENTRY));
            zcCloneContext ctx;
            ctx.pTargetDoc = ctx.pSourceDoc = g_pDoc;
            copy->CloneTree(section->GetEntry(i), ctx);
            section->AddChildLast(copy);
        }
    g_pDoc->ClearDirty();
    ok &= Check(Entries() >= 20000, "the dictionary is made 20,000 entries");
    Drive(frame, OnlineCommand(),
          {OptionsOK(), [] {
               // The progress dialog during the entries: Cancel clicked.
               for (wxWindow* w : wxTopLevelWindows)
                   if (auto* p = dynamic_cast<wxGenericProgressDialog*>(w); p && p->IsShownOnScreen() && p->GetValue() > 50) {
                       Shot(p, "publish-progress");
                       ClickCentreNoWait(p->FindWindow(wxID_CANCEL));
                       return true;
                   }
               return false;
           }});
    std::string all;
    int files = 0;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "db%04d_utf8.sql", n);
        if (!fs::exists(out / name))
            break;
        all += Read(out / name);
        ++files;
    }
    ok &= Check(files > 0 && all.find("INSERT INTO `t_e`") != std::string::npos, "the entries written so far stay");
    ok &= Check(all.find("OPTIMIZE") == std::string::npos && all.find("ALTER TABLE") == std::string::npos,
                "a cancelled run writes no closing script");
    ok &= Check(!g_pDoc->IsDirty(), "the document is left clean");
    ok &= Check(true, "cancelled publish done");
    return ok;
}

/// The index rows of the package in `out` ("INSERT INTO `t_i`" statements), joined.
std::string IndexRows(const fs::path& out)
{
    std::string rows;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "db%04d_utf8.sql", n);
        if (!fs::exists(out / name))
            break;
        std::istringstream in(Read(out / name));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("INSERT INTO `t_i`", 0) == 0)
                rows += line + "\n";
    }
    return rows;
}

/// The online page of the export dialog that is up, brought to the front; null when not there.
COnlineExportOptions* OnlinePage(CDlgExportOptions* d)
{
    for (size_t i = 0; d->m_pNotebook && i < d->m_pNotebook->GetPageCount(); ++i)
        if (d->m_pNotebook->GetPageText(i) == "Online export options") {
            d->m_pNotebook->SetSelection(i);
            return dynamic_cast<COnlineExportOptions*>(d->m_pNotebook->GetPage(i));
        }
    return nullptr;
}

wxString Unticked(wxCheckListBox* list)
{
    wxString out;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (!list->IsChecked(i))
            out += list->GetString(i).Strip(wxString::both) + ";";
    return out;
}

/// A copy of the package in `out` as the folder `name` of ZD_PUBLISH_KEEP, for publish.sh to read.
void KeepPackage(const fs::path& out, const char* name)
{
    const std::string keep = Env("ZD_PUBLISH_KEEP");
    if (keep.empty())
        return;
    fs::remove_all(fs::path(keep) / name);
    fs::copy(out, fs::path(keep) / name, fs::copy_options::recursive);
}

bool RunOptions(CFrameWindow* frame, const fs::path& out)
{
    // The fixture publish.sh wrote: the sample with a date-changed field, an xml:lang attribute
    // and a notes field of both sections beside its integers and automatic number.
    const std::wstring fixture = wxString(Env("ZD_PUBLISH_FIXTURE")).ToStdWstring();
    // The importer's options dialog answered with OK as it comes up.
    CStepDriver importOptions({On<CDlgProperties>([](CDlgProperties* d) {
        ClickCentreNoWait(d->FindWindow(wxID_OK));
        return true;
    })});
    bool ok = Check(!fixture.empty() && frame->OpenDocument(L"XMLImporter|" + fixture, false, false) && g_pDoc &&
                        Entries() > 300,
                    "import the options fixture");
    ok &= Check(importOptions.Finished(), "the import's options were answered");
    if (!ok)
        return false;
    // The imported document is new and unsaved: marked clean, so that any change the exports
    // make to it shows.
    g_pDoc->ClearDirty();
    const int command = OnlineCommand();
    Drive(frame, command, {On<CDlgExportOptions>([&](CDlgExportOptions* d) {
              COnlineExportOptions* page = OnlinePage(d);
              ok &= Check(page != nullptr, "File > Export > Zedra Online Publishing shows the page Online export options");
              wxCheckListBox* list = page ? page->GetFieldList()->GetCheckList() : nullptr;
              if (list) {
                  const wxString unticked = Unticked(list);
                  ok &= Check(unticked == "Lemma::HomNum;Lemma::Incomplete;Lemma::Etymology;Sense::Number;"
                                          "Example::Source;Example::xml:lang;",
                              "integers, the automatic number, the date, the language code and the notes field "
                              "start unticked: " + unticked.ToStdString());
                  ok &= Check(list->GetName() == "checklist_fields" && list->GetToolTipText().Contains("search index"),
                              "the list carries its name and tooltip");
              }
              Shot(d, "publish-online-page.png");
              ClickCentreNoWait(d->FindWindow(CDlgExportOptions::ID_OK));
              return true;
          }),
          // The index passes report their times in the one box after the export.
          Answer(wxID_OK, "TIME:GENERATE_INDEX:", "publish-index-report.png")});
    const std::string before = IndexRows(out);
    ok &= Check(before.find("'talked'") != std::string::npos, "the example sentences' words are in the index");
    KeepPackage(out, "ticked");
    Drive(frame, command, {On<CDlgExportOptions>([&](CDlgExportOptions* d) {
              COnlineExportOptions* page = OnlinePage(d);
              wxCheckListBox* list = page ? page->GetFieldList()->GetCheckList() : nullptr;
              const int row = list ? list->FindString("Example::Sentence") : wxNOT_FOUND;
              if (!Check(row != wxNOT_FOUND, "Example::Sentence is listed"))
                  return true;
              // A click on the row's check box, found by where the list places the row.
              list->EnsureVisible(row);
              Settle(3);
              int top = -1, bottom = -1;
              for (int y = 0; y < list->GetClientSize().y; ++y)
                  if (list->HitTest(wxPoint(list->GetClientSize().x / 2, y)) == row) {
                      if (top < 0)
                          top = y;
                      bottom = y;
                  }
              if (!Check(top >= 0, "the row is on screen"))
                  return true;
              ClickAt(list->ClientToScreen(wxPoint(10, (top + bottom) / 2)));
              ok &= Check(WaitFor([&] { return !list->IsChecked((unsigned)row); }, 200),
                          "a click unticks Example::Sentence (unticked: " + Unticked(list).ToStdString() + " focus " +
                              (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName().ToStdString() : "none") + ")");
              Shot(d, "publish-online-unticked.png");
              ClickCentreNoWait(d->FindWindow(CDlgExportOptions::ID_OK));
              return true;
          }),
          Answer(wxID_OK, "TIME:GENERATE_INDEX:")});
    const std::string after = IndexRows(out);
    ok &= Check(!after.empty() && after.find("'talked'") == std::string::npos,
                "an unticked field's words are in no index row");
    KeepPackage(out, "unticked");
    // TablePrefix typed into the property list's editor, then the dialog cancelled.
    auto listing = [&] {
        std::string names;
        for (const auto& f : fs::directory_iterator(out))
            names += f.path().filename().string() + ":" + std::to_string(fs::file_size(f.path())) + ":" +
                     std::to_string(fs::last_write_time(f.path()).time_since_epoch().count()) + ";";
        return names;
    };
    const std::string beforeCancel = listing();
    Drive(frame, command,
          {On<CDlgExportOptions>([&](CDlgExportOptions* d) {
               COnlineExportOptions* page = OnlinePage(d);
               wxListCtrl* list = page ? page->GetProperties()->GetList() : nullptr;
               for (long row = 0; list && row < list->GetItemCount(); ++row)
                   if (list->GetItemText(row, 1) == "TablePrefix") {
                       list->EnsureVisible(row);
                       Settle(3);
                       wxRect r;
                       list->GetItemRect(row, r);
                       wxUIActionSimulator sim;
                       sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
                       Settle(3);
                       sim.MouseDblClick();
                       return true;
                   }
               return Check(false, "the property list shows TablePrefix");
           }),
           On<moTextEntryDialog>([&](moTextEntryDialog* d) {
               wxTextCtrl* field = nullptr;
               for (wxWindow* child : d->GetChildren())
                   if ((field = wxDynamicCast(child, wxTextCtrl)))
                       break;
               if (!field)
                   return false;
               // Into the field, everything selected, the new prefix typed over it.
               FocusByClick(field, wxPoint(4, 4));
               Key('a', wxMOD_CONTROL);
               XdoType("pub2_", 20, 5);
               if (!WaitFor([&] { return field->GetValue() == "pub2_"; }, 400))
                   Check(false, "the editor holds the typed prefix: " + field->GetValue().ToStdString());
               Shot(d, "publish-online-prefix.png");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           On<CDlgExportOptions>([&](CDlgExportOptions* d) {
               COnlineExportOptions* page = OnlinePage(d);
               wxListCtrl* list = page ? page->GetProperties()->GetList() : nullptr;
               wxString value;
               for (long row = 0; list && row < list->GetItemCount(); ++row)
                   if (list->GetItemText(row, 1) == "TablePrefix")
                       value = list->GetItemText(row, 2);
               ok &= Check(value == "pub2_", "the property list shows the typed prefix: " + value.ToStdString());
               ClickCentreNoWait(d->FindWindow(CDlgExportOptions::ID_CANCEL));
               return true;
           })});
    ok &= Check(zGetOptions()->GetString(L"/Exporters/OnlinePublishing", L"TablePrefix", L"") == L"pub2_",
                "Cancel keeps the typed prefix in the settings");
    ok &= Check(listing() == beforeCancel, "a cancelled export dialog writes nothing");
    Drive(frame, command, {OptionsOK(), Answer(wxID_OK, "TIME:GENERATE_INDEX:")});
    const std::string first = Read(out / "db0001_utf8.sql");
    ok &= Check(first.find("`pub2_i`") != std::string::npos && first.find("`t_i`") == std::string::npos,
                "the next package uses the typed prefix");
    ok &= Check(!g_pDoc->IsDirty(), "the document is left clean");
    ok &= Check(true, "options done");
    return ok;
}

class CPublishScenarioApp : public CScenarioApp
{
    void Started() override
    {
        m_Work = fs::temp_directory_path() / ("zd_publish_scenario_" + std::to_string(::getpid()));
        fs::remove_all(m_Work);
        fs::create_directories(m_Work);
        if (!GetFrame())
            return;
        CFrameWindow* frame = GetFrame();
        CallAfter([this, frame] {
            const fs::path out = zGetOptions()->GetString(L"/Exporters/OnlinePublishing", L"OutputFolder", L"");
            fs::create_directories(out);
            const std::string run = Env("ZD_PUBLISH_RUN");
            m_nStatus = (run == "cancel"    ? RunCancel(frame, m_Work, out)
                         : run == "options" ? RunOptions(frame, out)
                         : run == "wrong"   ? RunWrongPassword(frame, m_Work, out)
                         : run == "slow"    ? RunSlow(frame, m_Work, out)
                                            : RunPublish(frame, m_Work, out))
                            ? 0
                            : 1;
            zApp()->SetNoUserInteraction(true);
            if (g_pDoc)
                g_pDoc->ClearDirty();
            fs::remove_all(m_Work);
            if (run == "slow") {
                // The stand-in answers once the program has begun to close (the first timer tick
                // inside the close); the close must wait for the upload's end.
                const std::string release = Env("ZD_PUBLISH_RELEASE");
                auto* tick = new wxTimer();
                tick->Bind(wxEVT_TIMER, [release](wxTimerEvent&) { std::ofstream(release) << "go"; });
                tick->StartOnce(10);
                frame->CloseApplication();
                return;
            }
            frame->Close(true);
        });
    }
    int ExitStatus(int) override { return m_nStatus; }

    int m_nStatus = 1;
    fs::path m_Work;
};
} // namespace

ZD_SCENARIO_PROGRAM(CPublishScenarioApp)
