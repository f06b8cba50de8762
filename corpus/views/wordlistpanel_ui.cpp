/*
 * Counts the words of a corpus or of chosen texts in the background and shows the result as a
 * grid. Init builds the controls and starts the builder; a timer then calls Poll, which refreshes
 * gauge and status line until the builder reports its end. Poll then moves the results into
 * m_Results and drops the builder, and ShowResults puts a table over them, so the grid reads the
 * panel's own data. m_bBusy keeps Poll and OnSave from running inside one another or themselves
 * while a dialog handles events. Done undoes what Init set running and is also called by the
 * destructor.
 */
#include "corpus/views/wordlistpanel_ui.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Shared/controls/gridcolumns_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/text/clipboard.h"
#include "Shared/textcommands/textcommands.h"
#include "Shared/textcommands/textcommands_ui.h"
#include "Shared/textcommands/websearch.h"
#include "corpus/base/corpushost.h"
#include "corpus/base/corpussignals.h"
#include "corpus/base/gridfont_ui.h"
#include "platform/filedialogs_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/text/bidi.h"
#include "quendle/runtime/properties.h"

namespace {

constexpr int kTimerMs = 100;
// The gauge takes whole numbers, so a progress of 0 to 1 is spread over 1000 steps, each a tenth
// of a percent.
constexpr int kGaugeRange = 1000;

constexpr const wchar_t* kTableGroup = L"/UserInterface/TableDefault";
constexpr const wchar_t* kDefaultFace = L"Arial";
constexpr double kDefaultSize = 10;

// Runs parallel to kWebLabels: the menu takes its label from one array and OnCommand its search
// kind from the other, so both must keep the same order and length.
const zeWebSearchKind kWebKinds[] = {zeWebSearchKind::Text, zeWebSearchKind::Image, zeWebSearchKind::BingText,
                                     zeWebSearchKind::BingImage};
const char* const kWebLabels[] = {"Web Search [Google]", "Web Search [Google Images]", "Web Search [Bing]",
                                  "Web Search [Bing Images]"};

} // namespace

// The grid's rows, answered cell by cell from the finished list.
class CPanelWordlist::Table : public wxGridTableBase
{
public:
    // Only a reference is kept, and the table never tells the grid of added or removed rows. The
    // results must therefore be complete before the table is attached.
    explicit Table(const zsWordlistResults& results) : m_Results(results) {}
    int GetNumberRows() override { return int(m_Results.m_Rows.size()); }
    int GetNumberCols() override { return 4; }
    // With no cell reported as empty, the grid does not let a long word run over into the column
    // beside it.
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override
    {
        // A negative row would turn into a huge index when cast to size_t, so it is answered with
        // an empty text first.
        return row < 0 ? wxString() : wxString(zWordlistCellText(m_Results, size_t(row), col));
    }
    void SetValue(int, int, const wxString&) override {}
    wxString GetColLabelValue(int col) override
    {
        static const char* const labels[] = {"Word", "Count", "%", "Texts"};
        return col >= 0 && col < 4 ? wxString(labels[col]) : wxString();
    }

private:
    const zsWordlistResults& m_Results;
};

// A null list means the whole corpus, while an empty list means no texts at all. m_bAllTexts keeps
// the two apart, since m_Texts is empty in both cases.
CPanelWordlist::CPanelWordlist(wxWindow* parent, CCorpus* corpus, const std::vector<CText*>* texts)
    : CCorpusPanel(parent), m_pCorpus(corpus), m_bAllTexts(texts == nullptr), m_Timer(this, zID_WORDLIST_TIMER)
{
    if (texts)
        m_Texts = *texts;
    Bind(wxEVT_TIMER, &CPanelWordlist::OnTimer, this, zID_WORDLIST_TIMER);
    Bind(wxEVT_SIZE, &CPanelWordlist::OnSize, this);
    Bind(wxEVT_BUTTON, &CPanelWordlist::OnSave, this, zID_WORDLIST_SAVE);
    // This binds a whole range of ids. The web search and character tool ids must lie between
    // these two for their menu clicks to reach OnCommand.
    Bind(wxEVT_MENU, &CPanelWordlist::OnCommand, this, zID_WORDLIST_SEARCH_CORPUS, zID_WORDLIST_COPY);
}

CPanelWordlist::~CPanelWordlist()
{
    // Done may have run before; the listener and the builder are then null and only the timer is
    // stopped once more.
    Done();
}

void CPanelWordlist::Init()
{
    CTool::Init();
    // A repeated call during or after a count must not build a second set of controls. Without a
    // corpus no controls are made, which is why other methods test m_pGrid or m_pStatus for null.
    if (!m_pCorpus || m_pBuilder || m_bFinished)
        return;
    moLog("CPanelWordlist::Init");
    // The title needs the number of texts, so it is set before m_Texts is cleared below; three
    // texts give "Wordlist (3)".
    SetToolName(m_bAllTexts ? std::wstring(L"Wordlist (All)")
                            : L"Wordlist (" + std::to_wstring(m_Texts.size()) + L")");
    m_pGauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(300, -1),
                           wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_pStatus = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, -1),
                               wxTE_READONLY | wxBORDER_STATIC);
    m_pGrid = new wxGrid(this, wxID_ANY);
    m_pGrid->SetRowLabelSize(50);
    m_pGrid->EnableEditing(false);
    m_pGrid->EnableDragRowSize(false);
    // An empty grid for the time of the count. ShowResults replaces its table, and from then on
    // the labels come from Table::GetColLabelValue, so both sets of labels should agree.
    m_pGrid->CreateGrid(0, 4, wxGrid::wxGridSelectRows);
    m_pGrid->SetColLabelValue(0, "Word");
    m_pGrid->SetColLabelValue(1, "Count");
    m_pGrid->SetColLabelValue(2, "%");
    m_pGrid->SetColLabelValue(3, "Texts");
    ApplyTableFont(false);
    m_pGrid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CPanelWordlist::OnRightClick, this);

    m_pSave = new wxButton(this, zID_WORDLIST_SAVE, "Save ...");
    m_pSave->Disable();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pSave, 0, wxALL, 1);
    row->Add(m_pGauge, 1, wxEXPAND | wxALL, 1);
    row->Add(m_pStatus, 1, wxEXPAND | wxALL, 1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND);
    column->Add(m_pGrid, 1, wxEXPAND | wxALL, 1);
    SetSizer(column);

    // The callback captures this, so it must be removed before the panel goes. The member keeps
    // the pointer that Done needs for the removal.
    m_pOptionListener = std::make_shared<std::function<void(const zcProperty&, const std::wstring&)>>(
        [this](const zcProperty& property, const std::wstring&) {
            // The store keeps group paths without their leading "/".
            if (L"/" + property.GetPath() == kTableGroup &&
                (property.GetName() == L"Font" || property.GetName() == L"FontSize"))
                ApplyTableFont(true);
        });
    zGetOptions()->AddChangeCallback(m_pOptionListener);

    m_Start = std::chrono::steady_clock::now();
    m_pBuilder = std::make_unique<zcWordlistBuilder>();
    // m_Texts is emptied right after this call, so whatever the count needs from the list must
    // have been taken over when Start returns.
    m_pBuilder->Start(m_pCorpus, m_bAllTexts ? nullptr : &m_Texts);
    m_Texts.clear();
    m_Timer.Start(kTimerMs);
    Poll();  // a list with nothing to count is finished at once
}

void CPanelWordlist::Done()
{
    // The timer stops first, so that no further tick polls a builder that is about to go.
    m_Timer.Stop();
    if (m_pOptionListener) {
        // Removal goes by the raw pointer, so it has to come before the reset.
        zGetOptions()->RemoveChangeCallback(m_pOptionListener.get());
        m_pOptionListener.reset();
    }
    // Poll drops the builder when a count ends, so this branch, with its log line, runs only for a
    // count that is cut short.
    if (m_pBuilder) {
        moLog("CPanelWordlist::Done");
        m_pBuilder.reset();  // the workers are told to stop and joined
    }
}

std::wstring CPanelWordlist::GetStatusLine() const
{
    return m_pStatus ? m_pStatus->GetValue().ToStdWstring() : std::wstring();
}

// With limited set, the stored font goes through OnFontSettingChanged, which also refits the
// columns; otherwise it is set as stored and the widths are left alone.
void CPanelWordlist::ApplyTableFont(bool limited)
{
    if (!m_pGrid)
        return;
    zcOptions* options = zGetOptions();
    const std::wstring face = options->GetString(kTableGroup, L"Font", kDefaultFace);
    const double size = options->GetDouble(kTableGroup, L"FontSize", kDefaultSize);
    if (limited)
        OnFontSettingChanged(face, size);
    else
        zSetGridFontUnlimited(m_pGrid, face, size);
}

void CPanelWordlist::OnFontSettingChanged(const std::wstring& face, double size)
{
    if (!m_pGrid)
        return;
    wxBusyCursor busy;
    zSetGridFont(m_pGrid, face, size);
    ResizeColumns();
}

void CPanelWordlist::OnTimer(wxTimerEvent&)
{
    Poll();
}

void CPanelWordlist::Poll()
{
    if (!m_pBuilder || m_bFinished || m_bBusy)
        return;
    m_bBusy = true;
    // The end is asked for before the progress. In the other order the count could end in between,
    // and the last status line would show numbers from before the end.
    m_bFinished = m_pBuilder->IsFinished();
    const zsWordlistProgress progress = m_pBuilder->GetProgress();
    m_nElapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_Start).count();
    // Adding 0.5 rounds to the nearest step: 0.3337 gives 333.7, then 334.2, cut to 334.
    m_pGauge->SetValue(int(progress.m_dProgress * kGaugeRange + 0.5));
    const zsWordlistLabels labels{zTranslate("CORPUS_TEXTS"), zTranslate("GENERIC_TYPES"),
                                  zTranslate("GENERIC_TOKENS")};
    // ChangeValue sets the text without sending a text event, which SetValue would do.
    m_pStatus->ChangeValue(zFormatWordlistStatus(progress, labels, m_nElapsedMs));
    if (m_bFinished) {
        m_Timer.Stop();
        moLog("WORDLIST FINISHED");
        for (const std::wstring& file : m_pBuilder->GetUnreadable())
            moLogError(L"Wordlist: not counted: %ls", file.c_str());
        // Copied now because the builder is gone by the time the message is shown. The inner block
        // ends the busy cursor before the box opens.
        const std::wstring error = m_pBuilder->GetError();
        {
            wxBusyCursor busy;
            m_Results = m_pBuilder->TakeResults();
            m_pBuilder.reset();
            ShowResults();
        }
        // Shown last, so the grid already stands behind the box; an error does not keep the
        // results from being displayed.
        if (!error.empty())
            zMessageBox(error, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    }
    m_bBusy = false;
}

void CPanelWordlist::ShowResults()
{
    Freeze();
    // The grid owns the table and deletes it, while the rows stay in m_Results.
    m_pGrid->SetTable(new Table(m_Results), true, wxGrid::wxGridSelectRows);
    ApplyTableFont(true);
    ResizeColumns();
    // A hidden window takes no room in a sizer, so the Layout below gives the gauge's space to the
    // status line.
    m_pGauge->Hide();
    m_pSave->Enable(!m_Results.m_Rows.empty());
    Layout();
    Thaw();
    // Sent when the grid is in place and m_bFinished is set, so a receiver can already read the
    // final results.
    sigStatusChanged.Emit(this, 1);
}

void CPanelWordlist::OnSize(wxSizeEvent& event)
{
    // Layout comes first to give the grid its new size. Size events may arrive before Init has
    // made the grid, which ResizeColumns allows for.
    Layout();
    ResizeColumns();
    event.Skip();
}

void CPanelWordlist::ResizeColumns()
{
    if (!m_pGrid)
        return;
    // What is left for the four equal columns: a client width of 800 with row labels of 50 and a
    // scroll bar of 17 gives 800 - 50 - 17 - 20 = 713.
    const int width = GetClientSize().GetWidth() - m_pGrid->GetRowLabelSize() -
                      wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X) - 20;
    zSetGridColumnProportions(m_pGrid, width, {1, 1, 1, 1});
}

bool CPanelWordlist::SaveTo(const std::wstring& path)
{
    // These refusals are silent; only a failed write brings up the message box.
    if (!m_bFinished || m_Results.m_Rows.empty())
        return false;
    if (zSaveWordlistRows(m_Results.m_Rows, path))
        return true;
    zMessageBox(zTranslate("FILE_COULD_NOT_SAVE"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    return false;
}

void CPanelWordlist::OnSave(wxCommandEvent&)
{
    if (!m_bFinished || m_Results.m_Rows.empty() || m_bBusy)
        return;
    m_bBusy = true;
    moLog("CPanelWordlist::DoSave");
    const std::wstring filter = zTranslate("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + zTranslate("FILETYPE_ALL") +
                                L" (*.*)|*.*";
    const std::wstring path =
        zDlgFileSave(filter, L"", L"zdCorpus Wordlist.txt", zTranslate("DLG_FILE_SELECTOUTPUTFILE"), this);
    // An empty path ends the command without writing, and the file is opened only after it was
    // written.
    if (!path.empty() && SaveTo(path))
        zShellExecuteW(path);
    m_bBusy = false;
}

void CPanelWordlist::OnRightClick(wxGridEvent& event)
{
    // The menu belongs to the word column alone; a negative row is not a data row.
    if (event.GetCol() != 0 || event.GetRow() < 0)
        return;
    moLog("CPanelWordlist::OnRightClick");
    m_sWord = m_pGrid->GetCellValue(event.GetRow(), 0).ToStdWstring();
    m_pGrid->SelectRow(event.GetRow());

    // Pushed onto the panel, the helper sees the menu's events before the panel's own handlers do.
    // It must stay until the menu has closed.
    auto* helper = new zcMenuHelper;
    PushEventHandler(helper);
    {
        wxMenu menu;
        zAppendMenuItemWithBitmap(&menu, zID_WORDLIST_SEARCH_CORPUS, "Search corpus", "", "");
        menu.AppendSeparator();
        for (int i = 0; i < 4; ++i)
            zAppendMenuItemWithBitmap(&menu, zID_WORDLIST_WEB_FIRST + i, kWebLabels[i], "", "");
        if (!m_sWord.empty()) {
            const std::wstring language = zMostTextsLanguage(m_pCorpus);
            std::vector<zsCommandNode> nodes;
            zGenerateTextCommands(nodes, m_sWord, language);
            menu.AppendSeparator();
            zCreateTextCommandSubmenu(&menu, m_sWord, language, nodes, helper);
            std::wstring unpointed = m_sWord;
            zStripHebrewPoints(unpointed);
            // A second submenu appears only if removing the points changed the word and left
            // something of it. An unpointed word such as "house" stays the same and gets one.
            if (!unpointed.empty() && unpointed != m_sWord) {
                std::vector<zsCommandNode> more;
                zGenerateTextCommands(more, unpointed, language);
                zCreateTextCommandSubmenu(&menu, unpointed, language, more, helper);
            }
        }
        menu.AppendSeparator();
        zAppendMenuItemWithBitmap(&menu, zID_WORDLIST_CHARACTER_TOOL, zTranslate("MENU_TOOLS_CHARACTER"),
                                  zTranslate("MENU_TOOLS_CHARACTER2"), "Character.png");
        menu.AppendSeparator();
        zAppendMenuItemWithBitmap(&menu, zID_WORDLIST_COPY, "Copy", "", "");
        m_pGrid->PopupMenu(&menu);
    }
    // Removes the helper and deletes it. The block above has ended by then, so the menu that was
    // built with it is gone first.
    PopEventHandler(true);
}

void CPanelWordlist::OnCommand(wxCommandEvent& event)
{
    const zsWordlistCommand command = zWordlistCommandOf(event.GetId());
    switch (command.m_eWhat) {
    case zeWordlistCommand::SearchCorpus:
        zRequestSearch(m_sWord);
        break;
    case zeWordlistCommand::WebSearch:
        zWebSearch(m_sWord, kWebKinds[command.m_nWebSearch]);
        break;
    case zeWordlistCommand::CharacterTool:
        if (zcCorpusHost* host = zGetCorpusHost(); host && !m_sWord.empty())
            host->OpenCharacterTool(m_sWord);
        break;
    case zeWordlistCommand::Copy:
        if (!m_sWord.empty())
            zCopyTextToClipboard(m_sWord);
        break;
    // Saving comes from the button and is handled by OnSave, so nothing is done here.
    case zeWordlistCommand::Save:
    case zeWordlistCommand::None:
        break;
    }
}
