/*
 * Builds the web crawler tab and turns typed text, captured clipboard text and stress test
 * addresses into downloads of the CSpider it owns. Init has to run first: it reads the settings,
 * creates the controls, starts the download threads and, last, the timer; StartURLs ignores calls
 * made before that. The Go buttons and the stress tester enter through StartURLs, a monitored
 * clipboard text through CaptureClipboard, and both queue inside Queueing, which updates the busy
 * state. On a timer tick CSpider::Update hands finished downloads to OnURLRetrieved through the
 * callback set in the constructor. The status line, gauge and busy signal then follow the driver's
 * counters.
 */
#include "corpus/webmedia/panelspider_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>

#include "Shared/http/httpjobs.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "corpus/base/corpushost.h"
#include "corpus/webmedia/spider.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

namespace
{
enum
{
    // The timer, text and button handlers are bound by these ids, and OnTextChanged tells its two
    // fields apart by them. OnCheckbox compares control pointers instead, so boxes created with
    // wxID_ANY work there too.
    ID_SPIDER_TIMER = 6489,
    ID_SPIDER_URL = 6490,
    ID_SPIDER_GO = 6491,
    ID_SPIDER_CLIPBOARDURL = 6492,
    ID_SPIDER_CLIPBOARDGO = 6493,
    ID_SPIDER_OUTPUTFOLDER = 6494,
    ID_SPIDER_BROWSE = 6495,
    ID_SPIDER_MONITOR = 6496,
    ID_SPIDER_NOADDALREADY = 6497,
    ID_SPIDER_ADDTOCORPUS = 6498,
    ID_SPIDER_ADDALLTYPES = 6499,
};

// Besides the tick, this sets the age limit of the shared clipboard reading and the wait between
// captures, so changing it also changes how often the clipboard is read.
constexpr int kTimerMs = 50;
// One guard for every crawler tab: reading the clipboard runs a nested event loop, in which the
// other tabs' timers must not start their own ticks.
bool g_bSpiderTickRunning = false;
constexpr long kMaxLogRows = 2048;
const wchar_t* const kOptions = L"/Spider";

// Gives empty text when the clipboard can't be opened, holds no text or fails to deliver it.
// IsCandidate turns empty text down, so a failed read simply means no capture on that tick.
std::wstring ReadClipboardText()
{
    // Silences wxWidgets' own log messages until the function returns. Another program may hold
    // the clipboard open, and the timer would otherwise report that failure again and again.
    wxLogNull quiet;
    std::wstring text;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data))
                text = data.GetText().ToStdWstring();
        }
        // Paired with a successful Open only. Until it is closed, other programs can't use the
        // clipboard.
        wxTheClipboard->Close();
    }
    return text;
}

// Local test servers the stress tester downloads from.
const wchar_t* const kStressURLs[] = {
    L"http://127.0.0.1:8080/",       L"http://127.0.0.1:8080/index.html", L"http://127.0.0.1:8081/",
    L"http://127.0.0.1:8081/a.html", L"http://127.0.0.1:8000/",           L"http://127.0.0.1:8000/test.txt",
    L"http://127.0.0.1:8888/",       L"http://127.0.0.1:8888/|1,3|.html", L"http://127.0.0.2:8080/",
    L"http://127.0.0.1:9000/",       L"http://127.0.0.1:9000/page.html",  L"http://localhost:8080/",
    L"http://localhost:8000/docs/",
};
}  // namespace

CPanelSpider::CPanelSpider(CCorpus* corpus, wxWindow* parent)
    : CCorpusPanel(parent), m_pCorpus(corpus), m_pSpider(std::make_unique<CSpider>()), m_Timer(this, ID_SPIDER_TIMER)
{
    SetToolName(L"Web Crawler");
    // The callback keeps a bare pointer to the tab. The tab owns the spider and destroys it in its
    // own destructor, so the pointer stays valid for as long as Update can call it.
    m_pSpider->m_aCallbacks.push_back([this](zcWorkGetURL& work) { OnURLRetrieved(work); });
}

CPanelSpider::~CPanelSpider()
{
    // The timer goes first so that no further tick reaches the spider. The spider is then
    // destroyed here in the body, while the members its callback uses still exist.
    m_Timer.Stop();
    m_pSpider.reset();  // cancels running downloads, bounded wait
}

void CPanelSpider::InitOptions(zcProperties* options)
{
    if (options)
        zRegisterSpiderOptions(*options);
}

void CPanelSpider::Init()
{
    // Without a corpus nothing is built and neither the threads nor the timer start, so the
    // control pointers stay null and m_bStarted stays false.
    if (!m_pCorpus)
        return;
    zcOptions* o = zGetOptions();
    m_bAddToCorpus = o->GetBool(kOptions, L"AddToCorpus", true);
    m_bAddAllTypes = o->GetBool(kOptions, L"AutoAddAllTypes", false);
    m_bNoAddAlready = o->GetBool(kOptions, L"NoAddAlready", true);
    std::wstring folder = o->GetString(kOptions, L"OutputFolder", L"");
    // The fallback is used for this session but not written to the options here; only a later
    // change of the folder field stores a folder.
    if (folder.empty())
        folder = GetDefaultAppDocumentsFolder();
    m_pSpider->InitSettings(folder);
    m_pSpider->m_sCrawlLogFolder = GetDefaultAppDocumentsFolder();
    m_pSpider->m_bCrawling = o->GetBool(kOptions, L"EnableCrawling", false);
    m_pSpider->m_bFullHierarchy = o->GetBool(kOptions, L"SaveFullFolderHierarchy", true);
    m_pSpider->m_bSpiderImages = o->GetBool(kOptions, L"SpiderImages", false);
    m_pSpider->m_nPauseMs = zClampDownloadPause(o->GetInt(kOptions, L"MilliSleepAfterDownload", 250));
    CCorpusPanel::Init();

    auto* top = new wxBoxSizer(wxVERTICAL);
    // Builds one line of label, field and button. The field parameter is a reference to a member
    // pointer, so the call itself fills m_pURL and its siblings. The line is returned along with
    // the button so that the folder row can take a second button.
    auto row = [&](const wxString& label, wxTextCtrl*& field, int fieldId, const wxString& button, int buttonId,
                   const std::wstring& name) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        field = new wxTextCtrl(this, fieldId);
        line->Add(field, 1, wxALIGN_CENTER_VERTICAL);
        auto* b = new wxButton(this, buttonId, button);
        line->Add(b, 0, wxLEFT, 5);
        m_Controls.Add(name, field);
        top->Add(line, 0, wxEXPAND | wxALL, 3);
        return std::make_pair(line, b);
    };
    m_pGo = row("URL(s)", m_pURL, ID_SPIDER_URL, "Go", ID_SPIDER_GO, L"text_url").second;
    m_pClipboardGo = row("URL(s) (clipboard)", m_pClipboardURL, ID_SPIDER_CLIPBOARDURL, "Go",
                         ID_SPIDER_CLIPBOARDGO, L"text_clipboardgo").second;
    // While this count is above zero OnTextOutputFolder ignores changes, so filling the field from
    // the settings is not stored as a choice of the user.
    ++m_nFillingFolder;
    auto folderRow = row("Output folder", m_pOutputFolder, ID_SPIDER_OUTPUTFOLDER, "Select ...", ID_SPIDER_BROWSE,
                         L"text_outputfolder");
    m_pOutputFolder->ChangeValue(m_pSpider->m_sOutputFolder);
    --m_nFillingFolder;
    m_Controls.Add(L"output_folder_select", folderRow.second);
    auto* open = new wxButton(this, wxID_ANY, "Open");
    folderRow.first->Add(open, 0, wxLEFT, 5);
    m_Controls.Add(L"output_folder_open", open);
    open->Bind(wxEVT_BUTTON, &CPanelSpider::OnOpenFolder, this);
    m_pGo->Enable(false);
    m_pClipboardGo->Enable(false);

    // Creates a box, sets its starting value and only then binds the handler. The indent is added
    // to the border: 15 gives 18 pixels, which marks a box as depending on the one above it. A box
    // with an empty name is left out of m_Controls.
    auto check = [&](int id, const wxString& label, bool value, int indent, const std::wstring& name) {
        auto* box = new wxCheckBox(this, id, label);
        box->SetValue(value);
        top->Add(box, 0, wxLEFT | wxTOP, 3 + indent);
        if (!name.empty())
            m_Controls.Add(name, box);
        box->Bind(wxEVT_CHECKBOX, &CPanelSpider::OnCheckbox, this);
        return box;
    };
    m_pCrawling = check(wxID_ANY,
                        "Enable crawling (WARNING: this will typically download many pages, and is considered 'rude' "
                        "in Internet terms)",
                        m_pSpider->m_bCrawling, 0, L"checkbox_enablecrawling");
    m_pImages = check(wxID_ANY, "Download image files while crawling", m_pSpider->m_bSpiderImages, 15,
                      L"checkbox_spiderimages");
    m_pHierarchy = check(wxID_ANY,
                         "Save downloaded files with full folder hierarchy (i.e. try to locally 'reproduce' server "
                         "folder hierarchy)",
                         m_pSpider->m_bFullHierarchy, 0, L"checkbox_savefullfolderhierarchy");
    m_pMonitor = check(ID_SPIDER_MONITOR, "Monitor clipboard and automatically download URLs", false, 0, L"");
    m_pNoAddAlready = check(ID_SPIDER_NOADDALREADY,
                            "Don't download any URLs that correspond to files that have previously already been "
                            "added to the corpus",
                            m_bNoAddAlready, 0, L"");
    m_pAddToCorpus = check(ID_SPIDER_ADDTOCORPUS, "Automatically add downloaded files to current corpus",
                           m_bAddToCorpus, 0, L"");
    m_pAddAllTypes = check(ID_SPIDER_ADDALLTYPES,
                           "Automatically add all file types to current corpus? If OFF, then only text file types "
                           "are added to the corpus; if ON, then files of all types are added.",
                           m_bAddAllTypes, 15, L"checkbox_autoaddalltypes");
    // The file type choice is open only while automatic adding is on; OnCheckbox keeps the same
    // rule when that box changes.
    m_pAddAllTypes->Enable(m_bAddToCorpus);

    auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
    // The range of 1000 matches Show, which sets 0 when work begins and 1000, a full bar, when it
    // ends. In between, ticks only pulse it, as the total work is not known.
    m_pGauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxSize(300, -1), wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_pStatus = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxBORDER_SIMPLE);
    m_pStatus->SetName("spider_status");
    statusRow->Add(m_pGauge, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    statusRow->Add(m_pStatus, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(statusRow, 0, wxEXPAND | wxALL, 3);
    m_pLog = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pLog->SetName("spider_log");
    m_pLog->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 2000);
    top->Add(m_pLog, 1, wxEXPAND | wxALL, 3);
    SetSizer(top);

    zApplyControlTooltipsByName(
        m_Controls,
        {{L"text_url", L"Enter URL(s) to add to download queue. Multiple URLs can be added at once by separating with "
                       L"newlines. Numerical ranges can be specified as e.g. |1,120| (or |001,120| to front-pad with "
                       L"zeros)."},
         {L"text_clipboardgo", L"Monitors clipboard for URLs. Multiple URLs can be added at once by separating with "
                               L"newlines. Numerical ranges can be specified as e.g. |1,120| (or |001,120| to "
                               L"front-pad with zeros)."},
         {L"text_outputfolder", L"Downloaded files will be saved to this folder. The software will attempt to "
                                L"automatically create the folder if it does not exist."},
         {L"output_folder_select", L"Select output folder in which to save downloaded files"},
         {L"output_folder_open", L"Open output folder"}});

    // Bound once every control exists, because the handlers use the buttons, fields and gauge
    // without testing them for null.
    Bind(wxEVT_TIMER, &CPanelSpider::OnTimer, this, ID_SPIDER_TIMER);
    Bind(wxEVT_TEXT, &CPanelSpider::OnTextChanged, this, ID_SPIDER_URL);
    Bind(wxEVT_TEXT, &CPanelSpider::OnTextChanged, this, ID_SPIDER_CLIPBOARDURL);
    Bind(wxEVT_TEXT, &CPanelSpider::OnTextOutputFolder, this, ID_SPIDER_OUTPUTFOLDER);
    Bind(wxEVT_BUTTON, &CPanelSpider::OnGo, this, ID_SPIDER_GO);
    Bind(wxEVT_BUTTON, &CPanelSpider::OnClipboardGo, this, ID_SPIDER_CLIPBOARDGO);
    Bind(wxEVT_BUTTON, &CPanelSpider::OnBrowse, this, ID_SPIDER_BROWSE);

    // The threads have to run before m_bStarted opens StartURLs, and the timer comes last because
    // its first tick may already queue and collect downloads.
    m_pSpider->InitSpider(o->GetInt(kOptions, L"DownloadThreads", 4));
    m_ClipboardWatch.Start();
    m_bStarted = true;
    m_Timer.Start(kTimerMs);
}

void CPanelSpider::Log(const std::wstring& text)
{
    // The text is passed as an argument and not as the format, so percent signs in an address,
    // such as %20, come out unchanged.
    moLog(L"SPIDERLOG:%ls", text.c_str());
    if (text.empty() || !m_pLog)
        return;
    // The oldest line leaves before the new one enters: at 2048 rows one is removed, leaving 2047,
    // and the insertion below brings the list back to 2048.
    if (m_pLog->GetItemCount() >= kMaxLogRows)
        m_pLog->DeleteItem(0);
    long row = m_pLog->InsertItem(m_pLog->GetItemCount(), text);
    m_pLog->EnsureVisible(row);
}

// Asked by StartURLPattern about a range too wide to start unasked. UINT64_MAX is not an exact
// count here: it is passed when Count() gives 0, hence the separate wording for it.
bool CPanelSpider::AskWideRange(const std::wstring& line, uint64_t count)
{
    // An unattended run refuses the range, since a dialog would wait for an answer nobody gives.
    if (zApp()->GetNoUserInteraction())
        return false;
    wxString message = wxString::Format("The line\n%s\nstands for %s addresses. Download them all?", line,
                                        count == UINT64_MAX ? wxString("more than 18 quintillion")
                                                            : wxString(zCommafyInt(count)));
    return zMessageBox(message, "Web Crawler", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
}

void CPanelSpider::StartURLs(const std::wstring& text)
{
    if (text.empty() || !m_pSpider || !m_bStarted)
        return;
    std::wstring name;
    // The submitted text is compared as a whole, before StartURLPattern splits it into lines and
    // expands ranges.
    if (m_bNoAddAlready && m_pCorpus && zCorpusHasSourceURL(*m_pCorpus, text, &name)) {
        Log(L"Skipping URL (already in corpus): " + text + L" (" + name + L")");
        return;
    }
    Queueing([&] {
        for (const std::wstring& refused : m_pSpider->StartURLPattern(
                 text, [this](const std::wstring& l, uint64_t n) { return AskWideRange(l, n); }))
            Log(refused);
    });
}

// Learns what the action queued from the growth of the driver's counter, because StartURL may turn
// an address down. If the counter goes from 7 to 10, Queued gets 3; if nothing was accepted it
// gets 0. Every user or clipboard start has to pass through here, or the tab would not turn busy
// before the next tick.
void CPanelSpider::Queueing(const std::function<void()>& action)
{
    const unsigned before = m_pSpider->m_nDownloadsQueued;
    action();
    const zcSpiderActivity::Change change = m_Activity.Queued(m_pSpider->m_nDownloadsQueued - before);
    ShowStatus();
    Show(change);
}

void CPanelSpider::ShowStatus()
{
    // The line stays empty until the first download is queued.
    if (!m_pStatus || m_pSpider->m_nDownloadsQueued == 0)
        return;
    std::vector<std::wstring> roots;
    for (unsigned i = 0; i < m_pSpider->Controller().GetNumCrawlJobs(); ++i)
        roots.push_back(m_pSpider->Controller().GetCrawlJob(i)->Root());
    const wxString line = zSpiderStatusLine(m_pSpider->GetTotalNumJobs(), m_pSpider->m_nResultsProcessed,
                                            m_pSpider->m_nTotalBytes, roots);
    // Writing only a changed text keeps the frequent ticks from redrawing the field and from
    // clearing a selection the user is about to copy.
    if (m_pStatus->GetValue() != line)
        m_pStatus->ChangeValue(line);
}

// Acts on transitions alone, so listeners get one signal per change and not one per tick: 0 for
// busy, 1 for idle. Change::None leaves both gauge and signal untouched.
void CPanelSpider::Show(zcSpiderActivity::Change change)
{
    if (change == zcSpiderActivity::Change::Busy) {
        m_pGauge->SetValue(0);
        sigStatusChanged.Emit(this, 0);
    } else if (change == zcSpiderActivity::Change::Idle) {
        m_pGauge->SetValue(1000);
        sigStatusChanged.Emit(this, 1);
    }
}

void CPanelSpider::CaptureClipboard()
{
    // Static, so all crawler tabs share one reading. What has already been taken for download is
    // kept per tab in m_Capture, so two monitoring tabs can each start the same text.
    static zcSharedReading s_Clipboard(kTimerMs);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const std::wstring text = s_Clipboard.Get(now, ReadClipboardText);
    if (!zcClipboardCapture::IsCandidate(text, m_pClipboardURL->GetValue().ToStdWstring()))
        return;
    m_sLastCaptured = text;
    // ChangeValue sends no text event, so OnTextChanged does not run and the button has to be
    // enabled by hand.
    m_pClipboardURL->ChangeValue(text);
    m_pClipboardGo->Enable(true);
    // The order matters: with monitoring off, TakeForDownload is not called and the text is not
    // recorded as seen. Once recorded, it is not started by monitoring again, even if the corpus
    // check below skips it.
    if (!m_bMonitor || !m_Capture.TakeForDownload(text))
        return;
    std::wstring name;
    if (m_bNoAddAlready && m_pCorpus && zCorpusHasSourceURL(*m_pCorpus, text, &name)) {
        Log(L"Skipping URL (already in corpus): " + text + L" (" + name + L")");
        return;
    }
    // A captured address is downloaded but opens no crawl: a crawl starts only from a Go button.
    const bool crawling = m_pSpider->m_bCrawling;
    // Switched off only around the call, since StartURLPattern reads the flag to decide whether to
    // open a crawl job. The user's choice is put back right after. No question function is passed
    // either, so a wide range is refused and logged without a dialog popping up.
    m_pSpider->m_bCrawling = false;
    Queueing([&] {
        for (const std::wstring& refused : m_pSpider->StartURLPattern(text))
            Log(refused);
    });
    m_pSpider->m_bCrawling = crawling;
}

void CPanelSpider::OnTimer(wxTimerEvent&)
{
    if (!m_pCorpus || !m_pSpider || g_bSpiderTickRunning)
        return;
    g_bSpiderTickRunning = true;
    zcCorpusHost* host = zGetCorpusHost();
    const bool testing = host && host->StressTestIsRunning();
    // The stress tester's downloads end with its run: once stopped, nothing it started is added
    // or reported to the user.
    if (!testing && m_pSpider->HasTesterDownloads())
        m_pSpider->DropTesterDownloads();
    // A tick starts something with a chance of 20 in 100; at about 20 ticks a second that is
    // roughly four starts a second, until ten crawl jobs exist.
    if (testing && std::rand() % 100 < 20 && m_pSpider->Controller().GetNumCrawlJobs() < 10) {
        // The flag is up only during this call. While it is, StartURL saves into the tester's
        // folder and records the work as the tester's, so that it can be dropped when the run
        // ends.
        m_pSpider->m_bTesterDownloads = true;
        m_pSpider->m_sTesterFolder = host->StressTestDownloadFolder();
        StartURLs(kStressURLs[std::rand() % (sizeof kStressURLs / sizeof kStressURLs[0])]);
        m_pSpider->m_bTesterDownloads = false;
    }
    // The watch restarts after the capture, so time spent reading the clipboard does not count
    // toward the next interval.
    if (m_ClipboardWatch.GetTime() > kTimerMs) {
        CaptureClipboard();
        m_ClipboardWatch.Start();
    }
    m_pSpider->Update();
    // Counted after Update, which may itself queue links found on a finished page. Such a page
    // therefore keeps the tab busy instead of showing a brief idle.
    const unsigned queued = m_pSpider->GetTotalNumJobs();
    if (queued > 0)
        m_pGauge->Pulse();
    ShowStatus();
    Show(m_Activity.Collected(queued));
    g_bSpiderTickRunning = false;
}

// Called from CSpider::Update, which deletes the work once its callbacks and the crawl step are
// done, so no pointer to it may be kept here.
void CPanelSpider::OnURLRetrieved(zcWorkGetURL& work)
{
    zcSpiderResult r;
    // Update has already counted this result, so the first finished download is number 1.
    r.nNumber = m_pSpider->m_nResultsProcessed;
    r.sURL = work.m_sURL;
    r.sSavedFile = work.m_sSavedFile;
    r.nBytes = work.m_sData.size();
    r.nMilliseconds = work.m_nEndMs - work.m_nStartMs;
    r.sContentType = work.m_sContentType;
    r.sLocation = work.m_sLocation;
    Log(zSpiderResultLine(r));
    if (zcCorpusHost* host = zGetCorpusHost())
        host->OnURLRetrieved(work, m_bAddToCorpus, m_bAddAllTypes);
}

void CPanelSpider::OnGo(wxCommandEvent&)
{
    StartURLs(m_pURL->GetValue().ToStdWstring());
}

void CPanelSpider::OnClipboardGo(wxCommandEvent&)
{
    StartURLs(m_sLastCaptured);
}

void CPanelSpider::OnTextChanged(wxCommandEvent& event)
{
    // Only the two address fields are bound to this handler, so any other id is the clipboard
    // field.
    if (event.GetId() == ID_SPIDER_URL)
        m_pGo->Enable(!m_pURL->GetValue().empty());
    else
        m_pClipboardGo->Enable(!m_pClipboardURL->GetValue().empty());
}

// Runs at each edit, so the new folder applies to downloads queued from now on. Those already
// queued keep the path StartURL gave them.
void CPanelSpider::OnTextOutputFolder(wxCommandEvent&)
{
    if (m_nFillingFolder > 0 || !m_pSpider)
        return;
    m_pSpider->m_sOutputFolder = m_pOutputFolder->GetValue().ToStdWstring();
    zGetOptions()->SetString(kOptions, L"OutputFolder", m_pSpider->m_sOutputFolder);
}

void CPanelSpider::OnBrowse(wxCommandEvent&)
{
    if (!m_pSpider || !m_pOutputFolder)
        return;
    std::wstring start = m_pSpider->m_sOutputFolder;
    if (!zFolderExists(start))
        start = GetDefaultAppDocumentsFolder();
    wxDirDialog dialog(this, "Choose a directory", start);
    // SetValue, unlike ChangeValue, sends a text event, and it is OnTextOutputFolder that then
    // updates the spider and stores the setting.
    if (dialog.ShowModal() == wxID_OK)
        m_pOutputFolder->SetValue(dialog.GetPath());
}

void CPanelSpider::OnOpenFolder(wxCommandEvent&)
{
    moLog("Cmd:output_folder_open");
    const std::wstring folder = m_pSpider ? m_pSpider->m_sOutputFolder : std::wstring();
    if (folder.empty())
        return;
    // The folder may not exist yet, since StartURL creates it only when a download is started.
    if (zFolderExists(folder))
        zShellExecuteW(folder);
    else
        moLogVisibleWarning(L"Folder not found[%ls]", folder.c_str());
}

// Keeps the stored option and the live value in step. The crawl and image choices are read when a
// text is submitted, so changing them does not alter crawl jobs already open; the hierarchy choice
// is read for each new download.
void CPanelSpider::OnCheckbox(wxCommandEvent& event)
{
    zcOptions* o = zGetOptions();
    wxObject* from = event.GetEventObject();
    const bool on = event.IsChecked();
    if (from == m_pCrawling) {
        o->SetBool(kOptions, L"EnableCrawling", on);
        m_pSpider->m_bCrawling = on;
    } else if (from == m_pImages) {
        o->SetBool(kOptions, L"SpiderImages", on);
        m_pSpider->m_bSpiderImages = on;
    } else if (from == m_pHierarchy) {
        o->SetBool(kOptions, L"SaveFullFolderHierarchy", on);
        m_pSpider->m_bFullHierarchy = on;
    } else if (from == m_pMonitor) {
        m_bMonitor = on;  // never stored: monitoring is off at every start
    } else if (from == m_pNoAddAlready) {
        m_bNoAddAlready = on;
        o->SetBool(kOptions, L"NoAddAlready", on);
    } else if (from == m_pAddToCorpus) {
        m_bAddToCorpus = on;
        o->SetBool(kOptions, L"AddToCorpus", on);
        m_pAddAllTypes->Enable(on);
    } else if (from == m_pAddAllTypes) {
        m_bAddAllTypes = on;
        o->SetBool(kOptions, L"AutoAddAllTypes", on);
    }
}
