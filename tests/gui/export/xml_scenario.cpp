// The XML exports in the real editor, driven as a user drives them: File > Export > XML
// (formatted) and the raw XML items sent as the menu sends them, the export options dialog
// answered with a click on OK; every file and folder chooser that follows is answered by the
// test script (xml.sh), which types the path this scenario asks for or presses Escape. Message
// boxes are recorded and answered OK. Each step prints one line; the script then checks the
// written files with xmllint.
#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <wx/button.h>
#include <wx/stattext.h>

#include "Shared/messages/messagebox_ui.h"
#include "Shared/options/options.h"
#include "editor/formats/exportoptionsdialog_ui.h"
#include "editor/formats/rawxmlexport.h"
#include "editor/formats/xmlfexport.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

/// Clicks OK on the export options dialog once it is on screen (a timer of the GUI thread, which
/// runs inside the dialog's modal loop), after a shot of it; records and answers message boxes.
class CDialogDriver : public wxModalDialogHook, public wxTimer
{
public:
    int m_nShown = 0;
    std::vector<std::wstring> m_asMessages;
    wxString m_sShotFolder;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<zcMessageBox*>(dialog)) {
            m_pBox = box;
            m_nTicks = 0;
            Start(100);
        }
        if (auto* d = dynamic_cast<CDlgExportOptions*>(dialog)) {
            ++m_nShown;
            m_pDialog = d;
            m_nTicks = 0;
            m_LastRect = wxRect();
            Start(100);
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_pDialog || dialog == m_pBox) {
            Stop();
            m_pDialog = nullptr;
            m_pBox = nullptr;
        }
    }
    /// A message box: its text recorded, its OK button clicked (again a second later if the
    /// click was lost).
    void AnswerBox()
    {
        if (!m_pBox->IsShownOnScreen() || m_nTicks++ % 10 != 0)
            return;
        if (m_nTicks == 1) {
            std::wstring text;
            for (wxWindow* child : m_pBox->GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child))
                    text += label->GetLabel().ToStdWstring();
            m_asMessages.push_back(text);
            std::fprintf(stderr, "NOTE: message box: %ls\n", text.c_str());
        }
        m_pBox->Raise();
        Settle(10);
        ClickCentre(m_pBox->GetAnswerButton(wxOK));
    }
    void Notify() override
    {
        if (m_pBox) {
            AnswerBox();
            return;
        }
        if (!m_pDialog || !m_pDialog->IsShownOnScreen())
            return;
        const wxRect rect = m_pDialog->GetScreenRect();
        if (rect != m_LastRect) {
            m_LastRect = rect;
            m_nTicks = 0;
            return;
        }
        // Laid out and still up: clicked now, and again a second later should the bare virtual
        // display have lost the click (as a user clicks again); Exit stops the timer.
        if (m_nTicks++ % 10 != 0)
            return;
        m_pDialog->Raise();
        m_pDialog->Refresh();
        // The shot needs the repaint drawn; a click needs only the laid-out dialog (a lost one
        // is repeated a second later).
        const bool shot = m_nShown == 1 && m_nTicks == 1;
        Settle(shot ? 100 : 10);
        if (shot)
            ShotOfDisplay(m_pDialog, m_sShotFolder, "export-xmlf-options.png");
        ClickCentre(m_pDialog->FindWindow(CDlgExportOptions::ID_OK));
    }

private:
    CDlgExportOptions* m_pDialog = nullptr;
    zcMessageBox* m_pBox = nullptr;
    wxRect m_LastRect;
    int m_nTicks = 0;
};

int Index(const wchar_t* guid)
{
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType((int)i) == zStringToGUID(guid))
            return (int)i;
    return -1;
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Queues the answer to a coming chooser for the test script: a path to type, or "ESCAPE".
void Answer(const fs::path& work, const std::string& text)
{
    std::ofstream(work / "answers", std::ios::app) << text << "\n";
}

std::vector<std::string> Files(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class CXMLScenarioApp : public CScenarioApp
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

    bool Run(CFrameWindow* frame)
    {
        const char* workEnv = std::getenv("ZD_SCENARIO_WORK");
        const char* shots = std::getenv("ZD_SCREENSHOTS");
        if (!Check(workEnv && *workEnv, "ZD_SCENARIO_WORK names the work folder"))
            return false;
        const fs::path work = workEnv;
        m_Driver.m_sShotFolder = shots && *shots ? wxString(shots) : wxString((work / "shots").string());
        const fs::path sample = work / "sample.zddict";
        fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample, fs::copy_options::overwrite_existing);
        zApp()->SetNoUserInteraction(true);
        bool ok = Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc, "open the sample");
        zApp()->SetNoUserInteraction(false);
        if (!ok)
            return false;
        zcDictionary* dict = g_pDoc->GetDictionary();
        ok &= Check(dict->GetNumLanguages() == 2, "the sample has two sections");
        // An italic run in the first headword, as the user types it.
        zcEntry* first = dict->GetLanguage(0)->GetEntry(0);
        first->SetLemmaSign((first->GetLemmaSignL() + L" %islanted%i").c_str());
        const std::wstring entryTag = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->GetName();
        zGetOptions()->SetString(L"/Exporters/XMLFormatted", L"ExportEntryID", L"id");
        int complete = 0;
        for (int s = 0; s < 2; ++s) {
            int n = 0;
            for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i)
                n += dict->GetLanguage(s)->GetEntry(i)->IsIncomplete() ? 0 : 1;
            complete += n;
            std::fprintf(stderr, "INFO: SECTION %d %d %ls\n", s + 1, n, entryTag.c_str());
        }

        // Formatted XML: the options dialog, then one chooser per section.
        const int xmlf = Index(XMLFEXPORTER_GUID);
        ok &= Check(xmlf >= 0, "formatted XML is registered");
        fs::create_directories(work / "xmlf");
        Answer(work, (work / "xmlf" / "first.xml").string());
        Answer(work, (work / "xmlf" / "second.xml").string());
        ok &= Check(CommandFrom(frame, ID_IO_EXPORT_FIRST + xmlf), "File > Export > XML (formatted) is a command");
        ok &= Check(m_Driver.m_nShown == 1, "the export options dialog was shown");
        ok &= Check(fs::exists(work / "xmlf" / "first.xml") && fs::exists(work / "xmlf" / "second.xml"),
                    "both sections written where the choosers said");
        ok &= Check(Read(work / "xmlf" / "first.xml").find("<Italic>slanted</Italic>") != std::string::npos,
                    "the italic run is an Italic element");

        // The second chooser cancelled: the first file is there, the second not, nothing said.
        fs::create_directories(work / "xmlf2");
        Answer(work, (work / "xmlf2" / "first.xml").string());
        Answer(work, "ESCAPE");
        frame->DoExport(g_pIORegistry->GetIOType(xmlf));
        ok &= Check(Files(work / "xmlf2") == std::vector<std::string>{"first.xml"},
                    "a cancelled second chooser leaves only the first file");

        // Raw XML into a folder: the options dialog, then the folder chooser answered by typing.
        const size_t before = m_Driver.m_asMessages.size();
        fs::create_directories(work / "raw");
        Answer(work, (work / "raw").string());
        ok &= Check(CommandFrom(frame, ID_IO_EXPORT_FIRST + Index(RAWXMLEXPORTER_GUID)), "File > Export > XML (tree / raw)");
        ok &= Check((int)Files(work / "raw").size() == complete, "one file per complete entry (" +
                                                                    std::to_string(Files(work / "raw").size()) + ")");
        ok &= Check(m_Driver.m_asMessages.size() == before + 1 &&
                        m_Driver.m_asMessages.back() == L"Exported " + std::to_wstring(complete) + L" entries.",
                    "the report says how many were exported");
        const std::string firstFile = std::to_string(dict->GetLanguage(0)->GetEntry(0)->GetID()) + ".xml";
        ok &= Check(fs::exists(work / "raw" / firstFile), "files are named by node ID");

        // All in one file.
        Answer(work, (work / "one.xml").string());
        ok &= Check(CommandFrom(frame, ID_IO_EXPORT_FIRST + Index(RAWXMLFILEEXPORTER_GUID)),
                    "File > Export > XML (tree / raw) as one file");
        const std::string one = Read(work / "one.xml");
        ok &= Check(!one.empty(), "the one file was written");
        // Cancelled at its chooser: the earlier file stays as it was.
        Answer(work, "ESCAPE");
        frame->DoExport(g_pIORegistry->GetIOType(Index(RAWXMLFILEEXPORTER_GUID)));
        ok &= Check(Read(work / "one.xml") == one, "a cancelled one-file export leaves the earlier file");

        // Export Entry: Entry > First selects an entry; no options dialog, only the folder
        // chooser; one file.
        ok &= Check(CommandFrom(frame, ID_ENTRY_FIRST), "Entry > First selects an entry");
        SettleUntil([frame] {
            const CSectionWindow* section = frame->GetSelectedSectionWindow();
            return section && section->GetSelectedEntry();
        }, 200);
        Settle(10);
        const int shown = m_Driver.m_nShown;
        fs::create_directories(work / "entry");
        Answer(work, (work / "entry").string());
        ok &= Check(CommandFrom(frame, ID_IO_EXPORTENTRY_FIRST + Index(RAWXMLENTRYEXPORTER_GUID)),
                    "File > Export Entry > XML (tree / raw)");
        ok &= Check(m_Driver.m_nShown == shown, "Export Entry shows no options dialog");
        ok &= Check(Files(work / "entry").size() == 1, "the selected entry was written (" +
                                                           std::to_string(Files(work / "entry").size()) + " files)");
        ok &= Check(true, "xml exports done");
        return ok;
    }

    CDialogDriver m_Driver;
    int m_nStatus = 1;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CXMLScenarioApp)
