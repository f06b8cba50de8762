/*
 * Leads the user from stored settings to a finished sort in stages, each of which can end the
 * command: document lock and rights, the dialog, the settings check, a first confirmation, the
 * full load, the dry run, a second confirmation and the real run. The dry run always comes first,
 * because its list feeds the tags, the report, the second question and the gate requests. Settings
 * are saved as soon as the dialog is accepted, whatever happens later. Without user interaction
 * both questions are skipped and the outcome goes to the log.
 */
#include "editor/tools/nodesort_ui.h"

#include <set>
#include <wx/msgdlg.h>

#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/section/section_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/tools/nodesort.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"

namespace
{
// The one key under which the settings are registered, read and saved; all three must use the same
// group or a saved value would not be found again.
const wchar_t* const kGroup = L"/Tool/NodeSort";
const wchar_t* const kQueryHelp = L"[Optional] Sort on result of given zQuery run on instances of selected element";
const wchar_t* const kSectionHelp =
    L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)";
// Serves both as the option's help text and as the checkbox label in the dialog, as does kTagHelp,
// so a change of wording shows in both places.
const wchar_t* const kDryRunHelp =
    L"Dry run only? If this is selected, no changes are made - a list of entries that would have been changed will be "
    L"shown";
const wchar_t* const kTagHelp = L"Optionally tag entries for which changes would apply";

// An information box; nothing without user interaction.
void Inform(const std::wstring& text)
{
    // Logged in either mode, so a run without user interaction still leaves its reason behind.
    moLog(L"%ls", text.c_str());
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, zGetFrame());
}

// Does not look at the interaction setting itself: callers must test it first, or an unattended
// run would wait for an answer. No is the default button.
bool AskYesNo(const std::wstring& text)
{
    return zMessageBox(text, zTranslate("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, zGetFrame()) ==
           wxYES;
}

// Works in two passes: tag everything, then refresh. Without a frame there are no section windows
// to tag in, and nothing happens.
void TagEntries(const std::vector<zcEntry*>& entries)
{
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    std::set<CSection*> windows;
    // An entry whose section has no open window, or one that is not a CSection, is passed over
    // untagged.
    for (zcEntry* entry : entries)
        if (auto* window = dynamic_cast<CSection*>(frame->FindSectionWindowForNode(zGetNodeSection(entry)))) {
            window->Tag(entry);
            windows.insert(window);
        }
    // The set holds each window once, so 200 tagged entries of one section cost one refresh rather
    // than 200.
    for (CSection* window : windows) {
        window->RefreshPreview();
        window->RequestRowsRedraw();
    }
}
} // namespace

void Tools_NodeSort()
{
    moLog("Tools_NodeSort");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    // A document without a zcIO object passes this test; with one, its lock must be held before
    // anything is asked.
    if (zcIO* io = zApp()->GetDocIO(doc); io && !io->CheckDocLock()) {
        const std::wstring text = L"You must first lock the database before you can use this functionality.";
        if (zApp()->GetNoUserInteraction())
            moLogVisibleWarning(L"%ls", text.c_str());
        else
            zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, zGetFrame());
        return;
    }
    if (!zUserCanEditEntries(doc)) {
        Inform(L"Auto-sort elements: you may not edit the entries of this document; nothing was changed.");
        return;
    }

    // The settings are registered with their defaults before they are read or written below.
    zcProperties* options = zGetOptions();
    // Element and attribute defaults come from the struct. Those of the three switches are written
    // out again in AddProperty and GetBool, so a changed default must be changed there as well.
    const zsNodeSortSettings defaults;
    options->AddProperty(zTYPE_STRING, kGroup, L"Element", defaults.sElement, L"");
    options->AddProperty(zTYPE_STRING, kGroup, L"Attribute", defaults.sAttribute, L"");
    options->AddProperty(zTYPE_STRING, kGroup, L"zQuery", L"", kQueryHelp);
    options->AddProperty(zTYPE_BOOL, kGroup, L"CurrentSectionOnly", L"true", kSectionHelp);
    options->AddProperty(zTYPE_BOOL, kGroup, L"DryRunOnly", L"OFF", kDryRunHelp);
    options->AddProperty(zTYPE_BOOL, kGroup, L"TagEntries", L"OFF", kTagHelp);

    // The checkbox rows are given the addresses of these three objects, so they must stay alive
    // until the dialog has been answered.
    zcControlDescCheckbox currentOnly(L"Apply to current 'section' only (if document has multiple 'sections')",
                                      options->GetBool(kGroup, L"CurrentSectionOnly", true));
    zcControlDescCheckbox dryRun(kDryRunHelp, options->GetBool(kGroup, L"DryRunOnly", false));
    zcControlDescCheckbox tag(kTagHelp, options->GetBool(kGroup, L"TagEntries", false));
    // The order is a contract with the code that reads the answers: rows 0 to 2 are the texts,
    // rows 3 to 5 the checkboxes.
    std::vector<zsTextInputField> rows = {
        zsTextInputField(L"Element", options->GetString(kGroup, L"Element", defaults.sElement)),
        zsTextInputField(L"Attribute of this element to sort by (or empty, if you use a zQuery instead)",
                         options->GetString(kGroup, L"Attribute", defaults.sAttribute)),
        zsTextInputField(L"Sort on result of given zQuery run on instances of selected element",
                         options->GetString(kGroup, L"zQuery", L"")),
        zsTextInputField(&currentOnly), zsTextInputField(&dryRun), zsTextInputField(&tag)};
    // Cancelling returns before the save, so the stored settings stay as they were.
    if (!zGetTextInputValuesFromUser(nullptr, rows,
                                     L"Enter name of element to sort, and then either an attribute of that element on "
                                     L"which to sort, or a zQuery whose result to sort on, or both (as "
                                     L"primary/secondary sort order, respectively).",
                                     L"Auto-sort elements", wxString(), std::wstring(),
                                     g_sDataPath + L"/Images/Menu/SortAscending.png"))
        return;

    moLog(L"SETTINGS:%ls", kGroup);
    for (const zsTextInputField& row : rows)
        moLog(L"'%ls' (%ls)", row.m_strResult.c_str(), row.m_strLabel.c_str());
    moLog("view->model");
    // A checkbox answers with text in m_strResult like any other row, so it has to be turned into
    // a bool.
    auto flag = [&](size_t i) { return zStrIsTrueHelper(std::wstring_view(rows[i].m_strResult)); };
    zsNodeSortSettings s;
    s.sElement = rows[0].m_strResult;
    s.sAttribute = rows[1].m_strResult;
    s.sQuery = rows[2].m_strResult;
    s.bCurrentSectionOnly = flag(3);
    s.bDryRunOnly = flag(4);
    s.bTagEntries = flag(5);
    // Saved before the settings are checked, so a mistyped element name is offered again next time
    // for correction.
    moLog("savesettings");
    options->SetString(kGroup, L"Element", s.sElement);
    options->SetString(kGroup, L"Attribute", s.sAttribute);
    options->SetString(kGroup, L"zQuery", s.sQuery);
    options->SetBool(kGroup, L"CurrentSectionOnly", s.bCurrentSectionOnly);
    options->SetBool(kGroup, L"DryRunOnly", s.bDryRunOnly);
    options->SetBool(kGroup, L"TagEntries", s.bTagEntries);
    moLog("do");

    // Stays null without a frame or when the current node is no section, and the run then takes
    // all sections even with bCurrentSectionOnly set. The class test is what permits the
    // static_cast.
    zcLanguage* current = nullptr;
    if (CFrameWindow* frame = zGetFrame())
        if (zcNode* node = frame->GetCurrentLanguage(); node && node->IsKindOfClass(NODE_SECTION))
            current = static_cast<zcLanguage*>(node);
    // Built before the questions and the load, so settings that cannot run are reported before the
    // user confirms anything.
    zcNodeSortRun run(doc, s, current);
    switch (run.Check()) {
    case zeNodeSortCheck::Ok: break;
    case zeNodeSortCheck::ElementNotFound:
    case zeNodeSortCheck::NoAttributeOrQuery: Inform(zNodeSortCheckText(run.Check())); return;
    default: moLogVisibleWarning(L"%ls", zNodeSortCheckText(run.Check()).c_str()); return;
    }
    moLog(L"NodeSort: %ls,%ls,%ls", s.sElement.c_str(), s.sAttribute.c_str(), s.sQuery.c_str());

    // This first question is about the kind of change; the second, after the dry run, names the
    // entries.
    if (!zApp()->GetNoUserInteraction() &&
        !AskYesNo(zTranslate("GENERIC_CONFIRM_DANGEROUS") +
                  L"\r\n\r\nThis will re-sort all nodes of the selected element type relative to one another, based "
                  L"on the value of the selected attribute of that element. (If values are identical on two "
                  L"adjacent nodes, their current relative ordering will be preserved.)"))
        return;
    // The dry run can list only what it can see, and Apply asks the gate for just that list, so a
    // partial load must not go further.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1) {
        Inform(L"Auto-sort elements: the document's entries could not all be loaded; nothing was changed.");
        return;
    }

    // Declared outside the block so that the list outlives the debug scope, which covers the dry
    // run alone.
    std::vector<zcEntry*> entries;
    {
        zcDebugInfo scope("AutoSortDryRun");
        entries = run.DryRun();
    }
    if (entries.empty()) {
        zMessageBox(zTranslate("MESSAGE_NOTHING_TO_DO"));
        return;
    }
    // Tagging comes before the dry-run exit and the second question, so the tags are set even when
    // the entries are then left unchanged.
    if (s.bTagEntries) {
        zcDebugInfo scope("AutoSortTagEntries");
        TagEntries(entries);
    }
    // The ID is logged with the lemma sign because homonyms share the same sign.
    for (zcEntry* entry : entries)
        moLog(L"WANT TO MAKE CHANGES ON:[%u]%ls", static_cast<unsigned>(entry->GetID()), entry->GetLemmaSignL().c_str());
    const std::wstring list = zNodeSortEntryList(entries);
    // Ends the command before any entry is checked out. The report counts and lists the same
    // entries a real run would ask for.
    if (s.bDryRunOnly) {
        const std::wstring report = zNodeSortDryRunReport(entries);
        if (zApp()->GetNoUserInteraction())
            moLogVisibleWarning(L"[%ls]", report.c_str());
        else
            zMessageBox(report, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, zGetFrame());
        return;
    }
    if (!zApp()->GetNoUserInteraction() &&
        !AskYesNo(zTranslate("GENERIC_CONFIRM_DANGEROUS") +
                  L"\r\n\r\nAllow this tool to make changes to the following entries?\r\n\r\n" + list))
        return;

    zcDebugInfo scope("AutoSortApply");
    moLog("Apply auto-sort");
    // Started after the last question, so the time the user takes to answer is not counted.
    zcStopWatch watch;
    zcCheckoutRefusals refusals;  // named below, not a box per held entry
    const zsNodeSortApplied applied = run.Apply(entries);
    // Any refusal means Apply returned before sorting. With 3 of 40 entries refused, all 40 are
    // unchanged, which is what the message says.
    if (applied.nRefused) {
        Inform(refusals.AppendTo(L"Auto-sort elements: " + std::to_wstring(applied.nRefused) +
                                 L" of the entries could not be checked out for editing; nothing was changed."));
        return;
    }
    // The time covers all of Apply: the gate requests, the sort and the announcements.
    moLogVisibleWarning("AutoResortAll: Took %d ms", static_cast<int>(watch.GetTime()));
}
