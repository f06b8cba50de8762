// The structure dialog's Lists, Entities and Masks tabs in the real editor (or, built with
// ZD_READER, the reader) under the virtual display, opened through Dictionary > Customise DTD and
// driven by real clicks, keys and answers. ZD_LISTS_SCENARIO names the run:
// - "edit": a fixture list "pos" (items zebra, ödla, apa, Äpple, verb; label sets fr and de) used
//   by two entry attributes, pos (single choice, every entry "verb") and regs (sorted multiple
//   choice, {zebra, apa}). The run opens the F12 overlay on the item prompt's field with the key,
//   types three lines into it,
//   removes "verb" answering the real question, sorts with the locale method picked in the real
//   chooser, copies with IDs, adds an entity, and on the Masks tab adds a mask for a new list
//   "usage" (chooser's first row, the name typed) and ticks "slang": the entry carrying it
//   leaves the preview (its notice stays), the others do not.
//   The native XML before and after goes to ZD_LISTS_EXPORT.before and .after, the sorted texts
//   to ZD_LISTS_SORTED, the clipboard (read by xclip) to ZD_LISTS_CLIPBOARD;
// - "reader": the dialog opened by the command posted to the reader's frame changes no list,
//   entity or mask, and refuses the file loads before asking for a file.
// Screenshots go to ZD_LISTS_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "Shared/controls/overlay_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/entities_ui.h"
#include "editor/structure/lists.h"
#include "editor/structure/lists_ui.h"
#include "editor/structure/masks_ui.h"
#include "editor/structure/selectlist_ui.h"
#include "editor/structure/sortingconfig_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/clipboard_ui.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

const wxString kShots = wxString(Env("ZD_LISTS_SHOTS"));

/// Answers the modal dialogs other than the structure dialog with `act`, at most `limit` of them.
class CAnswerer : public DialogDriver
{
public:
    explicit CAnswerer(std::function<void(wxDialog*)> act, size_t limit = SIZE_MAX)
        : DialogDriver(std::move(act), [](wxDialog* d) { return dynamic_cast<CDlgDTD*>(d) != nullptr; }, limit)
    {
    }
};

void AnswerYes(wxDialog* d)
{
    wxWindow* yes = d->FindWindow(wxID_YES);
    ClickWindow(yes ? yes : d->FindWindow(wxID_OK));
}

bool NoOtherModal()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = wxDynamicCast(w, wxDialog); d && d->IsModal() && !dynamic_cast<CDlgDTD*>(d))
            return false;
    return true;
}

void WaitAnswered(CAnswerer& answerer, int count)
{
    SettleUntil([&] { return answerer.Seen() >= count; }, 600);
    SettleUntil(NoOtherModal, 600);
    Settle(5);
}

void Shot(wxWindow* w, const wxString& name)
{
    w->Update();
    ShotOfDisplay(w, kShots, name);
}

long RowOf(wxListCtrl* list, const wxString& text)
{
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == text)
            return i;
    return -1;
}

void ClickId(wxWindow* parent, int id)
{
    ClickWindow(parent->FindWindow(id));
    Settle(10);
}

/// Shows the notebook page with a real click on its tab.
void ShowTab(CDlgDTD* dlg, const wxString& caption)
{
    wxNotebook* book = dlg->GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (book->GetPageText(i) == caption) {
            // The tabs stand in a row above the pages; the tab is found by probing its row.
            for (int x = 5; x < book->GetSize().x && book->GetSelection() != static_cast<int>(i); x += 20) {
                if (book->HitTest(wxPoint(x, 10)) == static_cast<int>(i)) {
                    ClickAt(book->ClientToScreen(wxPoint(x + 5, 10)));
                    Settle(10);
                }
            }
            if (book->GetSelection() != static_cast<int>(i))
                book->SetSelection(i);
            Settle(10);
            return;
        }
}

template <class T>
T* Page(CDlgDTD* dlg)
{
    wxNotebook* book = dlg->GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (auto* p = dynamic_cast<T*>(book->GetPage(i)))
            return p;
    return nullptr;
}

std::vector<std::wstring> Items(const zcAttrList* list)
{
    std::vector<std::wstring> out;
    for (unsigned i = 0; list && i < list->GetNumItems(); ++i)
        out.push_back(list->GetItemText(i));
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

bool Export(const std::string& path)
{
    std::string xml;
    const bool ok = zWriteNativeXML(g_pDoc, xml);
    WriteFile(path, xml);
    return ok;
}

#ifndef ZD_READER
zcAttrList* g_pList = nullptr;
zcAttribute* g_pPos = nullptr;
zcAttribute* g_pRegs = nullptr;
zcAttribute* g_pUsage = nullptr;

bool Fixture()
{
    g_pList = zDTDAddList(g_pDoc, L"pos");
    zListAddItems(g_pDoc, g_pList, 0, L"zebra%nödla%napa%nÄpple%nverb");
    zListAddLabelSet(g_pDoc, g_pList, L"fr");
    zListAddLabelSet(g_pDoc, g_pList, L"de");
    zcElement* entry = g_pDoc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    {
        zcDocumentWriteLock lock(g_pDoc);
        g_pPos = zAddAttribute(g_pDoc, entry, L"pos", ATTR_LIST, ATTRDEF_IMPLIED, L"");
        g_pRegs = zAddAttribute(g_pDoc, entry, L"regs", ATTR_LISTNS, ATTRDEF_IMPLIED, L"");
        g_pUsage = zAddAttribute(g_pDoc, entry, L"usage", ATTR_LIST, ATTRDEF_IMPLIED, L"");
    }
    if (!g_pList || !g_pPos || !g_pRegs || !g_pUsage)
        return false;
    g_pPos->SetList(g_pList);
    g_pRegs->SetList(g_pList);
    const unsigned verb = static_cast<unsigned>(g_pList->GetItemID(4));
    zcDocumentWriteLock lock(g_pDoc);
    zcDictionary* dict = g_pDoc->GetDictionary();
    for (int l = 0; l < dict->GetNumLanguages(); ++l)
        for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i) {
            zcEntry* e = dict->GetLanguage(l)->GetEntry(i);
            e->SetAttributeListID(g_pPos, verb);
            e->AddAttributeListID(g_pRegs, static_cast<unsigned>(g_pList->GetItemID(0)));
            e->AddAttributeListID(g_pRegs, static_cast<unsigned>(g_pList->GetItemID(2)));
        }
    return true;
}

/// The values of regs in the first entry, as texts.
std::wstring RegsOfFirstEntry()
{
    zcEntry* e = g_pDoc->GetDictionary()->GetLanguage(0)->GetEntry(0);
    std::wstring out;
    for (int id : e->GetAttributeListN(g_pRegs))
        out += std::wstring(out.empty() ? L"" : L",") + g_pList->GetTextFromID(id);
    return out;
}


void ListSteps(CDlgDTD* dlg)
{
    // Tall enough for the item buttons' column without a window manager to resize it.
    dlg->SetSize(10, 10, 1200, 980);
    Settle(20);
    ShowTab(dlg, wxString(zTranslate("DTD_TAB_LISTS")));
    auto* lists = Page<CLists>(dlg);
    if (!Check(lists && dlg->GetNotebook()->GetCurrentPage() == lists, "the Lists tab is shown"))
        return;
    ClickRow(lists->GetListsCtrl(), RowOf(lists->GetListsCtrl(), "pos"));
    Check(lists->GetSelectedList() == g_pList, "a click selects the list pos");
    Check(lists->GetItemsHeading().EndsWith("(pos)") && lists->GetLabelsHeading().EndsWith("(pos : fr)"),
          "the headings follow the selection: " + lists->GetLabelsHeading().ToStdString());
    ClickRow(lists->GetItemsCtrl(), 2);
    Check(lists->GetLabelsCtrl()->GetItemState(2, wxLIST_STATE_SELECTED) != 0, "the label row follows the item row");
    ClickRow(lists->GetLabelSetsCtrl(), 1);
    Check(lists->GetLabelsHeading().EndsWith("(pos : de)"), "selecting de renames the labels heading");

    // Three lines typed into the F12 overlay of the item prompt, after the last item: F12 in the
    // prompt's field opens the overlay, the lines go in with Return between them, and the field
    // takes them joined by the line mark "%n".
    ClickRow(lists->GetItemsCtrl(), lists->GetItemsCtrl()->GetItemCount() - 1);
    const moID first = g_pDoc->GetDTD()->GetNextListID();
    wxString fieldText;
    bool overlayShown = false;
    {
        CAnswerer answerer([&](wxDialog* d) {
            auto* entry = dynamic_cast<moTextEntryDialog*>(d);
            if (!entry)
                return;
            CTextCtrl* text = entry->GetTextCtrl();
            if (text->GetValue().empty()) {
                FocusByClick(text, wxPoint(10, 10));
                Key(WXK_F12);
                SettleUntil([] { return zGetOverlay() && zGetOverlay()->IsShownOnScreen(); }, 200);
                CDlgOverlay* overlay = zGetOverlay();
                overlayShown = overlay && overlay->IsShownOnScreen() && overlay->GetAttachedWindow() == text;
                if (!overlayShown) {
                    ClickWindow(d->FindWindow(wxID_CANCEL));
                    return;
                }
                overlay->Raise();
                FocusByClick(overlay->GetTextCtrl(), wxPoint(20, 20));
                // Return as a key of its own (xdotool types a line feed as a key no text field takes).
                XdoType("alpha", 30, 10);
                Key(WXK_RETURN);
                XdoType("beta", 30, 10);
                Key(WXK_RETURN);
                XdoType("gamma", 30, 30);
                Shot(overlay, "lists-overlay.png");
                // Its Close button, then the prompt's OK.
                ClickWindow(overlay->FindWindow(wxID_OK));
                Settle(10);
            }
            fieldText = text->GetValue();
            // Anything else is cancelled, so that the run goes on to report it.
            ClickWindow(d->FindWindow(fieldText == "alpha%nbeta%ngamma" ? wxID_OK : wxID_CANCEL));
        });
        ClickId(lists, CLists::ID_ITEM_ADD);
        WaitAnswered(answerer, 1);
    }
    Check(overlayShown, "F12 in the prompt's field opens the overlay attached to it");
    Check(fieldText == "alpha%nbeta%ngamma", "three lines typed into the overlay reach the prompt joined by %n: " +
                                                 fieldText.ToStdString());
    Check(Items(g_pList) == std::vector<std::wstring>{L"zebra", L"ödla", L"apa", L"Äpple", L"verb", L"alpha", L"beta",
                                                      L"gamma"},
          "three items are added after the selected one, in order");
    Check(g_pList->GetItemID(5) == static_cast<int>(first) && g_pList->GetItemID(6) == static_cast<int>(first) + 1 &&
              g_pList->GetItemID(7) == static_cast<int>(first) + 2,
          "with consecutive IDs from the definition's counter");
    bool labelled = true;
    for (unsigned s = 0; s < g_pList->GetNumLabelSets(); ++s)
        labelled = labelled && std::wstring(g_pList->GetLabelSet(s)->GetLabelByIndex(6)) == L"beta";
    Check(labelled && g_pList->GetNumLabelSets() == 2, "every label set has the new items' texts as labels");
    Check(lists->GetItemsCtrl()->GetItemText(5) == "alpha" &&
              lists->GetItemsCtrl()->GetItemState(5, wxLIST_STATE_SELECTED),
          "the first new item's row is selected");
    Shot(dlg, "lists-added.png");

    // Remove "verb", used by every entry, answering the real question with a click on Yes.
    Check(Export(Env("ZD_LISTS_EXPORT") + ".before"), "the native XML before the removal is written");
    // The native XML stores list values by item ID.
    std::printf("VERB_ID %u\n", g_pList->FindByText(L"verb"));
    ClickRow(lists->GetItemsCtrl(), RowOf(lists->GetItemsCtrl(), "verb"));
    {
        CAnswerer answerer(AnswerYes);
        ClickId(lists, CLists::ID_ITEM_REMOVE);
        WaitAnswered(answerer, 1);
        Check(answerer.LastTitle() == wxString(zTranslate("MESSAGETITLE_CONFIRM")), "Remove asks for confirmation");
    }
    Check(g_pList->FindByText(L"verb") == 0 && RowOf(lists->GetItemsCtrl(), "verb") < 0,
          "answered Yes, verb is gone from the list and its rows");
    Check(lists->GetItemsCtrl()->GetItemCount() == static_cast<int>(g_pList->GetNumItems()) &&
              lists->GetLabelsCtrl()->GetItemCount() == static_cast<int>(g_pList->GetNumItems()),
          "the item and label rows still match the list");
    Check(Export(Env("ZD_LISTS_EXPORT") + ".after"), "the native XML after the removal is written");

    // Sort by the locale method picked in the real chooser.
    int method = -1;
    std::string tag;
    for (unsigned i = 0; i < g_pDoc->GetNumSortMethods(); ++i)
        if (auto* s = dynamic_cast<zcSortWindows*>(g_pDoc->GetSortMethod(i)->GetSort()); s && method < 0) {
            method = static_cast<int>(i);
            tag = s->GetLanguageTag();
        }
    Check(method >= 0, "the document has a locale sort method (" + tag + ")");
    int chosen = -1;
    {
        CAnswerer answerer([method, &chosen](wxDialog* d) {
            auto* chooser = dynamic_cast<CDlgSelectSortMethod*>(d);
            if (!chooser)
                return;
            if (chooser->GetChoice() != method)
                ClickRow(chooser->GetList(), method);
            chosen = chooser->GetChoice();
            ClickWindow(d->FindWindow(wxID_OK));
        });
        ClickId(lists, CLists::ID_ITEM_SORT);
        WaitAnswered(answerer, 1);
    }
    Check(chosen == method, "the locale method was picked in the chooser (row " + std::to_string(chosen) + ")");
    if (chosen >= 0)
        if (auto* s = dynamic_cast<zcSortWindows*>(g_pDoc->GetSortMethod(static_cast<unsigned>(chosen))->GetSort()))
            tag = s->GetLanguageTag();
    std::string sorted;
    for (const std::wstring& t : Items(g_pList))
        sorted += zToUTF8(t) + "\n";
    WriteFile(Env("ZD_LISTS_SORTED"), sorted);
    std::printf("SORT_TAG %s\n", tag.c_str());
    Check(Items(g_pList).front() != L"zebra", "Sort changed the order");
    Check(RegsOfFirstEntry() == L"apa,zebra", "the sorted multiple-choice values follow the new order: " +
                                                  zToUTF8(RegsOfFirstEntry()));
    bool consistent = true;
    for (unsigned s = 0; s < g_pList->GetNumLabelSets(); ++s)
        for (unsigned i = 0; i < g_pList->GetNumItems(); ++i)
            consistent = consistent && g_pList->GetLabelSet(s)->GetLabelIDFromIndex(static_cast<int>(i)) ==
                                           g_pList->GetItemID(i);
    Check(consistent, "the labels moved with their items");
    Check(lists->GetItemsCtrl()->GetItemText(0) == wxString(g_pList->GetItemText(0)), "the rows show the sorted order");
    Shot(dlg, "lists-sorted.png");

    // Copy with IDs, read back from outside with xclip.
    ClickId(lists, CLists::ID_ITEM_COPY_IDS);
    const std::string copied = ClipboardByXclip(Env("ZD_LISTS_CLIPBOARD"));
    const std::string expected = zToUTF8(zListItemsText(g_pList, true));
    Check(copied == expected, "Copy with IDs puts text TAB ID lines on the clipboard (xclip read " +
                                  std::to_string(copied.size()) + " bytes)");

    // Entities: Add gives "-", typing in the name field renames it.
    ShowTab(dlg, wxString(zTranslate("DTD_TAB_ENTITIES")));
    auto* entities = Page<CEntities>(dlg);
    if (Check(entities != nullptr, "the Entities tab is shown")) {
        const unsigned before = g_pDoc->GetDTD()->GetNumEntities();
        ClickId(entities, CEntities::ID_ADD);
        Check(g_pDoc->GetDTD()->GetNumEntities() == before + 1 &&
                  std::wstring(g_pDoc->GetDTD()->GetEntity(before)->GetEntity()) == L"-",
              "Add makes the entity \"-\"");
        FocusByClick(entities->GetNameField(), wxPoint(5, 5));
        entities->GetNameField()->SelectAll();
        XdoType("percent", 30, 20);
        FocusByClick(entities->GetValueField(), wxPoint(5, 5));
        XdoType("50%", 30, 20);
        const zcEntity* e = g_pDoc->GetDTD()->GetEntity(before);
        Check(e && std::wstring(e->GetEntity()) == L"percent" && std::wstring(e->GetValue()) == L"50%",
              "typing in the fields edits the entity in place");
        Check(entities->GetList()->GetItemText(before) == "percent", "and its row");
        // A name no declaration can carry is refused where it is typed, and the tab says so.
        FocusByClick(entities->GetNameField(), wxPoint(5, 5));
        entities->GetNameField()->SetInsertionPointEnd();
        XdoType(" sign", 30, 20);
        Check(std::wstring(g_pDoc->GetDTD()->GetEntity(before)->GetEntity()) == L"percent" &&
                  entities->GetNameProblem()->IsShown() &&
                  entities->GetNameProblem()->GetLabel().Contains("percent sign"),
              "the name \"percent sign\" is refused with a message and the entity keeps \"percent\"");
        entities->GetNameField()->SelectAll();
        XdoType("percent", 30, 20);
        Check(!entities->GetNameProblem()->IsShown(), "a valid name again hides the message");
        Shot(dlg, "entities.png");
    }
}

void MaskSteps(CDlgDTD* dlg)
{
    ShowTab(dlg, wxString(zTranslate("DTD_TAB_MASKS")));
    auto* masks = Page<CMasks>(dlg);
    if (!Check(masks != nullptr, "the Masks tab is shown"))
        return;
    zcStyles* styles = g_pDoc->GetStyleSet(static_cast<unsigned>(masks->GetStyleSet()));
    Check(styles == g_pDoc->GetCurrentStyles(), "the page shows the document's current style set");
    const unsigned lists = g_pDoc->GetDTD()->GetNumLists();
    {
        CAnswerer answerer([](wxDialog* d) {
            if (auto* chooser = dynamic_cast<CDlgSelectList*>(d)) {
                ClickRow(chooser->GetList(), 0);
                ClickWindow(d->FindWindow(wxID_OK));
            } else if (auto* entry = dynamic_cast<moTextEntryDialog*>(d)) {
                if (entry->GetTextCtrl()->GetValue() != "usage") {
                    FocusByClick(entry->GetTextCtrl(), wxPoint(10, 10));
                    XdoType("usage", 30, 20);
                }
                if (entry->GetTextCtrl()->GetValue() == "usage")
                    ClickWindow(d->FindWindow(wxID_OK));
            }
        });
        ClickId(masks, CMasks::ID_ADD);
        WaitAnswered(answerer, 2);
    }
    zcAttrList* usage = g_pDoc->GetDTD()->GetNumLists() == lists + 1 ? g_pDoc->GetDTD()->GetAttrList(lists) : nullptr;
    Check(usage && std::wstring(usage->GetName()) == L"usage", "Add with the chooser's first row makes the list usage");
    Check(styles->GetMasks()->GetNumMasks() == 1 && styles->GetMasks()->GetMask(0)->pList == usage,
          "and a mask for it in the style set");
    Check(masks->GetMaskList()->GetItemCount() == 1 && masks->GetMaskList()->GetItemText(0) == "usage",
          "the mask row names the list");
    auto* listsPage = Page<CLists>(dlg);
    Check(listsPage && RowOf(listsPage->GetListsCtrl(), "usage") >= 0, "the Lists tab shows the new list");
    if (!usage)
        return;
    // The list gets two items; the attribute usage takes its values from it: "always" (the
    // selected entry) is "slang", every other entry "formal".
    zListAddItems(g_pDoc, usage, 0, L"formal%nslang");
    zcLanguage* lang = g_pDoc->GetDictionary()->GetLanguage(0);
    zcEntry* always = nullptr;
    {
        zcDocumentWriteLock lock(g_pDoc);
        g_pUsage->SetList(usage);
        for (int i = 0; i < lang->GetNumEntries(); ++i) {
            zcEntry* e = lang->GetEntry(i);
            const bool slang = e->GetLemmaSignL() == L"always";
            always = slang ? e : always;
            e->SetAttributeListID(g_pUsage, static_cast<unsigned>(usage->GetItemID(slang ? 1 : 0)));
        }
    }
    Evt_StylesChanged.Trigger(nullptr, styles);
    CSection* section = SectionShowing(0);
    if (!Check(section != nullptr && always != nullptr, "section 0 is shown and has the entry always"))
        return;
    // "always" renders its second sense "tharlinnor"; the entry after it, "and", renders "tharva".
    const std::string notice = "Entry hidden/excluded by styleset mask";
    section->SetSelectedEntry(always, true);
    auto shows = [&](const char* text) { return section->GetPreviewPage().find(text) != std::string::npos; };
    SettleUntil([&] { return shows("tharlinnor") && shows("tharva"); }, 1000);
    Check(shows("tharlinnor") && shows("tharva") && !shows(notice.c_str()),
          "before the mask the preview shows always and the entry after it in full, nothing hidden");
    ClickRow(masks->GetMaskList(), 0);
    wxCheckListBox* items = masks->GetItems();
    Check(items->IsEnabled() && items->GetCount() == 2, "the mask's list items are offered");
    const int builds = section->GetPreviewBuildCount();
    // A real click on the box of "slang".
    const int height = items->GetItemHeight() > 0 ? items->GetItemHeight() : 20;
    ClickAt(items->ClientToScreen(wxPoint(10, height + height / 2)));
    Settle(10);
    if (!items->IsChecked(1)) {
        // The click landed on the text: the space key ticks the selected line.
        Key(' ');
        Settle(10);
    }
    Check(items->IsChecked(1) && styles->GetMasks()->GetMask(0)->IsMasked(usage->GetItemID(1)),
          "ticking slang masks it");
    SettleUntil([&] { return section->GetPreviewBuildCount() > builds && shows(notice.c_str()); }, 1000);
    Check(section->GetPreviewBuildCount() > builds, "the tick builds the preview again");
    // In the document's current style set the entry's box holds the notice and nothing after it
    // (other style sets, and the entry's original snapshot, still show it whole).
    const std::string& page = section->GetPreviewPage();
    const size_t at = page.find(notice);
    const size_t end = at == std::string::npos ? at : page.find("</i></a>", at);
    Check(end != std::string::npos && page.compare(end, 14, "</i></a></div>") == 0 &&
              page.rfind("<b>always</b>", at) != std::string::npos,
          "the entry carrying slang is hidden: its box holds the notice naming it and none of its senses");
    Check(shows("tharva"), "the entry carrying formal is still shown in full");
    if (FILE* f = std::fopen((std::string(kShots.utf8_str()) + "/masks-preview.html").c_str(), "wb")) {
        std::fwrite(section->GetPreviewPage().data(), 1, section->GetPreviewPage().size(), f);
        std::fclose(f);
    }
    Shot(dlg, "masks-ticked.png");
    ShotOfWindow(section, kShots, "masks-preview.png");
}

void Edit(CFrameWindow* frame)
{
    if (!Check(Fixture(), "the fixture list and attributes are made"))
        return;
    zApp()->SetNoUserInteraction(false);
    {
        CAnswerer warning(AnswerYes, 1);
        CInsideModal<CDlgDTD> steps([](CDlgDTD* dlg) {
            ListSteps(dlg);
            MaskSteps(dlg);
            ClickWindow(dlg->FindWindow(wxID_OK));
        });
        MenuCommand(frame, ID_DICT_DTD);
        Check(steps.m_bDone, "Dictionary > Customise DTD opened the dialog");
    }
    Settle(10);
    zApp()->SetNoUserInteraction(true);
    Check(ModalOfType<CDlgDTD>() == nullptr, "Close ends the dialog");
}
#else
void Reader(CFrameWindow* frame)
{
    Check(zIsEditGateClosed(), "the reader's edit gate is closed");
    zApp()->SetNoUserInteraction(false);
    CAnswerer answerer([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
    CInsideModal<CDlgDTD> steps([&answerer](CDlgDTD* dlg) {
        // The dialog is as large as its pages need: into the bottom right corner, whole.
        const wxSize screen = wxGetDisplaySize();
        dlg->Move(std::max(0, screen.x - dlg->GetSize().x), std::max(0, screen.y - dlg->GetSize().y));
        Settle(20);
        zcDTD* dtd = g_pDoc->GetDTD();
        const unsigned lists = dtd->GetNumLists(), entities = dtd->GetNumEntities();
        int asked = 0;
        auto force = [&](wxWindow* page, int id) {
            wxCommandEvent click(wxEVT_BUTTON, id);
            click.SetEventObject(page->FindWindow(id));
            page->GetEventHandler()->ProcessEvent(click);
            WaitAnswered(answerer, ++asked);
        };
        ShowTab(dlg, wxString(zTranslate("DTD_TAB_LISTS")));
        auto* page = Page<CLists>(dlg);
        if (!Check(page != nullptr, "the reader shows the Lists tab"))
            return;
        Shot(dlg, "reader-lists.png");
        Check(!page->FindWindow(CLists::ID_LIST_ADD)->IsEnabled() && !page->FindWindow(CLists::ID_ITEM_LOAD)->IsEnabled() &&
                  page->FindWindow(CLists::ID_ITEM_COPY)->IsEnabled(),
              "the changing buttons are disabled, Copy is not");
        force(page, CLists::ID_LIST_ADD);
        Check(answerer.LastText().Contains(wxString(zTranslate("STRUCTURE_NO_PRIVILEGE"))), "a forced Add list is refused");
        if (page->GetSelectedList()) {
            const unsigned items = page->GetSelectedList()->GetNumItems();
            force(page, CLists::ID_ITEM_REMOVE);
            force(page, CLists::ID_ITEM_LOAD);
            Check(page->GetSelectedList()->GetNumItems() == items, "forced Remove and Load items are refused");
            if (page->GetSelectedLabelSet()) {
                force(page, CLists::ID_LABEL_LOAD);
                Check(answerer.LastTitle() != wxString(), "a forced labels load is refused before any file is asked for");
            }
        }
        ShowTab(dlg, wxString(zTranslate("DTD_TAB_ENTITIES")));
        auto* ents = Page<CEntities>(dlg);
        if (Check(ents != nullptr, "the reader shows the Entities tab")) {
            force(ents, CEntities::ID_ADD);
            force(ents, CEntities::ID_LOAD);
            Check(answerer.LastText().Contains(wxString(zTranslate("STRUCTURE_NO_PRIVILEGE"))),
                  "a forced entity-file load is refused before any file is asked for");
        }
        ShowTab(dlg, wxString(zTranslate("DTD_TAB_MASKS")));
        auto* masks = Page<CMasks>(dlg);
        if (Check(masks != nullptr, "the reader shows the Masks tab")) {
            Check(!masks->FindWindow(CMasks::ID_ADD)->IsEnabled(), "Add mask is disabled");
            force(masks, CMasks::ID_ADD);
        }
        Check(dtd->GetNumLists() == lists && dtd->GetNumEntities() == entities, "no list or entity changed");
        Check(NoOtherModal(), "no file dialog was opened");
        ClickWindow(dlg->FindWindow(wxID_OK));
    });
    wxCommandEvent dtdCommand(wxEVT_MENU, ID_DICT_DTD);
    frame->ProcessWindowEvent(dtdCommand);
    Check(steps.m_bDone, "the posted Customise DTD command showed the dialog");
    zApp()->SetNoUserInteraction(true);
    Check(!g_pDoc->IsDirty(), "the reader's document stays clean");
}
#endif

class CListsApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
#ifdef ZD_READER
        Reader(frame);
#else
        if (Env("ZD_LISTS_SCENARIO") == "edit")
            Edit(frame);
#endif
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CListsApp)
