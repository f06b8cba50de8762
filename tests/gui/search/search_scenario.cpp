// The editor started for real on the sample's native file, with checks after its start-up on the
// Find and Replace dialog, driven as a person does: Edit > Find, a word typed into the dialog
// and Enter (the match selected and marked in the preview), a click on Find next (the next
// match), a Lorvan word found in the Lorvan section, an invalid regular expression's box answered
// by a click, then Edit > Replace with three clicks on Replace (the first finds, the second
// replaces that occurrence and marks it replaced, the third finds the next), Save, and the file read back fresh: that occurrence
// changed, the other in the same entry not. Then Replace all by clicks, its question answered No
// (nothing changes) and Yes (the summary's counts), Tag all and Untag all, Save and the file read
// back: the old word gone, the new one as often as the old one was there.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/combobox.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "../messages/dialogdriver.h"
#include "Shared/controls/overlay_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "editor/search/dlgsearchandreplace_ui.h"
#include "editor/search/dlgsearchandreplacetester_ui.h"
#include "Shared/editqueue/editqueue.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "platform/configstore.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/runtime/work.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/toolkitwindows_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

CDlgSearchAndReplace* FindDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgSearchAndReplace*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

template <typename T>
T* Child(wxWindow* parent, const wxString& name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, parent));
}

wxButton* ButtonLabelled(wxWindow* parent, const wxString& label)
{
    for (wxWindow* child : parent->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label)
            return b;
    return nullptr;
}

/// A background job that only notes that it ran.
class CNoteWork : public zcWork
{
public:
    explicit CNoteWork(std::atomic<bool>& ran) : m_Ran(ran) {}
    bool DoWork() override
    {
        m_Ran.store(true);
        return true;
    }

private:
    std::atomic<bool>& m_Ran;
};

/// Replaces what the field holds by typing, as a person does: click, select all, type.
bool TypeInto(wxComboBox* field, const std::string& text)
{
    FocusByClick(field, wxPoint(field->GetSize().x / 3, field->GetSize().y / 2));
    // Select all reaches the display before the typist starts, and the field takes the keys in
    // that order: no pause between them, nor after the typist (the wait below ends once the
    // field holds the text, and only the text).
    wxUIActionSimulator().Char('A', wxMOD_CONTROL);
    if (!XdoType(text, 12, 0))
        return false;
    return SettleUntil([&] { return field->GetValue().ToStdString(wxConvUTF8) == text; }, 300);
}

/// Whether the entry as the section's preview renders it holds every one of `colours` (lower-case
/// hex digits, as a style writes them in any case).
bool PreviewHolds(CSection* section, zcEntry* entry, const std::vector<std::string>& colours)
{
    std::string html = section->GenerateNodeHTML(entry);
    std::transform(html.begin(), html.end(), html.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const std::string& colour : colours)
        if (html.find(colour) == std::string::npos) {
            std::fprintf(stderr, "NOTE: the preview of the entry holds no %s\n", colour.c_str());
            return false;
        }
    return true;
}

/// The text the current match covers.
std::wstring MatchedText(CDlgSearchAndReplace* dialog)
{
    const zsFindPosition& pos = dialog->GetPosition();
    if (!pos.HasMatch())
        return std::wstring();
    return zGetPositionText(pos).substr(static_cast<size_t>(pos.nPos), static_cast<size_t>(pos.nLen));
}

zcNode* FirstChildOf(zcNode* node, const wchar_t* element)
{
    for (zcNode* child : node->GetChildren())
        if (child->GetElement() && std::wstring(child->GetElement()->GetName()) == element)
            return child;
    return nullptr;
}

/// Occurrences of `word` in the XML of the section's entries, and the entries holding it.
std::pair<int, int> CountIn(zcLanguage* section, const std::wstring& word)
{
    int occurrences = 0, entries = 0;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        const std::wstring xml = section->GetEntry(i)->GenerateXML();
        int n = 0;
        for (size_t at = xml.find(word); at != std::wstring::npos; at = xml.find(word, at + word.size()))
            ++n;
        occurrences += n;
        entries += n > 0;
    }
    return {occurrences, entries};
}

/// CountIn over every section of the open document: the batch runs work on all of them.
std::pair<int, int> CountInAll(const std::wstring& word)
{
    std::pair<int, int> all{0, 0};
    for (int l = 0; l < g_pDoc->GetDictionary()->GetNumLanguages(); ++l) {
        const auto [occurrences, entries] = CountIn(g_pDoc->GetDictionary()->GetLanguage(l), word);
        all.first += occurrences;
        all.second += entries;
    }
    return all;
}

bool SawText(const DialogDriver& driver, size_t index, const wxString& text)
{
    return driver.m_aTexts.size() > index && driver.m_aTexts[index].Find(text) != wxNOT_FOUND;
}

/// Replace all answered No and then Yes, Tag all and Untag all by clicks, then Save and the file
/// read back: the old word gone, the new one where it was.
void RunBatchChecks(CFrameWindow* frame, CSection* english, CDlgSearchAndReplace* dialog)
{
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    const auto [talked, talkedEntries] = CountIn(section, L"talked");
    const auto [chatted, chattedEntries] = CountIn(section, L"chatted");
    std::fprintf(stderr, "NOTE: \"talked\" %d times in %d entries, \"chatted\" %d times\n", talked, talkedEntries,
                 chatted);
    Check(talked > 2 && talkedEntries > 2, "the sample holds the word in several entries");
    english->OnZDSetFocus();
    Check(TypeInto(findWhat, "talked"), "the word to replace in all entries is typed");
    Check(TypeInto(Child<wxComboBox>(dialog, "ReplaceWith"), "chatted"), "its replacement is typed");
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver no([](wxDialog* box) {
            ClickWindow(ButtonOf(box, wxID_NO) ? ButtonOf(box, wxID_NO) : ButtonOf(box, wxID_OK));
        });
        ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
        SettleUntil([&] { return !no.m_aSeen.empty() && !ModalOfType<wxDialog>(); });
        Check(SawText(no, 0, wxString::Format(wxT("%d entries hold the text"), talkedEntries)),
              "Replace all asks first, naming the number of entries");
        Check(no.m_aSeen.size() == 1 && CountIn(section, L"talked").first == talked,
              "answered No, nothing is changed and nothing more is said");
    }
    {
        DialogDriver yes([](wxDialog* box) {
            ClickWindow(ButtonOf(box, wxID_YES) ? ButtonOf(box, wxID_YES) : ButtonOf(box, wxID_OK));
        });
        ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
        SettleUntil([&] { return yes.m_aSeen.size() >= 2 && !ModalOfType<wxDialog>(); });
        for (const wxString& t : yes.m_aTexts)
            std::fprintf(stderr, "NOTE: box: %s\n", t.ToStdString(wxConvUTF8).c_str());
        Check(SawText(yes, 1, wxString::Format(wxT("%d entries changed (%d replacements), 0 skipped"),
                                               talkedEntries, talked)),
              "answered Yes, the summary names the entries and replacements");
    }
    zApp()->SetNoUserInteraction(true);
    Check(CountIn(section, L"talked").first == 0 && CountIn(section, L"chatted").first == chatted + talked,
          "every occurrence is replaced in the document");

    // Tag all and Untag all: the entries holding the new word.
    Check(TypeInto(findWhat, "chatted"), "the new word is typed");
    english->ClearAllTags();
    ClickCentre(ButtonLabelled(dialog, "Tag all"));
    SettleUntil([&] { return !english->GetTaggedEntries().empty(); });
    const auto [_, withChatted] = CountIn(section, L"chatted");
    Check(static_cast<int>(english->GetTaggedEntries().size()) == withChatted,
          "Tag all tags exactly the entries holding the word");
    ClickCentre(ButtonLabelled(dialog, "Untag all"));
    SettleUntil([&] { return english->GetTaggedEntries().empty(); });
    Check(english->GetTaggedEntries().empty(), "Untag all takes the tags off again");

    // Filter + shows only the entries holding a word, Filter - only the others.
    const long allRows = english->GetEntryList()->GetItemCount();
    const int withBark = CountIn(section, L"bark").second;
    Check(TypeInto(findWhat, "bark"), "a word some entries hold is typed");
    ClickCentre(ButtonLabelled(dialog, "Filter +"));
    SettleUntil([&] { return english->GetEntryList()->GetItemCount() == withBark; });
    std::fprintf(stderr, "NOTE: %ld rows, %d with \"bark\", %ld after Filter +\n", allRows, withBark,
                 english->GetEntryList()->GetItemCount());
    Check(withBark > 1 && english->GetEntryList()->GetItemCount() == withBark,
          "Filter + leaves the entries holding the word in the list");
    ClickCentre(ButtonLabelled(dialog, "Filter -"));
    SettleUntil([&] { return english->GetEntryList()->GetItemCount() == allRows - withBark; });
    Check(english->GetEntryList()->GetItemCount() == allRows - withBark,
          "Filter - leaves the other entries in the list");
    english->RemoveCurrentFilter();
    SettleUntil([&] { return english->GetEntryList()->GetItemCount() == allRows; });
    Check(TypeInto(findWhat, "chatted"), "the replacing word is typed again");

    // List all matching values: the desktop's opener (the check's stand-in) gets the list file.
    ClickCentre(ButtonLabelled(dialog, "List all matching values"));
    Settle(20);

    MenuCommand(frame, ID_FILE_SAVE);
    SettleUntil([&] { return !g_pDoc->IsDirty(); });
    const std::string copy = Env("ZD_SEARCH_FILE") + ".copy2.zddict";
    std::error_code ec;
    std::filesystem::copy_file(Env("ZD_SEARCH_FILE"), copy, std::filesystem::copy_options::overwrite_existing, ec);
    zsReadFile file(zFromUTF8(copy));
    if (Check(file.ok, "the file saved after Replace all opens fresh")) {
        zcLanguage* saved = file.doc->GetDictionary()->GetLanguage(0);
        Check(CountIn(saved, L"talked").first == 0 && CountIn(saved, L"chatted").first == chatted + talked,
              "after Save the old word is gone and the new one stands where it was");
        // The saved document as native XML, for the check's own count of the word.
        std::string xml;
        Check(zWriteNativeXML(file.doc.get(), xml), "the saved document is written as native XML");
        FILE* out = std::fopen((Env("ZD_SEARCH_FILE") + ".xml").c_str(), "wb");
        if (out) {
            std::fwrite(xml.data(), 1, xml.size(), out);
            std::fclose(out);
        }
    }
}

/// Bulk replace by clicks and keys: its box ticked, F12 in Find what opens the multi-line
/// editor, where two lines are typed (the field then holds them with its line mark), the two
/// replacement lines typed into Replace with, Replace all answered Yes; every occurrence of both
/// words replaced by its own line. Find next says bulk replace works with Replace all.
void RunBulkChecks(CSection* english, CDlgSearchAndReplace* dialog)
{
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    auto* bulk = Child<wxCheckBox>(dialog, "BulkReplace");
    if (bulk)
        std::fprintf(stderr, "NOTE: Bulk replace shown %d, enabled %d, ticked %d\n", bulk->IsShown() ? 1 : 0,
                     bulk->IsEnabled() ? 1 : 0, bulk->GetValue() ? 1 : 0);
    if (!Check(bulk && bulk->IsShown() && bulk->IsEnabled() && !bulk->GetValue(),
               "in replace mode the Bulk replace box is shown, unticked"))
        return;
    // Both sections hold "bark": the run replaces in both.
    const int bark = CountInAll(L"bark").first;
    const int kind = CountInAll(L"long time").first;
    const int woof = CountInAll(L"woof").first;
    std::fprintf(stderr, "NOTE: \"bark\" %d times, \"long time\" %d, \"woof\" %d\n", bark, kind, woof);
    Check(bark > 1 && kind > 1 && woof == 0, "the sample holds both words and not their replacements");
    english->OnZDSetFocus();
    ClickCentre(bulk);
    Check(SettleUntil([&] { return bulk->GetValue(); }), "a click ticks Bulk replace");
    // F12 in Find what: the multi-line editor, two lines typed into it.
    Check(TypeInto(findWhat, "x"), "Find what takes the focus");
    Key('A', wxMOD_CONTROL);
    Key(WXK_F12);
    Check(SettleUntil([] { return zGetOverlay() && zGetOverlay()->IsShown(); }, 300),
          "F12 in Find what opens the multi-line editor");
    if (CDlgOverlay* overlay = zGetOverlay()) {
        CTextCtrl* text = overlay->GetTextCtrl();
        SettleUntil([&] { return wxWindow::FindFocus() == text; }, 200);
        Key('A', wxMOD_CONTROL);
        XdoType("bark", 12, 20);
        Key(WXK_RETURN);
        XdoType("long time", 12, 0);
    }
    Check(SettleUntil([&] { return findWhat->GetValue() == wxT("bark%nlong time"); }, 300),
          "the two lines typed there stand in Find what with the line mark between them");
    zDestroyOverlay();
    Check(TypeInto(Child<wxComboBox>(dialog, "ReplaceWith"), "woof%nwhile"),
          "the two replacement lines are typed into Replace with");
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver yes([](wxDialog* box) {
            ClickWindow(ButtonOf(box, wxID_YES) ? ButtonOf(box, wxID_YES) : ButtonOf(box, wxID_OK));
        });
        ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
        SettleUntil([&] { return yes.m_aSeen.size() >= 2 && !ModalOfType<wxDialog>(); });
        for (const wxString& t : yes.m_aTexts)
            std::fprintf(stderr, "NOTE: box: %s\n", t.ToStdString(wxConvUTF8).c_str());
        Check(SawText(yes, 1, wxString::Format(wxT("(%d replacements), 0 skipped"), bark + kind)),
              "the summary counts the replacements of both lines");
    }
    Check(CountInAll(L"bark").first == 0 && CountInAll(L"long time").first == 0 &&
              CountInAll(L"woof").first == bark && CountInAll(L"while").first >= kind,
          "each line's word is replaced by the same line of the replacement");
    {
        DialogDriver ok([](wxDialog* box) { ClickWindow(ButtonOf(box, wxID_OK)); });
        ClickCentreNoWait(ButtonLabelled(dialog, "Find next"));
        SettleUntil([&] { return !ok.m_aSeen.empty() && !ModalOfType<wxDialog>(); });
        Check(!ok.m_aTexts.empty() && ok.m_aTexts[0].Find(wxT("works with Replace all")) != wxNOT_FOUND,
              "with Bulk replace ticked Find next says it works with Replace all");
    }
    zApp()->SetNoUserInteraction(true);
    ClickCentre(bulk);
    Check(SettleUntil([&] { return !bulk->GetValue(); }), "another click unticks Bulk replace");
}

bool ChooseByKeys(wxChoice* choice, int index);
bool ClickTab(wxNotebook* book, int page);

/// The dialog's stress tester ticked on the real dialog with a seeded generator: the dialog is
/// still usable after it, and closed or not it is opened again by its menu item.
void RunTesterChecks(CFrameWindow* frame, CSection* english, CDlgSearchAndReplace* dialog)
{
    {
        zcStressTestDlgReplace tester(dialog);
        tester.InitTester();
        Check(tester.Actions().GetNumActions() == 26, "the tester registers its 26 actions once");
    }
    zcStressTestDlgReplace none(nullptr);
    Check(none.Tick() == -1, "a tester without a dialog ends at its first tick");

    std::srand(4711);
    auto tester = std::make_unique<zcStressTestDlgReplace>(dialog);
    int ticks = 0, ended = 0, closed = 0;
    for (; ticks < 1500; ++ticks) {
        if (tester->Tick() < 0) {
            ++ended;
            if (!dialog->IsShown()) {
                ++closed;
                MenuCommand(frame, ID_EDIT_REPLACE);
                SettleUntil([&] { return dialog->IsShown(); });
            }
            tester = std::make_unique<zcStressTestDlgReplace>(dialog);
        }
        if (ticks % 10 == 0)
            Settle(1);
    }
    std::fprintf(stderr, "NOTE: %d ticks, the tester ended %d times, %d of them closing the dialog\n", ticks, ended,
                 closed);
    Check(ended > 0 && closed > 0, "the ticks ended the tester and closed the dialog now and then");

    // Still usable: a word of the first entry is found.
    if (!dialog->IsShown())
        MenuCommand(frame, ID_EDIT_REPLACE);
    SettleUntil([&] { return dialog->IsShown(); });
    english->RemoveCurrentFilter();
    for (const char* box : {"MatchCase", "WholeWord", "RegularExpression", "IgnoreDiacritics"})
        if (auto* b = Child<wxCheckBox>(dialog, box); b && b->GetValue())
            ClickCentre(b);
    // The ticks may have left Bulk replace ticked or the XML search chosen.
    if (!dialog->IsReplaceMode())
        MenuCommand(frame, ID_EDIT_REPLACE);
    SettleUntil([&] { return dialog->IsReplaceMode(); });
    // On the Find page (the ticks may have left another page in front), as a person would.
    auto* book = dynamic_cast<wxNotebook*>(dialog->FindWindow(CDlgSearchAndReplace::ID_NOTEBOOK));
    if (book && book->GetSelection() != 0)
        ClickTab(book, 0);
    // The field search first: in the XML search Bulk replace is disabled and a click does nothing.
    if (dialog->GetSearchMode() != SEARCHMODE_FIELDS)
        ChooseByKeys(Child<wxChoice>(dialog, "SearchMode"), SEARCHMODE_FIELDS);
    if (auto* b = Child<wxCheckBox>(dialog, "BulkReplace"))
        for (int attempt = 0; attempt < 3 && b->GetValue(); ++attempt) {
            ClickCentre(b);
            SettleUntil([&] { return !b->GetValue(); }, 200);
        }
    std::fprintf(stderr, "NOTE: after the ticks: replace mode %d, search mode %d, bulk %d (enabled %d), shown %d\n",
                 dialog->IsReplaceMode() ? 1 : 0, dialog->GetSearchMode(),
                 Child<wxCheckBox>(dialog, "BulkReplace")->GetValue() ? 1 : 0,
                 Child<wxCheckBox>(dialog, "BulkReplace")->IsEnabled() ? 1 : 0, dialog->IsShown() ? 1 : 0);
    Check(dialog->GetSearchMode() == SEARCHMODE_FIELDS && !Child<wxCheckBox>(dialog, "BulkReplace")->GetValue(),
          "after the ticks the field search without bulk replace is set again by clicks");
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    const std::wstring lemma = section->GetEntry(0)->GetLemmaSignL();
    english->OnZDSetFocus();
    Check(TypeInto(Child<wxComboBox>(dialog, "FindWhat"), zToUTF8(lemma)), "after the ticks a word is typed");
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    SettleUntil([&] { return dialog->GetPosition().HasMatch(); });
    Check(dialog->GetPosition().HasMatch() && MatchedText(dialog) == lemma,
          "after the tester's ticks the dialog still finds a word");
}

/// Chooses item `index` of a choice as a person does: a click opens its list, the arrow keys
/// move from the item shown to the one wanted, Return takes it.
bool ChooseByKeys(wxChoice* choice, int index)
{
    if (!choice)
        return false;
    const int from = std::max(choice->GetSelection(), 0);
    ClickCentre(choice);
    // The keys go to the list once it is open (a click lost leaves them to the closed choice,
    // which moves on them too: the wait below decides).
    if (!SettleUntil([&] { return ChoiceListShown(choice); }, 300))
        std::fprintf(stderr, "NOTE: the choice's list did not open on the click\n");
    // The display hands the list the keys in the order they were pressed: no pause between them,
    // the wait below ends once Return has taken the item.
    wxUIActionSimulator keys;
    for (int i = from; i < index; ++i)
        keys.Char(WXK_DOWN);
    for (int i = from; i > index; --i)
        keys.Char(WXK_UP);
    Key(WXK_RETURN);
    const bool chosen = SettleUntil([&] { return choice->GetSelection() == index; }, 300);
    if (!chosen)
        std::fprintf(stderr, "NOTE: the keys left the choice on item %d, not %d\n", choice->GetSelection(), index);
    return chosen;
}

/// Clicks the notebook's tab of page `page`, found by hit-testing along the tab row.
bool ClickTab(wxNotebook* book, int page)
{
    if (!book)
        return false;
    for (int y = 4; y < 40; y += 6)
        for (int x = 2; x < book->GetSize().x; x += 4) {
            long flags = 0;
            if (book->HitTest(wxPoint(x, y), &flags) == page) {
                FocusByClick(book, wxPoint(x + 6, y));
                return SettleUntil([&] { return book->GetSelection() == page; }, 300);
            }
        }
    return false;
}

/// Closes the dialog by a click on Close. (A click on the dialog right after its choice's list
/// closed can be lost under the virtual display, as after Enter in its field, the more so under
/// load: as a person would, the check clicks into the field and on Close again while it is up.)
bool CloseByClick(CFrameWindow* frame, CDlgSearchAndReplace* dialog)
{
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
        if (attempt > 0)
            std::fprintf(stderr, "NOTE: the dialog is still up after a click on Close; clicking again\n");
        FocusByClick(findWhat, wxPoint(findWhat->GetSize().x / 3, findWhat->GetSize().y / 2));
        ClickCentre(dialog->FindWindow(wxID_CLOSE));
        closed = SettleUntil([&] { return !dialog->IsShown(); }, 200);
    }
    if (!closed)
        ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_SHOT_FOLDER")), "find-close-missed.png");
    return closed;
}

/// The search modes and the Compare page through the dialog's own controls: XML mode shows the
/// XML view and finds an entry by its markup; the Compare tab makes the mode Compare, and a
/// comparison set by keys and typing finds an entry where it holds; another tab restores the
/// mode; closing in XML mode takes the XML view away.
void RunModeChecks(CFrameWindow* frame, CSection* english, CDlgSearchAndReplace* dialog)
{
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    if (!dialog->IsShown())
        MenuCommand(frame, ID_EDIT_FIND);
    SettleUntil([&] { return dialog->IsShown(); });
    english->OnZDSetFocus();
    english->SetSelectedEntry(section->GetEntry(0), true);
    Settle(10);
    auto* mode = Child<wxChoice>(dialog, "SearchMode");
    auto* book = dynamic_cast<wxNotebook*>(dialog->FindWindow(CDlgSearchAndReplace::ID_NOTEBOOK));
    if (!Check(mode && book, "the dialog has its search-mode choice and its pages"))
        return;
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    Check(!english->PreviewXMLViewShown(), "the XML view is off before XML mode");
    Check(ChooseByKeys(mode, SEARCHMODE_XML) && dialog->GetSearchMode() == SEARCHMODE_XML,
          "XML mode is chosen with the keys");
    Check(SettleUntil([&] { return english->PreviewXMLViewShown(); }), "XML mode turns the XML view on");
    Check(TypeInto(findWhat, "<TE>vadaenor</TE>"), "markup is typed into Find what");
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    zcEntry* apple = section->FindEntries(L"apple").at(0);
    SettleUntil([&] { return english->GetSelectedEntry() == apple; });
    Check(english->GetSelectedEntry() == apple && dialog->GetPosition().bWholeEntry && g_SearchHighlights.empty(),
          "XML mode finds the entry by its markup and marks no place in it");
    // Closing in XML mode takes the XML view away; opening the dialog again in it brings it back.
    Check(CloseByClick(frame, dialog), "a click on Close closes the dialog");
    Check(SettleUntil([&] { return !english->PreviewXMLViewShown(); }),
          "closing the dialog in XML mode turns the XML view off");
    MenuCommand(frame, ID_EDIT_FIND);
    SettleUntil([&] { return dialog->IsShown(); });
    Check(dialog->IsShown() && SettleUntil([&] { return english->PreviewXMLViewShown(); }),
          "opened again in XML mode, the XML view is on again");
    Check(ChooseByKeys(mode, SEARCHMODE_FIELDS), "field search is chosen again");
    Check(SettleUntil([&] { return !english->PreviewXMLViewShown(); }), "leaving XML mode turns the XML view off");

    // The Compare page by a click on its tab: a sense number above 2.
    Check(ClickTab(book, 2), "a click on the Compare tab shows the page");
    Check(dialog->GetSearchMode() == SEARCHMODE_COMPARE && mode->GetSelection() == SEARCHMODE_COMPARE,
          "the Compare tab makes the mode Compare, and the choice says so");
    auto* field1 = Child<wxChoice>(dialog, "CompareField1");
    auto* op = Child<wxChoice>(dialog, "CompareOperator");
    auto* value = Child<wxTextCtrl>(dialog, "CompareValue");
    int numberItem = field1 ? field1->FindString(wxT("Sense:Number")) : wxNOT_FOUND;
    Check(numberItem > 0, "the first field's list names Sense:Number");
    Check(ChooseByKeys(field1, numberItem), "Sense:Number is chosen as the first value");
    Check(ChooseByKeys(op, 4), "the operator \"greater than\" is chosen");
    if (value) {
        FocusByClick(value, wxPoint(value->GetSize().x / 3, value->GetSize().y / 2));
        XdoType("2", 12, 0);
    }
    Check(value && SettleUntil([&] { return value->GetValue() == wxT("2"); }), "2 is typed as the value");
    english->OnZDSetFocus();
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    SettleUntil([&] { return dialog->GetPosition().HasMatch(); });
    const zsFindPosition found = dialog->GetPosition();
    std::fprintf(stderr, "NOTE: the comparison found \"%s\" in entry %d\n", zToUTF8(MatchedText(dialog)).c_str(),
                 found.nEntry);
    Check(found.HasMatch() && found.pAttr && std::wstring(found.pAttr->GetName()) == L"Number" &&
              std::wcstol(MatchedText(dialog).c_str(), nullptr, 10) > 2,
          "Find next finds a sense numbered above 2");
    Check(found.HasMatch() && english->GetSelectedEntry() == section->GetEntry(found.nEntry),
          "and selects its entry");
    Check(ClickTab(book, 0), "a click on the first tab leaves the Compare page");
    Check(dialog->GetSearchMode() == SEARCHMODE_FIELDS, "and the mode before Compare comes back");

    // Quick-sets: "Reset settings" chosen in the real popup turns the switches off and leaves
    // the text as it was.
    auto* matchCase = Child<wxCheckBox>(dialog, "MatchCase");
    if (!matchCase->GetValue())
        ClickCentre(matchCase);
    const wxString before = findWhat->GetValue();
    Check(matchCase->GetValue(), "Match case is ticked by a click");
    int quicksets = 0;
    wxString reset, cancel;
    const bool opened = WithMenu([&] { ClickCentre(Child<wxButton>(dialog, "Quicksets")); },
                                 [&](wxMenu* menu) {
                                     for (wxMenuItem* item : menu->GetMenuItems()) {
                                         const int id = item->GetId();
                                         if (id >= CDlgSearchAndReplace::ID_QUICKSET_FIRST &&
                                             id < CDlgSearchAndReplace::ID_QUICKSET_RESET)
                                             ++quicksets;
                                     }
                                     if (wxMenuItem* item = menu->FindItem(CDlgSearchAndReplace::ID_QUICKSET_RESET))
                                         reset = item->GetItemLabelText();
                                     if (wxMenuItem* item = menu->FindItem(wxID_CANCEL))
                                         cancel = item->GetItemLabelText();
                                     // Chosen as a click on the item sends it.
                                     wxCommandEvent choose(wxEVT_MENU, CDlgSearchAndReplace::ID_QUICKSET_RESET);
                                     choose.SetEventObject(menu);
                                     dialog->GetEventHandler()->AddPendingEvent(choose);
                                 });
    std::fprintf(stderr, "NOTE: quick-sets menu opened %d, %d quick-sets, \"%s\", \"%s\"\n", opened ? 1 : 0, quicksets,
                 reset.utf8_str().data(), cancel.utf8_str().data());
    Check(opened && quicksets == 27 && reset == wxT("Reset settings") && cancel == wxT("Cancel"),
          "a click on Quick-sets opens the 27 quick-sets, Reset settings and Cancel");
    Check(SettleUntil([&] { return !matchCase->GetValue(); }, 300) && findWhat->GetValue() == before,
          "Reset settings from the quick-sets popup unticks Match case and keeps the text");
    Check(CloseByClick(frame, dialog), "the dialog is closed by a click on Close");
}

/// A second start: the dialog opens where it was closed, with the recent searches of the first.
void RunReopenChecks(CFrameWindow* frame)
{
    MenuCommand(frame, ID_EDIT_FIND);
    CDlgSearchAndReplace* dialog = nullptr;
    if (!Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr; }), "Edit > Find opens the dialog again"))
        return;
    wxWindow* window = dialog;
    const wxRect r(window->GetPosition(), window->GetSize());
    std::fprintf(stderr, "NOTE: reopened at %d %d %d %d\n", r.x, r.y, r.width, r.height);
    std::printf("RECT %d %d %d %d\n", r.x, r.y, r.width, r.height);
    const std::vector<std::wstring>& recent = dialog->GetRecent();
    Check(!recent.empty() && Child<wxComboBox>(dialog, "FindWhat")->GetValue() == wxString(recent.front()),
          "the find box opens with the latest search");
    std::string list;
    for (const std::wstring& text : recent)
        list += zToUTF8(text) + "|";
    std::printf("RECENT %s\n", list.c_str());
    Check(dialog->GetSearchMode() == SEARCHMODE_FIELDS, "the mode it was closed in is kept");
    ClickCentre(dialog->FindWindow(wxID_CLOSE));
    SettleUntil([&] { return !dialog->IsShown(); });
    Check(true, "the checks ran to their end");
}

/// The reader's find-only dialog: no replacement, expression, filter, mode or batch controls; a
/// typed word and Enter find and mark it; Edit > Replace and a forced Replace change nothing.
void RunReaderChecks(CFrameWindow* frame)
{
    CSection* english = Section(0);
    if (!Check(english != nullptr, "the sample shows its English section"))
        return;
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    english->OnZDSetFocus();
    english->SetSelectedEntry(section->GetEntry(0), true);
    Settle(20);
    MenuCommand(frame, ID_EDIT_FIND);
    CDlgSearchAndReplace* dialog = nullptr;
    if (!Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr; }), "Edit > Find opens the Find dialog"))
        return;
    Check(!Child<wxComboBox>(dialog, "ReplaceWith")->IsShown() && !ButtonLabelled(dialog, "Replace")->IsShown(),
          "the reader's dialog has no replacement field and no Replace");
    Check(!Child<wxCheckBox>(dialog, "RegularExpression")->IsShown() && !Child<wxChoice>(dialog, "SearchMode") &&
              !Child<wxCheckBox>(dialog, "UseFilters") && !ButtonLabelled(dialog, "Tag all") &&
              !ButtonLabelled(dialog, "Quick-sets >>") && !Child<wxCheckBox>(dialog, "UpdateTimestamps") &&
              !Child<wxCheckBox>(dialog, "UpdateModifiedBy"),
          "nor expression, filter, mode, batch, quick-set or stamp controls");
    Check(Child<wxCheckBox>(dialog, "OptionShowAllFieldsDuringFind") != nullptr,
          "but the show-hidden-fields box");
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    Check(TypeInto(findWhat, "talked"), "a word is typed into Find what");
    Key(WXK_RETURN);
    SettleUntil([&] { return dialog->GetPosition().HasMatch(); });
    Check(dialog->GetPosition().HasMatch() && MatchedText(dialog) == L"talked" && g_SearchHighlights.size() == 1,
          "Enter finds the word and marks it");
    Settle(50);
    ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_SHOT_FOLDER")), "reader-find-talked.png");
    // From the English section, a word only the Lorvan section holds: found there.
    const std::wstring lorvanWord = L"kind of warm";
    Check(TypeInto(findWhat, zToUTF8(lorvanWord)), "a word only the Lorvan section holds is typed");
    Key(WXK_RETURN);
    SettleUntil([&] { return MatchedText(dialog) == lorvanWord; });
    CSection* lorvan = Section(1);
    Check(MatchedText(dialog) == lorvanWord && lorvan &&
              zGetNodeSection(dialog->GetPosition().pEntry) == lorvan->GetSectionNode() &&
              SettleUntil([&] { return lorvan->GetSelectedEntry() == dialog->GetPosition().pEntry; }),
          "Enter finds it in the Lorvan section and selects its entry there");
    MenuCommand(frame, ID_EDIT_REPLACE);
    Settle(20);
    Check(!dialog->IsReplaceMode() && !Child<wxComboBox>(dialog, "ReplaceWith")->IsShown(),
          "Edit > Replace leaves the dialog find-only");
    dialog->OnReplace();
    dialog->OnReplaceAll();
    Settle(10);
    Check(!g_pDoc->IsDirty(), "forced Replace commands leave the document clean");
    Check(true, "the checks ran to their end");
}

/// Clicks Cancel in Replace all's progress dialog once `at` entries are changed; after the click
/// each entry takes a little longer, so that the click arrives while the run goes on.
class CancelReplaceAt
{
public:
    explicit CancelReplaceAt(int at) : m_nAt(at)
    {
        // An entry is announced once for each changed attribute and once as a whole.
        Evt_NodeModified.AddHandler(this, zEventFunction([this](zcEvent*, void* node, void*) {
                                        if (node && node != m_pLast &&
                                            static_cast<zcNode*>(node)->GetClassType() == NODE_ENTRY) {
                                            m_pLast = node;
                                            OnEntryChanged();
                                        }
                                    }));
    }
    ~CancelReplaceAt() { Evt_NodeModified.RemoveHandler(this); }
    CancelReplaceAt(const CancelReplaceAt&) = delete;
    CancelReplaceAt& operator=(const CancelReplaceAt&) = delete;
    int m_nChanged = 0;
    int m_nClickedAt = -1;

private:
    void OnEntryChanged()
    {
        ++m_nChanged;
        if (m_nClickedAt >= 0) {
            wxMilliSleep(1);  // sound sleep: slows the replacing down, so the Cancel click lands while it runs
            return;
        }
        if (m_nChanged < m_nAt)
            return;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* progress = wxDynamicCast(w, wxGenericProgressDialog); progress && progress->IsShownOnScreen())
                if (wxWindow* cancel = progress->FindWindow(wxID_CANCEL)) {
                    m_nClickedAt = m_nChanged;
                    ClickWindow(cancel);
                }
    }
    int m_nAt;
    void* m_pLast = nullptr;
};

/// Entries of the section whose pronunciation holds `from`, `to`, both.
struct zsEntryStates
{
    int nOld = 0, nNew = 0, nBoth = 0;
};

zsEntryStates StatesIn(zcLanguage* section, const std::wstring& from, const std::wstring& to)
{
    zsEntryStates states;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* entry = section->GetEntry(i);
        zcAttribute* pronunciation = entry->GetElement()->FindAttributeByName(L"Pronunciation");
        const std::wstring xml = pronunciation ? entry->GetAttributeDisplayAsString(pronunciation) : std::wstring();
        const bool hasOld = xml.find(from) != std::wstring::npos, hasNew = xml.find(to) != std::wstring::npos;
        states.nOld += hasOld && !hasNew;
        states.nNew += hasNew && !hasOld;
        states.nBoth += hasOld && hasNew;
    }
    return states;
}

/// StatesIn summed over every section of the document.
zsEntryStates StatesInAll(zcDocument* doc, const std::wstring& from, const std::wstring& to)
{
    zsEntryStates all;
    for (int l = 0; l < doc->GetDictionary()->GetNumLanguages(); ++l) {
        const zsEntryStates one = StatesIn(doc->GetDictionary()->GetLanguage(l), from, to);
        all.nOld += one.nOld;
        all.nNew += one.nNew;
        all.nBoth += one.nBoth;
    }
    return all;
}

/// The entries of every section of the document.
int EntriesIn(zcDocument* doc)
{
    int n = 0;
    for (int l = 0; l < doc->GetDictionary()->GetNumLanguages(); ++l)
        n += doc->GetDictionary()->GetLanguage(l)->GetNumEntries();
    return n;
}

/// Replace all over a large generated dictionary, Cancel clicked in its progress dialog midway:
/// the summary's count of changed entries is what the file holds after Save, each entry whole.
/// The pronunciations ("/.../") are what is replaced: every entry has one and nothing else holds
/// the character.
void RunCancelChecks(CFrameWindow* frame)
{
    CSection* first = Section(0);
    if (!Check(first != nullptr, "the dictionary shows its first section"))
        return;
    auto* section = static_cast<zcLanguage*>(first->GetSectionNode());
    // Replace all works on every section.
    const int total = EntriesIn(g_pDoc);
    const zsEntryStates before = StatesInAll(g_pDoc, L"/", L"|");
    std::fprintf(stderr, "NOTE: %d entries in all sections (%d in the first), %d with \"/\"\n", total,
                 section->GetNumEntries(), before.nOld);
    Check(total >= 10000 && before.nOld == total && before.nNew == 0,
          "every entry of every section holds the character to replace");
    first->OnZDSetFocus();
    first->SetSelectedEntry(section->GetEntry(0), true);
    Settle(20);
    MenuCommand(frame, ID_EDIT_REPLACE);
    CDlgSearchAndReplace* dialog = nullptr;
    if (!Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr && dialog->IsReplaceMode(); }),
               "Edit > Replace opens the dialog for replacing"))
        return;
    Check(TypeInto(Child<wxComboBox>(dialog, "FindWhat"), "/"), "the text to replace is typed");
    Check(TypeInto(Child<wxComboBox>(dialog, "ReplaceWith"), "|"), "its replacement is typed");
    zApp()->SetNoUserInteraction(false);
    g_pDoc->ClearDirty();
    DialogDriver yes([](wxDialog* box) {
        ClickWindow(ButtonOf(box, wxID_YES) ? ButtonOf(box, wxID_YES) : ButtonOf(box, wxID_OK));
    });
    CancelReplaceAt cancel(total / 3);
    ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
    // The run, its question and its summary: bounded by the number of boxes seen.
    SettleUntil([&] { return yes.m_aSeen.size() >= 2 && !ModalOfType<wxDialog>(); }, 12000);
    zApp()->SetNoUserInteraction(true);
    for (const wxString& t : yes.m_aTexts)
        std::fprintf(stderr, "NOTE: box: %s\n", t.ToStdString(wxConvUTF8).c_str());
    std::fprintf(stderr, "NOTE: Cancel clicked after %d entries, %d changed in all\n", cancel.m_nClickedAt,
                 cancel.m_nChanged);
    Check(cancel.m_nClickedAt == total / 3, "Cancel was clicked in the progress dialog a third of the way");
    int changed = -1, replacements = -1, skipped = -1, notReached = -1;
    // The summary's line among the box's title and labels.
    const std::string summary = yes.m_aTexts.size() >= 2 ? yes.m_aTexts[1].ToStdString(wxConvUTF8) : std::string();
    if (const size_t at = summary.find(" entries changed"); at != std::string::npos) {
        const size_t line = summary.rfind('\n', at);
        std::sscanf(summary.c_str() + (line == std::string::npos ? 0 : line + 1),
                    "%d entries changed (%d replacements), %d skipped, %d not reached", &changed, &replacements,
                    &skipped, &notReached);
    }
    Check(changed >= total / 3 && changed < total && skipped == 0 && changed + notReached == total &&
              replacements == 2 * changed,
          "the summary says the run was cut short: " + std::to_string(changed) + " changed, " +
              std::to_string(notReached) + " not reached");
    const zsEntryStates after = StatesInAll(g_pDoc, L"/", L"|");
    Check(after.nNew == changed && after.nOld == total - changed && after.nBoth == 0,
          "in the document the summary's entries are wholly changed, the others untouched");

    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([&] { return !g_pDoc->IsDirty(); }, 6000), "Save writes the file");
    const std::string copy = Env("ZD_SEARCH_FILE") + ".copy.zddict";
    std::error_code ec;
    std::filesystem::copy_file(Env("ZD_SEARCH_FILE"), copy, std::filesystem::copy_options::overwrite_existing, ec);
    zsReadFile file(zFromUTF8(copy));
    if (Check(file.ok, "the saved file opens fresh")) {
        const zsEntryStates saved = StatesInAll(file.doc.get(), L"/", L"|");
        Check(saved.nNew == changed && saved.nOld == total - changed && saved.nBoth == 0,
              "reopened, the summary's entries carry the change whole, the others none of it");
        std::string xml;
        Check(zWriteNativeXML(file.doc.get(), xml), "the saved document is written as native XML");
        if (FILE* out = std::fopen((Env("ZD_SEARCH_FILE") + ".xml").c_str(), "wb")) {
            std::fwrite(xml.data(), 1, xml.size(), out);
            std::fclose(out);
        }
    }
    std::printf("CHANGED %d\n", changed);
    std::fflush(stdout);
    Check(true, "the checks ran to their end");
}

/// The open file's driver as a data source that keeps ten entries in memory, so that Replace
/// all saves part-way; its save number `m_nFailAt` fails as a full disk would.
struct zsTenInMemoryIO : zcIO
{
    zcIO* m_pReal = nullptr;
    int m_nFailAt = 0;
    int m_nSaves = 0;
    int GetMaximumEntriesAllowedInMemory() override { return 10; }
    int Save(std::vector<zcEntry*>& entries) override
    {
        if (++m_nSaves == m_nFailAt) {
            AddSaveError("the disk is full");
            return -1;
        }
        return m_pReal->Save(entries);
    }
};

/// Entries of the saved file (read fresh from a copy) holding `word`.
int EntriesInSavedFile(const std::string& suffix, const std::wstring& word)
{
    const std::string copy = Env("ZD_SEARCH_FILE") + suffix;
    std::error_code ec;
    std::filesystem::copy_file(Env("ZD_SEARCH_FILE"), copy, std::filesystem::copy_options::overwrite_existing, ec);
    zsReadFile file(zFromUTF8(copy));
    return file.ok ? CountIn(file.doc->GetDictionary()->GetLanguage(0), word).second : -1;
}

/// Replace all on a data source that saves part-way: the warning before a run larger than what
/// it keeps in memory answered No (nothing changes), then Yes; the third save fails, the run
/// stops and its summary says how many entries were changed and saved. Nothing is lost: the
/// file holds those, the document the rest, and File > Save writes them all.
void RunPartWayChecks(CFrameWindow* frame)
{
    CSection* english = Section(0);
    if (!Check(english != nullptr, "the sample shows its English section"))
        return;
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    const int entries = CountIn(section, L"talked").second;
    std::fprintf(stderr, "NOTE: %d entries hold \"talked\"\n", entries);
    Check(entries > 21, "more entries hold the word than three saves' worth");
    zcIO* real = zApp()->GetCurrentIO();
    if (!Check(real != nullptr, "the file has its driver"))
        return;
    zsTenInMemoryIO limited;
    limited.m_pReal = real;
    limited.m_nFailAt = 3;
    limited.AttachDoc(g_pDoc);
    zApp()->AppSetIO(&limited);
    english->OnZDSetFocus();
    english->SetSelectedEntry(section->GetEntry(0), true);
    Settle(20);
    MenuCommand(frame, ID_EDIT_REPLACE);
    CDlgSearchAndReplace* dialog = nullptr;
    Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr && dialog->IsReplaceMode(); }),
          "Edit > Replace opens the dialog for replacing");
    if (dialog) {
        Check(TypeInto(Child<wxComboBox>(dialog, "FindWhat"), "talked"), "the word is typed");
        Check(TypeInto(Child<wxComboBox>(dialog, "ReplaceWith"), "chatted"), "its replacement is typed");
        zApp()->SetNoUserInteraction(false);
        // The boxes follow each other without a pause: each is told by its text and answered
        // by it (the warning as `warning` says), and its text kept once.
        std::vector<wxString> boxes;
        auto answer = [&boxes](wxDialog* d, int warning) {
            wxString texts = d->GetTitle();
            for (wxWindow* child : d->GetChildren())
                if (!wxDynamicCast(child, wxButton))
                    texts += "\n" + child->GetLabel();
            if (boxes.empty() || boxes.back() != texts)
                boxes.push_back(texts);
            const bool isWarning = texts.Find(wxT("Warning - Due to")) != wxNOT_FOUND;
            wxWindow* button = ButtonOf(d, isWarning ? warning : wxID_YES);
            ClickWindow(button ? button : ButtonOf(d, wxID_OK));
        };
        // Long lines are wrapped in the box: line breaks read as spaces.
        auto seen = [&boxes](size_t i, const wxString& text) {
            wxString flat = boxes.size() > i ? boxes[i] : wxString();
            flat.Replace(wxT("\n"), wxT(" "));
            return flat.Find(text) != wxNOT_FOUND;
        };
        {
            DialogDriver driver([&](wxDialog* d) { answer(d, wxID_NO); });
            ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
            SettleUntil([&] { return boxes.size() >= 2 && !ModalOfType<wxDialog>(); });
            Settle(40);
            for (const wxString& t : boxes)
                std::fprintf(stderr, "NOTE: box: %s\n", t.ToStdString(wxConvUTF8).c_str());
            Check(seen(0, wxString::Format(wxT("%d entries hold the text"), entries)) &&
                      seen(0, wxT("auto-save-internal at each N modified entries: 10")),
                  "the question names the entries and the save interval");
            Check(seen(1, wxT("it will be necessary to save the changes as they are made")),
                  "a warning follows: the run will save as it goes");
            Check(boxes.size() == 2 && CountIn(section, L"talked").second == entries && limited.m_nSaves == 0 &&
                      !g_pDoc->IsDirty(),
                  "the warning answered No, nothing is changed or saved and nothing more is said");
        }
        boxes.clear();
        {
            DialogDriver driver([&](wxDialog* d) { answer(d, wxID_YES); });
            ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
            SettleUntil([&] { return boxes.size() >= 3 && !ModalOfType<wxDialog>(); }, 3000);
            for (const wxString& t : boxes)
                std::fprintf(stderr, "NOTE: box: %s\n", t.ToStdString(wxConvUTF8).c_str());
            Check(limited.m_nSaves == 3, "answered Yes twice, the run saves after entries 1 and 11 and tries after 21");
            Check(seen(2, wxT("Saving failed, so the run stopped: the disk is full")) &&
                      seen(2, wxT("11 entries were changed and saved; 10 more are changed but not saved")) &&
                      seen(2, wxString::Format(wxT("21 entries changed (21 replacements), 0 skipped, %d not reached"),
                                               entries - 21)),
                  "the summary says the save failed, how many entries were saved and how many were not");
        }
        zApp()->SetNoUserInteraction(true);
    }
    zApp()->AppSetIO(real);
    Check(EntriesInSavedFile(".partway.zddict", L"chatted") == 11,
          "the file holds the eleven entries saved before the failure");
    Check(CountIn(section, L"chatted").second == 21 && CountIn(section, L"talked").second == entries - 21,
          "the document holds all 21 changed entries");
    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([&] { return !g_pDoc->IsDirty(); }, 3000), "File > Save writes the rest");
    Check(EntriesInSavedFile(".saved.zddict", L"chatted") == 21 &&
              EntriesInSavedFile(".saved.zddict", L"talked") == entries - 21,
          "reopened, the file holds every changed entry: nothing was lost");
    Check(true, "the checks ran to their end");
}

/// The saved file read fresh from a copy and written as native XML beside it, for the check's
/// own reading with Python.
void WriteSavedAsXML(const std::string& suffix)
{
    const std::string copy = Env("ZD_SEARCH_FILE") + suffix + ".zddict";
    std::error_code ec;
    std::filesystem::copy_file(Env("ZD_SEARCH_FILE"), copy, std::filesystem::copy_options::overwrite_existing, ec);
    zsReadFile file(zFromUTF8(copy));
    std::string xml;
    if (!Check(file.ok && zWriteNativeXML(file.doc.get(), xml), "the saved file opens fresh and is written as XML"))
        return;
    if (FILE* out = std::fopen((Env("ZD_SEARCH_FILE") + suffix + ".xml").c_str(), "wb")) {
        std::fwrite(xml.data(), 1, xml.size(), out);
        std::fclose(out);
    }
}

/// Find and Replace all over both sections from the English tab: Find next of a word only the
/// Lorvan section holds selects the Lorvan tab and the entry holding it; Replace all of a word
/// both sections hold counts and changes the entries of both (the file is read back by the
/// check with Python).
void RunSectionsChecks(CFrameWindow* frame)
{
    CSection* english = Section(0);
    CSection* lorvan = Section(1);
    if (!Check(english && lorvan, "the sample shows its two sections"))
        return;
    auto* englishSection = static_cast<zcLanguage*>(english->GetSectionNode());
    auto* lorvanSection = static_cast<zcLanguage*>(lorvan->GetSectionNode());
    english->OnZDSetFocus();
    frame->SetSelectedTabBySectionWindow(english);
    english->SetSelectedEntry(englishSection->GetEntry(0), true);
    Settle(20);
    MenuCommand(frame, ID_EDIT_FIND);
    CDlgSearchAndReplace* dialog = nullptr;
    if (!Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr; }), "Edit > Find opens the Find dialog"))
        return;
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    // While the dialog is open background work waits: a job queued now runs only after Close.
    std::atomic<bool> jobRan{false};
    zcWorkQueue background;
    background.Start(1);
    background.EnqueueWork(new CNoteWork(jobRan));
    Check(!zApp()->CanBackgroundProcess() && !SettleUntil([&] { return jobRan.load(); }, 100),
          "with the dialog open a queued background job waits");
    const std::wstring word = L"kind of warm";
    Check(CountIn(englishSection, word).first == 0 && CountIn(lorvanSection, word).second == 2,
          "the words stand in two Lorvan entries and nowhere in the English section");
    Check(frame->GetSelectedSectionWindow() == english, "the English tab is the selected one");
    Check(TypeInto(findWhat, zToUTF8(word)), "the Lorvan word is typed");
    FocusByClick(findWhat, wxPoint(findWhat->GetSize().x / 3, findWhat->GetSize().y / 2));
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    SettleUntil([&] { return MatchedText(dialog) == word; });
    const zsFindPosition found = dialog->GetPosition();
    Check(found.HasMatch() && MatchedText(dialog) == word && zGetNodeSection(found.pEntry) == lorvanSection,
          "Find next from the English tab finds the word in the Lorvan section");
    Check(SettleUntil([&] { return frame->GetSelectedSectionWindow() == lorvan; }) &&
              lorvan->GetSelectedEntry() == found.pEntry,
          "the Lorvan tab comes forward with the entry holding it selected");
    // Twice more: the other Lorvan entry, then round through both sections to the first again.
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    SettleUntil([&] { return dialog->GetPosition().HasMatch() && dialog->GetPosition().pEntry != found.pEntry; });
    zcEntry* second = dialog->GetPosition().pEntry;
    Check(second && second != found.pEntry && zGetNodeSection(second) == lorvanSection &&
              SettleUntil([&] { return lorvan->GetSelectedEntry() == second; }),
          "Find next moves on to the other Lorvan entry holding the words");
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    SettleUntil([&] { return dialog->GetPosition().pEntry == found.pEntry; });
    Check(dialog->GetPosition().HasMatch() && dialog->GetPosition().pNode == found.pNode &&
              SettleUntil([&] { return lorvan->GetSelectedEntry() == found.pEntry; }),
          "and once more round both sections to the first match");

    // Replace all of a word both sections hold, from the English tab.
    english->OnZDSetFocus();
    frame->SetSelectedTabBySectionWindow(english);
    Settle(10);
    MenuCommand(frame, ID_EDIT_REPLACE);
    SettleUntil([&] { return dialog->IsReplaceMode(); });
    const auto [inEnglish, englishEntries] = CountIn(englishSection, L"bark");
    const auto [inLorvan, lorvanEntries] = CountIn(lorvanSection, L"bark");
    std::fprintf(stderr, "NOTE: \"bark\" %d times in %d English entries, %d in %d Lorvan\n", inEnglish,
                 englishEntries, inLorvan, lorvanEntries);
    Check(englishEntries > 0 && lorvanEntries > 0, "both sections hold the word");
    Check(TypeInto(findWhat, "bark"), "the word is typed");
    Check(TypeInto(Child<wxComboBox>(dialog, "ReplaceWith"), "growl"), "its replacement is typed");
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver yes([](wxDialog* box) {
            ClickWindow(ButtonOf(box, wxID_YES) ? ButtonOf(box, wxID_YES) : ButtonOf(box, wxID_OK));
        });
        ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
        SettleUntil([&] { return yes.m_aSeen.size() >= 2 && !ModalOfType<wxDialog>(); });
        for (const wxString& t : yes.m_aTexts)
            std::fprintf(stderr, "NOTE: box: %s\n", t.ToStdString(wxConvUTF8).c_str());
        Check(SawText(yes, 0, wxString::Format(wxT("%d entries hold the text"), englishEntries + lorvanEntries)),
              "Replace all offers the entries of both sections");
        Check(SawText(yes, 1, wxString::Format(wxT("%d entries changed (%d replacements), 0 skipped"),
                                               englishEntries + lorvanEntries, inEnglish + inLorvan)),
              "its summary counts the entries and replacements of both sections");
    }
    zApp()->SetNoUserInteraction(true);
    Check(CountIn(englishSection, L"bark").first == 0 && CountIn(lorvanSection, L"bark").first == 0,
          "the word is gone from both sections");
    std::printf("COUNTS %d %d\n", inEnglish, inLorvan);
    std::fflush(stdout);
    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([&] { return !g_pDoc->IsDirty(); }), "File > Save writes the file");
    WriteSavedAsXML(".sections");

    // The section windows built anew (as when the sections change): the dialog forgets the
    // window of its position, and the next Find starts from the new window's selected entry.
    Check(TypeInto(findWhat, "growl"), "the new word is typed");
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    Check(SettleUntil([&] { return dialog->GetPosition().HasMatch(); }) && dialog->GetPositionWindow() != nullptr,
          "a Find before the rebuild remembers the window it was found from");
    MenuCommand(frame, ID_SECTIONS_CHANGED);
    Check(SettleUntil([&] { return Section(0) && Section(0) != english && Section(1); }),
          "the section windows are built anew");
    Check(dialog->GetPositionWindow() == nullptr, "the dialog holds no window from before the rebuild");
    Section(0)->OnZDSetFocus();
    frame->SetSelectedTabBySectionWindow(Section(0));
    Settle(10);
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    Check(SettleUntil([&] { return dialog->GetPosition().HasMatch(); }) &&
              zFindWindowIndex(dialog->GetPositionWindow()) >= 0,
          "Find next after the rebuild finds from one of the new windows");
    Check(!jobRan.load(), "the queued job still waits while the dialog is open after its runs");
    Check(CloseByClick(frame, dialog), "Close closes the dialog");
    Check(SettleUntil([&] { return jobRan.load(); }) && zApp()->CanBackgroundProcess(),
          "after Close the queued background job runs");
    Check(true, "the checks ran to their end");
}

/// Types `letter` at the end of the entry's TE row in the attribute panel (a click into the row,
/// Ctrl+End, the key, Tab) and waits for the node to hold the row's text; false when the panel
/// has no row for the node or the text never reached it.
bool TypeAtEndOfTERow(CSection* section, zcNode* te, const std::string& letter, const std::wstring& expected)
{
    section->SetSelectedTab(section->GetTabPage(0), false);
    Settle(10);
    auto* f1 = dynamic_cast<CAttributes1*>(section->GetTabPage(0));
    const int row = f1 && te ? f1->FindRow(te, zeF1RowKind::Xml) : -1;
    auto* field = row >= 0 ? dynamic_cast<ZDXMLEditor*>(f1->GetRowControl(static_cast<size_t>(row))) : nullptr;
    std::fprintf(stderr, "NOTE: the panel's row %d for the TE reads \"%s\"\n", row,
                 field ? field->GetText().ToStdString(wxConvUTF8).c_str() : "");
    if (!Check(field != nullptr, "the attribute panel has a row for the changed TE"))
        return false;
    Check(field->GetText().ToStdWstring() + std::wstring(letter.begin(), letter.end()) == expected,
          "the row shows the replacement");
    f1->ShowNodeRow(te, false);
    Settle(5);
    FocusByClick(field, wxPoint(field->GetSize().x / 2, field->GetSize().y / 2));
    Key(WXK_END, wxMOD_CONTROL);
    XdoType(letter, 12, 20);
    Key(WXK_TAB);
    return SettleUntil([&] {
        return g_EditController.GetEvents().empty() && te->GetNumChildren() == 1 &&
               te->GetChild(0)->IsClass(NODE_TEXTNODE) && static_cast<zcText*>(te->GetChild(0))->GetText() == expected;
    });
}

/// The TE of the entry's sense `sense` (0 first).
zcNode* TEOf(zcEntry* entry, int sense)
{
    int n = 0;
    for (zcNode* child : entry->GetChildren())
        if (child->GetElement() && std::wstring(child->GetElement()->GetName()) == L"Sense" && n++ == sense)
            return FirstChildOf(child, L"TE");
    return nullptr;
}

/// After Replace, Replace all in field mode and Replace all in XML mode on the selected entry, a
/// letter typed at the end of the changed TE's row in the attribute panel: the TE holds the
/// replacement and the letter (the panel showed the new text, not the old one or a freed node);
/// Save, and the check reads the file with Python.
void RunPanelChecks(CFrameWindow* frame)
{
    CSection* english = Section(0);
    if (!Check(english != nullptr, "the sample shows its English section"))
        return;
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    zcEntry* apple = section->FindEntries(L"apple").at(0);
    zcEntry* bread = section->FindEntries(L"bread").at(0);
    english->OnZDSetFocus();
    english->SetSelectedEntry(apple, true);
    english->SetSelectedTab(english->GetTabPage(0), false);
    Settle(20);
    MenuCommand(frame, ID_EDIT_REPLACE);
    CDlgSearchAndReplace* dialog = nullptr;
    if (!Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr && dialog->IsReplaceMode(); }),
               "Edit > Replace opens the dialog for replacing"))
        return;
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    auto* replaceWith = Child<wxComboBox>(dialog, "ReplaceWith");

    // Replace: two clicks, the first finds "laven" in apple's first TE, the second replaces it.
    Check(TypeInto(findWhat, "laven") && TypeInto(replaceWith, "lavex"), "Replace: the texts are typed");
    ClickCentre(ButtonLabelled(dialog, "Replace"));
    SettleUntil([&] { return dialog->GetPosition().HasMatch(); });
    ClickCentre(ButtonLabelled(dialog, "Replace"));
    SettleUntil([&] { return apple->HasChanged(); });
    Check(CloseByClick(frame, dialog), "the dialog is closed");
    Check(TypeAtEndOfTERow(english, TEOf(apple, 0), "Z", L"lavexZ"),
          "after Replace a letter typed into the panel's row adds to the replacement");

    // Replace all in field mode: "vendaela" stands only in the TE of bread's second sense.
    english->SetSelectedEntry(bread, true);
    Settle(20);
    MenuCommand(frame, ID_EDIT_REPLACE);
    SettleUntil([&] { return dialog->IsShown(); });
    Check(TypeInto(findWhat, "vendaela") && TypeInto(replaceWith, "vendaelo"), "Replace all: the texts are typed");
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver yes([](wxDialog* box) {
            ClickWindow(ButtonOf(box, wxID_YES) ? ButtonOf(box, wxID_YES) : ButtonOf(box, wxID_OK));
        });
        ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
        SettleUntil([&] { return yes.m_aSeen.size() >= 2 && !ModalOfType<wxDialog>(); });
        Check(SawText(yes, 1, wxT("1 entry changed (1 replacement), 0 skipped")), "Replace all changes one entry");
    }
    zApp()->SetNoUserInteraction(true);
    Check(CloseByClick(frame, dialog), "the dialog is closed");
    Check(TypeAtEndOfTERow(english, TEOf(bread, 1), "Q", L"vendaeloQ"),
          "after Replace all a letter typed into the panel's row adds to the replacement");

    // Replace all in XML mode on the entry the panel shows: its children are made anew.
    english->SetSelectedEntry(apple, true);
    Settle(20);
    MenuCommand(frame, ID_EDIT_REPLACE);
    SettleUntil([&] { return dialog->IsShown(); });
    auto* mode = Child<wxChoice>(dialog, "SearchMode");
    Check(mode && ChooseByKeys(mode, SEARCHMODE_XML) && dialog->GetSearchMode() == SEARCHMODE_XML,
          "XML mode is chosen with the keys");
    Check(TypeInto(findWhat, "vadaenor</TE>") && TypeInto(replaceWith, "vadaenorx</TE>"),
          "XML Replace all: the texts are typed");
    zcNode* oldTE = TEOf(apple, 1);
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver yes([](wxDialog* box) {
            ClickWindow(ButtonOf(box, wxID_YES) ? ButtonOf(box, wxID_YES) : ButtonOf(box, wxID_OK));
        });
        ClickCentreNoWait(ButtonLabelled(dialog, "Replace all"));
        SettleUntil([&] { return yes.m_aSeen.size() >= 2 && !ModalOfType<wxDialog>(); });
        for (const wxString& t : yes.m_aTexts)
            std::fprintf(stderr, "NOTE: box: %s\n", t.ToStdString(wxConvUTF8).c_str());
        Check(SawText(yes, 1, wxT("1 entry changed (1 replacement), 0 skipped")),
              "XML Replace all changes one entry");
    }
    zApp()->SetNoUserInteraction(true);
    Check(ChooseByKeys(mode, SEARCHMODE_FIELDS), "field search is chosen again");
    Check(CloseByClick(frame, dialog), "the dialog is closed");
    zcNode* newTE = TEOf(apple, 1);
    std::fprintf(stderr, "NOTE: the TE of apple's second sense was %p, is %p\n", static_cast<void*>(oldTE),
                 static_cast<void*>(newTE));
    Check(TypeAtEndOfTERow(english, newTE, "W", L"vadaenorxW"),
          "after XML Replace all a letter typed into the panel's new row adds to the replacement");
    Check(TypeAtEndOfTERow(english, TEOf(apple, 0), "Y", L"lavexZY"),
          "and the other TE's row, made anew too, takes a letter as well");

    MenuCommand(frame, ID_FILE_SAVE);
    Check(SettleUntil([&] { return !g_pDoc->IsDirty(); }), "File > Save writes the file");
    WriteSavedAsXML(".panel");
    Check(true, "the checks ran to their end");
}

void RunChecks(CFrameWindow* frame)
{
    CSection* english = Section(0);
    if (!Check(english != nullptr, "the sample shows its English section"))
        return;
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    english->OnZDSetFocus();
    english->SetSelectedEntry(section->GetEntry(0), true);
    Settle(20);

    // Edit > Find, a word typed and Enter.
    MenuCommand(frame, ID_EDIT_FIND);
    CDlgSearchAndReplace* dialog = nullptr;
    if (!Check(SettleUntil([&] { return (dialog = FindDialog()) != nullptr; }), "Edit > Find opens the Find dialog"))
        return;
    Check(!dialog->IsReplaceMode() && !Child<wxComboBox>(dialog, "ReplaceWith")->IsShown(),
          "opened from Find it has no replacement field");
    auto* findWhat = Child<wxComboBox>(dialog, "FindWhat");
    Check(TypeInto(findWhat, "talked"), "a word is typed into Find what");
    Key(WXK_RETURN);
    SettleUntil([&] { return dialog->GetPosition().HasMatch(); });
    const zsFindPosition first = dialog->GetPosition();
    Check(first.HasMatch() && MatchedText(dialog) == L"talked", "Enter finds the word");
    zcEntry* found = first.HasMatch() ? section->GetEntry(first.nEntry) : nullptr;
    Check(found && english->GetSelectedEntry() == found, "the entry holding it is selected");
    Check(g_SearchHighlights.size() == 1 && g_SearchHighlights[0].node == first.pNode &&
              g_SearchHighlights[0].start == first.nPos && g_SearchHighlights[0].len == 6 &&
              g_SearchHighlights[0].style.sColourB == L"FF9473" && g_SearchHighlights[0].style.sColourF == L"3C331C",
          "the match is marked for the preview in the current match's colours");
    Settle(50);
    ShotOfDisplay(frame, wxString::FromUTF8(Env("ZD_SHOT_FOLDER")), "find-talked.png");

    // A real click on Find next moves on. (The first click on the dialog after Enter in its field
    // is lost under the virtual display; a click into the field first takes it.)
    Settle(30);
    FocusByClick(findWhat, wxPoint(findWhat->GetSize().x / 3, findWhat->GetSize().y / 2));
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    SettleUntil([&] { return dialog->GetPosition().nEntry != first.nEntry; });
    const zsFindPosition second = dialog->GetPosition();
    std::fprintf(stderr, "NOTE: first match in entry %d at %d, then entry %d at %d\n", first.nEntry, first.nPos,
                 second.nEntry, second.nPos);
    Check(second.HasMatch() && second.nEntry > first.nEntry && MatchedText(dialog) == L"talked",
          "a click on Find next moves to the next match");
    Check(english->GetSelectedEntry() == section->GetEntry(second.nEntry), "and selects its entry");

    // A Lorvan word: the translation equivalents of the English section are Lorvan.
    const std::wstring word = L"vendaela";
    Check(TypeInto(findWhat, zToUTF8(word)), "a Lorvan word is typed");
    Settle(30);
    ClickCentre(ButtonLabelled(dialog, "Find next"));
    SettleUntil([&] { return MatchedText(dialog) == word; });
    std::fprintf(stderr, "NOTE: looked for \"%s\", matched \"%s\"\n", zToUTF8(word).c_str(),
                 zToUTF8(MatchedText(dialog)).c_str());
    Check(MatchedText(dialog) == word && english->GetSelectedEntry() &&
              english->GetSelectedEntry()->GetLemmaSignL() == L"bread",
          "the Lorvan word is found, in the entry \"bread\"");

    // An invalid expression: the box says so and is answered by a click.
    english->OnZDSetFocus();
    Settle(10);
    ClickCentre(Child<wxCheckBox>(dialog, "RegularExpression"));
    Check(Child<wxCheckBox>(dialog, "RegularExpression")->GetValue(), "Regular expression is ticked by a click");
    Check(TypeInto(findWhat, "(talked"), "an invalid expression is typed");
    zApp()->SetNoUserInteraction(false);
    {
        DialogDriver ok([](wxDialog* box) { ClickWindow(ButtonOf(box, wxID_OK)); });
        ClickCentreNoWait(ButtonLabelled(dialog, "Find next"));
        SettleUntil([&] { return !ok.m_aSeen.empty() && !ModalOfType<wxDialog>(); });
        Check(!ok.m_aSeen.empty() && !ok.m_aTexts.empty() &&
                  ok.m_aTexts[0].Find(wxT("could not run")) != wxNOT_FOUND,
              "the invalid expression gets a box saying the search could not run");
        Check(!ModalOfType<wxDialog>(), "the box is answered by a click");
    }
    zApp()->SetNoUserInteraction(true);
    Check(!dialog->GetPosition().HasMatch() && g_SearchHighlights.empty(), "and nothing is marked");
    ClickCentre(Child<wxCheckBox>(dialog, "RegularExpression"));

    // The show-hidden-fields box shows the application's option and sets it.
    auto* showHidden = Child<wxCheckBox>(dialog, "OptionShowAllFieldsDuringFind");
    Check(showHidden && showHidden->GetValue() && g_bShowAllFieldsDuringFind, "the show-hidden-fields box starts ticked");
    if (showHidden) {
        ClickCentre(showHidden);
        Check(SettleUntil([] { return !g_bShowAllFieldsDuringFind; }), "a click on it turns the option off");
        ClickCentre(showHidden);
        Check(SettleUntil([] { return g_bShowAllFieldsDuringFind; }), "another click turns it on again");
    }

    // Edit > Replace: two clicks on Replace change one of the two "laven" of "apple".
    zcEntry* apple = section->FindEntries(L"apple").at(0);
    english->SetSelectedEntry(apple, true);
    Settle(20);
    MenuCommand(frame, ID_EDIT_REPLACE);
    SettleUntil([&] { return dialog->IsReplaceMode(); });
    Check(dialog->IsReplaceMode() && Child<wxComboBox>(dialog, "ReplaceWith")->IsShown(),
          "Edit > Replace turns the dialog to Replace");
    Check(Child<wxCheckBox>(dialog, "UpdateTimestamps")->IsShown() &&
              Child<wxCheckBox>(dialog, "UpdateTimestamps")->GetValue() &&
              Child<wxCheckBox>(dialog, "UpdateModifiedBy")->IsShown() &&
              Child<wxCheckBox>(dialog, "UpdateModifiedBy")->GetValue(),
          "with its Update timestamps and Update 'modified by' boxes, ticked");
    Check(TypeInto(findWhat, "laven"), "the word to replace is typed");
    Check(TypeInto(Child<wxComboBox>(dialog, "ReplaceWith"), "lavex"), "its replacement is typed");
    wxButton* replace = ButtonLabelled(dialog, "Replace");
    ClickCentre(replace);
    SettleUntil([&] { return dialog->GetPosition().HasMatch(); });
    Check(english->GetSelectedEntry() == apple && MatchedText(dialog) == L"laven" && !apple->HasChanged(),
          "the first click on Replace finds the first occurrence and changes nothing");
    Check(g_SearchHighlights.size() == 2 && g_SearchHighlights[0].style.sColourB == L"FF9473" &&
              g_SearchHighlights[1].attr != nullptr && g_SearchHighlights[1].style.sColourB.empty() &&
              g_SearchHighlights[1].style.BorderT.colour == L"70B020",
          "it is marked as the current match and the entry's other occurrence, in the translation, as a further one");
    Check(PreviewHolds(english, apple, {"ff9473", "3c331c", "70b020"}),
          "the preview draws both marks in their colours");
    ClickCentre(replace);
    SettleUntil([&] { return apple->HasChanged(); });
    Check(apple->HasChanged() && MatchedText(dialog) == L"lavex" && !g_SearchHighlights.empty() &&
              g_SearchHighlights[0].style.sColourB == L"73D69B" && g_SearchHighlights[0].len == 5,
          "the second click replaces it and marks the replacement as replaced");
    Check(g_SearchHighlights.size() == 2 && g_SearchHighlights[1].style.sColourB.empty(),
          "the further occurrence, in another field, keeps its mark");
    Check(PreviewHolds(english, apple, {"73d69b", "70b020"}), "the preview draws the replacement in its colour");
    ClickCentre(replace);
    SettleUntil([&] { return MatchedText(dialog) == L"laven"; });
    Check(MatchedText(dialog) == L"laven" && dialog->GetPosition().pAttr != nullptr &&
              g_SearchHighlights.size() == 1 && g_SearchHighlights[0].style.sColourB == L"FF9473",
          "the third click finds the next occurrence, in the translation, without replacing it");
    // The entry edited in its section window (Entry > Toggle incomplete): the match and its mark
    // are forgotten; the dialog's own replacement above kept them.
    Check(!g_SearchHighlights.empty(), "the next occurrence is marked");
    MenuCommand(frame, ID_ENTRY_TOGGLE_INCOMPLETE);
    SettleUntil([&] { return apple->IsIncomplete(); });
    Check(apple->IsIncomplete() && !dialog->GetPosition().HasEntryMatch() && g_SearchHighlights.empty(),
          "an edit of the entry in the section window forgets the match and its mark");
    MenuCommand(frame, ID_ENTRY_TOGGLE_INCOMPLETE);
    SettleUntil([&] { return !apple->IsIncomplete(); });

    MenuCommand(frame, ID_FILE_SAVE);
    SettleUntil([&] { return !g_pDoc->IsDirty(); });
    std::fprintf(stderr, "NOTE: replacement field \"%s\", document dirty %d, file %s\n",
                 Child<wxComboBox>(dialog, "ReplaceWith")->GetValue().ToStdString(wxConvUTF8).c_str(),
                 g_pDoc->IsDirty() ? 1 : 0, Env("ZD_SEARCH_FILE").c_str());
    // Read back from a copy: the editor keeps the file it has open.
    const std::string copy = Env("ZD_SEARCH_FILE") + ".copy.zddict";
    std::error_code ec;
    std::filesystem::copy_file(Env("ZD_SEARCH_FILE"), copy, std::filesystem::copy_options::overwrite_existing, ec);
    zsReadFile file(zFromUTF8(copy));
    if (Check(file.ok, "the saved file opens fresh")) {
        zcLanguage* saved = file.doc->GetDictionary()->GetLanguage(0);
        zcEntry* savedApple = saved->FindEntries(L"apple").at(0);
        zcNode* sense = FirstChildOf(savedApple, L"Sense");
        zcNode* te = sense ? FirstChildOf(sense, L"TE") : nullptr;
        zcNode* example = sense ? FirstChildOf(sense, L"Example") : nullptr;
        zcAttribute* translation =
            example ? example->GetElement()->FindAttributeByName(L"Translation") : nullptr;
        Check(te && !te->GetChildren().empty() &&
                  static_cast<zcText*>(te->GetChildren()[0])->GetText() == L"lavex",
              "after Save the replaced occurrence reads \"lavex\"");
        Check(translation && example->GetAttributeDisplayAsString(translation) == L"Ve dorla laven kosallin.",
              "and the other occurrence is as it was");
    }
    RunBatchChecks(frame, english, dialog);
    // The settings as the searches above left them, for the check's reading of the recent list;
    // the tester below types searches of its own.
    if (g_pConfig)
        g_pConfig->Flush();
    std::error_code copied;
    std::filesystem::copy_file(Env("ZD_CONF_FILE"), Env("ZD_CONF_COPY"),
                               std::filesystem::copy_options::overwrite_existing, copied);
    Check(!copied, "the settings are copied before the stress tester runs");
    RunBulkChecks(english, dialog);
    RunTesterChecks(frame, english, dialog);
    RunModeChecks(frame, english, dialog);
    Check(true, "the checks ran to their end");
}

class CSearchScenarioApp : public CWithMenuWatch<CScenarioApp>
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const bool open = Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows");
        if (open && Env("ZD_SEARCH_READER") == "1")
            RunReaderChecks(frame);
        else if (open && Env("ZD_SEARCH_REOPEN") == "1")
            RunReopenChecks(frame);
        else if (open && Env("ZD_SEARCH_CANCEL") == "1")
            RunCancelChecks(frame);
        else if (open && Env("ZD_SEARCH_PARTWAY") == "1")
            RunPartWayChecks(frame);
        else if (open && Env("ZD_SEARCH_SECTIONS") == "1")
            RunSectionsChecks(frame);
        else if (open && Env("ZD_SEARCH_PANEL") == "1")
            RunPanelChecks(frame);
        else if (open)
            RunChecks(frame);
        if (frame && g_pDoc)
            g_pDoc->ClearDirty();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CSearchScenarioApp);
