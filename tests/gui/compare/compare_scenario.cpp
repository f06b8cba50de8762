// File > Compare in the real editor under the virtual display, on two English-Dutch dictionaries
// made from Debian's FreeDict word lists (freedict_pair.py, the second inverted). The scenario
// turns both native XML files into dictionary files, opens the first one and chooses File >
// Compare from the menu bar; compare.sh types the second file's path into the desktop's file
// chooser. Python's comparison of the two native XML exports (native_compare.py) gives the
// expected counts. Steps of the first run (ZD_COMPARE_RUN=first):
//   1. The title's counts and "Left/Right" and the number of rows equal Python's.
//   2. A click on a differing row selects its entry in the section window; a Ctrl+click adds an
//      other-only row.
//   3. A click unticks "MERGE_SHOW_SAME" on the settings page: exactly the same rows go, the two
//      selected rows stay selected (screenshot of the settings page).
//   4. Ctrl+A selects every row and the section window keeps its entry (screenshot).
//   5. Entry > Delete in the section window (answered Yes) of the differing row's entry turns its
//      row into an other-only row; of a current-only row's entry removes the row; the title
//      follows each time.
//   6. "CompareNodeIDs" edited in the properties page (double click, space, Enter) compares again
//      at once; edited back, the counts are Python's over the document as it now is.
//   7. The section choice: Apply on and off by the chosen pair; Apply compares the new pair
//      (Python's counts of those two sections).
//   8. File > Close with the window open: the window closes first, the document after it (the
//      script reads the order in the log) and the editor goes on.
// The second run (ZD_COMPARE_RUN=restart) opens the compare again: the box is still unticked and
// the same rows are not listed. The third (ZD_COMPARE_RUN=logon) compares with a copy of the other
// file that requires a logon: the real logon dialog is answered with a wrong password (its message
// answered), then the right one; a second compare's logon cancelled leaves an empty window. The
// fourth (ZD_COMPARE_RUN=cancel) compares 200,000 entries; compare.sh clicks the progress's Cancel.
// preview.sh runs "preview" (the preview of three rows, both reports, the output-text compare) and
// "reportcancel" (the progress of a 200,000-row report cancelled: no file left); addrows.sh runs
// "addrows" (Add with several rows selected).
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/progdlg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "../messages/dialogdriver.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/messagebox_ui.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/options/options.h"
#include "Shared/dialogs/logon_ui.h"
#include "Shared/fieldlist/fieldlist_ui.h"
#include "Shared/testdata/fixture.h"
#include "editor/compare/compare_ui.h"
#include "editor/compare/mergepages_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/layout_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
namespace fs = std::filesystem;
using namespace zdgui;

fs::path Work(const char* name)
{
    return fs::path(Env("ZD_COMPARE_WORK")) / name;
}

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[8192];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        if (pclose(p) != 0)
            out += "\n(failed: " + command + ")";
    }
    return out;
}

/// Python's rows by class ("same", "different", "current", "other") for two native XML files.
std::map<std::string, int> PythonCounts(const fs::path& current, const fs::path& other, int currentSection = 0,
                                        int otherSection = 0)
{
    const std::string out = Run("python3 " + Env("ZD_COMPARE_SCRIPTS") + "/native_compare.py " + current.string() +
                                " " + other.string() + " " + std::to_string(currentSection) + " " +
                                std::to_string(otherSection));
    std::map<std::string, int> counts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            ++counts[line.substr(0, line.find('\t'))];
    return counts;
}

/// Reads the native XML file `xml` into `doc`, made anew; false when it could not be read.
bool ReadNativeXML(const fs::path& xml, zcDocument& doc)
{
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest request;
    request.pDoc = &doc;
    request.pErrors = &errors;
    zcDocumentWriteLock lock(&doc);
    return zReadNativeXMLFile(request, xml.wstring()) == 0;
}

/// Writes `doc` as the dictionary file `target`, then empties it; false when the save failed.
bool SaveDictionaryFile(zcDocument& doc, const fs::path& target)
{
    zcZedraFile file;
    file.AttachDoc(&doc);
    const bool ok = file.SaveAs(target.wstring()) >= 0;
    file.DetachDoc();
    doc.DeleteDoc();
    return ok;
}

/// A native XML file read into a document and written as a dictionary file; the export of what
/// was read goes beside it for Python.
bool MakeDictionaryFile(const fs::path& xml, const fs::path& target, const fs::path& exported, bool logon = false)
{
    zcDocument doc;
    if (!ReadNativeXML(xml, doc))
        return false;
    if (!exported.empty() && !zWriteNativeXMLFile(&doc, exported.wstring()))
        return false;
    if (logon) {
        // One account; the file cannot be worked on without logging on.
        zcUserManager* users = doc.GetUserManager();
        users->SetEnabled(true);
        users->SetAllowOpenWithoutLogon(false);
        if (!users->AddUser(L"anna", L"secret", L"", L""))
            return false;
    }
    return SaveDictionaryFile(doc, target);
}

CDlgCompare* CompareWindow()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<CDlgCompare*>(w); dlg && dlg->IsShown())
            return dlg;
    return nullptr;
}

/// Waits (at most `rounds`) for the compare window the command just run opens; null when none did.
CDlgCompare* WaitCompareWindow(const char* what = "the compare window", int rounds = 4000)
{
    CDlgCompare* dlg = nullptr;
    WaitUntil([&] { return (dlg = CompareWindow()) != nullptr; }, what, rounds);
    return dlg;
}

/// The next file chooser is answered from outside (compare.sh) with the lines `lines`; the answer
/// file is written whole before the driver can see it.
void Answer(const std::string& lines)
{
    std::ofstream(Work("answer.new")) << lines;
    fs::rename(Work("answer.new"), Work("answer"));
}

/// The next "compare with" chooser is answered with `other`.
void AnswerCompareWith(const fs::path& other)
{
    Answer(other.string() + "\nChoose the dictionary to compare with\n");
}

int CountOf(const std::wstring& text, const std::wstring& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

/// Whether the program's log holds `text`.
bool LogHas(const std::string& text)
{
    std::ifstream in(Env("XDG_DATA_HOME") + "/Zedra/Log.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

/// How many times the program's log holds `what`.
int LoggedCount(const std::string& what)
{
    std::ifstream in(Env("XDG_DATA_HOME") + "/Zedra/Log.txt");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

/// How many times the program's log says it compared.
int ComparesLogged()
{
    return LoggedCount("CMP: CompareDatabases");
}

std::string TitleOf(wxTopLevelWindow* w)
{
    return w->GetTitle().utf8_string();
}

std::string Stats(int same, int different, int current, int other)
{
    return "Same: " + std::to_string(same) + ", different: " + std::to_string(different) +
           ", only in current: " + std::to_string(current) + ", only in other: " + std::to_string(other) +
           " (rows: " + std::to_string(same + different + current + other) + ")";
}

long FirstRowOf(const CDlgCompare* dlg, zeCompareClass cls)
{
    const zcCompareList& list = dlg->GetList();
    for (long i = 0; i < list.GetCount(); ++i)
        if (zGetCompareClass(*list.RowAt(i)) == cls)
            return i;
    return -1;
}

CSectionWindow* SectionWindow(CFrameWindow* frame)
{
    return frame->GetSelectedSectionWindow();
}

void CtrlClickRow(wxListCtrl* list, long row)
{
    list->EnsureVisible(row);
    Settle(3);
    wxRect r;
    list->GetItemRect(row, r);
    const wxPoint p = list->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 40), r.y + r.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(p);
    wxYield();
    sim.KeyDown(WXK_CONTROL);
    sim.MouseClick();
    sim.KeyUp(WXK_CONTROL);
    SettleUntil([&] { return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0; }, 200);
}

/// Double-clicks the row of a property in the panel's list (its editor opens).
void ActivateProperty(CPropertiesPanel* panel, const wxString& name)
{
    wxListCtrl* list = panel->GetList();
    long row = -1;
    for (long i = 0; i < list->GetItemCount() && row < 0; ++i)
        if (list->GetItemText(i, 1) == name)
            row = i;
    if (!Check(row >= 0, "the properties page lists " + name.utf8_string()))
        return;
    list->EnsureVisible(row);
    Settle(3);
    wxRect r;
    list->GetItemRect(row, r);
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
    wxYield();
    sim.MouseDblClick();
}


/// The logon to a user-managed other file through the real logon dialog: a wrong password (its
/// message answered), then the right one; then a compare whose logon is cancelled.
void RunLogon(CFrameWindow* frame, int listedRows)
{
    const fs::path protectedFile = Work("logon.zddict");
    if (!Check(MakeDictionaryFile(Work("nld-eng-inverted.xml"), protectedFile, fs::path(), true),
               "a user-managed copy of the other dictionary is written"))
        return;
    const auto answer = [&] {
        AnswerCompareWith(protectedFile);
    };
    int logons = 0, wrongTold = 0;
    const auto logon = [&](const char* password) {
        return On<CDlgLogon>([&, password](CDlgLogon* d) {
            ++logons;
            TypeOver(d->m_pUserNameCtrl, "anna");
            TypeOver(d->m_pPasswordCtrl, password);
            ClickCentreNoWait(d->FindWindow(wxID_OK));
            return true;
        });
    };
    {
        const size_t shown = ModalDialogsShown();
        CStepDriver driver({logon("guess"),
                            On<wxDialog>([&](wxDialog* d) {
                                if (dynamic_cast<CDlgLogon*>(d) || !d->FindWindow(wxID_OK))
                                    return false;
                                ++wrongTold;
                                ClickCentreNoWait(d->FindWindow(wxID_OK));
                                return true;
                            }),
                            logon("secret")});
        answer();
        MenuBarCommand(frame, ID_FILE_COMPARE);
        CDlgCompare* dlg = WaitCompareWindow();
        Check(driver.Finished() && logons == 2 && wrongTold == 1,
              "the logon dialog asked, a wrong password was told and asked again");
        Check(ModalDialogsShown() == shown + 4, "the chooser, two logons and the message: " +
                                                    std::to_string(ModalDialogsShown() - shown) + " dialogs");
        if (!Check(dlg != nullptr, "the compare window opened after the logon"))
            return;
        Check(dlg->GetListCtrl()->GetItemCount() == listedRows && dlg->GetEngine().GetOther() &&
                  dlg->GetEngine().GetOther()->GetUserManager()->GetCurrentUser(),
              "logged on, the file is compared: " + std::to_string(dlg->GetListCtrl()->GetItemCount()) + " rows");
    }
    {
        const size_t shown = ModalDialogsShown();
        CStepDriver driver({On<CDlgLogon>([&](CDlgLogon* d) {
            ClickCentreNoWait(d->FindWindow(wxID_CANCEL));
            return true;
        })});
        answer();
        MenuBarCommand(frame, ID_FILE_COMPARE);
        CDlgCompare* dlg = WaitCompareWindow();
        Settle(10);
        if (!Check(dlg != nullptr && driver.Finished(), "a compare whose logon was cancelled opens its window"))
            return;
        Check(dlg->GetListCtrl()->GetItemCount() == 0 && !dlg->GetEngine().GetOther() &&
                  TitleOf(dlg) == "Compare and merge",
              "empty, without the other document: " + TitleOf(dlg));
        Check(ModalDialogsShown() == shown + 2, "and without a message (the chooser and the logon only: " +
                                                    std::to_string(ModalDialogsShown() - shown) + ")");
        dlg->Close();
        Check(WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed"),
              "the cancelled compare's window closes");
    }
}

/// Copies the 200,000-entry benchmark fixture the run wrote once (ZD_COMPARE_BIG; written here when
/// it is not set) into two files of this check's own, opens the first (the run is interactive from
/// then on) and runs File > Compare against the second; `dlg` is the compare window once it opened
/// (waited for at most `rounds`), else null. False, with a failed check, when the fixture could not
/// be written or opened.
bool CompareBigFixture(CFrameWindow* frame, int rounds, CDlgCompare*& dlg)
{
    const fs::path big = Work("big.zddict"), copy = Work("big-other.zddict");
    const std::string shared = Env("ZD_COMPARE_BIG");
    std::error_code error;
    const bool written = shared.empty() ? zWriteFixtureFiles(200000, Work("big").string())
                                        : fs::copy_file(shared, big, fs::copy_options::overwrite_existing, error);
    if (!Check(written && fs::copy_file(big, copy, fs::copy_options::overwrite_existing, error),
               "the 200,000-entry fixture and its copy are written" +
                   (shared.empty() ? std::string() : " (copied from " + shared + ")") +
                   (error ? ": " + error.message() : std::string())))
        return false;
    frame->OpenDocument(big.wstring(), true, false);
    zApp()->SetNoUserInteraction(false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the fixture open", 4000), "the fixture is open"))
        return false;
    AnswerCompareWith(copy);
    MenuBarCommand(frame, ID_FILE_COMPARE);
    dlg = WaitCompareWindow("the compare window", rounds);
    return true;
}

/// A compare of 200,000 entries (the benchmark fixture against a copy of its file) whose progress
/// Cancel compare.sh clicks: the window opens empty, its title saying the compare was cancelled.
void RunCancel(CFrameWindow* frame)
{
    CDlgCompare* dlg = nullptr;
    if (!CompareBigFixture(frame, 4000, dlg))
        return;
    if (!Check(dlg != nullptr, "the compare window opened after the cancelled compare"))
        return;
    Check(fs::exists(Work("cancel-clicked")), "the progress's Cancel was clicked during the compare");
    Check(dlg->GetEngine().IsCancelled() && dlg->GetEngine().Items().empty() && dlg->GetListCtrl()->GetItemCount() == 0,
          "Cancel leaves an empty list");
    Check(TitleOf(dlg).find("| Compare cancelled") != std::string::npos &&
              TitleOf(dlg).find("Same:") == std::string::npos,
          "and the title says the compare was cancelled: " + TitleOf(dlg));
    dlg->Close();
    Check(WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed"),
          "the cancelled compare's window closes");
    // Opening the fixture repaired its styles, which left it changed: not to be saved.
    if (g_pDoc)
        g_pDoc->ClearDirty();
}

std::string LemmaOf(const zcNode* entry)
{
    return entry ? zToUTF8(static_cast<const zcEntry*>(entry)->GetLemmaSignL()) : std::string();
}

/// Answers every modal dialog the way the merge steps need: Yes where there is one (the batch's
/// question, a deletion's), otherwise OK; `no` answers the next question with No instead.
struct zsMergeAnswers
{
    bool no = false;
    std::vector<std::string> texts;
    DialogDriver driver{[this](wxDialog* d) {
        wxString text = d->GetTitle();
        for (wxWindow* child : d->GetChildren())
            if (!wxDynamicCast(child, wxButton))
                text += "\n" + child->GetLabel();
        if (wxWindow* yes = d->FindWindow(no ? wxID_NO : wxID_YES)) {
            no = false;
            texts.push_back(text.utf8_string());
            ClickWindow(yes);
        } else if (wxWindow* ok = d->FindWindow(wxID_OK)) {
            texts.push_back(text.utf8_string());
            ClickWindow(ok);
        }
    }};
};

/// Clicks the batch progress's Cancel once the section has `target` entries (a real click on the
/// button, taken by the progress at its next update).
class CCancelAtCount : public wxEventFilter
{
public:
    CCancelAtCount(zcLanguage* section, int target) : m_pSection(section), m_nTarget(target) { wxEvtHandler::AddFilter(this); }
    ~CCancelAtCount() override { wxEvtHandler::RemoveFilter(this); }
    bool m_bClicked = false;
    int FilterEvent(wxEvent&) override
    {
        if (m_bClicked || m_pSection->GetNumEntries() < m_nTarget)
            return Event_Skip;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* progress = wxDynamicCast(w, wxGenericProgressDialog); progress && progress->IsShown())
                if (wxWindow* cancel = progress->FindWindow(wxID_CANCEL)) {
                    m_bClicked = true;
                    ClickCentreNoWait(cancel);
                }
        return Event_Skip;
    }

private:
    zcLanguage* m_pSection;
    int m_nTarget;
};

int SummaryCount(const std::vector<std::string>& texts, const std::string& label)
{
    for (const std::string& t : texts) {
        const size_t at = t.find("Batch merge summary:");
        const size_t line = at == std::string::npos ? at : t.find("\n" + label + ": ", at);
        if (line != std::string::npos)
            return std::atoi(t.c_str() + line + label.size() + 3);
    }
    return -1;
}

bool TreesEqual(zcNode* a, zcNode* b)
{
    zsCompareContext cc;
    return a && b && a->CompareTree(b, cc);
}


/// Row `row` of a check list ticked or unticked by a real click on its box (the space key when the
/// click lands on the text); false when the row is not shown.
bool ToggleCheckListRow(wxCheckListBox* items, int row)
{
    const bool before = items->IsChecked(static_cast<unsigned>(row));
    items->EnsureVisible(row);
    Settle(5);
    // The row's first and last lines, found by hit tests down the list.
    int top = -1, bottom = -1;
    for (int y = 0; y < items->GetClientSize().y; ++y)
        if (items->HitTest(wxPoint(10, y)) == row) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    if (top < 0)
        return false;
    ClickAt(items->ClientToScreen(wxPoint(10, (top + bottom) / 2)));
    SettleUntil([&] { return items->IsChecked(static_cast<unsigned>(row)) != before; }, 200);
    if (items->IsChecked(static_cast<unsigned>(row)) == before) {
        items->SetSelection(row);
        Key(' ');
        SettleUntil([&] { return items->IsChecked(static_cast<unsigned>(row)) != before; }, 200);
    }
    return true;
}

/// Shows the merge-restrictions page of `dlg`.
void ShowRestrictionsPage(CDlgCompare* dlg)
{
    wxNotebook* pages = dlg->GetNotebook();
    for (size_t i = 0; i < pages->GetPageCount(); ++i)
        if (pages->GetPage(i) == dlg->GetRestrictPage())
            pages->SetSelection(i);
    Settle(5);
}

/// On the merge-restrictions page of `dlg`, the field list's row of element type `name` unticked
/// by a real click on its box (the space key when the click lands on the text).
bool LeaveOutOnRestrictionsPage(CDlgCompare* dlg, const std::wstring& name)
{
    ShowRestrictionsPage(dlg);
    auto* fields = dynamic_cast<CFieldList*>(dlg->FindWindowByName("CompareMergeFields"));
    if (!Check(fields != nullptr && fields->IsShownOnScreen(), "the merge-restrictions page shows its field list"))
        return false;
    int row = -1;
    for (size_t i = 0; i < fields->m_Items.size() && row < 0; ++i)
        if (fields->m_Items[i].m_nType == zsFieldListItem::ELEMENT && fields->m_Items[i].m_pElement &&
            name == fields->m_Items[i].m_pElement->GetName())
            row = static_cast<int>(i);
    if (!Check(row >= 0, "the field list has a row for the element type"))
        return false;
    wxCheckListBox* items = fields->GetCheckList();
    if (!Check(ToggleCheckListRow(items, row), "the element type's row is shown in the field list"))
        return false;
    std::fprintf(stderr, "INFO: restrictions row %d of %zu: %s\n", row, fields->m_Items.size(),
                 items->IsChecked(static_cast<unsigned>(row)) ? "still ticked" : "unticked");
    const auto ignored = dlg->GetRestrictPage()->GetIgnoredFields();
    return Check(!items->IsChecked(static_cast<unsigned>(row)) &&
                     std::any_of(ignored.begin(), ignored.end(),
                                 [&](const zcCloneContext::zcField& f) { return f.pElem == fields->m_Items[row].m_pElement && !f.pAttr; }),
                 "the element type's row is unticked and the merge leaves it out");
}

/// The merge actions on the FreeDict pair (ZD_COMPARE_RUN=merge): single rows through their
/// buttons and keys, the batch "add all" cancelled half-way and run again, File > Save; merge.sh
/// holds the saved dictionary against the two native XML files in Python.
void RunMerge(CFrameWindow* frame, CDlgCompare* dlg, const fs::path& currentFile)
{
    // A user without the add (300) and edit (301) privileges: Add, Merge, Replace and the batch
    // button stay off, whatever row is selected.
    {
        dlg->Close();
        WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
        zcUserManager* users = g_pDoc->GetUserManager();
        users->SetHashIterations(1000);
        zcUser* bert = users->AddUser(L"bert", L"pw", L"Bert", L"", nullptr);
        for (int privilege : {PRIVILEGE_ADDENTRIES, PRIVILEGE_EDITENTRIES})
            bert->RemovePrivilege(privilege);
        users->SetEnabled(true);
        users->ForceLogon(bert);
        AnswerCompareWith(Work("other.zddict"));
        MenuBarCommand(frame, ID_FILE_COMPARE);
        CDlgCompare* limited = WaitCompareWindow();
        if (!Check(limited != nullptr, "the compare window opens for the user without the rights"))
            return;
        bool off = !limited->FindWindowByName("CompareBatchMerge")->IsEnabled();
        for (zeCompareClass cls : {COMPARE_ONLYINOTHER, COMPARE_DIFFERENT}) {
            ClickRow(limited->GetListCtrl(), FirstRowOf(limited, cls));
            Settle(3);
            for (const char* name : {"CompareAdd", "CompareMerge", "CompareReplace"})
                off = off && !limited->FindWindowByName(name)->IsEnabled();
        }
        Check(off, "without privileges 300 and 301 Add, Merge, Replace and the batch button are disabled");
        limited->Close();
        WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
        users->PurgeUser(bert);
        users->SetEnabled(false);
        AnswerCompareWith(Work("other.zddict"));
        MenuBarCommand(frame, ID_FILE_COMPARE);
        dlg = WaitCompareWindow();
        if (!Check(dlg != nullptr && dlg->FindWindowByName("CompareBatchMerge")->IsEnabled(),
                   "with the rights back the batch button is enabled"))
            return;
    }
    wxListCtrl* list = dlg->GetListCtrl();
    CSectionWindow* window = SectionWindow(frame);
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    const zcCompareEngine& engine = dlg->GetEngine();
    std::ofstream touched(Work("touched.txt"));
    const auto note = [&](const char* what, const zcNode* entry) {
        touched << what << "\t" << LemmaOf(entry) << "\t" << static_cast<const zcEntry*>(entry)->GetHomNum() << "\n";
    };

    // Ctrl+Insert on an other-only row: the entry comes in and the row becomes a pair.
    const long otherRow = FirstRowOf(dlg, COMPARE_ONLYINOTHER);
    if (!Check(otherRow >= 0, "an other-only row"))
        return;
    zsCompareItem* added = dlg->GetList().RowAt(otherRow);
    const int entries = section->GetNumEntries();
    ClickRow(list, otherRow);
    list->SetFocus();
    Key(WXK_INSERT, wxMOD_CONTROL);
    Check(WaitUntil([&] { return added->pNode != nullptr; }, "the added entry"), "Ctrl+Insert adds the other-only entry");
    Check(section->GetNumEntries() == entries + 1 && zGetCompareClass(*added) == COMPARE_SAME &&
              TreesEqual(added->pNode, added->pNodeOther),
          "the section has it, equal to the other entry, and its row is a same pair");
    Check(WaitUntil([&] { return window->GetSelectedEntry() == added->pNode; }, "the new entry selected"),
          "the section window selects the new entry");
    Check(TitleOf(dlg).find(" | Added: 1") != std::string::npos, "the title counts it: " + TitleOf(dlg));
    note("added", added->pNode);

    // Replace and Merge by their buttons.
    long diffRow = FirstRowOf(dlg, COMPARE_DIFFERENT);
    if (!Check(diffRow >= 0, "a differing row"))
        return;
    zsCompareItem* replaced = dlg->GetList().RowAt(diffRow);
    const int homonym = static_cast<zcEntry*>(replaced->pNode)->GetHomNum();
    ClickRow(list, diffRow);
    wxWindow* replace = dlg->FindWindowByName("CompareReplace");
    WaitUntil([&] { return replace->IsEnabled(); }, "Replace enabled");
    ClickCentre(replace);
    Check(WaitUntil([&] { return zGetCompareClass(*replaced) == COMPARE_SAME; }, "the replaced pair same"),
          "Replace makes the pair the same");
    Check(static_cast<zcEntry*>(replaced->pNode)->GetHomNum() == homonym &&
              static_cast<zcEntry*>(replaced->pNode)->HasChanged(),
          "the entry keeps its homonym number and is marked changed");
    note("replaced", replaced->pNode);

    diffRow = FirstRowOf(dlg, COMPARE_DIFFERENT);
    if (!Check(diffRow >= 0, "another differing row"))
        return;
    zsCompareItem* merged = dlg->GetList().RowAt(diffRow);
    std::vector<zcNode*> mine(merged->pNode->GetChildren().begin(), merged->pNode->GetChildren().end());
    int expected = static_cast<int>(mine.size());
    for (zcNode* sub : merged->pNodeOther->GetChildren())
        expected += std::none_of(mine.begin(), mine.end(), [sub](zcNode* k) { return TreesEqual(k, sub); }) ? 1 : 0;
    ClickRow(list, diffRow);
    ClickCentre(dlg->FindWindowByName("CompareMerge"));
    bool kept = true;
    Check(WaitUntil([&] { return merged->pNode->GetNumChildren() == expected; }, "the merged children"),
          "Merge gives the current children and the other's new ones: " +
              std::to_string(merged->pNode->GetNumChildren()) + " of " + std::to_string(expected));
    // A sense takes the number of its new place.
    const auto content = [](zcNode* n) {
        return std::regex_replace(zToUTF8(n->GenerateXML(true, false, true)), std::regex(" Number=\"[0-9]+\""), "");
    };
    std::string missing;
    for (zcNode* sub : merged->pNodeOther->GetChildren())
        if (std::none_of(merged->pNode->GetChildren().begin(), merged->pNode->GetChildren().end(),
                         [&](zcNode* k) { return content(k) == content(sub); }))
            missing += zToUTF8(sub->GenerateXML(true, false, true));
    Check(missing.empty(), "and every child of the other entry has its equal there (sense numbers aside)" +
                               (missing.empty() ? std::string() : ": " + missing + " in " +
                                zToUTF8(merged->pNode->GenerateXML(true, false, true))));
    for (zcNode* k : mine)
        kept = kept && merged->pNode->FindIndex(k) >= 0;
    Check(kept, "the current children are all kept");
    note("merged", merged->pNode);

    // Delete on a current-only row, answered No, then Yes.
    const long curRow = FirstRowOf(dlg, COMPARE_ONLYINCURRENT);
    if (Check(curRow >= 0, "a current-only row")) {
        zsCompareItem* cur = dlg->GetList().RowAt(curRow);
        ClickRow(list, curRow);
        const std::string lemma = LemmaOf(cur->pNode);
        const int hom = static_cast<zcEntry*>(cur->pNode)->GetHomNum();
        {
            zsMergeAnswers answers;
            answers.no = true;
            ClickCentreNoWait(dlg->FindWindowByName("CompareDelete"));
            SettleUntil([&] { return !answers.texts.empty(); }, 400);
            Settle(5);
        }
        Check(dlg->GetList().IndexOf(cur) == curRow && section->GetNumEntries() == entries + 1,
              "Delete answered No keeps the entry and its row");
        {
            zsMergeAnswers answers;
            ClickCentreNoWait(dlg->FindWindowByName("CompareDelete"));
            SettleUntil([&] { return dlg->GetList().IndexOf(cur) == -1; }, 400);
        }
        Check(section->GetNumEntries() == entries, "Delete answered Yes deletes the entry and its row");
        touched << "deleted\t" << lemma << "\t" << hom << "\n";
    }

    // Tag: every listed row's current entry, then the section window's tagged count.
    int listedCurrent = 0;
    for (long i = 0; i < dlg->GetList().GetCount(); ++i)
        listedCurrent += dlg->GetList().RowAt(i)->pNode ? 1 : 0;
    ClickCentre(dlg->FindWindowByName("CompareTag"));
    std::set<uint32_t> tagged;
    window->AddTaggedIDsToSet(tagged);
    Check(static_cast<int>(tagged.size()) == listedCurrent,
          "Tag tags the current entries of the listed rows: " + std::to_string(tagged.size()) + " of " +
              std::to_string(listedCurrent));
    Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-merge-rows.png"), "screenshot after the single rows");

    // The batch "add all", its progress cancelled half-way, then run again for the rest.
    dlg->GetNotebook()->SetSelection(2);
    Settle(5);
    Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-batch.png"), "screenshot of the batch page");
    Check(ReportLayout(dlg->GetNotebook()->GetPage(2), "the batch page"), "the batch page's controls fit");
    wxWindow* batch = dlg->FindWindowByName("CompareBatchMerge");
    if (!Check(batch && batch->IsEnabled(), "the batch button is enabled"))
        return;
    const int others = engine.m_nOnlyInOther;
    const int start = section->GetNumEntries();
    int firstAdded = -1;
    {
        CCancelAtCount cancel(section, start + others / 2);
        zsMergeAnswers answers;
        ClickCentreNoWait(batch);
        SettleUntil([&] { return SummaryCount(answers.texts, "Added") >= 0; }, 6000);
        Settle(5);
        Check(cancel.m_bClicked, "the progress's Cancel was clicked half-way");
        Check(answers.texts.size() == 3 && answers.texts[1].find("Cancelled") != std::string::npos,
              "the question, the cancel and the summary were shown");
        firstAdded = SummaryCount(answers.texts, "Added");
    }
    const int gained = section->GetNumEntries() - start;
    Check(firstAdded > 0 && firstAdded < others && firstAdded == gained,
          "the summary's added count is what the section gained: " + std::to_string(firstAdded) + ", " +
              std::to_string(gained) + " of " + std::to_string(others));
    int pairedEqual = 0, stillOther = 0;
    for (const auto& item : engine.Items()) {
        if (!item->pNodeOther || (item->pNode && item.get() != added && item->pNode->IsKindOfClass(NODE_ENTRY) &&
                                  !static_cast<zcEntry*>(item->pNode)->IsNew()))
            continue;
        if (!item->pNode)
            ++stillOther;
        else if (item.get() != added)
            pairedEqual += TreesEqual(item->pNode, item->pNodeOther) ? 1 : 0;
    }
    Check(pairedEqual == firstAdded && stillOther == others - firstAdded,
          "each added entry is complete and the rows after the cancel are untouched");
    {
        zsMergeAnswers answers;
        ClickCentreNoWait(batch);
        SettleUntil([&] { return SummaryCount(answers.texts, "Added") >= 0; }, 6000);
        Settle(5);
        Check(SummaryCount(answers.texts, "Added") == others - firstAdded,
              "a second batch adds exactly the rest: " + std::to_string(SummaryCount(answers.texts, "Added")));
    }
    Check(engine.m_nOnlyInOther == 0, "no other-only row is left");
    touched.close();

    // The compare script through the real file chooser: one that returns, one that raises.
    std::ofstream(Work("fine.lua")) << "function Compare(DOCLeft, DOCRight)\n  return 0\nend\n";
    std::ofstream(Work("broken.lua")) << "function Compare(DOCLeft, DOCRight)\n  error('no luck here')\nend\n";
    for (const char* name : {"fine.lua", "broken.lua"}) {
        const int compares = ComparesLogged();
        zsMergeAnswers answers;
        Answer(Work(name).string() + "\n");
        ClickCentreNoWait(dlg->FindWindowByName("CompareScript"));
        Check(SettleUntil([&] { return ComparesLogged() > compares; }, 2000),
              std::string(name) + ": the compare is built again after the script");
        Settle(5);
        Check(LogHas("LuaExec:" + Work(name).string()), std::string(name) + ": the log shows the script's run");
        if (std::string(name) == "broken.lua")
            Check(LogHas("Ret[") && LogHas("no luck here"), "the script's error is shown as Ret[...]");
    }
    // A script that adds an entry to the current dictionary: the rebuilt compare lists its row.
    {
        const std::string lemma = "zz added by a compare script";
        std::ofstream(Work("adds.lua")) << "function Compare(DOCLeft, DOCRight)\n"
                                           "  local e = tolua.cast(DOCLeft:AllocateElementByID(4), 'zcEntry')\n"
                                           "  e:SetLemmaSign('" << lemma << "')\n"
                                           "  DOCLeft:GetSection(" << dlg->GetEngine().GetSection()
                                        << "):InsertEntry(e)\n"
                                           "  return 0\n"
                                           "end\n";
        const int compares = ComparesLogged();
        zsMergeAnswers answers;
        Answer(Work("adds.lua").string() + "\n");
        ClickCentreNoWait(dlg->FindWindowByName("CompareScript"));
        Check(SettleUntil([&] { return ComparesLogged() > compares; }, 2000),
              "adds.lua: the compare is built again after the script");
        Settle(5);
        const auto listed = [&] {
            wxListCtrl* list = dlg->GetListCtrl();
            for (long i = 0; i < list->GetItemCount(); ++i)
                if (list->GetItemText(i, 0).utf8_string().find(lemma) != std::string::npos)
                    return list->GetItemText(i, 1).IsEmpty();
            return false;
        };
        std::string why;
        if (!listed()) {
            // What the log says about the script's run, for the failure's message.
            std::ifstream in(Env("XDG_DATA_HOME") + "/Zedra/Log.txt");
            std::stringstream all;
            all << in.rdbuf();
            const std::string text = all.str();
            const size_t at = text.rfind("LuaExec:" + Work("adds.lua").string());
            why = at == std::string::npos ? " (the log has no run of the script)" : ": " + text.substr(at, 600);
            std::replace(why.begin(), why.end(), '\n', '|');
        }
        Check(listed(), "the entry the script added is listed after the rebuild, as a current-only row" + why);
    }

    // File > Save, then the saved file read again and exported for Python.
    const auto saveAndReadAgain = [&](const char* exportName) {
        dlg->Close();
        WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
        Check(MenuBarCommand(frame, ID_FILE_SAVE), "File > Save");
        Check(WaitUntil([] { return g_pDoc && !g_pDoc->IsDirty(); }, "the document saved", 4000),
              "the document is saved");
        {
            DialogDriver no([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_NO)); });
            Check(MenuBarCommand(frame, ID_FILE_CLOSE), "File > Close");
            Settle(10);
        }
        frame->OpenDocument(currentFile.wstring(), true, false);
        zApp()->SetNoUserInteraction(false);
        return Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the saved dictionary open", 4000),
                     "the saved dictionary opens again") &&
               Check(zWriteNativeXMLFile(g_pDoc, Work(exportName).wstring()),
                     std::string(exportName) + ": the native XML export of what was read is written");
    };
    if (!saveAndReadAgain("merged.xml"))
        return;

    // "Merge all" with the senses left out on the merge-restrictions page, then "merge all" and
    // "replace always", each over a new compare and saved and read again (merge.sh asks Python
    // about all three: the first leaves every entry as it was).
    struct zsPass {
        const char* box;
        const char* exportName;
        bool sensesLeftOut;
    };
    for (const zsPass& pass : {zsPass{"MERGE_MERGEALL", "restricted.xml", true}, zsPass{"MERGE_MERGEALL", "mergedall.xml", false},
                               zsPass{"MERGE_REPLACEALL_ALWAYS", "replaced.xml", false}}) {
        const char* box = pass.box;
        const bool replacing = std::string(box) == "MERGE_REPLACEALL_ALWAYS";
        AnswerCompareWith(Work("other.zddict"));
        MenuBarCommand(frame, ID_FILE_COMPARE);
        dlg = WaitCompareWindow("the next compare window");
        if (!Check(dlg != nullptr && dlg->GetEngine().m_nDifferent > 0, "a new compare lists the differing pairs"))
            return;
        if (pass.sensesLeftOut && !LeaveOutOnRestrictionsPage(dlg, L"Sense"))
            return;
        dlg->GetNotebook()->SetSelection(2);
        Settle(5);
        auto* chosen = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName(box));
        auto* before = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName(replacing ? "MERGE_MERGEALL" : "MERGE_REPLACEALL"));
        ClickWindow(before, 8);
        WaitUntil([&] { return before->GetValue(); }, "the other option ticked");
        ClickWindow(chosen, 8);
        Check(WaitUntil([&] { return chosen->GetValue() && !before->GetValue(); }, "the option ticked"),
              std::string(box) + " unticks the option ticked before it");
        const int different = dlg->GetEngine().m_nDifferent;
        const char* label = replacing ? "Replaced" : "Merged";
        {
            zsMergeAnswers answers;
            ClickCentreNoWait(dlg->FindWindowByName("CompareBatchMerge"));
            SettleUntil([&] { return SummaryCount(answers.texts, label) >= 0; }, 6000);
            Settle(5);
            Check(pass.sensesLeftOut || SummaryCount(answers.texts, label) == different,
                  std::string(box) + ": every differing pair: " + std::to_string(SummaryCount(answers.texts, label)) +
                      " of " + std::to_string(different));
        }
        if (replacing)
            Check(dlg->GetEngine().m_nDifferent == 0, "no differing pair is left: " + TitleOf(dlg));
        if (!saveAndReadAgain(pass.exportName))
            return;
    }
}

/// The next save dialog is answered with `path` typed over its name.
void AnswerSave(const fs::path& path)
{
    Answer(path.string() + "\n" + wxString(zTranslate("DLG_FILE_SELECTOUTPUTFILE")).utf8_string() + "\nctrl+a\n");
}

/// Clicks a report button and waits until `done` holds (the save dialog is answered from outside).
bool ClickReport(CDlgCompare* dlg, const char* name, std::vector<CStepDriver::Step> steps)
{
    CStepDriver driver(std::move(steps));
    ClickCentre(dlg->FindWindowByName(name));
    return SettleUntil([&] { return driver.Finished(); }, 1200);
}

/// The preview and the two reports (ZD_COMPARE_RUN=preview); compare.sh's partner preview.sh
/// parses the reports with html5lib against Python's rows.
/// The compare opened with "Compare/Merge as formatted output text" on the current document with
/// three style sets: a selected pair gives three rows, and the document keeps its style set.
void RunOutputText(CFrameWindow* frame, const fs::path& otherFile)
{
    while (g_pDoc->GetNumStyleSets() < 3) {
        auto* set = new zcStyles((L"Set " + std::to_wstring(g_pDoc->GetNumStyleSets() + 1)).c_str());
        g_pDoc->AddStyleSet(set);
        zCreateDefaultStyles(g_pDoc, set);
    }
    g_pDoc->SetCurrentStyleSet(1);
    AnswerCompareWith(otherFile);
    Check(MenuBarCommand(frame, ID_FILE_COMPARE_TEXT), "File > Compare/Merge as formatted output text");
    CDlgCompare* dlg = WaitCompareWindow("the output-text compare window");
    if (!Check(dlg != nullptr, "the output-text compare window opened"))
        return;
    const long diffRow = FirstRowOf(dlg, COMPARE_DIFFERENT);
    if (Check(diffRow >= 0, "the output-text compare has a differing row")) {
        ClickRow(dlg->GetListCtrl(), diffRow);
        CHtmlProvider* view = dlg->GetPreview();
        Check(WaitUntil([&] { return Script(view, "String(document.querySelectorAll('table').length == 1 && "
                                                  "document.querySelector('table').rows.length)") == "3"; },
                        "three output-text rows", 4000),
              "a selected pair gives one row per style set (3)");
        Settle(5);
        Check(g_pDoc->GetCurrentStyleSet() == 1, "the document keeps its current style set after the preview");
        Check(WaitMenuItemEnabled(frame, ID_FORMAT_STYLESET, "Format > style set"),
              "and the style-set choice is still offered");
    }
    dlg->Close();
    Check(WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed"),
          "the output-text compare window closes");
    g_pDoc->ClearDirty();
}

/// Clicks the main toolbar's Show whitespace tool: the tool toggles and tells the frame, as a
/// click does. False without the tool.
bool ClickShowWhitespace(CFrameWindow* frame)
{
    wxToolBar* toolbar = frame->GetToolBar();
    if (!toolbar || !toolbar->FindById(ID_FORMAT_SHOWWHITESPACE))
        return false;
    toolbar->ToggleTool(ID_FORMAT_SHOWWHITESPACE, !toolbar->GetToolState(ID_FORMAT_SHOWWHITESPACE));
    wxCommandEvent click(wxEVT_TOOL, ID_FORMAT_SHOWWHITESPACE);
    click.SetEventObject(toolbar);
    click.SetInt(toolbar->GetToolState(ID_FORMAT_SHOWWHITESPACE));
    toolbar->GetEventHandler()->ProcessEvent(click);
    Settle(2);
    return true;
}

/// Saves the full report to `path` through the save dialog and answers the message that follows;
/// true when it says the report could not be saved.
bool SaveReportFails(CDlgCompare* dlg, const fs::path& path)
{
    AnswerSave(path);
    bool told = false;
    ClickReport(dlg, "CompareReportFull", {[&] {
                    auto* box = dynamic_cast<zcMessageBox*>(ModalOfType<wxDialog>());
                    if (!box || !box->IsShownOnScreen())
                        return false;
                    wxString texts;
                    for (wxWindow* child : box->GetChildren())
                        texts += child->GetLabel() + "\n";
                    told = texts.Contains(wxString(zTranslate("FILE_COULD_NOT_SAVE")));
                    ClickCentreNoWait(box->FindWindow(wxID_OK));
                    return true;
                }});
    return told;
}

void RunPreview(CFrameWindow* frame, CDlgCompare* dlg, int total, int same)
{
    wxListCtrl* list = dlg->GetListCtrl();
    const long diffRow = FirstRowOf(dlg, COMPARE_DIFFERENT), sameRow = FirstRowOf(dlg, COMPARE_SAME),
               otherRow = FirstRowOf(dlg, COMPARE_ONLYINOTHER);
    if (!Check(diffRow >= 0 && sameRow >= 0 && otherRow >= 0, "the list has differing, same and other-only rows"))
        return;
    zsCompareItem* diff = dlg->GetList().RowAt(diffRow);
    zsCompareItem* sameItem = dlg->GetList().RowAt(sameRow);
    zsCompareItem* other = dlg->GetList().RowAt(otherRow);
    const std::string pyRows = Run("python3 " + Env("ZD_COMPARE_SCRIPTS") + "/native_compare.py " +
                                   Work("current.xml").string() + " " + Work("other.xml").string());
    const auto homOf = [](const zcNode* e) { return std::to_string(static_cast<const zcEntry*>(e)->GetHomNum()); };
    Check(pyRows.find("different\t" + LemmaOf(diff->pNode) + "\t" + homOf(diff->pNode) + "\n") != std::string::npos,
          "Python calls the first differing row different: " + LemmaOf(diff->pNode));

    CHtmlProvider* view = dlg->GetPreview();
    const auto tables = [&] { return Script(view, "String(document.querySelectorAll('body > table, body > p > table').length)"); };
    ClickRow(list, diffRow);
    Check(WaitUntil([&] { return tables() == "1"; }, "the preview of one row", 4000), "one click shows one row");
    CtrlClickRow(list, sameRow);
    CtrlClickRow(list, otherRow);
    // The page is read whole once it has three rows (a rebuild may be loading when first asked).
    std::string text, framed;
    const auto at = [&](const zcNode* e) { return text.find("LemmaSign=\"" + LemmaOf(e) + "\""); };
    const bool three = WaitUntil([&] {
        if (tables() != "3")
            return false;
        text = Script(view, "document.body.innerText").utf8_string();
        framed = Script(view, "String(document.querySelectorAll('table')[2].querySelectorAll("
                              "'font[color=\"#FF3030\"]').length > 0)").utf8_string();
        return at(diff->pNode) != std::string::npos;
    }, "the preview of three rows", 4000);
    Check(three, "two Ctrl+clicks show three rows");
    Check(at(other->pNodeOther) != std::string::npos && at(other->pNodeOther) < at(sameItem->pNode) &&
              at(sameItem->pNode) < at(diff->pNode) && at(diff->pNode) != std::string::npos,
          "the preview holds the three headwords, newest first");
    Check(framed == "true", "the differing row has a framed node in its structured listing");
    Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-preview.png"), "screenshot of the preview");

    // The main toolbar's Show whitespace: the rendered entries of the three rows show their spaces
    // as middle dots, and plain spaces again when it is switched back off.
    const wxString marks = "String(document.querySelectorAll('body > table, body > p > table').length == 3 && "
                           "document.body.innerText.indexOf('\\u00b7') >= 0)";
    Check(Script(view, marks) == "false" && !zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false),
          "with Show whitespace off, the preview shows no whitespace marks");
    Check(ClickShowWhitespace(frame) && zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false),
          "the toolbar's Show whitespace switches the setting on");
    Check(WaitUntil([&] { return Script(view, marks) == "true"; }, "the preview with whitespace marks", 4000),
          "with Show whitespace on, the preview shows the entries' spaces as middle dots");
    text = Script(view, "document.body.innerText").utf8_string();
    Check(at(diff->pNode) != std::string::npos && at(sameItem->pNode) != std::string::npos &&
              at(other->pNodeOther) != std::string::npos,
          "the marked preview still holds the three rows' listings");
    Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-preview-whitespace.png"),
          "screenshot of the preview with whitespace marks");
    Check(ClickShowWhitespace(frame) && !zGetOptions()->GetBool(L"/Preview", L"ShowWhitespace", false),
          "a second click switches it off");
    Check(WaitUntil([&] { return Script(view, marks) == "false" && tables() == "3"; }, "the preview without marks", 4000),
          "switched off, the marks go from the preview");

    // The full report, then the filtered one with the same rows hidden.
    const fs::path full = Work("report-full.html"), filtered = Work("report-filtered.html");
    AnswerSave(full);
    Check(ClickReport(dlg, "CompareReportFull", {[&] { return fs::exists(full) && fs::file_size(full) > 0; }}),
          "the full report is written where the save dialog was told");
    dlg->GetNotebook()->SetSelection(1);
    Settle(5);
    auto* showSame = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("MERGE_SHOW_SAME"));
    if (!Check(showSame && showSame->GetValue(), "MERGE_SHOW_SAME is ticked"))
        return;
    ClickWindow(showSame, 8);
    Check(WaitUntil([&] { return list->GetItemCount() == total - same; }, "the same rows hidden"), "the same rows hidden");
    dlg->GetNotebook()->SetSelection(0);
    Settle(5);
    AnswerSave(filtered);
    Check(ClickReport(dlg, "CompareReportShown", {[&] { return fs::exists(filtered) && fs::file_size(filtered) > 0; }}),
          "the filtered report is written");
    std::ofstream(Work("report-counts.txt")) << total << " " << list->GetItemCount() << "\n";

    // A folder that cannot be written: the message, and no file. Write permission stops every
    // user but root; the immutable attribute (a folder whose entries nobody may change) stops
    // root too, on a file system that keeps it.
    const fs::path locked = Work("locked");
    fs::create_directories(locked);
    const std::string quoted = "'" + locked.string() + "'";
    const bool root = geteuid() == 0;
    if (root) {
        if (Run("chattr +i " + quoted + " 2>&1").find("(failed:") != std::string::npos) {
            std::fprintf(stderr, "NOTE: running as root where a folder cannot be made immutable; not checked\n");
            return;
        }
    } else {
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    Check(SaveReportFails(dlg, locked / "report.html"),
          std::string("a report to a folder that cannot be written (") + (root ? "immutable" : "no write permission") +
              ") says it could not be saved");
    Check(fs::is_empty(locked), "and leaves no file there");
    if (root)
        Run("chattr -i " + quoted);
    else
        fs::permissions(locked, fs::perms::owner_all);
}

/// The full report of a compare of 200,000 entries (the fixture against a copy with every
/// hundredth entry changed is not needed: a copy of the file), whose progress Cancel preview.sh
/// clicks once the scenario says the report started: no report file is left, nor a temporary one.
void RunReportCancel(CFrameWindow* frame)
{
    CDlgCompare* dlg = nullptr;
    if (!CompareBigFixture(frame, 6000, dlg))
        return;
    if (!Check(dlg != nullptr && dlg->GetEngine().Items().size() > 100000, "the 200,000-entry compare is listed"))
        return;
    const fs::path report = Work("big-report.html");
    AnswerSave(report);
    std::ofstream(Work("report-started")) << "1\n";
    CStepDriver driver({[&] { return fs::exists(Work("cancel-clicked")); }});
    ClickCentre(dlg->FindWindowByName("CompareReportFull"));
    SettleUntil([&] { return driver.Finished(); }, 2000);
    Settle(10);
    Check(fs::exists(Work("cancel-clicked")), "the report's progress Cancel was clicked");
    bool leftovers = false;
    for (const auto& e : fs::directory_iterator(Work("")))
        leftovers = leftovers || e.path().filename().string().rfind("big-report.html", 0) == 0;
    Check(!leftovers, "Cancel leaves no report file and no temporary file");
    std::ifstream logFile(Env("XDG_DATA_HOME") + "/Zedra/Log.txt");
    std::stringstream logText;
    logText << logFile.rdbuf();
    Check(logText.str().find("CMP: report cancelled") != std::string::npos, "the log says the report was cancelled");
    dlg->Close();
    Check(WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed"),
          "the report-cancel compare window closes");
    if (g_pDoc)
        g_pDoc->ClearDirty();
}

/// The other dictionary of the structure run: the sample with an element type "Note" (text, an
/// attribute "Kind", a permitted child of the sense) and the sense number's data type changed.
/// The colour of the sense style in the first style set of the other structure.
const wchar_t* const kOtherSenseColour = L"7A1F3D";

bool MakeOtherStructure(const fs::path& xml, const fs::path& target)
{
    zcDocument doc;
    if (!ReadNativeXML(xml, doc))
        return false;
    {
        zcDocumentWriteLock lock(&doc);
        zcDTD* dtd = doc.GetDTD();
        zcElement* note = AddElement(&doc, L"Note", NODE_NODE, int(dtd->GetNextTypeID()), ELEMENTFLAG_PCDATA, true);
        zcElement* sense = dtd->FindElementByName(L"Sense");
        zcAttribute* number = sense ? sense->FindAttributeByName(L"Number") : nullptr;
        zcAttribute* kind = note ? AddElementAttribute(&doc, note, L"Kind", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                                       int(dtd->GetNextTypeID()), 0)
                                 : nullptr;
        zcStyleElement* senseStyle = sense ? doc.GetStyleSet(0)->FindElementStyle(sense) : nullptr;
        if (!note || !number || !kind || !senseStyle)
            return false;
        zAddStyleAttribute(&doc, note, kind, zcStyleAttribute());
        // A style the current copy has too, with another colour: the merge takes it over.
        senseStyle->sColourF = kOtherSenseColour;
        sense->AddChildElement(note, CHILD_ZEROORMORE, 0);
        for (unsigned k = 0; k < doc.GetNumStyleSets(); ++k)
            doc.GetStyleSet(k)->GetOrder()->AddElementOrderChild(sense, note, true);
        number->SetType(number->GetType() == ATTR_CDATA ? ATTR_NDATA : ATTR_CDATA);
    }
    return SaveDictionaryFile(doc, target);
}

std::string NativeExport(zcDocument* doc)
{
    std::string out;
    return doc && zWriteNativeXML(doc, out) ? out : std::string("<no export>");
}

/// The structure-definition page (ZD_COMPARE_RUN=dtd): the report in the popup, the structure
/// merge answered No (nothing changes) and Yes, File > Save and the saved file opened again;
/// dtd.sh parses the page with html5lib and the export with xmllint.
/// Compare DTDs clicked on the structure page of `dlg`; the report read from the popup's web view
/// into `page`. False when it did not show.
bool ShowStructureReport(CDlgCompare* dlg, std::string& page)
{
    dlg->GetNotebook()->SetSelection(4);
    Settle(5);
    ClickCentre(dlg->FindWindowByName("comparedtd"));
    return WaitUntil(
        [&] {
            if (!g_pPopupHtml)
                return false;
            page = Script(g_pPopupHtml, "document.body ? (document.doctype ? '<!DOCTYPE ' + document.doctype.name + "
                                        "'>' : '') + document.documentElement.outerHTML : ''")
                       .utf8_string();
            return page.find("Attribute Styles") != std::string::npos;
        },
        "the structure report in the popup", 4000);
}

void RunStructure(CFrameWindow* frame, CDlgCompare* dlg, const fs::path& currentFile, const fs::path& otherFile)
{
    std::string page;
    if (!Check(ShowStructureReport(dlg, page), "Compare DTDs shows the report in the popup"))
        return;
    std::ofstream(Work("dtdcompare.html")) << page;
    const auto colours = [](const char* label, const char* other) {
        return Script(g_pPopupHtml, wxString::Format("Array.from(document.querySelectorAll('tr')).filter(r => "
                                                     "r.cells.length == 3 && r.cells[0].innerText == '%s' && "
                                                     "r.cells[2].innerText.indexOf('%s') >= 0).map(r => "
                                                     "r.cells[0].style.color).join(',')",
                                                     label, other))
            .utf8_string();
    };
    Check(colours("elem", "Note") == "navy", "the element only in the other is a navy elem row: " + colours("elem", "Note"));
    Check(colours("type", "") == "red", "the changed data type is one red type row: " + colours("type", ""));
    // The popup stays on top: it goes before the next buttons are clicked.
    zClosePopup();
    WaitUntil([] { return g_pPopup == nullptr; }, "the popup closed");

    // Merge DTD answered No: nothing changes.
    const std::string before = NativeExport(g_pDoc);
    {
        zsMergeAnswers answers;
        answers.no = true;
        ClickCentre(dlg->FindWindowByName("mergedtd"));
        SettleUntil([&] { return !answers.texts.empty(); }, 2000);
        Settle(5);
        Check(answers.texts.size() == 1 && answers.texts[0].find("backup") != std::string::npos,
              "Merge DTD asks about a backup first");
        Check(answers.driver.m_aSeen.size() == 1 && answers.driver.m_aSeen[0].find("*") != std::string::npos &&
                  answers.driver.m_aSeen[0].find("Yes]") != std::string::npos,
              "the question has Yes and No: " + (answers.driver.m_aSeen.empty() ? std::string() : answers.driver.m_aSeen[0].utf8_string()));
    }
    Check(NativeExport(g_pDoc) == before && !g_pDoc->GetDTD()->FindElementByName(L"Note"),
          "answered No, the native XML export is byte-identical");
    // Answered Yes: the merge runs and sums up.
    {
        zsMergeAnswers answers;
        ClickCentre(dlg->FindWindowByName("mergedtd"));
        SettleUntil([&] { return answers.texts.size() >= 2; }, 4000);
        Settle(5);
        Check(answers.texts.size() == 2 && answers.texts[1].find("element types 1,") != std::string::npos,
              "answered Yes, the summary names the element type added: " +
                  (answers.texts.size() > 1 ? answers.texts[1] : std::string()));
    }
    zcElement* note = g_pDoc->GetDTD()->FindElementByName(L"Note");
    Check(note && g_pDoc->IsDirty(), "the merged structure has Note and the document is marked changed");
    dlg->Close();
    WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
    Check(MenuBarCommand(frame, ID_FILE_SAVE), "File > Save");
    Check(WaitUntil([] { return g_pDoc && !g_pDoc->IsDirty(); }, "the document saved", 4000), "the document is saved");
    {
        DialogDriver no([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_NO)); });
        Check(MenuBarCommand(frame, ID_FILE_CLOSE), "File > Close");
        Settle(10);
    }
    frame->OpenDocument(currentFile.wstring(), true, false);
    zApp()->SetNoUserInteraction(false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the saved dictionary open", 4000),
               "the saved dictionary opens again"))
        return;
    zcElement* again = g_pDoc->GetDTD()->FindElementByName(L"Note");
    zcElement* sense = g_pDoc->GetDTD()->FindElementByName(L"Sense");
    Check(again && again->FindAttributeByName(L"Kind") && sense && sense->GetChildIndexByID(again->GetID()) >= 0,
          "reopened, Note has its attribute and is a permitted child of the sense");
    // Dictionary > Customise DTD: its warning answered, the structure dialog lists the new type.
    {
        bool seen = false, listed = false;
        DialogDriver driver([&](wxDialog* d) {
            if (auto* structure = dynamic_cast<CDlgDTD*>(d)) {
                wxListCtrl* elements = structure->GetElementList();
                for (long i = 0; elements && i < elements->GetItemCount(); ++i)
                    listed = listed || elements->GetItemText(i) == "Note";
                seen = true;
                wxWindow* cancel = structure->FindWindow(wxID_CANCEL);
                ClickWindow(cancel ? cancel : structure->FindWindow(wxID_OK));
            } else if (wxWindow* yes = d->FindWindow(wxID_YES)) {
                ClickWindow(yes);
            } else if (wxWindow* ok = d->FindWindow(wxID_OK)) {
                ClickWindow(ok);
            }
        });
        Check(MenuBarCommand(frame, ID_DICT_DTD), "Dictionary > Customise DTD is a command of the menu bar");
        SettleUntil([&] { return seen && !ModalOfType<wxDialog>(); }, 600);
        Check(seen && listed, "the structure dialog lists the merged element type Note");
    }
    zcStyleElement* senseStyle = sense ? g_pDoc->GetStyleSet(0)->FindElementStyle(sense) : nullptr;
    Check(senseStyle && senseStyle->GetColourF() == kOtherSenseColour,
          "reopened, the sense style has the colour taken from the other dictionary");
    Check(zWriteNativeXMLFile(g_pDoc, Work("merged.xml").wstring()), "merged.xml: the native XML export is written");

    // Compared again with the other dictionary, the reopened one differs only in the data type
    // it kept: the report's one coloured row.
    AnswerCompareWith(otherFile);
    Check(MenuBarCommand(frame, ID_FILE_COMPARE), "File > Compare on the reopened dictionary");
    CDlgCompare* second = WaitCompareWindow("the compare window over the reopened dictionary");
    std::string report;
    if (!Check(second && second->GetEngine().GetOther() && ShowStructureReport(second, report),
               "Compare DTDs shows the report of the reopened dictionary"))
        return;
    const std::string coloured =
        Script(g_pPopupHtml, "Array.from(document.querySelectorAll('tr')).filter(r => r.cells.length == 3 && "
                             "r.cells[0].style.color != 'black').map(r => r.cells[0].innerText + ':' + "
                             "r.cells[0].style.color).join(',')")
            .utf8_string();
    Check(coloured == "type:red", "the only coloured row is the kept data type's: " + coloured);
    zClosePopup();
    WaitUntil([] { return g_pPopup == nullptr; }, "the popup closed");
    second->Close();
    WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
    Check(true, "the structure run ended");
}

void RunStructureCompare(CFrameWindow* frame)
{
    const fs::path sample = Env("ZD_COMPARE_SAMPLE");
    const fs::path current = Work("current.zddict"), other = Work("other.zddict");
    if (!Check(MakeDictionaryFile(sample, current, Work("current.xml")) && MakeOtherStructure(sample, other),
               "the sample and its copy with another structure are written as dictionary files"))
        return;
    frame->OpenDocument(current.wstring(), true, false);
    zApp()->SetNoUserInteraction(false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the sample open", 4000), "the sample is open"))
        return;
    AnswerCompareWith(other);
    Check(MenuBarCommand(frame, ID_FILE_COMPARE), "File > Compare");
    CDlgCompare* dlg = WaitCompareWindow();
    if (!Check(dlg != nullptr && dlg->GetEngine().GetOther(), "the compare window opened on the two samples"))
        return;
    RunStructure(frame, dlg, current, other);
}

struct zsAccount
{
    const wchar_t* name;
    const wchar_t* password;
    const wchar_t* fullname;
    uint32_t id;
    bool manager;  // privilege 200 (the accounts)
};

/// The sample as a user-managed dictionary file with the given accounts; with `stamp` the first
/// entry's creator stamp holds the ID of the second account. `needLogon`: no opening without one.
bool MakeUsersFile(const fs::path& xml, const fs::path& target, std::initializer_list<zsAccount> accounts,
                   bool needLogon, bool stamp)
{
    zcDocument doc;
    if (!ReadNativeXML(xml, doc))
        return false;
    {
        zcDocumentWriteLock lock(&doc);
        zcUserManager* users = doc.GetUserManager();
        users->SetHashIterations(1000);
        for (const zsAccount& a : accounts) {
            users->SetNextUserID(a.id);
            zcUser* u = users->AddUser(a.name, a.password, a.fullname, L"");
            if (!u || u->GetID() != a.id)
                return false;
            if (!a.manager)
                u->RemovePrivilege(PRIVILEGE_ADMIN);
        }
        users->SetEnabled(true);
        users->SetAllowOpenWithoutLogon(!needLogon);
        if (stamp) {
            zcElement* lemma = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
            zcAttribute* creator = zCreateAttribute(&doc, lemma, L"CreatedBy", ATTRDEF_USERCREATED, ATTR_NDATA);
            zcEntry* first = doc.GetDictionary()->GetLanguage(0)->GetEntry(0);
            if (!creator || !first)
                return false;
            first->SetAttributeI(creator, int(accounts.begin()[1].id));
            if (first->GetAttributeI(creator) != int(accounts.begin()[1].id))
                return false;
        }
    }
    return SaveDictionaryFile(doc, target);
}

/// Opens `path` through the real logon dialog, answered with `name` and `password`; true when
/// the dictionary opened with that account logged on.
bool OpenWithLogon(CFrameWindow* frame, const fs::path& path, const std::string& name, const std::string& password)
{
    CStepDriver driver({On<CDlgLogon>([&](CDlgLogon* d) {
        TypeOver(d->m_pUserNameCtrl, name);
        TypeOver(d->m_pPasswordCtrl, password);
        ClickCentreNoWait(d->FindWindow(wxID_OK));
        return true;
    })});
    zApp()->SetNoUserInteraction(false);  // the logon is asked for real
    frame->OpenDocument(path.wstring(), false, false);
    const bool open = WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the dictionary open", 4000);
    // The styles this file's open repaired are told in a warning box once the open's event is
    // done. It is answered here, as a user does before the next command: left queued, it came up
    // over the next command's file chooser and took the keys typed there.
    static const std::string repaired = "Minor styles system inconsistencies automatically repaired.";
    {
        DialogDriver ok([](wxDialog* d) {
            if (wxWindow* button = d->FindWindow(wxID_OK))
                ClickWindow(button);
        });
        // Each warning is logged once when it is made and once more when its box shows.
        Check(WaitUntil([&] { return LoggedCount("MSG:WARNING:" + repaired) * 2 >= LoggedCount(repaired) &&
                                     !zMessageBoxIsUp(); },
                        "the open's warning box shown and answered", 4000),
              "the open's warning box is shown and answered before the next command");
    }
    const zcUser* user = open ? g_pDoc->GetUserManager()->GetCurrentUser() : nullptr;
    return driver.Finished() && user && zToUTF8(user->GetName()) == name;
}

/// File > Compare with `other`, its logon answered as `name`; the window on its structure page.
CDlgCompare* CompareWith(CFrameWindow* frame, const fs::path& other, const std::string& name,
                         const std::string& password)
{
    CStepDriver driver({On<CDlgLogon>([&](CDlgLogon* d) {
        TypeOver(d->m_pUserNameCtrl, name);
        TypeOver(d->m_pPasswordCtrl, password);
        ClickCentreNoWait(d->FindWindow(wxID_OK));
        return true;
    })});
    AnswerCompareWith(other);
    MenuBarCommand(frame, ID_FILE_COMPARE);
    CDlgCompare* dlg = WaitCompareWindow();
    if (!dlg || !dlg->GetEngine().GetOther())
        return nullptr;
    dlg->GetNotebook()->SetSelection(4);
    Settle(5);
    return dlg;
}

void CloseDocument(CFrameWindow* frame)
{
    if (CDlgCompare* dlg = CompareWindow()) {
        dlg->Close();
        WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
    }
    DialogDriver no([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_NO)); });
    MenuBarCommand(frame, ID_FILE_CLOSE);
    WaitUntil([] { return g_pDoc == nullptr; }, "the dictionary closed", 2000);
}

/// The user merge (ZD_COMPARE_RUN=users): refused for an account without the accounts right;
/// for the administrator the question lists the changes; saved and opened again, the account in
/// both files logs on with the other file's password and keeps its ID (its entry's stamp still
/// names it), and the new account logs on with its own password.
void RunUsers(CFrameWindow* frame)
{
    const fs::path sample = Env("ZD_COMPARE_SAMPLE");
    const fs::path current = Work("users.zddict"), other = Work("users-other.zddict");
    if (!Check(MakeUsersFile(sample, current,
                             {{L"admin", L"adminpw", L"Administrator", 1, true}, {L"ann", L"annold", L"Ann", 2, false}},
                             true, true) &&
                   MakeUsersFile(sample, other,
                                 {{L"bob", L"bobpw", L"Bob", 5, true}, {L"ann", L"annnew", L"Ann B.", 6, true}}, false,
                                 false),
               "the two user-managed dictionaries are written"))
        return;
    if (!Check(OpenWithLogon(frame, current, "ann", "annold"), "the dictionary opens with ann logged on"))
        return;
    CDlgCompare* dlg = CompareWith(frame, other, "bob", "bobpw");
    if (!Check(dlg != nullptr, "the compare window opens on the other dictionary (logged on there as bob)"))
        return;
    {
        zsMergeAnswers answers;
        ClickCentre(dlg->FindWindowByName("mergeusers"));
        SettleUntil([&] { return !answers.texts.empty(); }, 2000);
        Settle(5);
        Check(answers.texts.size() == 1 && answers.texts[0].find("privilege") != std::string::npos,
              "without the accounts right Merge users is refused: " +
                  (answers.texts.empty() ? std::string() : answers.texts[0]));
    }
    zcUserManager* users = g_pDoc->GetUserManager();
    Check(users->GetNumUsers() == 2 && !users->FindUserByName(L"bob") &&
              users->FindUserByName(L"ann")->GetFullname() == L"Ann" && !g_pDoc->IsDirty(),
          "and nothing changed");
    CloseDocument(frame);

    if (!Check(OpenWithLogon(frame, current, "admin", "adminpw"), "the dictionary opens with admin logged on"))
        return;
    dlg = CompareWith(frame, other, "bob", "bobpw");
    if (!Check(dlg != nullptr, "the compare window opens again"))
        return;
    {
        zsMergeAnswers answers;
        ClickCentre(dlg->FindWindowByName("mergeusers"));
        SettleUntil([&] { return answers.texts.size() >= 2; }, 4000);
        Settle(5);
        const std::string question = answers.texts.empty() ? std::string() : answers.texts[0];
        Check(question.find("Accounts to add") != std::string::npos && question.find("  bob") != std::string::npos &&
                  question.find("will be the other dictionary's") != std::string::npos &&
                  question.find("  ann") != std::string::npos,
              "the question lists bob to add and ann to change: " + question);
        Check(answers.texts.size() == 2 && answers.texts[1].find("2 added or changed") != std::string::npos,
              "answered Yes, the merge says what it did");
    }
    users = g_pDoc->GetUserManager();
    Check(users->GetNumUsers() == 3 && g_pDoc->IsDirty(), "three accounts, the document marked changed");
    dlg->Close();
    WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
    Check(MenuBarCommand(frame, ID_FILE_SAVE), "File > Save");
    Check(WaitUntil([] { return g_pDoc && !g_pDoc->IsDirty(); }, "the document saved", 4000), "the document is saved");
    CloseDocument(frame);

    if (!Check(OpenWithLogon(frame, current, "ann", "annnew"), "reopened, ann logs on with the other file's password"))
        return;
    users = g_pDoc->GetUserManager();
    const zcUser* ann = users->FindUserByName(L"ann");
    zcEntry* first = g_pDoc->GetDictionary()->GetLanguage(0)->GetEntry(0);
    zcAttribute* creator = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"CreatedBy");
    const zcUser* stamped = creator && first ? users->FindUserByID(uint32_t(first->GetAttributeI(creator))) : nullptr;
    Check(ann && ann->GetID() == 2 && ann->GetFullname() == L"Ann B." && stamped == ann,
          "ann keeps ID 2 and her entry's creator stamp still names her: ID " +
              std::to_string(ann ? ann->GetID() : 0) + ", stamp " +
              std::to_string(creator && first ? first->GetAttributeI(creator) : -1) + ", " +
              (ann ? zToUTF8(ann->GetFullname()) : std::string()));
    Check(ann && !ann->HasPrivilege(PRIVILEGE_ADMIN), "and keeps her privileges (no accounts right)");
    CloseDocument(frame);
    if (!Check(OpenWithLogon(frame, current, "bob", "bobpw"), "the new account bob logs on with its password"))
        return;
    const zcUser* bob = g_pDoc->GetUserManager()->FindUserByName(L"bob");
    Check(bob && bob->GetID() == 5 && !bob->HasPrivilege(PRIVILEGE_ADMIN),
          "bob has the other file's free ID 5 and no privileges");
    CloseDocument(frame);
    Check(true, "the user merge run ended");
}

/// File > Save, File > Close, the saved file `current` opened again and written as native XML to
/// reopened.xml for the driver's Python; false when it did not open again.
bool SaveReopenAndExport(CFrameWindow* frame, const fs::path& current)
{
    Check(MenuBarCommand(frame, ID_FILE_SAVE), "File > Save");
    Check(WaitUntil([] { return g_pDoc && !g_pDoc->IsDirty(); }, "the document saved", 4000), "the document is saved");
    {
        DialogDriver no([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_NO)); });
        Check(MenuBarCommand(frame, ID_FILE_CLOSE), "File > Close");
        Settle(10);
    }
    frame->OpenDocument(current.wstring(), true, false);
    zApp()->SetNoUserInteraction(false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the saved copy open", 4000),
               "the saved dictionary opens again"))
        return false;
    return Check(zWriteNativeXMLFile(g_pDoc, Work("reopened.xml").wstring()),
                 "reopened.xml: the native XML export is written");
}

/// Compare and merge on the sample dictionary, which has cross-references and homonyms
/// (ZD_COMPARE_RUN=sample): sample.sh made an other copy with changed entries on both ends of
/// references, a third homonym and a new entry holding a reference. The batch
/// adds every other-only entry and replaces every differing one, File > Save, the file is opened
/// again and compared again; sample.sh then holds the export against the other file in Python.
void RunSample(CFrameWindow* frame)
{
    const fs::path current = Work("current.zddict"), other = Work("other.zddict");
    if (!Check(MakeDictionaryFile(Work("sample-current.xml"), current, Work("current.xml")) &&
                   MakeDictionaryFile(Work("sample-other.xml"), other, Work("other.xml")),
               "the two copies of the sample are written as dictionary files"))
        return;
    std::map<std::string, int> py = PythonCounts(Work("current.xml"), Work("other.xml"));
    if (!Check(py["different"] > 0 && py["other"] == 2 && py["current"] == 0, "Python compared the two copies"))
        return;
    frame->OpenDocument(current.wstring(), true, false);
    zApp()->SetNoUserInteraction(false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the current copy open", 2000),
               "the current copy of the sample is open"))
        return;
    const auto compare = [&](const char* what) {
        AnswerCompareWith(other);
        MenuBarCommand(frame, ID_FILE_COMPARE);
        return WaitCompareWindow(what);
    };
    CDlgCompare* dlg = compare("the compare window");
    if (!Check(dlg != nullptr, "File > Compare opens the compare window"))
        return;
    Check(TitleOf(dlg).find(Stats(py["same"], py["different"], py["current"], py["other"])) != std::string::npos,
          "the title has Python's counts: " + TitleOf(dlg));
    // The rows that are not a same pair, for the log (with both entries after the batch).
    const auto listRows = [](CDlgCompare* d, bool trees) {
        for (const auto& item : d->GetEngine().Items())
            if (zGetCompareClass(*item) != COMPARE_SAME) {
                const zcNode* e = item->pNode ? item->pNode : item->pNodeOther;
                std::fprintf(stderr, "INFO: row %d %s %d (%s)\n", static_cast<int>(zGetCompareClass(*item)),
                             LemmaOf(e).c_str(), static_cast<const zcEntry*>(e)->GetHomNum(),
                             item->pNode && item->pNodeOther ? "pair" : item->pNode ? "current" : "other");
                if (trees && item->pNode && item->pNodeOther)
                    std::fprintf(stderr, "INFO:   %s\nINFO:   %s\n",
                                 zToUTF8(item->pNode->GenerateXML(true, false, true)).c_str(),
                                 zToUTF8(item->pNodeOther->GenerateXML(true, false, true)).c_str());
            }
    };
    listRows(dlg, false);

    // One batch: every other-only entry added, every differing one replaced.
    dlg->GetNotebook()->SetSelection(2);
    Settle(5);
    auto* addAll = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("MERGE_ADDALL"));
    auto* replaceAll = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("MERGE_REPLACEALL_ALWAYS"));
    if (!Check(addAll && replaceAll, "the batch page has its boxes"))
        return;
    if (!addAll->GetValue())
        ClickWindow(addAll, 8);
    ClickWindow(replaceAll, 8);
    Check(WaitUntil([&] { return addAll->GetValue() && replaceAll->GetValue(); }, "both boxes ticked"),
          "MERGE_ADDALL and MERGE_REPLACEALL_ALWAYS ticked by clicks");
    {
        zsMergeAnswers answers;
        ClickCentreNoWait(dlg->FindWindowByName("CompareBatchMerge"));
        SettleUntil([&] { return SummaryCount(answers.texts, "Replaced") >= 0; }, 6000);
        Settle(5);
        Check(SummaryCount(answers.texts, "Added") == py["other"] &&
                  SummaryCount(answers.texts, "Replaced") == py["different"],
              "the summary counts every other-only entry added and every differing one replaced: " +
                  std::to_string(SummaryCount(answers.texts, "Added")) + ", " +
                  std::to_string(SummaryCount(answers.texts, "Replaced")));
    }
    const zcCompareEngine& engine = dlg->GetEngine();
    listRows(dlg, true);
    Check(engine.m_nDifferent == 0 && engine.m_nOnlyInOther == 0 && engine.m_nOnlyInCurrent == 0,
          "afterwards every row is a same pair: " + TitleOf(dlg));
    Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-sample-merged.png"), "screenshot after the batch");
    dlg->Close();
    WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");

    // File > Save, File > Close, the saved file opened again and exported for Python.
    if (!SaveReopenAndExport(frame, current))
        return;

    // Compared again, the reopened dictionary equals the other one.
    dlg = compare("the compare window over the reopened dictionary");
    if (!Check(dlg != nullptr, "File > Compare opens again"))
        return;
    const int rows = py["same"] + py["different"] + py["other"];
    Check(TitleOf(dlg).find(Stats(rows, 0, 0, 0)) != std::string::npos,
          "the reopened dictionary compares the same as the other in every row: " + TitleOf(dlg));
    dlg->Close();
    WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
    Check(true, "the sample run ended");
}

/// Add with several rows selected, on the sample (ZD_COMPARE_RUN=addrows): addrows.sh gave the other
/// copy four new entries (zebra and zinc refer to zorro, zebra also to a sense of zulu) and changed
/// one entry. The rows of zebra, zinc, zulu and the changed pair are selected by clicks and Add is
/// clicked once: four entries come in (a new homonym for the pair), the section window ends on the
/// last one, one message tells of both references to zorro (left unselected); File > Save and the
/// file opened again for addrows.sh's Python.
void RunAddRows(CFrameWindow* frame)
{
    const fs::path current = Work("current.zddict"), other = Work("other.zddict");
    if (!Check(MakeDictionaryFile(Work("addrows-current.xml"), current, Work("current.xml")) &&
                   MakeDictionaryFile(Work("addrows-other.xml"), other, Work("other.xml")),
               "the two copies of the sample are written as dictionary files"))
        return;
    std::string word;
    std::getline(std::ifstream(Work("changed.txt")), word);
    frame->OpenDocument(current.wstring(), true, false);
    zApp()->SetNoUserInteraction(false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the current copy open", 2000),
               "the current copy of the sample is open"))
        return;
    AnswerCompareWith(other);
    MenuBarCommand(frame, ID_FILE_COMPARE);
    CDlgCompare* dlg = WaitCompareWindow();
    if (!Check(dlg != nullptr, "File > Compare opens the compare window"))
        return;
    CSectionWindow* window = SectionWindow(frame);
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    wxListCtrl* list = dlg->GetListCtrl();
    const zcCompareList& rows = dlg->GetList();
    std::vector<long> chosen;
    for (long i = 0; i < rows.GetCount(); ++i) {
        const zsCompareItem* item = rows.RowAt(i);
        const std::string lemma = LemmaOf(item->pNode ? item->pNode : item->pNodeOther);
        if ((!item->pNode && (lemma == "zebra" || lemma == "zinc" || lemma == "zulu")) ||
            (item->pNode && item->pNodeOther && lemma == word))
            chosen.push_back(i);
    }
    if (!Check(chosen.size() == 4, "the rows of zebra, zinc, zulu and " + word + " are listed: " +
                                       std::to_string(chosen.size())))
        return;
    ClickRow(list, chosen[0]);
    for (size_t i = 1; i < chosen.size(); ++i)
        CtrlClickRow(list, chosen[i]);
    if (!Check(rows.SelectedRows().size() == 4, "a click and three Ctrl+clicks select the four rows: " +
                                                     std::to_string(rows.SelectedRows().size())))
        return;
    wxWindow* add = dlg->FindWindowByName("CompareAdd");
    if (!Check(WaitUntil([&] { return add->IsEnabled(); }, "Add enabled"), "Add is enabled for the four rows"))
        return;
    const int entries = section->GetNumEntries();
    {
        zsMergeAnswers answers;
        ClickCentreNoWait(add);
        Check(SettleUntil([&] { return section->GetNumEntries() == entries + 4 && !answers.texts.empty(); }, 2000),
              "one click on Add adds the four entries and tells of the lost references");
        // A second message would follow the first at once.
        Settle(10);
        const std::string told = answers.texts.empty() ? std::string() : answers.texts.front();
        Check(answers.texts.size() == 1 && told.find("zebra: zorro") != std::string::npos &&
                  told.find("zinc: zorro") != std::string::npos,
              "one message names both references to zorro: " + std::to_string(answers.texts.size()) + " shown, " +
                  told);
    }
    zcEntry* selected = window->GetSelectedEntry();
    Check(selected && LemmaOf(selected) == "zulu", "the section window ends on the last entry added, zulu: " +
                                                       (selected ? LemmaOf(selected) : std::string("none")));
    Check(TitleOf(dlg).find(" | Added: 4") != std::string::npos, "the title counts the four: " + TitleOf(dlg));
    Check(LoggedCount("CMP: add of 4 rows: 4 added") == 1, "the log has the one batch of four");
    Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-addrows.png"), "screenshot after the Add");
    dlg->Close();
    WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");
    if (!SaveReopenAndExport(frame, current))
        return;
    Check(true, "the add-rows run ended");
}

/// Merge by same ID with a list-value restriction on the sample (ZD_COMPARE_RUN=restrictlist):
/// restrictlist.sh gave the other copy's "bird" two new senses, a noun and a verb. With "same ID"
/// ticked and only "noun" of Sense::POS ticked on the merge-restrictions page, Merge on the bird
/// row adds the noun sense alone; File > Save, the file opened again and written as native XML
/// for restrictlist.sh's Python.
void RunRestrictList(CFrameWindow* frame)
{
    const fs::path current = Work("current.zddict"), other = Work("other.zddict");
    if (!Check(MakeDictionaryFile(Work("sample-current.xml"), current, Work("current.xml")) &&
                   MakeDictionaryFile(Work("sample-other.xml"), other, Work("other.xml")),
               "the two copies of the sample are written as dictionary files"))
        return;
    frame->OpenDocument(current.wstring(), true, false);
    zApp()->SetNoUserInteraction(false);
    if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the current copy open", 2000),
               "the current copy of the sample is open"))
        return;
    AnswerCompareWith(other);
    MenuBarCommand(frame, ID_FILE_COMPARE);
    CDlgCompare* dlg = WaitCompareWindow("the compare window");
    if (!Check(dlg != nullptr, "File > Compare opens the compare window"))
        return;

    // Settings: merge by same ID.
    dlg->GetNotebook()->SetSelection(1);
    Settle(5);
    auto* sameID = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("MERGE_REPLACE_SAMEID"));
    if (!Check(sameID != nullptr, "the settings page has the same-ID box"))
        return;
    if (!sameID->GetValue())
        ClickWindow(sameID, 8);
    Check(WaitUntil([&] { return sameID->GetValue(); }, "same ID ticked"), "MERGE_REPLACE_SAMEID ticked by a click");

    // Restrictions: Sense::POS chosen by a click, "noun" ticked.
    ShowRestrictionsPage(dlg);
    auto* attributes = dynamic_cast<wxListCtrl*>(dlg->FindWindowByName("CompareRestrictAttributes"));
    auto* values = dynamic_cast<wxCheckListBox*>(dlg->FindWindowByName("CompareRestrictValues"));
    if (!Check(attributes && values && attributes->IsShownOnScreen(), "the restrictions page shows its lists"))
        return;
    long pos = -1;
    for (long i = 0; i < attributes->GetItemCount() && pos < 0; ++i)
        if (attributes->GetItemText(i) == "Sense::POS")
            pos = i;
    if (!Check(pos >= 0, "the list attributes include Sense::POS"))
        return;
    ClickRow(attributes, pos);
    int noun = -1;
    Check(WaitUntil(
              [&] {
                  noun = values->FindString("noun");
                  return noun != wxNOT_FOUND && values->FindString("verb") != wxNOT_FOUND;
              },
              "the part-of-speech values listed"),
          "choosing Sense::POS lists its values");
    if (noun < 0 || !Check(ToggleCheckListRow(values, noun) && values->IsChecked(static_cast<unsigned>(noun)),
                           "\"noun\" ticked by a click"))
        return;
    Check(dlg->GetRestrictPage()->GetRestrictions().size() == 1, "one restriction is set");
    ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-restrict-list.png");

    // Merge on the bird row.
    dlg->GetNotebook()->SetSelection(0);
    Settle(5);
    wxListCtrl* list = dlg->GetListCtrl();
    long row = -1;
    for (long i = 0; i < list->GetItemCount() && row < 0; ++i) {
        const zsCompareItem* item = dlg->GetList().RowAt(i);
        if (item && item->pNode && item->pNodeOther && LemmaOf(item->pNode) == "bird")
            row = i;
    }
    if (!Check(row >= 0, "the bird row is listed"))
        return;
    zsCompareItem* bird = dlg->GetList().RowAt(row);
    const int before = bird->pNode->GetNumChildrenOfElementType(ELEMID_SENSE);
    ClickRow(list, row);
    wxWindow* merge = dlg->FindWindowByName("CompareMerge");
    WaitUntil([&] { return merge->IsEnabled(); }, "Merge enabled");
    ClickCentre(merge);
    Check(WaitUntil([&] { return bird->pNode->GetNumChildrenOfElementType(ELEMID_SENSE) != before; }, "the merged sense"),
          "Merge changes the bird entry");
    Check(bird->pNode->GetNumChildrenOfElementType(ELEMID_SENSE) == before + 1,
          "only the sense with the ticked value comes in: " +
              zToUTF8(bird->pNode->GenerateXML(true, false, true)));
    dlg->Close();
    WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed");

    if (!SaveReopenAndExport(frame, current))
        return;
    Check(true, "the restriction run ended");
}

class CCompareScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Env("ZD_COMPARE_RUN") == "restrictlist") {
            RunRestrictList(frame);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "reportcancel") {
            RunReportCancel(frame);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "cancel") {
            RunCancel(frame);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "users") {
            RunUsers(frame);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "dtd") {
            RunStructureCompare(frame);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "sample") {
            RunSample(frame);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "addrows") {
            RunAddRows(frame);
            return;
        }
        const bool first = Env("ZD_COMPARE_RUN") != "restart";
        const fs::path current = Work("current.zddict"), other = Work("other.zddict");
        if (first) {
            if (!Check(MakeDictionaryFile(Work("eng-nld.xml"), current, Work("current.xml")) &&
                           MakeDictionaryFile(Work("nld-eng-inverted.xml"), other, Work("other.xml")),
                       "the two FreeDict dictionaries are written as dictionary files"))
                return;
        }
        std::map<std::string, int> py = PythonCounts(Work("current.xml"), Work("other.xml"));
        const int pySame = py["same"], pyDiff = py["different"], pyCur = py["current"], pyOther = py["other"];
        std::fprintf(stderr, "INFO: Python: same %d, different %d, current %d, other %d\n", pySame, pyDiff, pyCur,
                     pyOther);
        if (!Check(pySame > 1000 && pyDiff > 1000 && pyOther > 1000, "Python compared the two exports"))
            return;

        frame->OpenDocument(current.wstring(), true, false);
        // Started unattended; the commands from here on ask for real.
        zApp()->SetNoUserInteraction(false);
        if (!Check(WaitUntil([&] { return g_pDoc && SectionWindow(frame); }, "the current dictionary open", 2000),
                   "the current dictionary is open in its section window"))
            return;
        zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
        const int left = section->GetNumEntries();

        // File > Compare from the menu bar; the chooser is answered from outside.
        if (!Check(WaitMenuItemEnabled(frame, ID_FILE_COMPARE, "File > Compare"), "File > Compare is enabled"))
            return;
        AnswerCompareWith(other);
        Check(MenuBarCommand(frame, ID_FILE_COMPARE), "File > Compare is a command of the menu bar");
        CDlgCompare* dlg = WaitCompareWindow();
        if (!Check(dlg != nullptr, "the compare window opened over the main window"))
            return;
        Settle(10);
        wxListCtrl* list = dlg->GetListCtrl();
        const int total = pySame + pyDiff + pyCur + pyOther;
        const std::string lr = " | Left: " + std::to_string(left) + ", Right: ";

        if (Env("ZD_COMPARE_RUN") == "preview") {
            RunPreview(frame, dlg, total, pySame);
            dlg->Close();
            Check(WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed"),
                  "the compare window closes after the reports");
            RunOutputText(frame, other);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "merge") {
            RunMerge(frame, dlg, current);
            return;
        }
        if (Env("ZD_COMPARE_RUN") == "logon") {
            // The first run left the same rows hidden.
            RunLogon(frame, total - pySame);
            return;
        }
        if (!first) {
            auto* box = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("MERGE_SHOW_SAME"));
            Check(box && !box->GetValue(), "after the restart MERGE_SHOW_SAME is still unticked");
            Check(list->GetItemCount() == total - pySame,
                  "and the same rows are not listed: " + std::to_string(list->GetItemCount()));
            Check(TitleOf(dlg).find(Stats(pySame, pyDiff, pyCur, pyOther)) != std::string::npos,
                  "the restarted compare has Python's counts");
            dlg->Close();
            Check(WaitUntil([] { return CompareWindow() == nullptr; }, "the compare window closed"),
                  "the compare window closes");
            return;
        }

        // 1. Counts and rows.
        const std::string title = TitleOf(dlg);
        std::fprintf(stderr, "INFO: title: %s\n", title.c_str());
        Check(title.rfind("Compare and merge - " + Stats(pySame, pyDiff, pyCur, pyOther), 0) == 0,
              "the title's counts are Python's");
        Check(title.find(lr) != std::string::npos, "the title gives the entries of both sections");
        Check(list->GetItemCount() == total, "the list has Python's " + std::to_string(total) + " rows (" +
                                                 std::to_string(list->GetItemCount()) + ")");
        Check(dlg->GetNotebook()->GetPageCount() == 5,
              "the action, settings, batch-merge, merge-restrictions and structure-definition pages");
        Check(dlg->GetIcon().IsOk(), "the window has the compare icon");

        // 2. A click on a differing row; a Ctrl+click on an other-only row.
        const long diffRow = FirstRowOf(dlg, COMPARE_DIFFERENT);
        const long otherRow = FirstRowOf(dlg, COMPARE_ONLYINOTHER);
        if (!Check(diffRow >= 0 && otherRow >= 0, "the list has differing and other-only rows"))
            return;
        zsCompareItem* diffItem = dlg->GetList().RowAt(diffRow);
        zsCompareItem* otherItem = dlg->GetList().RowAt(otherRow);
        ClickRow(list, diffRow);
        CSectionWindow* window = SectionWindow(frame);
        Check(WaitUntil([&] { return window->GetSelectedEntry() == diffItem->pNode; }, "the section window's entry"),
              "a click on a row selects its entry in the section window");
        CtrlClickRow(list, otherRow);
        Check(dlg->GetList().SelectedRows() == std::vector<zsCompareItem*>{diffItem, otherItem},
              "a Ctrl+click adds the other-only row to the selection");
        Check(TitleOf(dlg).find(" | Selected: 2") != std::string::npos, "the title counts the two selected rows");

        // 3. MERGE_SHOW_SAME unticked by a click.
        dlg->GetNotebook()->SetSelection(1);
        Settle(5);
        auto* showSame = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("MERGE_SHOW_SAME"));
        if (!Check(showSame && showSame->GetValue(), "MERGE_SHOW_SAME is ticked at the first start"))
            return;
        ClickWindow(showSame, 8);
        WaitUntil([&] { return !showSame->GetValue(); }, "MERGE_SHOW_SAME unticked");
        Check(WaitUntil([&] { return list->GetItemCount() == total - pySame; }, "the same rows hidden"),
              "unticking MERGE_SHOW_SAME leaves " + std::to_string(total - pySame) + " rows (" +
                  std::to_string(list->GetItemCount()) + ")");
        Check(dlg->GetList().SelectedRows() == std::vector<zsCompareItem*>{diffItem, otherItem} &&
                  list->GetSelectedItemCount() == 2 &&
                  list->GetItemState(dlg->GetList().IndexOf(diffItem), wxLIST_STATE_SELECTED) &&
                  list->GetItemState(dlg->GetList().IndexOf(otherItem), wxLIST_STATE_SELECTED),
              "the two selected rows stay selected");
        Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-settings.png"), "screenshot of the settings page");
        // The properties panel's own columns (a hidden Category, a Value column fitted to its
        // values) are the panel's: the page's other controls are judged.
        int pageFaults = 0;
        for (const std::string& fault : LayoutFaults(dlg->GetNotebook()->GetPage(1)))
            if (fault.find("(id 19199)") == std::string::npos) {
                std::fprintf(stderr, "LAYOUT: the settings page: %s\n", fault.c_str());
                ++pageFaults;
            }
        Check(pageFaults == 0, "the settings page's controls fit");

        // 4. Ctrl+A.
        dlg->GetNotebook()->SetSelection(0);
        Settle(5);
        ClickRow(list, dlg->GetList().IndexOf(diffItem));
        zcEntry* before = window->GetSelectedEntry();
        list->SetFocus();
        Key('A', wxMOD_CONTROL);
        Check(WaitUntil([&] { return list->GetSelectedItemCount() == list->GetItemCount(); }, "every row selected"),
              "Ctrl+A selects every row (" + std::to_string(list->GetSelectedItemCount()) + ")");
        Check(static_cast<int>(dlg->GetList().SelectedRows().size()) == list->GetItemCount(),
              "and the window's selection holds them all");
        Settle(5);
        Check(window->GetSelectedEntry() == before, "the section window keeps its entry during Ctrl+A");
        Check(ShotOfDisplay(dlg, wxString(Env("ZD_SHOTS")), "compare-actions.png"), "screenshot of the action page");
        Check(ReportLayout(dlg->GetNotebook()->GetPage(0), "the action page"), "the action page's controls fit");

        // 5. Deletions in the section window.
        const int rows = list->GetItemCount();
        {
            DialogDriver yes([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_YES)); });
            MenuCommand(frame, ID_ENTRY_DELETE);
            Settle(5);
        }
        Check(zGetCompareClass(*diffItem) == COMPARE_ONLYINOTHER && !diffItem->pNode,
              "deleting a differing row's entry turns its row into an other-only row");
        Check(list->GetItemCount() == rows, "the row stays in the list");
        Check(TitleOf(dlg).find(Stats(pySame, pyDiff - 1, pyCur, pyOther + 1)) != std::string::npos,
              "and the title's counts follow: " + TitleOf(dlg));
        const long curRow = FirstRowOf(dlg, COMPARE_ONLYINCURRENT);
        if (Check(curRow >= 0, "a current-only row")) {
            zsCompareItem* curItem = dlg->GetList().RowAt(curRow);
            ClickRow(list, curRow);
            WaitUntil([&] { return window->GetSelectedEntry() == curItem->pNode; }, "the current-only entry selected");
            {
                DialogDriver yes([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_YES)); });
                MenuCommand(frame, ID_ENTRY_DELETE);
                Settle(5);
            }
            Check(list->GetItemCount() == rows - 1 && dlg->GetList().IndexOf(curItem) == -1,
                  "deleting a current-only row's entry removes the row");
            Check(dlg->GetList().SelectedRows().empty(), "and no selection names it");
            Check(TitleOf(dlg).find(Stats(pySame, pyDiff - 1, pyCur - 1, pyOther + 1)) != std::string::npos,
                  "the title follows: " + TitleOf(dlg));
        }

        // 6. CompareNodeIDs edited twice in the properties page.
        dlg->GetNotebook()->SetSelection(1);
        Settle(5);
        for (int edit = 0; edit < 2; ++edit) {
            const int compares = ComparesLogged();
            bool edited = false;
            DialogDriver toggle([&edited](wxDialog* d) {
                PressKey(d, ' ');
                PressKey(d, WXK_RETURN);
                edited = true;
            });
            ActivateProperty(dlg->GetPropertiesPanel(), "CompareNodeIDs");
            SettleUntil([&] { return edited && ComparesLogged() > compares; }, 600);
            Check(ComparesLogged() == compares + 1, edit == 0 ? "editing CompareNodeIDs compares again at once"
                                                              : "editing it back compares again");
            Check(dlg->GetSettings().m_Tree.bCompareNodeIDs == (edit == 0), "the option follows the edit");
        }
        zWriteNativeXMLFile(g_pDoc, Work("current-now.xml").wstring());
        py = PythonCounts(Work("current-now.xml"), Work("other.xml"));
        Check(TitleOf(dlg).find(Stats(py["same"], py["different"], py["current"], py["other"])) != std::string::npos,
              "the new compare has Python's counts over the document as it is now: " + TitleOf(dlg));

        // 7. The section choice: the other document's second section enables Apply, its first
        // (the compared pair) disables it; Apply compares the new pair.
        auto* others = dynamic_cast<wxListCtrl*>(dlg->FindWindowByName("CompareSectionsOther"));
        auto* apply = dynamic_cast<wxButton*>(dlg->FindWindowByName("CompareApply"));
        if (Check(others && apply && others->IsEnabled() && others->GetItemCount() == 2 && !apply->IsEnabled(),
                  "both documents' two sections are listed, Apply off")) {
            ClickRow(others, 1);
            Check(WaitUntil([&] { return apply->IsEnabled(); }, "Apply enabled"), "choosing section 2 enables Apply");
            ClickRow(others, 0);
            Check(WaitUntil([&] { return !apply->IsEnabled(); }, "Apply disabled"),
                  "choosing the compared section again disables it");
            ClickRow(others, 1);
            WaitUntil([&] { return apply->IsEnabled(); }, "Apply enabled");
            ClickCentre(apply);
            py = PythonCounts(Work("current-now.xml"), Work("other.xml"), 0, 1);
            Check(WaitUntil([&] { return dlg->GetEngine().GetOtherSection() == 1; }, "the new pair compared"),
                  "Apply compares the chosen pair");
            Check(TitleOf(dlg).find(Stats(py["same"], py["different"], py["current"], py["other"])) !=
                          std::string::npos &&
                      TitleOf(dlg).find("Selected") == std::string::npos && !apply->IsEnabled(),
                  "with Python's counts of the new pair and no selection: " + TitleOf(dlg));
        }

        // 8. File > Close with the window open (the changes are not saved).
        {
            DialogDriver no([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_NO)); });
            Check(MenuBarCommand(frame, ID_FILE_CLOSE), "File > Close");
            Settle(10);
        }
        Check(CompareWindow() == nullptr && !g_pDoc, "File > Close closed the compare window and the document");
        Settle(10);
        Check(frame->IsShown(), "the editor goes on after the close");
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CCompareScenarioApp)
