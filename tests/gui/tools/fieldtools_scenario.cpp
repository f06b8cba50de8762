// The batch field tools through the Tools menu of the real editor, every dialog answered by
// clicks and keys. Two runs on one copy of the sample, chosen by ZD_FIELDTOOLS_RUN:
// - "copy": Tools > "Split field" with a missing element, then every TE split at its blanks;
//   Tools > "Copy field" with the rows
//   typed (Lemma/Etymology from the first TE's first word) and "current section only" unticked,
//   the progress dialog seen and its Cancel clicked part-way (the entries done keep their values,
//   the others none, the closing message says how far it got), a second run that finishes the
//   rest, a third with "Append" ticked that adds the word once more; Tools > "[Advanced] Convert attribute to PCDATA [beta]" answered No, then Yes;
//   File > Save; the expected values go to the file named by ZD_FIELDTOOLS_STATE;
// - "reopen": the saved file opened again holds exactly those values.
// In both runs the F1 panel of the first section window is read for entries it shows; in the
// first the entry it shows during the runs must show its new value without being selected again.
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <wx/defs.h>
#include <string>

#include "Shared/dialogs/textinput.h"
#include "Shared/messages/messagebox_ui.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/query.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

// Converts to UTF-8 bytes, the form in which the checks compare text and write it to the state
// file and to stderr.
std::string U(const wxString& s) { return std::string(s.utf8_str()); }
std::string Env(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // an unset variable reads as an empty string.
    const char* v = std::getenv(name);
    return v ? v : "";
}

// While a run changes entries: counts them, and once `cancelAfter` are changed finds the shown
// progress dialog, takes its picture and clicks its Cancel.
struct zsRunWatch
{
    // Counts change events, not distinct entries: an entry that raises two events is counted
    // twice.
    int changes = 0;
    // A negative value means the run is watched but its Cancel is left alone.
    int cancelAfter = -1;
    bool progressSeen = false;
    bool cancelClicked = false;
    // Static so that it can be registered as a plain function; the watch object comes back through
    // `owner`, so it must stay alive until the handler is removed.
    static void OnEntryChanged(zcEvent*, void* owner, void*, void*)
    {
        auto* self = static_cast<zsRunWatch*>(owner);
        ++self->changes;
        // The tool owns its progress dialog and the test holds no pointer to it, so each change
        // event searches the top-level windows for one by type.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxGenericProgressDialog*>(w); d && d->IsShown()) {
                // The picture is taken at the first event that finds the dialog on screen; later
                // events skip it.
                if (!self->progressSeen)
                    ShotOfDisplay(d, wxString::FromUTF8(Env("ZD_FIELDTOOLS_SHOTS")), "copyfield-progress.png");
                self->progressSeen = true;
                // Compared with >= and not ==, because the dialog may not be on screen at exactly
                // the tenth change; the click then comes at the next event that finds it.
                if (self->cancelAfter >= 0 && !self->cancelClicked && self->changes >= self->cancelAfter)
                    if (wxWindow* cancel = d->FindWindow(wxID_CANCEL)) {
                        // Set before the click, so that a change event arriving while the click is
                        // being handled cannot click a second time.
                        self->cancelClicked = true;
                        ClickCentre(cancel);
                    }
            }
    }
};

// Walks the command ids upward from the first tool id and stops at the first id without a menu
// item, so the tools must have consecutive ids. Gives -1 for a missing caption or a null menu bar.
int ToolItem(wxMenuBar* bar, const wxString& caption)
{
    // The first ten items carry a number ("1. " ... "0. "), the later ones none.
    for (int id = ID_TOOLS_PLUGIN_FIRST; bar && bar->FindItem(id); ++id) {
        const wxString label = bar->FindItem(id)->GetItemLabelText();
        // The ". " belongs to the match: "3. Copy field" is found for "Copy field", while a longer
        // caption that merely ends in the same words is not.
        if (label == caption || label.EndsWith(". " + caption))
            return id;
    }
    return -1;
}

// Lists the entries section by section in document order; a missing document or dictionary gives
// an empty list. The pointers still belong to the document.
std::vector<zcEntry*> AllEntries(zcDocument* doc)
{
    std::vector<zcEntry*> out;
    zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
    for (int s = 0; d && s < d->GetNumLanguages(); ++s)
        for (int i = 0; i < d->GetLanguage(s)->GetNumEntries(); ++i)
            out.push_back(d->GetLanguage(s)->GetEntry(i));
    return out;
}

// The first word of the entry's first TE: what the run is asked to copy.
std::wstring FirstWord(zcEntry* e)
{
    // Must agree with the pattern ^(\S+) that the dialog steps type: "big house" gives "big", and
    // a text that is empty or starts with a blank gives an empty string, just as the pattern finds
    // no match there.
    const std::wstring te = zQuery(e, L"Sense/TE");
    size_t end = 0;
    while (end < te.size() && !std::iswspace(te[end]))
        ++end;
    return te.substr(0, end);
}

// Names an entry in the state file, where pointers mean nothing to the next run. It starts with
// the numeric id, so it cannot be confused with the "X " keys of the example lines.
std::string EntryKey(zcEntry* e)
{
    return std::to_string(e->GetID()) + " " + zToUTF8(e->GetLemmaSignL());
}

// Null when the document, its DTD, the Lemma element or the attribute is missing; both runs test
// for that before they go on.
zcAttribute* Etymology(zcDocument* doc)
{
    zcElement* lemma = doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(L"Lemma") : nullptr;
    return lemma ? lemma->FindAttributeByName(L"Etymology") : nullptr;
}

// Depth-first search through nested panels. Comparing just the start of the label lets the callers
// leave out the rest of a long caption.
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

// The attribute panel (F1) of the first section window, shown.
CAttributes1* ShownF1(CSection* s)
{
    if (!s)
        return nullptr;
    // The panel must be the current tab before it is read, so the tab is switched first and the
    // pending events are then allowed to finish.
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle();
    return dynamic_cast<CAttributes1*>(s->GetTabPage(0));
}

// What the F1 panel shows in the entry's Etymology field; "(no row)" when it has none. With
// `select` the entry is selected in its section window first.
std::string F1Etymology(CSection* s, zcEntry* e, zcAttribute* etym, bool select)
{
    // Without `select` the selection stays as it is, which is how the caller proves that the panel
    // refreshed by itself and not because the entry was selected anew.
    if (select && s) {
        s->SetSelectedEntry(e, true);
        Settle();
    }
    CAttributes1* f1 = ShownF1(s);
    const int row = f1 && etym ? f1->FindRow(e, zeF1RowKind::Text, etym->GetID()) : -1;
    auto* field = row >= 0 ? dynamic_cast<wxTextCtrl*>(f1->GetRowControl(static_cast<size_t>(row))) : nullptr;
    // The fallback text keeps a missing row apart from an empty field, so a check for an empty
    // string fails when there is no field at all.
    return field ? U(field->GetValue()) : std::string("(no row)");
}

// Entries of the section the first section window shows.
std::vector<zcEntry*> ShownSectionEntries(CSection* s)
{
    std::vector<zcEntry*> out;
    zcDictionary* d = s && s->GetDocument() ? s->GetDocument()->GetDictionary() : nullptr;
    // The window's section index is checked against the dictionary before use; an index out of
    // range gives an empty list.
    if (!d || s->GetSectionIndex() < 0 || s->GetSectionIndex() >= d->GetNumLanguages())
        return out;
    zcLanguage* lang = d->GetLanguage(s->GetSectionIndex());
    for (int i = 0; i < lang->GetNumEntries(); ++i)
        out.push_back(lang->GetEntry(i));
    return out;
}

// The dialog's steps: the rows typed, "current section only" unticked, OK.
std::vector<CStepDriver::Step> CopyFieldDialogSteps(bool* boxUnticked, bool append = false)
{
    // The steps run after this function has returned, so they hold the lookups by value and search
    // for the dialog afresh each time. `boxUnticked` must point to a variable that outlives the
    // drive.
    auto dialog = [] { return dynamic_cast<wxDialog*>(TopModalDialog()); };
    auto field = [dialog](int row) -> wxWindow* {
        wxDialog* d = dialog();
        return d ? d->FindWindow(kTextInputFirstFieldId + row) : nullptr;
    };
    std::vector<CStepDriver::Step> steps;
    // Nothing is typed until the dialog with the expected title is really on screen.
    steps.push_back([dialog] {
        wxDialog* d = dialog();
        return d && d->IsShownOnScreen() && d->GetTitle() == "Copy field";
    });
    // The numbers are field positions counted from kTextInputFirstFieldId. Rows 3 and 4 are not
    // touched and keep what the dialog put there.
    const std::pair<int, std::string> rows[] = {{0, "Lemma"}, {1, "Etymology"}, {2, "Sense/TE"}, {5, "^(\\S+)"}};
    // `row` and `text` are copied into named captures, since C++17 does not let a lambda capture
    // structured bindings directly, and the loop variables are gone when the step runs.
    for (const auto& [row, text] : rows)
        steps.push_back([field, row = row, text = text] {
            auto* ctrl = dynamic_cast<wxTextCtrl*>(field(row));
            if (!ctrl)
                return false;
            // A field that already holds the wanted text, as in a repeated run with stored
            // settings, is not typed into again.
            if (U(ctrl->GetValue()) != text)
                TypeOver(ctrl, text);
            // The step succeeds on what the field really holds, so lost or altered keystrokes do
            // not pass unnoticed.
            return U(ctrl->GetValue()) == text;
        });
    steps.push_back([dialog, boxUnticked] {
        wxDialog* d = dialog();
        wxCheckBox* box = d ? FindCheckBox(d, "If document has multiple 'sections'") : nullptr;
        if (!box)
            return false;
        // A click toggles the box, so it is given only when the box is ticked; clicking on each
        // attempt would flip it back and forth.
        if (box->GetValue())
            ClickCentre(box);
        *boxUnticked = !box->GetValue();
        return *boxUnticked;
    });
    // "Append" clicked into the state the run asks for.
    steps.push_back([dialog, append] {
        wxDialog* d = dialog();
        wxCheckBox* box = d ? FindCheckBox(d, "If the target attribute has a value, append") : nullptr;
        if (!box)
            return false;
        // Works in both directions: it ticks the box for the append run and clears a tick left in
        // the dialog for the others.
        if (box->GetValue() != append)
            ClickCentre(box);
        return box->GetValue() == append;
    });
    // The click on OK returns false, and the step succeeds at a later call, once the top dialog is
    // gone or has another title. A click that does not close the dialog is thus repeated.
    steps.push_back([dialog] {
        wxDialog* d = dialog();
        if (!d || d->GetTitle() != "Copy field")
            return true;
        ShotOfDisplay(d, wxString::FromUTF8(Env("ZD_FIELDTOOLS_SHOTS")), "copyfield-dialog.png");
        ClickCentre(d->FindWindow(wxID_OK));
        return false;
    });
    return steps;
}

// The stages build on one another in the same document: the split settles the TEs, the expected
// values are taken from those TEs, the copy runs are measured against them, and the save comes
// last so that the reopen run sees all of it.
void RunCopy(CFrameWindow* frame)
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    zcAttribute* etym = Etymology(doc);
    Check(doc && etym, "the sample is open and its entries have an Etymology attribute");
    if (!doc || !etym)
        return;
    // The tools have to show their real dialogs and questions here, so the mode without user
    // interaction is switched off before the first one starts.
    zApp()->SetNoUserInteraction(false);
    // Collects the texts of the message boxes. The list is cleared before each tool run, so its
    // last element belongs to the run just driven and not to an earlier one.
    CMessageHook hook;
    hook.Register();
    wxMenuBar* bar = frame->GetMenuBar();

    // Split field: a missing element is reported, then every TE is split at its blanks.
    const int split = ToolItem(bar, "Split field");
    Check(split >= 0, "Tools has a \"Split field\" row");
    // Takes the rows as a parameter so that the same steps serve the run with the missing element
    // and the real split.
    auto splitSteps = [](std::vector<std::pair<int, std::string>> rows) {
        std::vector<CStepDriver::Step> steps;
        steps.push_back([] {
            wxDialog* d = TopModalDialog();
            return d && d->IsShownOnScreen() && d->GetTitle() == "Split field";
        });
        for (const auto& [row, text] : rows)
            steps.push_back([row = row, text = text] {
                wxDialog* d = TopModalDialog();
                auto* ctrl = d ? dynamic_cast<wxTextCtrl*>(d->FindWindow(kTextInputFirstFieldId + row)) : nullptr;
                if (!ctrl)
                    return false;
                if (U(ctrl->GetValue()) != text) {
                    // There is no text to type over the old one with, so an empty value is reached
                    // by clicking into the field, selecting everything and deleting it.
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
        steps.push_back([] {
            wxDialog* d = TopModalDialog();
            if (!d || d->GetTitle() != "Split field")
                return true;
            ClickCentre(d->FindWindow(wxID_OK));
            return false;
        });
        return steps;
    };
    // Queries the document at each call, so calling it before and after the split gives two
    // independent lists to compare.
    auto teTexts = [&] {
        std::vector<std::wstring> all;
        for (zcEntry* e : AllEntries(doc))
            for (const std::wstring& t : zQueryAll(e, L"Sense/TE"))
                all.push_back(t);
        return all;
    };
    if (split >= 0) {
        hook.m_aMessages.clear();
        Drive(frame, split, splitSteps({{0, "Nothing"}}));
        SettleUntil([&] { return !hook.m_aMessages.empty(); }, 200);
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("Element not found"),
              "Split field with a missing element says \"Element not found\"");
        // Counts the words before the split, as each should become a TE of its own: the TEs "big
        // house" and "cat" hold three words, so three TEs are expected afterwards.
        size_t words = 0;
        for (const std::wstring& t : teTexts()) {
            std::wistringstream in(t);
            for (std::wstring w; in >> w;)
                ++words;
        }
        hook.m_aMessages.clear();
        // Row 1 is emptied on purpose, whatever it held before, and row 2 gets a single blank as
        // the separator.
        Drive(frame, split, splitSteps({{0, "TE"}, {1, ""}, {2, " "}}));
        SettleUntil([&] { return !hook.m_aMessages.empty(); }, 200);
        const wxString done = hook.m_aMessages.empty() ? wxString("(none)") : hook.m_aMessages.back();
        const std::vector<std::wstring> after = teTexts();
        int withBlank = 0;
        for (const std::wstring& t : after)
            withBlank += t.find(L' ') != std::wstring::npos;
        // Both conditions are needed: the count shows that no word was lost or doubled, the blank
        // test that no TE was left whole.
        Check(done.Contains("Split field:") && after.size() == words && withBlank == 0,
              "every TE was split at its blanks: " + std::to_string(after.size()) + " TEs for " +
                  std::to_string(words) + " words, " + std::to_string(withBlank) + " still with a blank; " + U(done));
    }

    // The expected values, from the entries as they are before the run.
    std::map<zcEntry*, std::wstring> expected;
    int toFill = 0;
    for (zcEntry* e : AllEntries(doc)) {
        // An entry that already has a value is expected to keep it, since the first two runs do
        // not append. One with an empty Etymology and the first TE "big" is expected to hold
        // "big"; one without a first word stays empty.
        std::wstring value = e->GetAttributeDisplayAsString(etym);
        if (value.empty() && !FirstWord(e).empty()) {
            value = FirstWord(e);
            ++toFill;
        }
        expected[e] = value;
    }
    // Must be well above the ten changes after which the first run is cancelled, or there would be
    // nothing left undone to check.
    Check(toFill > 20, "the sample has entries to fill: " + std::to_string(toFill));

    const int copy = ToolItem(bar, "Copy field");
    Check(copy >= 0, "Tools has a \"Copy field\" row");
    if (copy < 0)
        return;

    // The entry shown in F1 while the tool runs: one it fills, its field empty before.
    CSection* section = Section(0);
    zcEntry* watched = nullptr;
    // The loop does not stop at the first hit, so the last fitting entry of the section is the one
    // watched.
    for (zcEntry* e : ShownSectionEntries(section))
        if (e->GetAttributeDisplayAsString(etym).empty() && !FirstWord(e).empty())
            watched = e;
    Check(watched != nullptr, "the first section window's section has an entry to fill");
    // This selects the watched entry. No other entry is selected before the panel is read again
    // after the append run, and that later check depends on it.
    if (watched)
        Check(F1Etymology(section, watched, etym, true).empty(),
              "before the run the F1 panel shows the watched entry's Etymology field empty");

    // First run: Cancel clicked in the progress dialog after ten changes.
    zsRunWatch watch;
    watch.cancelAfter = 10;
    // Attached for the first run alone. It is removed once the closing message has arrived, so the
    // later runs can go through without being cancelled.
    Evt_EntryChanged.AddHandler(&watch, &zsRunWatch::OnEntryChanged);
    bool unticked = false;
    hook.m_aMessages.clear();
    Drive(frame, copy, CopyFieldDialogSteps(&unticked));
    SettleUntil([&] { return !hook.m_aMessages.empty(); }, 200);
    Evt_EntryChanged.RemoveHandler(&watch, &zsRunWatch::OnEntryChanged);
    Check(unticked, "the current-section box was unticked by a click");
    Check(watch.progressSeen, "the progress dialog showed while the run changed entries");
    Check(watch.cancelClicked, "its Cancel was clicked");
    const wxString report = hook.m_aMessages.empty() ? wxString("(none)") : hook.m_aMessages.back();
    Check(report.Contains("Copy field: cancelled after"), "the closing message says how far it got: " + U(report));
    int filled = 0, wrong = 0;
    for (const auto& [e, value] : expected) {
        const std::wstring now = e->GetAttributeDisplayAsString(etym);
        // A filled entry must hold its first word and be marked as changed. One that is still
        // empty counts neither as filled nor as wrong, since the cancelled run may not have
        // reached it; any other value than the expected one is wrong.
        if (now == value && !now.empty() && now == FirstWord(e) && e->HasChanged())
            ++filled;
        else if (now != value && !now.empty())
            ++wrong;
    }
    // The lower bound matches the ten changes before the click. The upper bound shows that Cancel
    // really stopped the run, because an ignored click would fill all of them.
    Check(filled >= 10 && filled < toFill && wrong == 0,
          "the entries done keep their values, the rest are untouched: " + std::to_string(filled) + " of " +
              std::to_string(toFill) + ", " + std::to_string(wrong) + " wrong");
    Check(doc->IsDirty(), "the document is changed");

    // Second run with the same settings (now stored): it finishes the rest.
    hook.m_aMessages.clear();
    bool again = false;
    Drive(frame, copy, CopyFieldDialogSteps(&again));
    SettleUntil([&] { return !hook.m_aMessages.empty(); }, 200);
    const wxString second = hook.m_aMessages.empty() ? wxString("(none)") : hook.m_aMessages.back();
    Check(second.Contains("entries processed") && !second.Contains("cancelled"), "the second run finished: " + U(second));
    // `expected` still applies unchanged: entries filled by the cancelled run already have a
    // value, and without "Append" they must not be altered by the second pass.
    int mismatches = 0;
    for (const auto& [e, value] : expected)
        if (e->GetAttributeDisplayAsString(etym) != value)
            ++mismatches;
    Check(mismatches == 0, "every entry holds its expected value: " + std::to_string(mismatches) + " differ");

    // Third run with "Append" ticked: every value gets the first word appended directly.
    int toAppend = 0;
    // From here on the map holds the values after the append run. The word is added without a
    // separator, so "big" becomes "bigbig", and an older value "abc" becomes "abcbig".
    for (auto& [e, value] : expected)
        if (!value.empty() && !FirstWord(e).empty()) {
            value += FirstWord(e);
            ++toAppend;
        }
    hook.m_aMessages.clear();
    bool third = false;
    Drive(frame, copy, CopyFieldDialogSteps(&third, true));
    SettleUntil([&] { return !hook.m_aMessages.empty(); }, 200);
    const wxString appended = hook.m_aMessages.empty() ? wxString("(none)") : hook.m_aMessages.back();
    Check(appended.Contains(std::to_string(toAppend) + " entries changed"),
          "the append run changed every entry with a value: " + U(appended));
    mismatches = 0;
    std::ostringstream state;
    for (const auto& [e, value] : expected) {
        // The counter is raised for each difference, but only the first five are printed, which
        // keeps the log short and the total right.
        if (e->GetAttributeDisplayAsString(etym) != value && mismatches++ < 5)
            std::fprintf(stderr, "APPEND: %s holds '%s' instead of '%s'\n", EntryKey(e).c_str(),
                         zToUTF8(e->GetAttributeDisplayAsString(etym)).c_str(), zToUTF8(value).c_str());
        // Writes the expected value and not the one the entry holds, so the reopen run tests
        // against the expectation even if this run went wrong. The line order follows the map's
        // pointers and means nothing; the reader looks lines up by key.
        state << EntryKey(e) << "\t" << zToUTF8(value) << "\n";
    }
    Check(mismatches == 0, "after the append run every value ends in its first word once more: " +
                               std::to_string(mismatches) + " differ");

    // The F1 panel: the entry it showed during the runs shows its new value without being
    // selected again; other filled entries show theirs once selected.
    if (watched) {
        const std::string shown = F1Etymology(section, watched, etym, false);
        Check(shown == zToUTF8(expected[watched]),
              "the F1 panel shows the watched entry's copied Etymology \"" + shown + "\" (expected \"" +
                  zToUTF8(expected[watched]) + "\")");
        ShotOfDisplay(section, wxString::FromUTF8(Env("ZD_FIELDTOOLS_SHOTS")), "copyfield-f1.png");
    }
    int f1Read = 0, f1Differ = 0;
    for (zcEntry* e : ShownSectionEntries(section)) {
        // The watched entry was checked above without a new selection, so it is left out here.
        // Entries that no tool changed are skipped, and reading stops counting at five.
        if (e == watched || !e->HasChanged() || f1Read >= 5)
            continue;
        ++f1Read;
        const std::string shown = F1Etymology(section, e, etym, true);
        if (shown != zToUTF8(expected[e])) {
            ++f1Differ;
            std::fprintf(stderr, "F1: %s shows '%s' instead of '%s'\n", EntryKey(e).c_str(), shown.c_str(),
                         zToUTF8(expected[e]).c_str());
        }
    }
    Check(f1Read == 5 && f1Differ == 0, "five other filled entries show their values in F1: " +
                                            std::to_string(f1Differ) + " of " + std::to_string(f1Read) + " differ");

    // Convert attribute to PCDATA on the examples' sentences: the question answered No changes
    // nothing, then Yes moves every sentence into its example's text.
    zcElement* example = doc->GetDTD()->FindElementByName(L"Example");
    zcAttribute* sentenceAttr = example ? example->FindAttributeByName(L"Sentence") : nullptr;
    // The question about allowing text can be tested only while the element does not allow it yet.
    Check(example && sentenceAttr && !example->AllowsPCDATA(), "the sample's examples hold no text yet");
    // Taken before the conversion, because the attribute is empty afterwards. Both answers are
    // checked against this one list, through the same node pointers.
    std::vector<std::pair<zcNode*, std::wstring>> sentences;
    for (zcEntry* e : AllEntries(doc)) {
        std::vector<zcNode*> nodes;
        e->FindDescendantsOfElementType(example ? example->GetID() : 0, nodes);
        for (zcNode* n : nodes)
            sentences.emplace_back(n, n->GetAttributeDisplayAsString(sentenceAttr));
    }
    Check(sentences.size() > 50, "the sample has examples: " + std::to_string(sentences.size()));
    const int convert = ToolItem(bar, "[Advanced] Convert attribute to PCDATA [beta]");
    auto convertSteps = [] {
        std::vector<CStepDriver::Step> steps;
        steps.push_back([] {
            wxDialog* d = TopModalDialog();
            return d && d->IsShownOnScreen() && d->GetTitle() == "Convert attribute to PCDATA";
        });
        const std::pair<int, std::string> rows[] = {{0, "Example"}, {1, "Sentence"}};
        for (const auto& [row, text] : rows)
            steps.push_back([row = row, text = text] {
                wxDialog* d = TopModalDialog();
                auto* ctrl = d ? dynamic_cast<wxTextCtrl*>(d->FindWindow(kTextInputFirstFieldId + row)) : nullptr;
                if (!ctrl)
                    return false;
                if (U(ctrl->GetValue()) != text)
                    TypeOver(ctrl, text);
                return U(ctrl->GetValue()) == text;
            });
        steps.push_back([] {
            wxDialog* d = TopModalDialog();
            if (!d || d->GetTitle() != "Convert attribute to PCDATA")
                return true;
            ClickCentre(d->FindWindow(wxID_OK));
            return false;
        });
        return steps;
    };
    Check(convert >= 0, "Tools has the convert row");
    if (convert >= 0 && example && sentenceAttr) {
        hook.m_aMessages.clear();
        // The answer has to be set before the tool is driven, as the question comes up during the
        // drive.
        hook.m_nAnswer = wxID_NO;
        Drive(frame, convert, convertSteps());
        SettleUntil([&] { return !hook.m_aMessages.empty(); }, 200);
        int unchanged = 0;
        // Unchanged means both that the attribute still holds its sentence and that the node's own
        // text is still empty.
        for (const auto& [n, value] : sentences)
            if (n->GetAttributeDisplayAsString(sentenceAttr) == value && zQuery(n, L"/").empty())
                ++unchanged;
        // Exactly one message is required: the question itself. A second one would mean that the
        // run went on after No.
        Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Contains("Allow text (PCDATA)") &&
                  hook.m_aMessages.size() == 1 && !example->AllowsPCDATA() && unchanged == (int)sentences.size(),
              "the PCDATA question answered No changes nothing");
        hook.m_aMessages.clear();
        hook.m_nAnswer = wxID_YES;
        Drive(frame, convert, convertSteps());
        // Two messages are awaited, the question and then the closing report; stopping at the
        // first would take the question for the report.
        SettleUntil([&] { return hook.m_aMessages.size() >= 2; }, 200);
        const wxString done = hook.m_aMessages.empty() ? wxString("(none)") : hook.m_aMessages.back();
        Check(example->AllowsPCDATA() && done.Contains("Convert attribute to PCDATA:") &&
                  done.Contains("entries processed"),
              "answered Yes, the element allows text and the run reports: " + U(done));
        int moved = 0, wrongText = 0;
        for (const auto& [n, value] : sentences) {
            // The sentence must be gone from the attribute and present as text, so a mere copy
            // counts as wrong. An example whose sentence was empty passes with both sides empty.
            if (n->GetAttributeDisplayAsString(sentenceAttr).empty() && zQuery(n, L"/") == value)
                ++moved;
            else
                ++wrongText;
        }
        Check(wrongText == 0, "every example's sentence became its text: " + std::to_string(moved) + " moved, " +
                                  std::to_string(wrongText) + " wrong");
        // The "X " prefix separates these lines from the entry lines. They are written only when
        // the conversion was driven, and the reopen run needs more than 50 of them.
        for (const auto& [n, value] : sentences)
            state << "X " << n->GetID() << "\t" << zToUTF8(value) << "\n";
    }

    MenuCommand(frame, ID_FILE_SAVE);
    SettleUntil([&] { return !doc->IsDirty(); }, 200);
    Check(!doc->IsDirty(), "File > Save leaves the document clean");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program goes on.
    std::ofstream(Env("ZD_FIELDTOOLS_STATE")) << state.str();
    hook.Unregister();
}

void RunReopen()
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    zcAttribute* etym = Etymology(doc);
    std::ifstream in(Env("ZD_FIELDTOOLS_STATE"));
    std::map<std::string, std::string> want, texts;
    // Splits at the first tab and drops lines without one. "X 12", a tab and a sentence goes to
    // `texts` under "X 12"; a line starting with an entry id goes to `want`. An empty value is
    // kept, as the attribute must then be empty too.
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            (line.rfind("X ", 0) == 0 ? texts : want)[line.substr(0, tab)] = line.substr(tab + 1);
    // The lower limit catches a missing or empty state file, with which the comparisons below
    // would have nothing to compare and would all pass.
    Check(doc && etym && want.size() > 100, "the saved file reopened with the expected values: " + std::to_string(want.size()));
    if (!doc || !etym)
        return;
    int differ = 0, seen = 0;
    for (zcEntry* e : AllEntries(doc)) {
        auto it = want.find(EntryKey(e));
        if (it == want.end())
            continue;
        // Entries without a line in the state file are passed over, so the final check compares
        // this count with the number of lines to notice entries that were not found again.
        ++seen;
        if (zToUTF8(e->GetAttributeDisplayAsString(etym)) != it->second) {
            if (differ++ < 5)
                std::fprintf(stderr, "DIFF: %s: '%s' instead of '%s'\n", EntryKey(e).c_str(),
                             zToUTF8(e->GetAttributeDisplayAsString(etym)).c_str(), it->second.c_str());
        }
    }
    // After the reopen the F1 panel shows the saved values of filled entries.
    CSection* section = Section(0);
    int f1Read = 0, f1Differ = 0;
    for (zcEntry* e : ShownSectionEntries(section)) {
        auto it = want.find(EntryKey(e));
        // Entries with an empty expected value are skipped, since an empty field would not show
        // that the panel displays the saved data.
        if (it == want.end() || it->second.empty() || f1Read >= 5)
            continue;
        ++f1Read;
        const std::string shown = F1Etymology(section, e, etym, true);
        if (shown != it->second) {
            ++f1Differ;
            std::fprintf(stderr, "F1: %s shows '%s' instead of '%s'\n", EntryKey(e).c_str(), shown.c_str(),
                         it->second.c_str());
        }
    }
    Check(f1Read == 5 && f1Differ == 0, "after the reopen five entries show their saved Etymology in F1: " +
                                            std::to_string(f1Differ) + " of " + std::to_string(f1Read) + " differ");

    // The DTD can be used without a test here: the attribute found above came from it.
    zcElement* example = doc->GetDTD()->FindElementByName(L"Example");
    int textsSeen = 0, textsDiffer = 0;
    for (zcEntry* e : AllEntries(doc)) {
        std::vector<zcNode*> nodes;
        e->FindDescendantsOfElementType(example ? example->GetID() : 0, nodes);
        for (zcNode* n : nodes) {
            // Examples are matched by node id, so the ids must be the same after saving and
            // loading.
            auto it = texts.find("X " + std::to_string(n->GetID()));
            if (it == texts.end())
                continue;
            ++textsSeen;
            if (zToUTF8(zQuery(n, L"/")) != it->second)
                ++textsDiffer;
        }
    }
    // The number found must equal the number of lines, so an example that vanished in the save
    // fails the check even when the others agree.
    Check(example && example->AllowsPCDATA() && textsSeen == static_cast<int>(texts.size()) && texts.size() > 50 &&
              textsDiffer == 0,
          "the reopened examples hold their sentences as text: " + std::to_string(textsSeen) + " of " +
              std::to_string(texts.size()) + ", " + std::to_string(textsDiffer) + " differ");
    Check(seen == static_cast<int>(want.size()) && differ == 0,
          "the reopened file holds every copied value: " + std::to_string(seen) + " entries, " +
              std::to_string(differ) + " differ");
}

// Chooses the run from the environment. The "copy" run has to come first, because it saves the
// document and writes the state file that the other run reads.
class FieldToolsApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        Check(frame != nullptr, "the main window exists");
        if (!frame)
            return;
        // Any value other than "copy", an unset variable included, leads to the reopen run.
        if (Env("ZD_FIELDTOOLS_RUN") == "copy")
            RunCopy(frame);
        else
            RunReopen();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(FieldToolsApp)
