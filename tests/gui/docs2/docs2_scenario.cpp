// The editor started for real (no user interaction) with a scenario run against its main frame:
// merge a native XML file into the open sample, import a file through the registered XML
// importer, drop a ".zddict" (it opens) and a ".lua" (it does not run unattended), write the
// automatic and two manual backups, and export to native XML through the export command and by
// tag. When the environment sets ZD_DOCS2_INTERVAL it instead drives the frame timer's automatic
// backup on a clock of its own through the shortest interval. Exit status 0 when every step held; each step
// prints one line.
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Shared/options/appoptions.h"
#include "editor/formats/xmlimporter.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;


int Entries()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    int n = 0;
    for (int i = 0; dict && i < dict->GetNumLanguages(); ++i)
        n += dict->GetLanguage(i)->GetNumEntries();
    return n;
}

/// Writes a small native XML dictionary with the given lemma signs in its first section.
bool WriteXML(const fs::path& path, std::initializer_list<const wchar_t*> lemmas)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->Create(L"Incoming", L"English", 0, L"Lorvan", 0, L"", L"scenario");
    for (const wchar_t* l : lemmas) {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(l);
        dict->GetLanguage(0)->InsertEntry(e);
    }
    std::string xml;
    return zWriteNativeXML(&doc, xml) && zWriteFileAtomic(path.wstring(), xml);
}

int IndexOfTag(const wchar_t* tag, int anyFlags)
{
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i) {
        zGUID g = g_pIORegistry->GetIOType((int)i);
        if (g_pIORegistry->GetIOTag(g) == tag && (g_pIORegistry->GetIOFlags(g) & anyFlags))
            return (int)i;
    }
    return -1;
}

void Drop(CFrameWindow* frame, const fs::path& file)
{
    // The event owns the array and deletes it.
    auto* files = new wxString[1];
    files[0] = file.wstring();
    wxDropFilesEvent event(wxEVT_DROP_FILES, 1, files);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

bool LoadsWithEntries(const fs::path& path, int entries)
{
    zcDocument doc;
    zcZedraFile io;
    io.AttachDoc(&doc);
    int progress = 0;
    std::wstring status;
    bool ok = io.OpenDatasource(path.wstring()) >= 1 && io.LoadDictionary(progress, status) >= 0;
    io.DetachDoc();
    int n = 0;
    for (int i = 0; ok && doc.GetDictionary() && i < doc.GetDictionary()->GetNumLanguages(); ++i)
        n += doc.GetDictionary()->GetLanguage(i)->GetNumEntries();
    return ok && n == entries;
}

int CountFiles(const fs::path& folder, const std::string& prefix, bool folders)
{
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0 && it->is_directory() == folders)
            ++n;
    return n;
}

bool RunScenario(CFrameWindow* frame, const fs::path& work)
{
    bool ok = true;
    const fs::path sample = work / "sample.zddict";
    fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample);
    ok &= Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc, "open the sample");
    if (!ok)
        return false;

    // Merge.
    const int before = Entries();
    const fs::path incoming = work / "incoming.xml";
    ok &= Check(WriteXML(incoming, {L"zzmergeda", L"zzmergedb"}), "write a native XML file");
    const zGUID importer = zStringToGUID(XMLIMPORTER_GUID);
    ok &= Check(frame->MergeDatasource(incoming.wstring(), importer, false) == 1, "merge it into the open document");
    ok &= Check(Entries() == before + 2 && g_pDoc->IsDirty(), "the merged entries are there and the document is dirty");
    ok &= Check(!g_pDoc->GetDictionary()->GetLanguage(0)->FindEntries(L"zzmergedb").empty(), "a merged entry is found");
    const fs::path broken = work / "broken.xml";
    std::FILE* f = std::fopen(broken.c_str(), "w");
    std::fputs("<zedralexicon><dictionary", f);
    std::fclose(f);
    ok &= Check(frame->MergeDatasource(broken.wstring(), importer, true) < 0 && g_pDoc->IsDirty(),
                "a damaged file fails to merge and the document stays dirty");

    // Backups: one automatic, two manual ones with the same label.
    const fs::path backups = g_Options.m_sBackupFolder;
    frame->AutoBackup();
    ok &= Check(CountFiles(backups, "AutoBackup ", false) == 1, "the automatic backup is written");
    const int merged = Entries();
    const std::wstring first = frame->MakeManualBackup(L"scenario");
    const std::wstring second = frame->MakeManualBackup(L"scenario");
    ok &= Check(!first.empty() && LoadsWithEntries(first, merged), "the manual backup holds the whole document");
    ok &= Check(!second.empty() && fs::path(second).parent_path().filename().string().find(" scenario (2)") !=
                                       std::string::npos,
                "a second manual backup in the same minute gets its own folder");
    ok &= Check(g_pDoc->IsDirty(), "backups leave the document dirty");

    // Export to native XML through the Export menu command (default target when unattended) and
    // by tag to a chosen file.
    const int xml = IndexOfTag(L"xml", IOFLAG_EXPORT);
    ok &= Check(xml >= 0, "the XML exporter is registered");
    const fs::path docs = GetDefaultAppDocumentsFolder();
    const int exportsBefore = CountFiles(docs, "", false);
    CommandFrom(frame, ID_IO_EXPORT_FIRST + xml);
    ok &= Check(CountFiles(docs, "", false) == exportsBefore + 1, "File > Export > XML writes a file");
    const fs::path exported = work / "export.xml";
    ok &= Check(frame->DoExportByIOTag(L"xml", exported.wstring()) && fs::exists(exported), "export by tag");
    {
        zcDocument back;
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest req;
        req.pDoc = &back;
        req.pErrors = &errors;
        ok &= Check(zReadNativeXMLFile(req, exported.wstring()) == 0 && back.GetDictionary() &&
                        back.GetDictionary()->GetLanguage(0)->FindEntries(L"zzmergeda").size() == 1,
                    "the exported XML reads back with the merged entries");
    }

    // Import into a new document through the registered importer (its tag names the driver).
    ok &= Check(frame->TryCloseCurrentDocument() && !g_pDoc, "close the merged document (recovery copy unattended)");
    ok &= Check(frame->OpenDocument(L"XMLImporter|" + incoming.wstring(), false, false) && Entries() == 2,
                "import a native XML file as a new document");

    // Dropped files.
    const fs::path marker = work / "script-ran";
    const fs::path script = work / "drop.LUA";
    f = std::fopen(script.c_str(), "w");
    std::fprintf(f, "function main() local f = io.open('%s', 'w'); f:write('x'); f:close() end\n", marker.c_str());
    std::fclose(f);
    Drop(frame, script);
    ok &= Check(!fs::exists(marker), "a dropped script does not run unattended");
    ok &= Check(frame->TryCloseCurrentDocument() && !g_pDoc, "close the imported document");
    Drop(frame, sample);
    ok &= Check(g_pDoc && frame->GetDatasourceName() == sample.wstring() && Entries() == before,
                "a dropped .zddict opens");
    return ok;
}

/// The clock of the frame's automatic backup in the interval run: it stands still unless the
/// scenario moves it, so the check needs no assumption about how fast the machine is.
int64_t g_nBackupClockMicro = 0;
int64_t BackupClock() { return g_nBackupClockMicro; }

/// Opens the sample with the shortest automatic-backup interval, timed on BackupClock; the main
/// loop then moves the clock and watches the frame timer (CheckInterval).
bool StartInterval(CFrameWindow* frame, const fs::path& work)
{
    const fs::path sample = work / "sample.zddict";
    fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample);
    g_Options.m_bDoAutomaticBackups = true;
    g_Options.m_nAutomaticBackupInterval = 60;
    frame->SetBackupClock(&BackupClock);
    return Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc, "open the sample");
}

class CDocs2ScenarioApp : public CScenarioApp
{
    void Started() override
    {
        m_bInterval = wxGetenv("ZD_DOCS2_INTERVAL") != nullptr;
        m_Work = fs::temp_directory_path() / ("zd_docs2_scenario_" + std::to_string(::getpid()));
        fs::remove_all(m_Work);
        fs::create_directories(m_Work);
        if (!GetFrame())
            return;
        if (!m_bInterval) {
            m_nStatus = RunScenario(GetFrame(), m_Work) ? 0 : 1;
            fs::remove_all(m_Work);
        } else if (StartInterval(GetFrame(), m_Work)) {
            // Half a second before the interval ends: the frame timer must count down, not back up.
            g_nBackupClockMicro += 59'500'000;
            m_Poll.SetOwner(this);
            Bind(wxEVT_TIMER, &CDocs2ScenarioApp::OnPoll, this);
            m_Poll.Start(250);
        }
    }
    int ExitStatus(int) override { return m_nStatus; }

    /// Bounded by the number of polls, not by the time they take.
    void OnPoll(wxTimerEvent&)
    {
        const bool written = CountFiles(g_Options.m_sBackupFolder, "AutoBackup ", false) > 0;
        CFrameWindow* frame = GetFrame();
        if (!m_bCountedDown) {
            wxString countdown(g_LocEngine.FindTranslation("AUTOBACKUP_COUNTDOWN"));
            countdown.Replace("%d", "1");
            m_bCountedDown = frame && frame->GetTitle().Contains(countdown);
            if (!m_bCountedDown && !written && ++m_nPolls < 400)
                return;
            bool ok = Check(m_bCountedDown, "the frame timer counts the last second down");
            ok &= Check(!written, "not before its interval");
            if (!ok)
                return Finish(false);
            g_nBackupClockMicro += 500'000;  // the interval is over
            m_nPolls = 0;
            return;
        }
        if (!written && ++m_nPolls < 400)
            return;
        std::fprintf(stderr, "automatic backup after %d frame-timer polls at the interval\n", m_nPolls);
        Finish(Check(written, "the frame timer wrote the automatic backup at its interval"));
    }

    void Finish(bool ok)
    {
        m_Poll.Stop();
        m_nStatus = ok ? 0 : 1;
        fs::remove_all(m_Work);
        if (GetFrame())
            GetFrame()->Close(true);
    }

    bool m_bInterval = false;
    bool m_bCountedDown = false;
    int m_nPolls = 0;
    int m_nStatus = 1;
    fs::path m_Work;
    wxTimer m_Poll;
};
} // namespace

ZD_SCENARIO_PROGRAM(CDocs2ScenarioApp)
