// Tools > "Auto-sort elements" in the real editor on a copy of the sample, its dialog typed and
// its questions answered. Two runs chosen by ZD_NODESORT_RUN:
// - "sort": a dry run with tagging (Sense by the query "TE") reports the entries it would change,
//   tags them and changes nothing; the real run sorts every entry's senses in the current section,
//   loses no sense, leaves the other section alone; File > Save; the senses of every entry go to
//   the file named by ZD_NODESORT_STATE;
// - "reopen": the saved file opened again holds exactly those senses.
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Shared/dialogs/textinput.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/filter/autosort.h"
#include "quendle/model/query.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace
{
using namespace zdgui;

std::string U(const wxString& s) { return std::string(s.utf8_str()); }
// An unset variable comes back as an empty string. The null that getenv gives for it must not
// reach the std::string constructor.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Walks the menu ids upward from ID_TOOLS_PLUGIN_FIRST and stops at the first id without an item,
// so a tool is found only while the ids before it are all in use. The caption is matched against
// the end of the label. The result is -1 for a null bar or a caption that is not there.
int ToolItem(wxMenuBar* bar, const wxString& caption)
{
    for (int id = ID_TOOLS_PLUGIN_FIRST; bar && bar->FindItem(id); ++id)
        if (bar->FindItem(id)->GetItemLabelText().EndsWith(caption))
            return id;
    return -1;
}

// Depth-first search below `parent`, which must not be null. The label is compared by its
// beginning, so callers can pass just the first words of a long one.
wxCheckBox* FindCheckBox(wxWindow* parent, const wxString& start)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* box = wxDynamicCast(child, wxCheckBox); box && box->GetLabel().StartsWith(start))
            return box;
        if (wxCheckBox* inner = FindCheckBox(child, start))
            return inner;
    }
    return nullptr;
}

// The senses of an entry as their TE texts, in order.
std::vector<std::wstring> Senses(zcEntry* e)
{
    // Only direct children of the entry are looked at; a sense nested deeper is not listed.
    std::vector<std::wstring> out;
    for (zcNode* s : e->GetChildren())
        if (s->GetElementTypeID() == ELEMID_SENSE)
            out.push_back(zQuery(s, L"TE"));
    return out;
}

// One entry as tab-separated fields: id, headword, then the senses in order. Swapping two senses
// therefore changes the string, and the id keeps entries with the same headword apart.
std::string Line(zcEntry* e)
{
    std::string line = std::to_string(e->GetID()) + "\t" + zToUTF8(e->GetLemmaSignL());
    for (const std::wstring& te : Senses(e))
        line += "\t" + zToUTF8(te);
    return line;
}

// Lists the entries section by section in their stored order, so comparing two states also notices
// an entry that moved, appeared or vanished. A missing document or dictionary gives an empty list.
std::vector<std::string> State(zcDocument* doc)
{
    std::vector<std::string> lines;
    zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
    for (int s = 0; d && s < d->GetNumLanguages(); ++s)
        for (int i = 0; i < d->GetLanguage(s)->GetNumEntries(); ++i)
            lines.push_back(Line(d->GetLanguage(s)->GetEntry(i)));
    return lines;
}

// The dialog typed: Sense, no attribute, the query TE; the dry-run and tag boxes set to `dry`.
std::vector<CStepDriver::Step> DialogSteps(bool dry)
{
    // The dialog is looked up afresh in each step, because it does not exist yet when the steps
    // are built.
    auto dialog = [] { return dynamic_cast<wxDialog*>(TopModalDialog()); };
    std::vector<CStepDriver::Step> steps;
    // A step returns true once its goal is reached and false while it is not, so each is written
    // to be run again without harm.
    steps.push_back([dialog] {
        wxDialog* d = dialog();
        return d && d->IsShownOnScreen() && d->GetTitle() == "Auto-sort elements";
    });
    const std::pair<int, std::string> rows[] = {{0, "Sense"}, {1, ""}, {2, "TE"}};
    // The row and text are copied into the step, since `rows` is gone by the time the steps run.
    for (const auto& [row, text] : rows)
        steps.push_back([dialog, row = row, text = text] {
            wxDialog* d = dialog();
            auto* ctrl = d ? dynamic_cast<wxTextCtrl*>(d->FindWindow(kTextInputFirstFieldId + row)) : nullptr;
            if (!ctrl)
                return false;
            if (U(ctrl->GetValue()) != text) {
                // An empty target is reached by deleting: the click puts the focus in the field,
                // then Ctrl+A and Backspace clear it.
                if (text.empty()) {
                    FocusByClick(ctrl, wxPoint(5, ctrl->GetSize().y / 2));
                    Key('A', wxMOD_CONTROL);
                    Key(WXK_BACK);
                } else {
                    TypeOver(ctrl, text);
                }
            }
            return U(ctrl->GetValue()) == text;
        });
    for (const char* label : {"Dry run only?", "Optionally tag"})
        steps.push_back([dialog, label, dry] {
            wxDialog* d = dialog();
            wxCheckBox* box = d ? FindCheckBox(d, label) : nullptr;
            if (!box)
                return false;
            // A click toggles the box, so it is made only when the value differs. With `dry` false
            // and the box ticked, one click clears it, and a repeat of the step leaves it alone.
            if (box->GetValue() != dry)
                ClickCentre(box);
            return box->GetValue() == dry;
        });
    // Clicking OK does not finish this step. It is done when the dialog is no longer on top, which
    // includes another modal dialog with a different title having taken its place.
    steps.push_back([dialog] {
        wxDialog* d = dialog();
        if (!d || d->GetTitle() != "Auto-sort elements")
            return true;
        ClickCentre(d->FindWindow(wxID_OK));
        return false;
    });
    return steps;
}

class CNodeSortApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        zcDocument* doc = zApp()->GetCurrentDoc();
        // Exactly two sections are needed: below, the one that is not current serves as the
        // untouched control.
        Check(doc && doc->GetDictionary() && doc->GetDictionary()->GetNumLanguages() == 2, "the sample is open");
        if (!doc || !doc->GetDictionary() || doc->GetDictionary()->GetNumLanguages() != 2)
            return;
        if (Env("ZD_NODESORT_RUN") == "reopen") {
            std::ifstream in(Env("ZD_NODESORT_STATE"));
            std::vector<std::string> saved;
            for (std::string line; std::getline(in, line);)
                saved.push_back(line);
            const std::vector<std::string> now = State(doc);
            // The test for an empty list keeps a missing state file from matching a document
            // without entries.
            Check(!saved.empty() && saved == now,
                  "the reopened file holds the sorted senses (" + std::to_string(saved.size()) + " entries)");
            return;
        }
        zcLanguage* current = static_cast<zcLanguage*>(frame->GetCurrentLanguage());
        zcLanguage* other = doc->GetDictionary()->GetLanguage(0) == current ? doc->GetDictionary()->GetLanguage(1)
                                                                            : doc->GetDictionary()->GetLanguage(0);
        const std::vector<std::string> before = State(doc);
        std::vector<std::vector<std::wstring>> otherBefore;
        for (int i = 0; i < other->GetNumEntries(); ++i)
            otherBefore.push_back(Senses(other->GetEntry(i)));
        // This entry is the witness that the tool has work to do; without one, a run that sorts
        // nothing could pass. The order tested here is plain string comparison, not the section's
        // sort.
        zcEntry* unsorted = nullptr;
        for (int i = 0; i < current->GetNumEntries() && !unsorted; ++i)
            if (std::vector<std::wstring> s = Senses(current->GetEntry(i)); !std::is_sorted(s.begin(), s.end()))
                unsorted = current->GetEntry(i);
        Check(unsorted != nullptr, "the current section has an entry whose senses are out of order");
        if (!unsorted)
            return;
        const std::vector<std::wstring> unsortedBefore = Senses(unsorted);

        zApp()->SetNoUserInteraction(false);
        // Answers the message boxes with Yes and collects their texts, which the checks below
        // read.
        CMessageHook hook;
        hook.m_nAnswer = wxID_YES;
        hook.Register();
        const int tool = ToolItem(frame->GetMenuBar(), "Auto-sort elements");
        Check(tool >= 0, "Tools lists Auto-sort elements");

        // The dry run tags and reports, and changes nothing.
        Drive(frame, tool, DialogSteps(true));
        const auto report = std::find_if(hook.m_aMessages.begin(), hook.m_aMessages.end(),
                                         [](const wxString& m) { return m.StartsWith("Dry run: "); });
        Check(report != hook.m_aMessages.end() && report->Contains("Entries: ") &&
                  report->Contains(wxString(unsorted->GetLemmaSignL())),
              "the dry run names the entries it would change");
        Check(State(doc) == before && !doc->IsDirty(), "the dry run changed nothing");
        // The tag is asked of the section's window, not of the entry.
        auto* window = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(current));
        Check(window && window->IsTagged(unsorted), "the dry run tagged the entries it would change");

        // The real run.
        hook.m_aMessages.clear();
        Drive(frame, tool, DialogSteps(false));
        Check(hook.m_aMessages.size() >= 2 && hook.m_aMessages[1].Contains("Allow this tool to make changes"),
              "two questions asked, the second listing the entries");
        // In order by the section's own sort: no two neighbouring senses the wrong way round.
        zcNodeCmpQuery byTE;
        byTE.Init(L"TE", current->GetSectionSort());
        bool inOrder = true, kept = true;
        for (int i = 0; i < current->GetNumEntries(); ++i) {
            std::vector<zcNode*> senses;
            for (zcNode* n : current->GetEntry(i)->GetChildren())
                if (n->GetElementTypeID() == ELEMID_SENSE)
                    senses.push_back(n);
            // Comparing neighbours is enough for the whole list. Equal senses pass, and an entry
            // with fewer than two has nothing to compare.
            for (size_t k = 1; k < senses.size(); ++k)
                inOrder = inOrder && byTE.Compare(senses[k - 1], senses[k]) <= 0;
        }
        // The witness must also have moved, or senses already in order by the section's sort would
        // count as a success.
        inOrder = inOrder && Senses(unsorted) != unsortedBefore;
        // No sense lost or made: the same texts per entry, only their order changed.
        const std::vector<std::string> after = State(doc);
        kept = after.size() == before.size();
        // Entries are paired by position and their fields sorted before comparing. For example,
        // "7, bank, shore, money" and "7, bank, money, shore" both become "7, bank, money, shore".
        // Duplicates count, so losing one of two equal senses is noticed.
        for (size_t i = 0; kept && i < before.size(); ++i) {
            std::vector<std::string> a, b;
            std::istringstream sa(after[i]), sb(before[i]);
            for (std::string f; std::getline(sa, f, '\t');)
                a.push_back(f);
            for (std::string f; std::getline(sb, f, '\t');)
                b.push_back(f);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            kept = a == b;
        }
        Check(inOrder, "every entry of the current section has its senses in order");
        Check(kept, "no sense was lost or added");
        std::vector<std::vector<std::wstring>> otherAfter;
        for (int i = 0; i < other->GetNumEntries(); ++i)
            otherAfter.push_back(Senses(other->GetEntry(i)));
        Check(otherAfter == otherBefore, "the other section is untouched");
        Check(unsorted->HasChanged() && doc->IsDirty(), "the sorted entry is marked changed and the document dirty");
        ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_NODESORT_SHOTS")), "nodesort-after.png");

        Check(frame->Save(), "File > Save");
        Check(!doc->IsDirty(), "File > Save leaves the document clean");
        // Written from the document in memory after the save; the "reopen" run compares it with
        // what the saved file holds, so it has to come after this one.
        std::ofstream state(Env("ZD_NODESORT_STATE"));
        for (const std::string& line : State(doc))
            state << line << "\n";
        hook.Unregister();
    }
    // A failed check decides the exit status; the event loop's own status is passed on only when
    // ReportFailures returns zero.
    int ExitStatus(int loopStatus) override
    {
        const int status = ReportFailures();
        return status ? status : loopStatus;
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CNodeSortApp)
