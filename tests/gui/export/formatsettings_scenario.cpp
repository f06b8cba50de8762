// Exports through File > Export follow the section windows' format settings, in the real editor:
// the notes switch of each section's preview toolbar and the sort-by of its format panel, set as
// a user sets them, reach the text and index exports made through the real options dialog (OK
// clicked) and the real file dialog (answered by formatsettings.sh). The files are read back by
// the script; this program writes beside them what the windows show (the preview text of the
// entries with notes, the entry list's rows) for the script to compare.
#include <wx/choice.h>
#include <wx/toolbar.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/localisation/translate.h"
#include "editor/section/entrylistmodel.h"
#include "editor/section/formatpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/registration.h"
#include "quendle/base/globals.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/export/exportdialogdriver_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

int Index(const wchar_t* guid)
{
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType((int)i) == zStringToGUID(guid))
            return (int)i;
    return -1;
}

/// The tool of the window's preview toolbar whose help text is `help`; its toolbar in `bar`.
wxToolBarToolBase* PreviewTool(wxWindow* window, const wxString& help, wxToolBar*& bar)
{
    if (auto* toolbar = dynamic_cast<wxToolBar*>(window))
        for (size_t i = 0; i < toolbar->GetToolsCount(); ++i)
            if (wxToolBarToolBase* tool = const_cast<wxToolBarToolBase*>(toolbar->GetToolByPos((int)i));
                tool && tool->GetShortHelp() == help) {
                bar = toolbar;
                return tool;
            }
    for (wxWindow* child : window->GetChildren())
        if (wxToolBarToolBase* tool = PreviewTool(child, help, bar))
            return tool;
    return nullptr;
}

/// Turns the notes button of the section window's preview toolbar as a click on it does (the
/// tool turns over and sends its tool event); true when the window's notes switch followed.
bool ClickNotes(CSection* s, bool on)
{
    wxToolBar* bar = nullptr;
    wxToolBarToolBase* tool = s ? PreviewTool(s, zTranslate("EXPORT_SHOW_NOTES"), bar) : nullptr;
    if (!tool)
        return false;
    if (s->GetFormatSettings().exportOptions.bNotes == on)
        return true;
    bar->ToggleTool(tool->GetId(), on);
    wxCommandEvent click(wxEVT_TOOL, tool->GetId());
    click.SetEventObject(bar);
    click.SetInt(on ? 1 : 0);
    bar->GetEventHandler()->ProcessEvent(click);
    return SettleUntil([&] { return s->GetFormatSettings().exportOptions.bNotes == on; }, 200);
}

/// The first entry of the section (in its order) that has references.
zcEntry* EntryWithReferences(zcLanguage* section)
{
    for (int i = 0; section && i < section->GetNumEntries(); ++i) {
        std::vector<zcNode*> refs;
        section->GetEntry(i)->FindDescendantsOfElementType(ELEMID_REFERENCES, refs);
        if (!refs.empty())
            return section->GetEntry(i);
    }
    return nullptr;
}

void Write(const fs::path& path, const std::wstring& text)
{
    std::ofstream(path, std::ios::binary) << zToUTF8(text);
}

class CFormatSettingsApp : public CScenarioApp
{
    void Started() override
    {
        m_Driver.Register();
        CallAfter([this] {
            m_nStatus = GetFrame() && Run(GetFrame()) ? 0 : 1;
            m_Driver.Unregister();
            zApp()->SetNoUserInteraction(true);
            CloseFrame();
        });
    }
    int ExitStatus(int) override { return m_nStatus; }

    /// File > Export > <exporter> with the options dialog answered by a click on OK and the file
    /// dialog answered with `target` by the script; true when the file was written.
    bool ExportThroughTheDialogs(CFrameWindow* frame, const wchar_t* guid, const fs::path& work, const fs::path& target)
    {
        const int shown = m_Driver.m_nShown;
        fs::remove(target);
        Answer(work, target);
        return CommandFrom(frame, ID_IO_EXPORT_FIRST + Index(guid)) && m_Driver.m_nShown == shown + 1 &&
               fs::exists(target);
    }

    bool Run(CFrameWindow* frame)
    {
        const std::string workEnv = Env("ZD_SCENARIO_WORK");
        if (!Check(!workEnv.empty(), "ZD_SCENARIO_WORK names the work folder"))
            return false;
        const fs::path work = workEnv;
        const std::string shots = Env("ZD_SCREENSHOTS");
        const wxString shotFolder = shots.empty() ? wxString((work / "shots").string()) : wxString(shots);
        const fs::path sample = work / "sample.zddict";
        fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample, fs::copy_options::overwrite_existing);
        zApp()->SetNoUserInteraction(true);
        bool ok = Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc, "open the sample");
        zApp()->SetNoUserInteraction(false);
        if (!ok)
            return false;

        // Each section gets a notes field (the etymology) and a note on its first entry with
        // references.
        zcDictionary* dict = g_pDoc->GetDictionary();
        zcEntry* noted[2] = {};
        {
            zcDocumentWriteLock lock(g_pDoc);
            for (int s = 0; s < 2; ++s) {
                zcLanguage* section = dict->GetLanguage(s);
                section->m_aNotesDesc.push_back(zcAttributeDesc(ELEMID_ENTRY, ATTRID_ENTRY_ETYMOLOGY));
                noted[s] = EntryWithReferences(section);
                if (noted[s])
                    noted[s]->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, (L"NOTEMARK" + std::to_wstring(s)).c_str());
            }
        }
        CSection* windows[2] = {SectionShowing(0), SectionShowing(1)};
        ok &= Check(noted[0] && noted[1] && windows[0] && windows[1], "both sections have a window and a noted entry");
        if (!ok)
            return false;

        // Notes on in both windows: both notes reach the text export.
        ok &= Check(ClickNotes(windows[0], true) && ClickNotes(windows[1], true),
                    "the preview toolbars' notes buttons switch notes on");
        ok &= Check(ExportThroughTheDialogs(frame, TEXTEXPORTER_GUID_TEXT, work, work / "notes-on.txt"),
                    "File > Export > Text through the options dialog and the file dialog, notes on");

        // Section 0's notes off: its window's preview drops the note, and so does the export.
        windows[0]->SetSelectedEntry(noted[0], true);
        ok &= Check(ClickNotes(windows[0], false), "a click on section 0's notes button switches its notes off");
        ok &= Check(SettleUntil([&] { return windows[0]->GetPreviewPage().find("NOTEMARK0") == std::string::npos &&
                                             windows[0]->GetPreviewPage().find(zToUTF8(noted[0]->GetLemmaSignL())) !=
                                                 std::string::npos; },
                                500),
                    "section 0's preview shows the entry without its note");
        ShotOfWindow(windows[0], shotFolder, "export-notes-off-preview.png");
        ok &= Check(ExportThroughTheDialogs(frame, TEXTEXPORTER_GUID_TEXT, work, work / "notes-off.txt"),
                    "File > Export > Text again with section 0's notes off");
        {
            zcDocumentReadLock lock(g_pDoc);
            Write(work / "preview0.txt", windows[0]->GetEntryAsText(noted[0]));
            Write(work / "preview1.txt", windows[1]->GetEntryAsText(noted[1]));
        }

        // Section 0 sorted by the part of speech in its format panel.
        CFormat* format = windows[0]->GetFormatPanel();
        wxChoice* sortBy = format ? format->GetSortByChoice() : nullptr;
        const int pos = sortBy ? sortBy->FindString("Sense::POS") : wxNOT_FOUND;
        ok &= Check(pos != wxNOT_FOUND, "the format panel offers Sense::POS to sort by");
        if (pos != wxNOT_FOUND) {
            sortBy->SetSelection(pos);
            wxCommandEvent choice(wxEVT_CHOICE, sortBy->GetId());
            choice.SetEventObject(sortBy);
            choice.SetInt(pos);
            choice.SetString(sortBy->GetString((unsigned)pos));
            sortBy->GetEventHandler()->ProcessEvent(choice);
        }
        ok &= Check(SettleUntil([&] { return windows[0]->GetSortByAttribute() != nullptr; }, 200),
                    "section 0's entry list is sorted by the part of speech");
        // The entry list's rows as the window shows them: value and headword (with its homonym
        // number) of each.
        std::wstring rows;
        const zcEntryListModel& model = windows[0]->GetEntries()->GetModel();
        for (size_t i = 0; i < model.GetCount(); ++i) {
            zcEntry* e = model.GetEntry((long)i);
            const std::wstring homonym =
                e->HasHomNumAttribute() && e->GetHomNum() > 0 ? L" " + std::to_wstring(e->GetHomNum()) : L"";
            rows += model.GetText((long)i) + L"\t" + e->GetLemmaSignL() + homonym + L"\n";
        }
        Write(work / "list0.txt", rows);
        ok &= Check(ExportThroughTheDialogs(frame, INDEXEXPORTER_GUID_TEXT, work, work / "index.txt"),
                    "File > Export > Index through the dialogs");
        ok &= Check(true, "format settings export done");
        return ok;
    }

    CDialogDriver m_Driver;
    int m_nStatus = 1;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CFormatSettingsApp)
