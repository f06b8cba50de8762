// The editor started for real with a scenario that opens a copy of the sample dictionary and runs
// File > Import > CSV with user interaction on. The file dialog is answered from outside by
// csvimport.sh (it types the path the scenario wrote into "<work>/answer"). Everything else is
// answered here with real input (wxUIActionSimulator) once the window is on screen:
//   - the question whether to import into the open document: Yes;
//   - the CSV import dialog: the lemma sign and a second field assigned by double-clicks on the
//     source list, the per-column setting turned on for the second column through the list's
//     right-click menu, column mode unticked (the column controls go disabled: screenshot) and
//     ticked again, OK;
//   - the confirmation: Yes; the summary: OK.
// Then the document is saved and read back from the file, the defaults file is checked, and a
// second import shows the field list pre-filled from it (that dialog is cancelled).
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/formats/csvimporter.h"
#include "editor/formats/csvimporter_ui.h"
#include "editor/formats/excelimporter.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

wxPoint Centre(wxWindow* w)
{
    const wxRect r = w->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

/// The screen point in the middle of a list row.
wxPoint RowPoint(wxListCtrl* list, long row)
{
    list->EnsureVisible(row);
    wxRect r;
    list->GetItemRect(row, r);
    return list->ClientToScreen(wxPoint(r.x + 40, r.y + r.height / 2));
}

/// What the dialog is driven to do, step by step from a timer inside its modal loop.
struct DialogPlan
{
    std::wstring lemmaField;
    std::wstring secondField;
    bool cancel = false;  ///< only look at the pre-filled list, then Cancel
    bool accept = false;  ///< take the pre-filled list as it is: OK
    std::wstring shots;
    // Seen while driving:
    long prefilled = -1;
    bool disabledWhenUnticked = false;
    bool enabledWhenTicked = false;
    bool perColumnShown = false;
};

class CAnswerer : public wxModalDialogHook, public wxTimer
{
public:
    DialogPlan* m_pPlan = nullptr;
    int m_nYes = 0;
    int m_nOK = 0;
    int m_nDialogs = 0;
    std::vector<std::wstring> m_asTexts;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->IsKindOf(wxCLASSINFO(wxFileDialog)))
            return wxID_NONE;
        m_pDialog = dialog;
        m_pCSV = dynamic_cast<CDlgImportCSV*>(dialog);
        m_nStep = 0;
        m_nWait = 0;
        if (m_pCSV)
            ++m_nDialogs;
        Start(150);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_pDialog) {
            Stop();
            m_pDialog = nullptr;
            m_pCSV = nullptr;
        }
    }
    void Notify() override
    {
        if (!m_pDialog || !m_pDialog->IsShownOnScreen())
            return;
        if (m_pCSV) {
            DriveCSV();
            return;
        }
        wxWindow* button = m_pDialog->FindWindow(wxID_YES);
        if (button)
            ++m_nYes;
        else if ((button = m_pDialog->FindWindow(wxID_OK)))
            ++m_nOK;
        if (!button)
            return;
        Stop();
        std::fprintf(stderr, "ANSWER: %s with %s\n", m_pDialog->GetTitle().utf8_str().data(),
                     button->GetId() == wxID_YES ? "Yes" : "OK");
        Click(Centre(button));
    }

private:
    static void Click(const wxPoint& p)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(p);
        sim.MouseClick();
    }
    static void DoubleClick(const wxPoint& p)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(p);
        sim.MouseDblClick();
    }
    static long FindRow(wxListCtrl* list, const std::wstring& text)
    {
        return list->FindItem(-1, text);
    }

    /// One step per timer tick, so that every input is handled before the next.
    void DriveCSV()
    {
        DialogPlan& plan = *m_pPlan;
        CDlgImportCSV* d = m_pCSV;
        wxListCtrl* src = d->GetSourceList();
        wxListCtrl* fields = d->GetFieldList();
        auto* columnMode = dynamic_cast<wxCheckBox*>(d->FindWindow(CDlgImportCSV::ID_COLUMN_MODE));
        wxUIActionSimulator sim;
        switch (m_nStep) {
        case 0:
            plan.prefilled = fields->GetItemCount();
            if (plan.accept) {
                Stop();
                Click(Centre(d->FindWindow(wxID_OK)));
                return;
            }
            if (plan.cancel) {
                Stop();
                Click(Centre(d->FindWindow(wxID_CANCEL)));
                return;
            }
            // Start from an empty field list whatever a defaults file brought.
            while (fields->GetItemCount() > 0)
                DoubleClick(RowPoint(fields, 0)), Settle(20);
            break;
        case 1: DoubleClick(RowPoint(src, FindRow(src, plan.lemmaField))); break;
        case 2: DoubleClick(RowPoint(src, FindRow(src, plan.secondField))); break;
        case 3:
            // The second column's right-click menu: the submenu, "On".
            sim.MouseMove(RowPoint(fields, 1));
            sim.MouseClick(wxMOUSE_BTN_LEFT);
            Settle(10);
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
            break;
        case 4: sim.Char(WXK_DOWN); break;
        case 5: sim.Char(WXK_RIGHT); break;
        case 6: sim.Char(WXK_RETURN); break;
        case 7:
            plan.perColumnShown = fields->GetItemText(1).Contains("[Always create children: On]");
            Click(Centre(columnMode));
            break;
        case 8: {
            bool off = !columnMode->GetValue();
            for (wxWindow* w : d->GetSwitchedControls())
                off = off && !w->IsEnabled();
            off = off && d->FindWindow(CDlgImportCSV::ID_HEADER_ROW)->IsEnabled() &&
                  d->FindWindow(CDlgImportCSV::ID_NOTES)->IsEnabled();
            plan.disabledWhenUnticked = off;
            ShotOfWindow(d, plan.shots, "csv-column-mode-off.png");
            Click(Centre(columnMode));
            break;
        }
        case 9: {
            bool on = columnMode->GetValue();
            for (wxWindow* w : d->GetSwitchedControls())
                on = on && w->IsEnabled();
            plan.enabledWhenTicked = on;
            Stop();
            Click(Centre(d->FindWindow(wxID_OK)));
            return;
        }
        }
        ++m_nStep;
    }

    wxDialog* m_pDialog = nullptr;
    CDlgImportCSV* m_pCSV = nullptr;
    int m_nStep = 0;
    int m_nWait = 0;
};

zcEntry* Find(zcLanguage* section, const wchar_t* lemma)
{
    std::vector<zcEntry*> found = section ? section->FindEntries(lemma) : std::vector<zcEntry*>{};
    return found.empty() ? nullptr : found.front();
}

bool RunScenario(CFrameWindow* frame, CAnswerer& answerer)
{
    const char* workEnv = std::getenv("ZD_SCENARIO_WORK");
    const char* shotsEnv = std::getenv("ZD_SCENARIO_SHOTS");
    if (!Check(workEnv && *workEnv, "ZD_SCENARIO_WORK names the work folder"))
        return false;
    const fs::path work = workEnv;
    const fs::path sample = work / "sample.zddict";
    const fs::path csv = work / "words.csv";
    auto answer = [&](const fs::path& path) {
        std::ofstream(work / "answer.new") << path.string();
        fs::rename(work / "answer.new", work / "answer");
    };

    bool ok = Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc, "open the sample");
    if (!ok)
        return false;
    zcDTD* dtd = g_pDoc->GetDTD();
    zcElement* entry = dtd->GetElementByID(ELEMID_ENTRY);
    zcAttribute* lemma = entry ? entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr;
    zcAttribute* second = nullptr;
    for (unsigned i = 0; entry && i < entry->GetNumAttributes(); ++i) {
        zcAttribute* a = entry->GetAttribute(i);
        if (a != lemma && a->GetType() == ATTR_CDATA && a->GetID() != ATTRID_ENTRY_HOMNUM) {
            second = a;
            break;
        }
    }
    ok &= Check(lemma && second, "the sample's entry has a lemma sign and a text attribute");
    if (!ok)
        return false;
    DialogPlan plan;
    plan.lemmaField = std::wstring(entry->GetName()) + L"::" + lemma->GetName();
    plan.secondField = std::wstring(entry->GetName()) + L"::" + second->GetName();
    plan.shots = shotsEnv ? wxString(shotsEnv) : wxString();
    answerer.m_pPlan = &plan;
    // Quoted separators, a quoted line break, non-Latin text.
    std::ofstream(csv, std::ios::binary) << "\xEF\xBB\xBF"
                                            "zzcsv one,\"first, with a comma\"\n"
                                            "zzcsv two,\"two\nlines\"\n"
                                            "\xD0\xBA\xD0\xBE\xD1\x82zz,\"say \"\"hi\"\"\"\n";
    const int entriesBefore = g_pDoc->GetDictionary()->GetLanguage(0)->GetNumEntries();

    const int importId = SourceCommand(ID_IO_IMPORT_FIRST, zStringToGUID(CSVIMPORTER_GUID));
    zApp()->SetNoUserInteraction(false);
    answer(csv);
    ok &= Check(MenuBarCommand(frame, importId), "File > Import > CSV is a command of the menu bar");
    ok &= Check(answerer.m_nDialogs == 1, "the CSV import dialog was shown");
    ok &= Check(plan.perColumnShown, "the right-click menu turned the per-column setting on for column 2");
    ok &= Check(plan.disabledWhenUnticked, "unticking column mode disables the column controls only");
    ok &= Check(plan.enabledWhenTicked, "ticking it again enables them");
    ok &= Check(answerer.m_nYes == 2, "the import question and the confirmation were answered Yes");
    ok &= Check(answerer.m_nOK == 1, "the summary was closed with OK");
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    ok &= Check(section->GetNumEntries() == entriesBefore + 3, "three entries were added");
    zcEntry* one = Find(section, L"zzcsv one");
    zcEntry* two = Find(section, L"zzcsv two");
    zcEntry* cat = Find(section, L"\u043a\u043e\u0442zz");
    ok &= Check(one && one->GetAttributeDisplayAsString(second) == L"first, with a comma",
                "a quoted comma stays in its value");
    ok &= Check(two && two->GetAttributeDisplayAsString(second) == L"two\nlines", "a quoted line break stays");
    ok &= Check(cat && cat->GetAttributeDisplayAsString(second) == L"say \"hi\"", "doubled quotes become one");
    ok &= Check(g_pDoc->IsDirty(), "the document is marked changed");

    // The defaults file holds the plain field names, and pre-fills the next import's dialog.
    std::vector<std::wstring> defaults = CSVReadDefaultsFile(CSVDefaultsUserPath());
    ok &= Check(defaults == std::vector<std::wstring>{plan.lemmaField, plan.secondField},
                "the defaults file holds the two field names without the per-column mark");

    // Save, then read the file back on its own.
    zApp()->SetNoUserInteraction(true);
    ok &= Check(MenuBarCommand(frame, ID_FILE_SAVE) && !g_pDoc->IsDirty(), "File > Save writes the document");
    {
        // A copy, read while the editor still has the saved file open.
        const fs::path copy = work / "saved-copy.zddict";
        std::error_code ec;
        fs::copy_file(sample, copy, fs::copy_options::overwrite_existing, ec);
        zcDocument back;
        zcZedraFile io;
        io.AttachDoc(&back);
        int progress = 0;
        std::wstring status;
        const bool read = io.OpenDatasource(copy.wstring()) > 0 && io.LoadDictionary(progress, status) >= 0;
        io.DetachDoc();
        zcLanguage* s = read && back.GetDictionary() ? back.GetDictionary()->GetLanguage(0) : nullptr;
        zcAttribute* a2 = back.GetDTD()->GetElementByID(ELEMID_ENTRY)
                              ? back.GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(second->GetName())
                              : nullptr;
        zcEntry* saved = Find(s, L"zzcsv two");
        ok &= Check(saved && a2 && saved->GetAttributeDisplayAsString(a2) == L"two\nlines",
                    "the saved file holds the imported entries and values");
    }

    zApp()->SetNoUserInteraction(false);
    plan.cancel = true;
    answer(csv);
    const int yes = answerer.m_nYes;
    MenuBarCommand(frame, importId);
    ok &= Check(plan.prefilled == 2, "the next import's dialog starts with the two saved fields");
    ok &= Check(answerer.m_nYes == yes + 1 && !g_pDoc->IsDirty(), "cancelling that dialog changes nothing");

    // A workbook: both sheets' rows go through the same dialog (its fields as saved) and run.
    plan.cancel = false;
    plan.accept = true;
    answer(work / "words.xlsx");
    const int okBoxes = answerer.m_nOK;
    ok &= Check(MenuBarCommand(frame, SourceCommand(ID_IO_IMPORT_FIRST, zStringToGUID(EXCELIMPORTER_GUID))),
                "File > Import > Excel is a command of the menu bar");
    ok &= Check(answerer.m_nOK == okBoxes + 1, "the workbook import ended with its summary");
    zcEntry* fromSheet1 = Find(section, L"cat");
    zcEntry* fromSheet2 = Find(section, L"emu");
    ok &= Check(fromSheet1 && fromSheet1->GetAttributeDisplayAsString(second) == L"7",
                "the first sheet's row: 7 arrives as \"7\"");
    ok &= Check(fromSheet2 && fromSheet2->GetAttributeDisplayAsString(second) == L"line one\nline two",
                "the second sheet's row follows with its line break");
    ok &= Check(zFindAllFiles(zGetPrivateTempFolder(), L"*zdExcl*", false).empty(),
                "the temporary CSV file is gone after the import");
    zApp()->SetNoUserInteraction(true);
    ok &= Check(frame->TryCloseCurrentDocument(), "close unattended");
    std::fprintf(stderr, "DONE\n");
    return ok;
}

class CCSVScenarioApp : public CScenarioApp
{
    void Started() override
    {
        m_Answerer.Register();
        m_nStatus = GetFrame() && RunScenario(GetFrame(), m_Answerer) ? 0 : 1;
        m_Answerer.Unregister();
        CallAfter([this] { CloseFrame(); });
    }
    int ExitStatus(int) override { return m_nStatus; }

    CAnswerer m_Answerer;
    int m_nStatus = 1;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CCSVScenarioApp)
