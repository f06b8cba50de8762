// The editor started for real with a scenario that drives the dictionary dialogs through the menu
// commands, with user interaction on: File > New (names typed, a language chosen in the chooser by
// keys, the template picked in the browse button's file chooser, which dialogs.sh answers from
// outside), Dictionary > Properties (values shown back, Cancel, an edit with new alphabet quick
// links that the section window takes), Dictionary > Sorting (a locale method added, configured,
// given to a section and saved as ".zdsort" through the save dialog; "No auto-sorting"; a Lua
// script method configured and given to the other section, the trust question answered) and
// Dictionary > Cross-reference types (types added, renamed, moved, a used one removed; label sets
// added, cloned, renamed, removed; a label typed). The document is saved; then a second,
// monolingual document loads the ".zdsort" file, sorts the same words with it, deletes it (the
// section moves to the first usable method) and is converted to bilingual with Yes to the question.
// ZD_STRUCTURE_SCENARIO=verify checks the saved file in a second start.
// Files for dialogs.sh go to ZD_SCENARIO_WORK: "answer" (the file chooser to answer), "new.xml"
// (the native XML of the new document), "words.txt" and "sorted.txt" (the headwords and the order
// the section took), "properties.png" (the properties dialog showing the values back).
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/language/langpanel_ui.h"
#include "Shared/messages/dontshowagain_ui.h"
#include "Shared/messages/messagebox_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/sourceview/widgetdialog_ui.h"
#include "Shared/sorts/luasort.h"
#include "Shared/sorts/luasortscript_ui.h"
#include "editor/entry/treelabels.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/structure/docproperties.h"
#include "editor/structure/docproperties_ui.h"
#include "editor/structure/reftypes_ui.h"
#include "editor/structure/sortingconfig_ui.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

// RunSteps sets this before it branches, because the helpers and the steps below build their file
// names from it when they run. It is the folder shared with dialogs.sh.
fs::path g_Work;
// Sorting fills this and SecondDocument reads it, both as the words to insert and as the order
// expected back, so Sorting has to run first.
std::vector<std::wstring> g_aSorted;  ///< the test headwords in the order the locale method gave

/// Answers the text prompt that is up with `text`, typed, and OK.
CStepDriver::Step Prompt(const std::string& text)
{
    // The step is tied to the class of the prompt, so the same helper serves method names, locale
    // codes, type names and label set names.
    return On<moTextEntryDialog>([text](moTextEntryDialog* d) {
        // A prompt may open with a proposed text. Selecting it first makes the typed text replace
        // it instead of being added to it.
        d->GetTextCtrl()->SelectAll();
        TypeInto(d->GetTextCtrl(), text);
        ClickCentreNoWait(d->FindWindow(wxID_OK));
        return true;
    });
}

/// Clicks the button `id` of the question that is up.
CStepDriver::Step Answer(int id)
{
    // The question can be one of two unrelated classes, so this step searches the top-level
    // windows itself instead of going through On, which takes one class.
    return [id] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxDialog*>(w);
            // A dialog counts as the question when it is modal, visible and of one of the two
            // message classes. The modal test also matters for the EndModal call below, which is
            // valid on a running modal dialog only.
            if (!box || !box->IsModal() || !box->IsShownOnScreen() ||
                !(dynamic_cast<zcMessageBox*>(box) || dynamic_cast<CMessageBoxDontShowAgain*>(box)))
                continue;
            wxWindow* button = box->FindWindow(id);
            // When the button is missing the failure is recorded and the box is cancelled, so its
            // modal loop ends and the scenario can go on. The step still counts as done in that
            // case.
            if (!Check(button != nullptr, "the question has the button to answer"))
                box->EndModal(wxID_CANCEL);
            else
                ClickCentreNoWait(button);
            return true;
        }
        // No question is up yet. Returning false leaves the step pending, so it can be queued
        // behind the click that brings the question up.
        return false;
    };
}

void Write(const fs::path& path, const std::string& text)
{
    // Binary mode keeps the line ends as written. The stream is a temporary that is destroyed at
    // the end of the statement, so the file is flushed and closed before Write returns, which
    // AskChooser needs for its rename.
    std::ofstream(path, std::ios::binary) << text;
}

/// Asks dialogs.sh to answer the next file chooser titled `title` ("" for none) by typing `path`
/// ("open": into the location field, "save": over the proposed name).
void AskChooser(const std::string& title, const std::string& mode, const std::string& path)
{
    // The request is written under another name and then renamed, so that a reader waiting for
    // "answer" finds it complete and not half written. The file has three lines: with an empty
    // title, mode "open" and path "/w/a.zddtd" it holds an empty line, "open" and "/w/a.zddtd".
    // Both names lie in the same folder, which keeps the rename within one file system.
    Write(g_Work / "answer.tmp", title + "\n" + mode + "\n" + path + "\n");
    fs::rename(g_Work / "answer.tmp", g_Work / "answer");
}

/// Selects item `item` of the radio box by clicking its button: the toolkit does not say where
/// the buttons are, so the click goes down the box's left edge until the selection is the item.
bool ClickRadioItem(wxRadioBox* box, int item)
{
    // A third of the character height is small enough to hit a button on the way down. A height of
    // 18 gives clicks at y = 6, 12, 18 and so on. The lower limit of 3 also keeps the step above
    // zero, without which the loop would not advance.
    const int step = std::max(3, box->GetCharHeight() / 3);
    // The loop stops as soon as the wanted item is selected, so an item that is already selected
    // gets no click. Running out of height ends it too.
    for (int y = step; y < box->GetSize().y && box->GetSelection() != item; y += step) {
        ClickAt(box->GetScreenPosition() + wxPoint(12, y));
        // The click goes through the event queue, so the events must be handled before
        // GetSelection in the loop condition can show its effect.
        Settle(2);
    }
    // False means the bottom of the box was reached without selecting the item. The callers pass
    // this to Check.
    return box->GetSelection() == item;
}

// The headwords come in the section's stored order, which is what the sorting checks compare. A
// null language gives an empty list.
std::vector<std::wstring> Headwords(zcLanguage* lang)
{
    std::vector<std::wstring> out;
    for (int i = 0; lang && i < lang->GetNumEntries(); ++i)
        out.push_back(lang->GetEntry(i)->GetLemmaSign());
    return out;
}

// Each word becomes one UTF-8 line with its own line end, the last one included. An empty list
// gives an empty string.
std::string Lines(const std::vector<std::wstring>& words)
{
    std::string s;
    for (const std::wstring& w : words)
        s += zToUTF8(w) + "\n";
    return s;
}

// ---- File > New --------------------------------------------------------------------------------

void NewDocument(CFrameWindow* frame)
{
    // The request has to be in place before the dialog is driven, since the file chooser opens in
    // the middle of the steps, at the click on the browse button.
    AskChooser("", "open", (fs::path(g_sDataPath) / "Templates" / "Bilingual.zddtd").string());
    // The steps run in order while the dialog is up, and one that returns false is tried again.
    // Typing and clicking are split into separate steps so that a click does not overtake the keys
    // or the dialog it depends on.
    Drive(frame, ID_FILE_NEW,
          {On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // In this radio box item 0 is Monolingual and item 1 is Bilingual. SecondDocument
               // uses the same numbers.
               Check(d->GetTypeChoice()->GetSelection() == 1, "File > New: Bilingual is selected");
               wxImageList* images = d->GetNotebook()->GetImageList();
               Check(images && images->GetImageCount() == 1 && images->GetBitmap(0).IsOk(),
                     "File > New: its page shows the new-document image");
               Check(d->GetLanguageNameField(1)->IsEnabled(), "File > New: the target box is enabled");
               return TypeInto(d->GetNameField(), "Ordbok");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               return TypeInto(d->GetLanguageNameField(1), "Deutsch");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               ClickCentreNoWait(d->GetBrowseButton());  // the file chooser, answered by dialogs.sh
               return true;
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // This step does nothing but wait. The template field stays empty until dialogs.sh
               // has answered the chooser, and clicking the language button earlier would hit a
               // dialog that still has the chooser above it.
               return !d->GetTemplateField()->GetValue().empty();
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               ClickCentreNoWait(d->GetLanguageButton(0));
               return true;
           }),
           On<CWidgetDialog>([](CWidgetDialog* chooser) {
               // The panel is found by its class among the chooser's children. If none matches,
               // the pointer is null and the step returns false below without typing.
               auto* panel = dynamic_cast<CPanelLangSelector*>(chooser->GetChildren().GetFirst()->GetData());
               for (wxWindow* w : chooser->GetChildren())
                   if (auto* p = dynamic_cast<CPanelLangSelector*>(w))
                       panel = p;
               // Typing the name is the selection by keys: the next step waits for the panel to
               // turn it into a language code.
               return panel && TypeInto(panel->m_pNameCtrl, "Swedish");
           }),
           On<CWidgetDialog>([](CWidgetDialog* chooser) {
               // OK is held back until the panel has a code, which shows that the typed name has
               // been matched to a language. Confirming earlier could close the chooser without a
               // choice.
               for (wxWindow* w : chooser->GetChildren())
                   if (auto* p = dynamic_cast<CPanelLangSelector*>(w); p && !p->m_strCode.empty()) {
                       ClickCentreNoWait(chooser->FindWindow(wxID_OK));
                       return true;
                   }
               return false;
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // The chooser's answer reaches the field once its ShowModal has returned.
               if (d->GetLanguageNameField(0)->IsEmpty() || d->GetLanguageNameField(0)->GetValue() == "Language 1")
                   return false;
               Check(d->GetLanguageNameField(0)->GetValue() == "Swedish",
                     "the chooser filled the primary name: " + d->GetLanguageNameField(0)->GetValue().ToStdString());
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    // The document is read again after the dialog, because File > New sets g_pDoc to the document
    // it made.
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    Check(dict && dict->GetNumLanguages() == 2, "File > New made a bilingual dictionary");
    // The checks below index sections 0 and 1, so they cannot run on anything but two sections.
    // RunSteps repeats this test and stops the scenario.
    if (!dict || dict->GetNumLanguages() != 2)
        return;
    Check(std::wstring(dict->GetDatabaseName()) == L"Ordbok", "its name is the typed one");
    Check(std::wstring(dict->GetLanguage(0)->GetName()) == L"Swedish" &&
              std::wstring(dict->GetLanguage(1)->GetName()) == L"Deutsch",
          "its sections carry the chosen and the typed names");
    // The code was never typed. It comes from the chooser's answer, so this shows that the choice
    // reached the section together with its name.
    Check(zGetXMLLang(dict->GetLanguage(0)) == L"sv", "the chosen language's code is the section's xml:lang");
    std::string xml;
    Check(zWriteNativeXML(g_pDoc, xml), "the new document writes as native XML");
    // The XML is taken before Properties and Sorting edit the document, so it still has the names
    // "Ordbok" and "Deutsch" and none of the test words.
    Write(g_Work / "new.xml", xml);
}

// ---- Dictionary > Properties -------------------------------------------------------------------

void Properties(CFrameWindow* frame)
{
    // The first visit reads the values back, changes the name and cancels. The second one, below,
    // makes edits that are kept.
    Drive(frame, ID_DICT_PROPERTIES,
          {On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               Check(d->GetNameField()->GetValue() == "Ordbok", "Properties shows the name back");
               Check(d->GetLanguageNameField(0)->GetValue() == "Swedish", "Properties shows the section name back");
               Check(!d->GetTypeChoice()->IsEnabled(), "a bilingual dictionary's type cannot change");
               // The picture is taken before anything is typed, so it shows the stored values.
               ShotOfWindow(d, wxString(g_Work.wstring()), "properties.png");
               // Nothing is selected first, so the field holds more than the stored name when
               // Cancel is clicked. If Cancel stored it, the name check after the dialog would
               // fail.
               return TypeInto(d->GetNameField(), " (discarded)");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               ClickCentreNoWait(d->FindWindow(wxID_CANCEL));
               return true;
           })});
    Check(std::wstring(g_pDoc->GetDictionary()->GetDatabaseName()) == L"Ordbok", "Cancel changed nothing");

    // The flag is cleared so that the IsDirty check at the end can be explained by this edit alone
    // and not by earlier work on the document.
    g_pDoc->ClearDirty();
    Drive(frame, ID_DICT_PROPERTIES,
          {On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               d->GetLanguageNameField(1)->SelectAll();
               return TypeInto(d->GetLanguageNameField(1), "Deutsch (de)");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // List 1 belongs to the second section. With a character height of 18 the click
               // below lands at (8, 12) in client coordinates: 8 pixels in, inside the box, and 18
               // / 2 + 3 = 12 down, inside the first row.
               wxCheckListBox* options = d->GetOptionsList(1);
               wxRect r = options->GetClientRect();
               // The first item's check box: noun classes.
               ClickAt(options->ClientToScreen(wxPoint(8, options->GetCharHeight() / 2 + 3)));
               (void)r;
               return true;
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // The text is a list of label=target pairs separated by bars. The three pairs give
               // the labels Ab, Cd and Ef that the preview is compared with below.
               return TypeOver(d->GetQuicklinksField(0), "Ab=a|Cd=c|Ef=e");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    zcLanguage* target = g_pDoc->GetDictionary()->GetLanguage(1);
    // The stored text and the open section window are checked separately: the first shows that OK
    // saved the links, the second that a window already open was told about them.
    CSection* first = SectionShowing(0);
    const std::vector<std::wstring> labels = {L"Ab", L"Cd", L"Ef"};
    // The getter can return null when there are no links, so the pointer is tested before it is
    // made into a string, and the message prints "(none)" instead.
    const wchar_t* stored = g_pDoc->GetDictionary()->GetLanguage(0)->GetAlphabetQuicklinks();
    Check(stored && std::wstring(stored) == L"Ab=a|Cd=c|Ef=e",
          "OK stored the typed alphabet quick links: " + zToUTF8(stored ? stored : L"(none)"));
    // In the failure message 999 stands for a missing window or preview, which tells that case
    // apart from a preview with the wrong number of links. The expected number is 3.
    Check(first && first->GetPreviewAreaController() &&
              first->GetPreviewAreaController()->GetQuickLinks().aLabels == labels,
          "the section window's preview took them: " +
              std::to_string(first && first->GetPreviewAreaController()
                                 ? first->GetPreviewAreaController()->GetQuickLinks().aLabels.size()
                                 : 999));
    Check(std::wstring(target->GetName()) == L"Deutsch (de)", "OK applied the typed section name");
    // The options are a bit mask, so just the noun class bit, set by the click on the first row,
    // is tested.
    Check((target->GetOptions() & kLangOptionNounClasses) != 0, "OK applied the ticked option");
    Check(g_pDoc->IsDirty(), "the edit marked the document changed");
}

// ---- Dictionary > Sorting ----------------------------------------------------------------------

/// The headwords of the section window showing `lang`, in the entry list's order.
std::vector<std::wstring> ListRows(zcLanguage* lang)
{
    // The section windows are matched by the language node they show. With no such window the list
    // stays empty, so a caller has to test for that as well as compare.
    std::vector<std::wstring> out;
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = dynamic_cast<CSection*>(zGetWindow(i)); s && s->GetSectionNode() == lang) {
            const zcEntryListModel& model = s->GetEntries()->GetModel();
            // Rows are read from the list's model, not from the section, so a list that has not
            // caught up with a sort shows up as a difference. Rows without an entry are skipped.
            for (size_t r = 0; r < model.GetCount(); ++r)
                if (zcEntry* e = model.GetEntry(static_cast<long>(r)))
                    out.push_back(e->GetLemmaSign());
        }
    return out;
}

/// A Lua script method added, its script typed into its configuration dialog and selected for the
/// second section: the trust question is answered Yes, the section and its entry list take the
/// script's order (reversed), and the editor goes on answering.
void LuaSorting(CFrameWindow* frame)
{
    zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(1);
    // The words go in neither ascending nor descending, so the reversed order expected later
    // cannot be a leftover of the order of insertion.
    const std::vector<std::wstring> words = {L"bravo", L"delta", L"alpha", L"charlie"};
    for (const std::wstring& w : words) {
        auto* e = static_cast<zcEntry*>(g_pDoc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(w.c_str());
        lang->InsertEntry(e);
    }
    // The number is taken before the dialog opens. The checks then compare with it plus one and
    // need no knowledge of how many methods a new document has.
    const unsigned methods = g_pDoc->GetNumSortMethods();
    Drive(frame, ID_DICT_SORTING,
          {On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               // Adding goes through three dialogs in turn: this button, the choice of the kind of
               // method, and a prompt for its name. The two steps and the Prompt that follow match
               // them.
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_ADD));
               return true;
           }),
           On<CDlgSelectSortMethod>([](CDlgSelectSortMethod* d) {
               wxListCtrl* list = d->GetList();
               // The kind is looked up by its text, so its place in the list does not matter. If
               // it is absent the step stays unfinished.
               for (long i = 0; i < list->GetItemCount(); ++i)
                   if (list->GetItemText(i) == "Lua Script Sort") {
                       ClickRow(list, i);
                       ClickCentreNoWait(d->FindWindow(wxID_OK));
                       return true;
                   }
               return false;
           }),
           Prompt("Reversed"),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               // No row is clicked before this, so the step relies on the method just added being
               // the selected one.
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_CONFIGURE));
               return true;
           }),
           On<CLuaSortScriptDialog>([](CLuaSortScriptDialog* d) {
               // The script answers 1 when a sorts before b in plain comparison, which puts a
               // last. For a = "alpha" and b = "bravo" it returns 1, so bravo comes first. Equal
               // words give 0, as a consistent comparison needs.
               TypeOver(d->GetScriptField(),
                        "function main(a, b) if a < b then return 1 elseif a > b then return -1 end return 0 end");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               // Row 1 is the second section. It must be selected first, because the Select button
               // acts on the selected section.
               ClickRow(d->GetPanel()->GetLanguagesList(), 1);
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_SELECT));
               return true;
           }),
           On<CDlgSelectSortMethod>([](CDlgSelectSortMethod* d) {
               // The new method was added last, so it is the last row of the list.
               ClickRow(d->GetList(), d->GetList()->GetItemCount() - 1);
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           Answer(wxID_YES),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    zcSortMethod* method = lang->GetSectionSortMethod();
    Check(g_pDoc->GetNumSortMethods() == methods + 1 && method && std::wstring(method->GetName()) == L"Reversed",
          "the second section sorts with the Lua method");
    const std::vector<std::wstring> reversed = {L"delta", L"charlie", L"bravo", L"alpha"};
    // Entries the section held before are left out, so the comparison covers just the four test
    // words.
    std::vector<std::wstring> got;
    for (const std::wstring& w : Headwords(lang))
        if (std::find(words.begin(), words.end(), w) != words.end())
            got.push_back(w);
    Check(got == reversed, "the section takes the script's order: " + Lines(got));
    std::vector<std::wstring> rows;
    // The entry list may follow the section a little later, so it is polled. The last reading
    // stays in rows for the check below, whether the wait succeeds or runs out.
    SettleUntil([&] {
        rows = ListRows(lang);
        return rows == Headwords(lang);
    });
    // The test for an empty list matters because a section without an open window would also give
    // no rows.
    Check(!rows.empty() && rows == Headwords(lang), "its entry list shows that order");
    bool answered = false;
    // The callback runs when the event loop next handles pending work. The flag therefore turns
    // true only if the loop is still turning after the script has run.
    wxTheApp->CallAfter([&answered] { answered = true; });
    Check(SettleUntil([&] { return answered; }), "the editor still answers after the Lua sort");
    // The dialog is opened and confirmed once more, now with the script method already in use by a
    // section.
    Drive(frame, ID_DICT_SORTING, {On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
              ClickCentreNoWait(d->FindWindow(wxID_OK));
              return true;
          })});
}

void Sorting(CFrameWindow* frame)
{
    zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(0);
    // The words mix cases where a locale order differs from a plain one. Swedish puts å, ä and ö
    // after z, so zebra comes before ål. "Äpple" tests a capital against the small ä of "äng", and
    // the Cyrillic words lie outside the locale's own alphabet.
    const std::vector<std::wstring> words = {L"öl", L"zebra", L"ål", L"apa", L"äng", L"ёж", L"ель", L"жук", L"Äpple"};
    for (const std::wstring& w : words) {
        auto* e = static_cast<zcEntry*>(g_pDoc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(w.c_str());
        lang->InsertEntry(e);
    }
    // The words are written in the order typed here. The counterpart, sorted.txt, is written after
    // the dialog, so the two can be compared from outside.
    Write(g_Work / "words.txt", Lines(words));
    const unsigned methods = g_pDoc->GetNumSortMethods();
    Drive(frame, ID_DICT_SORTING,
          {On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               Check(d->GetIcons().GetIconCount() == 1 && d->GetIcons().GetIconByIndex(0).IsOk(),
                     "Sorting: the dialog shows its sort image");
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_ADD));
               return true;
           }),
           On<CDlgSelectSortMethod>([](CDlgSelectSortMethod* d) {
               wxListCtrl* list = d->GetList();
               // As in LuaSorting, the kind is found by its text. This is the locale method, whose
               // configuration is the single prompt that gets "sv" below.
               for (long i = 0; i < list->GetItemCount(); ++i)
                   if (list->GetItemText(i) == "Windows built-in") {
                       ClickRow(list, i);
                       ClickCentreNoWait(d->FindWindow(wxID_OK));
                       return true;
                   }
               return false;
           }),
           Prompt("Svenska"),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               // Configuring comes before the method is given to the section, so the section is
               // sorted with the locale already set.
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_CONFIGURE));
               return true;
           }),
           Prompt("sv"),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               ClickRow(d->GetPanel()->GetLanguagesList(), 0);
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_SELECT));
               return true;
           }),
           On<CDlgSelectSortMethod>([](CDlgSelectSortMethod* d) {
               // The last row is the method just added and named "Svenska".
               ClickRow(d->GetList(), d->GetList()->GetItemCount() - 1);
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               // The display form is the method's number counted from one, then its name. The new
               // method is last, so its number equals the count: if there were four methods
               // before, the row reads "(5) Svenska".
               Check(d->GetPanel()->GetLanguagesList()->GetItemText(0, 1) ==
                         wxString::Format("(%u) Svenska", g_pDoc->GetNumSortMethods()),
                     "the section's row shows the method's display form");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    Check(g_pDoc->GetNumSortMethods() == methods + 1, "Sorting: one method was added");
    zcSortMethod* method = lang->GetSectionSortMethod();
    Check(method && std::wstring(method->GetName()) == L"Svenska", "the section sorts with the new method");
    Check(g_pDoc->m_bSortingChanged && g_pDoc->IsDirty(), "the sorting change marked the document changed");
    // Just the typed words are kept, in the section's order, leaving out entries that were there
    // before.
    std::vector<std::wstring> sorted;
    for (const std::wstring& w : Headwords(lang))
        if (std::find(words.begin(), words.end(), w) != words.end())
            sorted.push_back(w);
    // This program does not judge the order itself. It writes it down for comparison from outside
    // and keeps it for the second document.
    Write(g_Work / "sorted.txt", Lines(sorted));
    g_aSorted = sorted;

    // The method saved as a ".zdsort" file through the real save dialog.
    const fs::path zdsort = g_Work / "svenska.zdsort";
    Drive(frame, ID_DICT_SORTING,
          {On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               wxListCtrl* methods = d->GetPanel()->GetMethodsList();
               ClickRow(methods, methods->GetItemCount() - 1);
               wxButton* save = d->GetPanel()->GetButton(CSortingConfig::ID_SAVE);
               // Whole means two things here: the button is at least as high as its text needs,
               // and its bottom right corner lies inside the dialog's client area.
               Check(save->GetSize().y >= save->GetBestSize().y && d->GetClientRect().Contains(
                         d->ScreenToClient(save->GetScreenRect().GetBottomRight())),
                     "Sorting: its Save button is whole inside the dialog");
               // Clicking the method's row is what should enable Save. Until it has, the step
               // returns false and is tried again.
               return save->IsEnabled();
           }),
           On<CDlgConfigureSorting>([zdsort](CDlgConfigureSorting* d) {
               // The title is fetched through the translation table, so the request names the
               // dialog as the running interface language shows it. The request comes before the
               // click, since the click opens the chooser.
               AskChooser(zToUTF8(zTranslate("DLG_FILE_SELECTOUTPUTFILE")), "save", zdsort.string());
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_SAVE));
               return true;
           }),
           On<CDlgConfigureSorting>([zdsort](CDlgConfigureSorting* d) {
               // Two things must hold before OK is clicked: the file exists, and the request has
               // been taken away by the side that answers it. A request left over could otherwise
               // be applied to a later chooser.
               if (!fs::exists(zdsort) || fs::exists(g_Work / "answer"))
                   return false;
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    Check(fs::exists(zdsort) && fs::file_size(zdsort) > 0, "Save wrote the method into the file named in the save dialog");

    // No auto-sorting on the second section asks; Yes keeps its order.
    const std::vector<std::wstring> before = Headwords(g_pDoc->GetDictionary()->GetLanguage(1));
    Drive(frame, ID_DICT_SORTING,
          {On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               ClickRow(d->GetPanel()->GetLanguagesList(), 1);
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_NOSORT));
               return true;
           }),
           Answer(wxID_YES),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               // Column 1 of the sections list holds the method, and row 1 is the second section.
               // It is read before OK, so this checks the dialog's own display.
               Check(d->GetPanel()->GetLanguagesList()->GetItemText(1, 1) == "-", "No auto-sorting shows \"-\"");
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    // A section without sorting is stored as a null method, not as a special one.
    Check(!g_pDoc->GetDictionary()->GetLanguage(1)->GetSectionSortMethod(), "the second section has no method");
    Check(Headwords(g_pDoc->GetDictionary()->GetLanguage(1)) == before, "its order is kept");
    // This comes last because it gives the second section a method again, which would undo the
    // state just checked. The saved document therefore ends with "Svenska" on one section and
    // "Reversed" on the other.
    LuaSorting(frame);
}

// ---- Dictionary > Cross-reference types --------------------------------------------------------

CDlgRefTypes* RefTypesWindow()
{
    // The window is looked up among the top-level windows because the menu command hands back no
    // pointer. Hidden windows do not count, and null means none is open.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgRefTypes*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

/// Clicks `button` of the cross-reference types window while `steps` answer what it asks.
void RefTypesClick(int button, std::vector<CStepDriver::Step> steps)
{
    // The window must already be open, since the pointer is used at once.
    CDlgRefTypes* d = RefTypesWindow();
    // The driver is created before the click, so its steps are waiting when the button opens a
    // prompt or question. An empty list suits buttons that ask nothing, such as Move up.
    CStepDriver driver(std::move(steps));
    ClickCentre(d->FindWindow(button));
    SettleUntil([&] { return driver.Finished(); }, 300);
    Check(driver.Finished(), "the cross-reference types window's questions were answered");
}

void RefTypes(CFrameWindow* frame)
{
    zcDTD* dtd = g_pDoc->GetDTD();
    // The window stays open through the steps below and is closed at the end, so it is opened by
    // the bare menu command instead of Drive.
    MenuCommand(frame, ID_DICT_REFTYPES);
    if (!Check(SettleUntil([] { return RefTypesWindow() && RefTypesWindow()->IsShownOnScreen(); }),
               "Dictionary > Cross-reference types shows its window"))
        return;
    CDlgRefTypes* d = RefTypesWindow();
    // A new type is appended, so the old count is also its index and its row. With 3 types before,
    // the new one is index 3.
    const int types = dtd->GetNumCrossRefTypes();
    RefTypesClick(CDlgRefTypes::ID_ADD, {Prompt("variant")});
    Check(dtd->GetNumCrossRefTypes() == types + 1 && d->GetTypeList()->GetItemCount() == types + 1,
          "Add: a type and its row");
    // The ID is kept because the index changes when the type is moved. Later checks, labels and
    // references go by the ID.
    const int variant = dtd->GetCrossRefTypeByIndex((unsigned)types)->GetID();
    ClickRow(d->GetTypeList(), types);
    RefTypesClick(CDlgRefTypes::ID_RENAME, {Prompt("Variante")});
    Check(std::wstring(dtd->GetCrossRefTypeByID((unsigned)variant)->GetName()) == L"Variante", "Rename");
    RefTypesClick(CDlgRefTypes::ID_MOVEUP, {});
    // No row is clicked between the two moves, so the selection has to travel with the moved type
    // for Move down to bring it back.
    Check(dtd->GetCrossRefTypeByIndex((unsigned)types - 1)->GetID() == variant, "Move up moved the last type up");
    RefTypesClick(CDlgRefTypes::ID_MOVEDOWN, {});
    Check(dtd->GetCrossRefTypeByIndex((unsigned)types)->GetID() == variant, "Move down moved it back");

    // Label sets: add, clone, rename, remove; a label typed into the single-label box.
    const int sets = dtd->GetNumRefLabelSets();
    // Each new set becomes the current one, which is why the following clicks need no selection.
    // With 1 set at the start, "Deutsch" is index 1 and the clone index 2. Rename and Remove act
    // on the clone, leaving 2 sets with "Deutsch" at index 1.
    RefTypesClick(CDlgRefTypes::ID_ADDLS, {Prompt("Deutsch")});
    RefTypesClick(CDlgRefTypes::ID_CLONELS, {Prompt("Kopie")});
    Check(dtd->GetNumRefLabelSets() == sets + 2, "label sets added and cloned");
    RefTypesClick(CDlgRefTypes::ID_RENAMELS, {Prompt("Zweite")});
    Check(std::wstring(dtd->GetRefLabelSet(sets + 1)->GetName()) == L"Zweite", "label set renamed");
    RefTypesClick(CDlgRefTypes::ID_REMOVELS, {Answer(wxID_YES)});
    Check(dtd->GetNumRefLabelSets() == sets + 1, "label set removed");
    d->GetLabelSetChoice()->SetSelection(sets);
    // Setting the selection of a wxChoice from code sends no event, so the event is made and
    // delivered by hand. Without it the window would go on editing the set that was current
    // before.
    wxCommandEvent choice(wxEVT_CHOICE, CDlgRefTypes::ID_LABELSETS);
    d->GetLabelSetChoice()->GetEventHandler()->ProcessEvent(choice);
    // The rows of the label list follow the type list, where the new type is back at index types
    // after Move down.
    ClickRow(d->GetSingleList(), types);
    d->GetSingleText()->SelectAll();
    TypeInto(d->GetSingleText(), "vgl.");
    // The label is read from the DTD while the window is still open: typing alone stores it, with
    // no OK to confirm.
    Check(std::wstring(dtd->GetRefLabelSet(sets)->GetLabelS(variant)) == L"vgl.",
          "typing in the single-label box changed the label");

    // References of the new type in two entries; removing the type (Yes) makes them type 0.
    zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(0);
    // Entry 0 refers to entries 1 and 2, and entry 1 to entries 2 and 3. That makes four
    // references of the new type, the number Verify counts as type 0 later. Four entries are
    // needed, and Sorting has added nine.
    for (int e = 0; e < 2; ++e) {
        auto* refs = static_cast<zcReferences*>(g_pDoc->AllocateElementByID(ELEMID_REFERENCES));
        lang->GetEntry(e)->AddChildLast(refs);
        refs->AddRefEntry(lang->GetEntry(e + 1)->GetID(), variant);
        refs->AddRefEntry(lang->GetEntry(e + 2)->GetID(), variant);
        // The mark is cleared so that finding it set after the removal proves that the removal set
        // it, and not the references added here.
        lang->GetEntry(e)->SetChanged(false, false);
    }
    // The headwords of the two entries are written down while their places are known, so they can
    // be found again in the saved data from outside.
    Write(g_Work / "refs.txt", zToUTF8(std::wstring(lang->GetEntry(0)->GetLemmaSign())) + "\n" +
                                   zToUTF8(std::wstring(lang->GetEntry(1)->GetLemmaSign())) + "\n");
    // The last click went to the label list, so the type is selected again before Remove acts on
    // it.
    ClickRow(d->GetTypeList(), types);
    RefTypesClick(CDlgRefTypes::ID_REMOVE, {Answer(wxID_YES)});
    Check(!dtd->GetCrossRefTypeByID((unsigned)variant), "Remove: the type is gone");
    Check(lang->GetEntry(0)->HasChanged() && lang->GetEntry(1)->HasChanged(),
          "the entries whose references used it are marked changed");
    d->Close();
}

// ---- A second, monolingual document ------------------------------------------------------------

void SecondDocument(CFrameWindow* frame)
{
    Drive(frame, ID_FILE_NEW,
          {On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // The radio click is checked first, and the state of the target box just after it,
               // because the box is switched off by choosing Monolingual.
               return Check(ClickRadioItem(d->GetTypeChoice(), 0), "File > New: Monolingual clicked") &&
                      Check(!d->GetLanguageNameField(1)->IsEnabled(), "a monolingual dictionary has no target box");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               return TypeOver(d->GetNameField(), "Einsprachig");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    // File > New has replaced the document, so pointers from the first one must not be used from
    // here on.
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    if (!Check(dict && dict->GetNumLanguages() == 1 && std::wstring(dict->GetDatabaseName()) == L"Einsprachig",
               "File > New made the typed monolingual dictionary"))
        return;
    zcLanguage* lang = dict->GetLanguage(0);
    // The words go in in the order the first document gave them, which is also the order the
    // loaded method has to produce.
    for (const std::wstring& w : g_aSorted) {
        auto* e = static_cast<zcEntry*>(g_pDoc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(w.c_str());
        lang->InsertEntry(e);
    }

    // The ".zdsort" file loaded through the real open dialog comes last and, given to the section,
    // sorts the words as it did in the first document.
    const unsigned methods = g_pDoc->GetNumSortMethods();
    // This is the file Sorting saved, so the method makes a full round trip from one document
    // through disk to another.
    const fs::path zdsort = g_Work / "svenska.zdsort";
    Drive(frame, ID_DICT_SORTING,
          {On<CDlgConfigureSorting>([zdsort](CDlgConfigureSorting* d) {
               AskChooser("", "open", zdsort.string());
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_LOAD));
               return true;
           }),
           On<CDlgConfigureSorting>([methods](CDlgConfigureSorting* d) {
               // The step waits for the extra row, which shows that the chooser was answered and
               // the file read. The next click on a section would come too early otherwise.
               return d->GetPanel()->GetMethodsList()->GetItemCount() == (int)methods + 1;
           }),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               ClickRow(d->GetPanel()->GetLanguagesList(), 0);
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_SELECT));
               return true;
           }),
           On<CDlgSelectSortMethod>([](CDlgSelectSortMethod* d) {
               ClickRow(d->GetList(), d->GetList()->GetItemCount() - 1);
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    // The methods are numbered from zero, so the old count is the index of the loaded one: with 4
    // before, it is index 4 of 5.
    Check(g_pDoc->GetNumSortMethods() == methods + 1 &&
              std::wstring(g_pDoc->GetSortMethod(methods)->GetName()) == L"Svenska",
          "the loaded method came last");
    // The pointers are compared, not the names, so another method also called "Svenska" would not
    // pass.
    Check(lang->GetSectionSortMethod() == g_pDoc->GetSortMethod(methods), "the section sorts with it");
    Check(Headwords(lang) == g_aSorted, "it sorts the words as in the first document");

    // Deleting it (Yes to the real question) moves the section to the first usable method.
    Drive(frame, ID_DICT_SORTING,
          {On<CDlgConfigureSorting>([](CDlgConfigureSorting* d) {
               wxListCtrl* list = d->GetPanel()->GetMethodsList();
               ClickRow(list, list->GetItemCount() - 1);
               ClickCentreNoWait(d->GetPanel()->GetButton(CSortingConfig::ID_DELETE));
               return true;
           }),
           Answer(wxID_YES),
           On<CDlgConfigureSorting>([methods](CDlgConfigureSorting* d) {
               // The row goes away after the question is answered. Waiting for the old count keeps
               // OK from being clicked while the list still shows the method.
               if (d->GetPanel()->GetMethodsList()->GetItemCount() != (int)methods)
                   return false;
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           })});
    // A method is usable when it has a sort object behind it. The loop takes the lowest index that
    // has one and stops there, and the section must have moved to that method.
    zcSortMethod* firstUsable = nullptr;
    for (unsigned i = 0; i < g_pDoc->GetNumSortMethods() && !firstUsable; ++i)
        if (g_pDoc->GetSortMethod(i)->GetSort())
            firstUsable = g_pDoc->GetSortMethod(i);
    Check(g_pDoc->GetNumSortMethods() == methods && firstUsable && lang->GetSectionSortMethod() == firstUsable,
          "deleting the method moved the section to the first usable method");

    // Converting to bilingual asks; Yes adds the second section.
    const std::vector<std::wstring> before = Headwords(lang);
    // This is the opposite of the case in Properties: a monolingual dictionary may change its
    // type, while a bilingual one has the choice switched off.
    Drive(frame, ID_DICT_PROPERTIES,
          {On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // The step is complete once the target box has been enabled, since the next step
               // types into it.
               return Check(ClickRadioItem(d->GetTypeChoice(), 1), "Properties: Bilingual clicked") &&
                      d->GetLanguageNameField(1)->IsEnabled();
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               return TypeOver(d->GetLanguageNameField(1), "Zweite");
           }),
           On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
               // OK brings up the question, which the last step answers with Yes. Without that
               // step the dialog would never finish.
               ClickCentreNoWait(d->FindWindow(wxID_OK));
               return true;
           }),
           Answer(wxID_YES)});
    // The pointer taken before the conversion is used again, so the check also expects the same
    // dictionary object to gain the section instead of being replaced.
    Check(dict->GetNumLanguages() == 2 && std::wstring(dict->GetLanguage(1)->GetName()) == L"Zweite",
          "Yes to the question converted the dictionary to bilingual with the typed section");
    Check(Headwords(dict->GetLanguage(0)) == before, "the first section kept its entries");
}

// Runs one of two modes chosen by the environment: the full scenario, which creates, edits and
// saves, or the check of the saved file. The two need separate program starts, so that the check
// reads what was loaded from disk and not what is still in memory.
class CStructureScenarioApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const char* work = std::getenv("ZD_SCENARIO_WORK");
        // The fallback lets the program start without the variable, though the steps with a file
        // chooser still need something watching that folder.
        g_Work = work ? work : fs::temp_directory_path().string();
        const char* mode = std::getenv("ZD_STRUCTURE_SCENARIO");
        // Verify works on the document that is already open when the steps begin and uses no
        // dialogs, so it returns before user interaction is switched on.
        if (mode && std::string(mode) == "verify") {
            Verify();
            return;
        }
        zApp()->SetNoUserInteraction(false);
        NewDocument(frame);
        // The steps that follow use the document and its second section without testing them, so
        // the run ends here when File > New did not deliver both.
        if (!g_pDoc || !g_pDoc->GetDictionary() || g_pDoc->GetDictionary()->GetNumLanguages() != 2)
            return;
        Properties(frame);
        Sorting(frame);
        RefTypes(frame);
        const fs::path saved = g_Work / "new.zddict";
        // Saving comes before SecondDocument, because File > New replaces the first document. The
        // file must hold the results of Properties, Sorting and RefTypes, since Verify looks for
        // traces of all three.
        Check(frame->DoSaveAs(saved.wstring()) && fs::exists(saved) && !g_pDoc->IsDirty(), "Save As keeps it all");
        // Cleared even if saving failed, since SecondDocument has no step that would answer a
        // question about unsaved changes.
        g_pDoc->ClearDirty();
        SecondDocument(frame);
        // The second document is never saved. Clearing its mark leaves no unsaved changes to ask
        // about when the editor closes.
        if (g_pDoc)
            g_pDoc->ClearDirty();
        zApp()->SetNoUserInteraction(true);
        Check(true, "the second document's dialogs ran");
    }

    /// The saved dictionary, opened in a second start.
    void Verify()
    {
        zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
        // Section 1 is read right below, so a missing document or section ends the check here,
        // before DONE is printed.
        if (!Check(dict && dict->GetNumLanguages() == 2, "the saved dictionary opens with two sections"))
            return;
        Check(std::wstring(dict->GetLanguage(1)->GetName()) == L"Deutsch (de)", "the edited section name stayed");
        Check(zGetXMLLang(dict->GetLanguage(0)) == L"sv", "the chosen code stayed");
        zcSortMethod* method = dict->GetLanguage(0)->GetSectionSortMethod();
        Check(method && std::wstring(method->GetName()) == L"Svenska", "the section's method stayed");
        zcSortMethod* lua = dict->GetLanguage(1)->GetSectionSortMethod();
        // The method and its sort object are separate: the name belongs to the first, the script
        // to the second. The cast gives null when the sort is not a Lua one, which makes the check
        // below fail.
        auto* script = lua ? dynamic_cast<zcSortLua*>(lua->GetSort()) : nullptr;
        Check(lua && std::wstring(lua->GetName()) == L"Reversed" && script &&
                  script->GetScript().find(L"function main(a, b)") != std::wstring::npos,
              "the other section's Lua method stayed with its script");
        zcDTD* dtd = g_pDoc->GetDTD();
        bool variant = false;
        // The result is gathered over the whole list, so a single type with the name is enough to
        // fail, wherever it stands.
        for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i)
            variant |= std::wstring(dtd->GetCrossRefTypeByIndex((unsigned)i)->GetName()) == L"Variante";
        Check(!variant, "the removed type stayed removed");
        // Counts references of type 0 in both entries. RefTypes gave two references to each of two
        // entries, so 2 x 2 = 4 is expected.
        int zero = 0;
        bool labelledAsError = false;
        zsTreeLabelContext labels;
        labels.pDoc = g_pDoc;
        // Entries 0 and 1 are the ones RefTypes used, which relies on the first section keeping
        // its order through saving and loading. An entry without references adds nothing, so the
        // count falls short of 4.
        for (int e = 0; e < 2; ++e)
            if (auto* refs = static_cast<zcReferences*>(
                    dict->GetLanguage(0)->GetEntry(e)->GetNthDescendantOfClassType(NODE_REFERENCES, 0))) {
                for (int k = 0; k < refs->GetNumRefEntries(); ++k)
                    zero += refs->GetRefType(k) == 0;
                std::wstring label;
                // The label is appended to the string, so each entry starts with a fresh one.
                zAppendTreeLabel(labels, refs, label);
                labelledAsError |= label.find(L"Invalid cross-reference type") != std::wstring::npos;
            }
        Check(zero == 4, "the references that used it are type 0 after reopening");
        Check(!labelledAsError, "type 0 shows as a reference without a type, not as an invalid type");
        // Printed at the end of the checks whether or not they passed. It says that Verify ran to
        // its end, not that it succeeded.
        std::printf("DONE\n");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CStructureScenarioApp)
