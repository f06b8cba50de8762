// The section command interface (zcInterfaceSection): every command the section's menus, tree
// menus, buttons and checked page links call by name, and the batch actions of
// "ApplyActionToEntries" with the window's side of them (CSectionBatchHost).
#include <wx/choicdlg.h>
#include <wx/datetime.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <map>
#include <set>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "Shared/usagelog/usagelog.h"
#include "Shared/xslt/xsltpasses.h"
#include "editor/control/controller.h"
#include "editor/control/parsersearch.h"
#include "editor/control/userprefs.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/filtering/batchdriver.h"
#include "editor/filtering/entryactions.h"
#include "editor/filtering/exportactions.h"
#include "editor/filtering/snapshotdiff.h"
#include "editor/section/entrylistmodel.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/snapshots.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

namespace
{
/// ApplyActionToEntries: the user cancelled a question that ends the whole command.
constexpr int kCommandCancelled = -2;

// Serves as message, caption and field label alike when XMLtoXMLMultipass asks for its label.
const wchar_t* const kLabelPrompt =
    L"Enter optional internal-use descriptive label (sets to Lemma::_ConvertedEntryMetadata if attribute exists)";

// True in unattended runs, where nobody can answer a dialog: Confirm then counts as yes, AskChoice
// as no choice, and the label question is skipped.
bool NoUserInteraction()
{
    return zApp()->GetNoUserInteraction();
}

/// The section window's side of the batch actions.
class CSectionBatchHost : public zcBatchActionHost
{
public:
    explicit CSectionBatchHost(CSection* section) : m_pSection(section) {}
    bool Tag(zcNode* node) override { return m_pSection->Tag(node); }
    bool Untag(zcNode* node) override { return m_pSection->Untag(node); }
    zcSnapshots* GetSnapshotStore() override { return m_pSection->GetSnapshotStore(); }
    void CreateSnapshotOfEntry(zcNode* node) override { m_pSection->CreateSnapshotOfEntry(node); }
    std::string GenerateNodeHTML(zcNode* node) override { return m_pSection->GenerateNodeHTML(node); }
    std::wstring GetEntryText(zcEntry* entry) override { return m_pSection->GetEntryAsText(entry); }
    zcNode* GetSelectedNode() const override { return m_pSection->GetSelectedEntry(); }
    void RefreshPreview() override { m_pSection->RefreshPreview(); }
    void RequestRowsRedraw() override { m_pSection->RequestRowsRedraw(); }
    // The pattern doubles as its own description: "*.txt" gives the filter "*.txt|*.txt|*.*|*.*".
    std::wstring AskSavePath(const std::wstring& pattern, const std::wstring& defaultName) override
    {
        return zDlgFileSave(pattern + L"|" + pattern + L"|*.*|*.*", {}, defaultName, L"Save as", m_pSection);
    }
    // `fields` holds label and value pairs, and the values are both the starting texts and the
    // results. They are written back only after the user confirms, so a cancelled dialog leaves
    // them unchanged. It has no unattended answer of its own; the caller tests for that.
    bool AskTexts(const std::wstring& message, const std::wstring& caption,
                  std::vector<std::pair<std::wstring, std::wstring>>& fields) override
    {
        std::vector<zsTextInputField> rows;
        for (const auto& [label, value] : fields)
            rows.emplace_back(label, value);
        if (!zGetTextInputValuesFromUser(nullptr, rows, message.c_str(), caption.c_str()))
            return false;
        for (size_t i = 0; i < rows.size(); ++i)
            fields[i].second = rows[i].m_strResult;
        return true;
    }
    // Unattended runs go ahead as if the user had agreed. With a user present, No is the default
    // button, so a stray Enter does not start the action.
    bool Confirm(const std::wstring& text, const std::wstring& title) override
    {
        if (NoUserInteraction())
            return true;
        return zMessageBox(text, title, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, m_pSection) == wxYES;
    }
    void Tell(const std::wstring& text) override { zMessageBox(text, wxString(), wxOK | wxICON_WARNING, m_pSection); }
    // Returns the index into `items`, or -1 for no choice, which is also what
    // wxGetSingleChoiceIndex gives when the dialog is cancelled.
    int AskChoice(const std::wstring& title, const std::vector<std::wstring>& items) override
    {
        if (NoUserInteraction())
            return -1;
        wxArrayString choices;
        for (const std::wstring& item : items)
            choices.Add(item);
        return wxGetSingleChoiceIndex(title, title, choices, m_pSection);
    }
    // Must be called while the entry still hangs under its old section, because the windows
    // concerned are found by comparing their section node with the entry's parent.
    void EntryLeavesSection(zcEntry* entry) override
    {
        // Every window of the entry's present section lets go of its rows (and of the selection).
        for (unsigned i = 0; i < zCountWindowsOfKind(0); ++i)
            if (auto* s = dynamic_cast<CSection*>(zGetWindowOfKind(i, 0));
                s && s->GetDocument() == m_pSection->GetDocument() && s->GetEntries() &&
                s->GetSectionNode() == entry->GetParent())
            {
                s->GetEntries()->OnEntryPreDelete(nullptr, entry);
                s->Untag(entry);  // a window's tags are entries of its own section
            }
    }
    // The dialog gives one path, so the list has one element, or none after a cancel.
    std::vector<std::wstring> AskScriptFiles() override
    {
        const std::wstring path = zDlgFileOpen(L"Lua Scripts (*.lua)|*.lua|All files (*.*)|*.*", {}, {},
                                               L"Run Lua script on each entry", true, m_pSection);
        return path.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{path};
    }
    // `script` is the Lua source itself when `text` is true, else the path of a file. The runners
    // return 0 for success, which becomes true here; `error` is theirs to fill.
    bool RunEntryScript(const std::wstring& script, bool text, zcEntry* entry, std::wstring& error) override
    {
        zsScriptRun run;
        run.sName = text ? L"Entry script" : script;
        run.bFromWindow = true;
        run.bInteractive = !NoUserInteraction();
        run.pEntry = entry;
        run.pNode = entry;
        return (text ? zRunScriptText(run, script, error) : zRunScriptFile(run, script, error)) == 0;
    }

private:
    CSection* m_pSection;
};

/// The methods the reader does not answer.
bool ReaderLacks(const std::string& m)
{
#ifdef ZD_READER
    // Built on the first call and kept. SectionCommand tests these names before its own table, so
    // they get the "not in this version" notice and still count as handled.
    static const std::set<std::string> lacking = {"QuickFilterSnapshots", "QuickFilterTextDiffs", "FirstSnapshot",
                                                  "NextSnapshot", "TogglePauseSnapshots", "SnapshotSettings",
                                                  "ToggleShowSnapshots", "DiffOriginal", "ShowHiddenAttributes"};
    return lacking.count(m) != 0;
#else
    (void)m;
    return false;
#endif
}
} // namespace

/// The section's named commands; see CSection::SectionCommand.
class zcInterfaceSection : public zcInterface
{
public:
    explicit zcInterfaceSection(CSection* section) : m_pSection(section) {}
    // A null name becomes an empty one, since a std::string must not be built from a null pointer.
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override
    {
        return m_pSection->SectionCommand(method ? method : "", args);
    }

private:
    CSection* m_pSection;
};

// Created on the first request and reused; the window keeps ownership, so callers must not delete
// the pointer or keep it longer than the window.
zcInterface* CSection::GetSectionCommands()
{
    if (!m_pSectionCommands)
        m_pSectionCommands = std::make_unique<zcInterfaceSection>(this);
    return m_pSectionCommands.get();
}

// Tree menus share the section's command object, so a name means the same from either place.
zcInterface* CSection::GetTreeCommands()
{
    return GetSectionCommands();
}

// Runs the command called `m`. True means the name was recognised, not that something was done:
// CreateSnapshotNow without a selection also returns true. False stands for an unknown name, for
// ShowHiddenAttributes and for a batch the user cancelled.
bool CSection::SectionCommand(const std::string& m, const std::vector<std::wstring>& args)
{
    zcDebugInfo scope("zcInterfaceSection::ICallMethod");
    moLog("zcInterfaceSection::%s", m.c_str());
    if (ReaderLacks(m)) {
        // This branch comes first so that the quick filters the reader lacks never reach
        // QuickFilterCommand.
        NotInThisVersion(wxString::FromUTF8(m));
    } else if (QuickFilterCommand(m)) {
#ifndef ZD_READER
    } else if (m == "CopyPatternDefinition") {
        CopyPatternDefinition(args.empty() ? std::wstring() : args[0]);
#endif
    } else if (m == "RefreshPreview") {
        RefreshPreview();
    } else if (m == "LoadAll" || m == "LoadAllForSection") {
        LoadAllEntries(m == "LoadAllForSection");
    } else if (m == "TagRangeAndFilterTagged") {
        // The filter follows only when a range was really tagged; otherwise the list stays as it
        // is.
        if (TagRangeToSelectedEntry())
            FilterTagged();
    } else if (m == "MiniConfig_QuickSearch" || m == "MiniConfig_EntryList" || m == "MiniConfig_TreeView") {
        MiniConfig_TreeView();
    } else if (m == "TogglePreviewXML" || m == "TogglePreviewXMLTree" || m == "ToggleNoPreviewHighlights" ||
               m == "ToggleShowSnapshots" || m == "TogglePauseSnapshots" || m == "FirstSnapshot" ||
               m == "NextSnapshot") {
        PreviewSectionCommand(m);
    } else if (m == "DiffOriginal") {
        DiffOriginal();
    } else if (m == "CheckoutSelectedEntry") {
        CheckOutSelectedEntry();
    } else if (m == "CreateSnapshotNow") {
        if (m_pSelectedEntry)
            CreateSnapshotOfEntry(m_pSelectedEntry);
    } else if (m == "RebuildTree") {
        RecreateLemmaTree();
    } else if (m == "LoadSnapshots") {
        LoadSnapshots();
    } else if (m == "LoadTagset") {
        LoadTagset();
    } else if (m == "ApplyActionToEntries") {
        // Only -2 gives false. A missing scope (-1) or an unknown action (0 entries) still counts
        // as a handled command.
        return ApplyActionToEntries(args) != kCommandCancelled;
    } else if (m == "SnapshotSettings") {
        SnapshotSettings();
    } else if (m == "XSLTConfigure") {
        XSLTConfigure();
    } else if (m == "ExportSettings") {
        ExportSettings();
    } else if (m == "ShowHiddenAttributes") {
        // Reported as a name the table does not know, as its callers expect.
        ToggleShowHiddenAttributes();
        return false;
    } else {
        return false;
    }
    return true;
}

// Gives the batch actions and loaders a store they can write to, although GetSnapshots returns it
// as const. It may be null, which LoadSnapshots and DiffOriginal test.
zcSnapshots* CSection::GetSnapshotStore()
{
    return const_cast<zcSnapshots*>(GetSnapshots());
}

// Only sets the flag, so many requests during a batch cost no more than one.
void CSection::RequestRowsRedraw()
{
    m_bRefreshListRows = true;
}

// Returns the entries of a scope as a separate list of pointers, so an action may retag, move or
// refilter entries without disturbing the loop that goes through it. The entries themselves are
// not owned.
std::vector<zcEntry*> CSection::CollectEntries(int scope) const
{
    std::vector<zcEntry*> entries;
    switch (static_cast<zeActionScope>(scope)) {
    case zeActionScope::Selected:
        if (m_pSelectedEntry)
            entries.push_back(m_pSelectedEntry);
        break;
    case zeActionScope::Tagged:
        GetTaggedEntries(entries);
        break;
    case zeActionScope::Filtered: {
        const zcEntryListModel& model = m_pEntries->GetModel();
        std::set<zcEntry*> seen;
        // Follows the row order of the list. An indexed list can show an entry in several rows,
        // and the set keeps the first: rows A, B, A give A, B, so the action meets A once.
        for (size_t i = 0; i < model.GetCount(); ++i)
            if (zcEntry* e = model.GetEntry(static_cast<long>(i)); e && seen.insert(e).second)
                entries.push_back(e);
        break;
    }
    // Takes the section's entries whatever the current filter shows. A section that is not a
    // language yields an empty list.
    case zeActionScope::All:
        if (m_bLanguageSection)
            for (int i = 0; i < static_cast<zcLanguage*>(m_pLanguage)->GetNumEntries(); ++i)
                entries.push_back(static_cast<zcLanguage*>(m_pLanguage)->GetEntry(i));
        break;
    case zeActionScope::None:
        break;
    }
    return entries;
}

int CSection::ApplyActionToEntries(const std::wstring& action, const std::wstring& scope)
{
    return ApplyActionToEntries(std::vector<std::wstring>{action, scope});
}

// `args` holds the action name first and the scope last, with an optional setting between them.
// Each section window in turn collects its entries, makes and configures its own action, runs it
// and refreshes. Returns the number of entries handed to actions, changed or not: sections of 40
// and 25 entries give 65. It is -1 without a usable scope and -2 when the user cancels the label
// question.
int CSection::ApplyActionToEntries(const std::vector<std::wstring>& args)
{
    zcDebugInfo scope_("CSection::ApplyActionToEntries");
    const std::wstring name = args.empty() ? std::wstring() : args.front();
    // With the name alone, "-" stands in as the scope, so that the name is not parsed as one.
    const zsActionScope scope = zParseActionScope(args.size() >= 2 ? args.back() : std::wstring(L"-"));
    if (scope.eScope == zeActionScope::None)
        return -1;
    zLogUsage(("func,ApplyActionToEntries," + zToUTF8(name)).c_str());
    int count = 0;
    zcCheckoutRefusals refusals;  // the entries other users hold, named once at the end
    // A lambda because there are two ways out once sections have been worked on: the normal end
    // and the cancelled label question.
    const auto tellRefusals = [&] {
        if (!refusals.Empty())
            moLogVisibleWarningStr(name + L":\n\n" + refusals.Summary());
    };
    std::vector<CSection*> sections = {this};
    // "All sections" means those open in a window on this document. The list is complete before
    // the work starts, so later steps do not depend on the window order.
    if (scope.bAllSections) {
        sections.clear();
        for (unsigned i = 0; i < zCountWindowsOfKind(0); ++i)
            if (auto* s = dynamic_cast<CSection*>(zGetWindowOfKind(i, 0)); s && s->GetDocument() == m_pDoc)
                sections.push_back(s);
    }
    for (CSection* s : sections) {
        const std::vector<zcEntry*> entries = s->CollectEntries(static_cast<int>(scope.eScope));
        CSectionBatchHost host(s);
        std::unique_ptr<zcActionEntries> action;
        // Set by the actions that may rebuild the nodes of entries; it decides on the heavier
        // refresh after the run.
        bool rewrites = false;
        const bool outputID = zGetOptions()->GetBool(L"/Exporters/Options", L"OutputEntryID", false);
        if (name == L"ExportSnapshots" || name == L"ExportSnapshotsHTML") {
            action = std::make_unique<zcEntryListActionExport>(&host, name == L"ExportSnapshots" ? zEXPORT_TEXT
                                                                                                  : zEXPORT_HTML,
                                                               outputID);
        } else if (name == L"ExportInstaSnapshots" || name == L"ExportInstaSnapshotsTxt") {
            auto insta = std::make_unique<zcEntryListActionExportInsta>(&host);
            // The Txt name fixes the formats itself. Otherwise args[1] is a format list only when
            // there are at least three arguments; with two, as in {"ExportInstaSnapshots", scope},
            // it is the scope and must not be read as formats.
            if (name == L"ExportInstaSnapshotsTxt")
                insta->SetFormats(true, false, false);
            else if (args.size() >= 3 && !args[1].empty())
                insta->SetFormats(args[1]);
            action = std::move(insta);
        } else if (name == L"Tag" || name == L"Untag") {
            action = std::make_unique<zcActionEntriesTag>(&host, name == L"Untag");
        } else if (name == L"SaveTagset") {
            action = std::make_unique<zcActionEntriesSaveTagset>(&host);
        } else if (name == L"CreateSnapshotNow" || name == L"ClearSnapshot") {
            action = std::make_unique<zcActionEntriesCreateSnapshot>(&host, name == L"ClearSnapshot");
        } else if (name == L"TagHaveDifferencesTxt") {
            action = std::make_unique<zcEntryListActionTagHaveDifferencesTxt>(&host);
        } else if (name == L"ReparseXML") {
            action = std::make_unique<zcActionEntriesReparseXML>(&host);
            rewrites = true;
        } else if (name == L"XMLRegexReplace") {
            action = std::make_unique<zcActionEntriesXMLRegexReplace>(&host);
            rewrites = true;
        } else if (name == L"XMLtoXMLMultipass") {
            std::vector<std::pair<std::wstring, std::wstring>> fields = {{kLabelPrompt, L""}};
            // An unattended run skips the question and goes on with an empty label. The question
            // comes up again for each section window in the list.
            if (!NoUserInteraction() && !host.AskTexts(kLabelPrompt, kLabelPrompt, fields)) {
                tellRefusals();  // of the sections done before
                return kCommandCancelled;  // the whole command ends, for every section
            }
            const wxDateTime now = wxDateTime::Now();
            // The time is taken once the question is answered and goes into the label together
            // with the number of entries.
            auto conv = std::make_unique<zcActionEntriesXSLTConv>(&host, zXSLTScriptFolder(*zGetOptions()));
            conv->SetLabel(zcActionEntriesXSLTConv::MakeLabel(
                fields[0].second, (now.FormatISODate() + " " + now.FormatISOTime()).ToStdWstring(), entries.size()));
            action = std::move(conv);
            rewrites = true;
        } else if (name == L"LuaEntry" || name == L"LuaEntryStr") {
            action = std::make_unique<zcActionEntriesLua>(&host, name == L"LuaEntryStr");
            rewrites = true;
        } else if (name == L"MoveToSection") {
            // Asked once per section window, before the action is configured, so entries from
            // different sections can go to different targets.
            zcLanguage* target = zChooseDocumentSection(s->m_pDoc, nullptr, host, NoUserInteraction());
            action = std::make_unique<zcActionEntriesMoveToSection>(&host, target);
        } else if (name == L"ParserApplyActions") {
            action = std::make_unique<zcActionEntriesParserApplyActions>(&host, zGetParserAnalyzer());
            rewrites = true;
        } else {
            // An unknown name ends up here for each section, so nothing is run and the total stays
            // 0.
            moLog(L"ApplyActionToEntries: unknown action \"%ls\"", name.c_str());
            continue;
        }
        // A refused configuration drops only this section: its entries are not counted and the
        // loop goes on with the next window.
        if (!action->InitialConfigure(s->m_pDoc, zGetOptions()))
            continue;
        count += static_cast<int>(entries.size());
        {
            // The inner block closes the progress dialog before the refreshes below. The selected
            // entry is passed along with the list, and the dialog belongs to the window being
            // worked on.
            zcProgressDialog progress(s, std::wstring(), std::wstring(), 0);
            zDoStuff_Generic(s->m_pDoc, entries, action.get(), s->m_pSelectedEntry, &progress);
        }
        // The action is destroyed before the window is refreshed and while the host it was given
        // still exists.
        action.reset();
        if (rewrites) {
            // The entries' nodes were built again: the window lets go of the old ones.
            if (s->m_pSelectedEntry)
                s->SetSelectedEntry(s->m_pSelectedEntry, true);
            s->RecreateLemmaTree();
            s->RebuildAttributes(false);
        }
        // These refreshes follow every action that was run, even one that only tags or exports.
        s->m_bRefreshListRows = true;
        s->RefreshPreview();
        s->RefreshSearchResultsHTML();
        // The target section may be shown in a window outside `sections`, so each window on the
        // document is told to redraw its rows.
        if (name == L"MoveToSection")
            for (unsigned i = 0; i < zCountWindowsOfKind(0); ++i)
                if (auto* other = dynamic_cast<CSection*>(zGetWindowOfKind(i, 0)); other && other->GetDocument() == m_pDoc)
                    other->RequestRowsRedraw();
    }
    tellRefusals();
    return count;
}

// Adds to the tags already set: entries missing from the file are not untagged. It walks the
// section's entries and looks up their IDs, so IDs that belong to no entry here have no effect.
void CSection::LoadTagset()
{
    if (!m_bLanguageSection)
        return;
    const std::wstring path = zDlgFileOpen(L"*.txt|*.txt|*.*|*.*", {}, {}, L"Load entry-tag set", true, this);
    std::set<moID> ids;
    // An empty path means the dialog was cancelled; that and an unreadable file end the command
    // with the tags unchanged.
    if (path.empty() || !zReadTagsetFile(path, ids))
        return;
    auto* language = static_cast<zcLanguage*>(m_pLanguage);
    for (int i = 0; i < language->GetNumEntries(); ++i) {
        zcEntry* entry = language->GetEntry(i);
        if (entry && ids.count(entry->GetID())) {
            Tag(entry);
            // The preview shows one entry, so it is refreshed only when that entry gets tagged;
            // the rows are redrawn once after the loop.
            if (entry == m_pSelectedEntry)
                RefreshPreview();
        }
    }
    m_bRefreshListRows = true;
}

// Fills the snapshot store from a file with one snapshot per line: entry ID, TAB, HTML. It needs a
// language section, against whose entries the IDs are checked.
void CSection::LoadSnapshots()
{
    zcSnapshots* store = GetSnapshotStore();
    if (!m_bLanguageSection || !store)
        return;
    const std::wstring path = zDlgFileOpen(L"*.html|*.html|*.*|*.*", {}, {}, L"Load HTML snapshots", true, this);
    std::wstring text;
    if (path.empty() || !zLoadFileIntoString(path, text))
        return;
    const zsSnapshotLoadResult r = zLoadSnapshotLines(text, static_cast<zcLanguage*>(m_pLanguage), *store);
    moLog("LoadSnapshots: %d loaded, %d lines skipped", r.nLoaded, r.nSkipped);
    // A load without skipped lines is only logged; the user gets a message when something was left
    // out.
    if (r.nSkipped)
        zMessageBox(wxString::Format("%d snapshots loaded; %d lines were skipped (no entry of this section, or not "
                                     "an entry ID, a TAB and HTML).",
                                     r.nLoaded, r.nSkipped));
    RefreshPreview();
    m_bRefreshListRows = true;
}

// Lets the user edit the snapshot settings, then copies the punctuation option into its global.
// The copy is also made in an unattended run or after a cancelled dialog, so the global matches
// the stored option either way.
void CSection::SnapshotSettings()
{
    zcOptions* options = zGetOptions();
    if (!options)
        return;
    if (!NoUserInteraction()) {
        CDlgProperties dialog(this, options, L"Change local user settings for the snapshot system", L"/Snapshots", L"",
                              L"");
        dialog.ShowModal();
    }
    g_bDiffStripPunctation = options->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
}

void CSection::XSLTConfigure()
{
    zcOptions* options = zGetOptions();
    if (!options)
        return;
    // Declared before the dialog opens on /Custom/XSLT, so that the script folder is there to be
    // edited.
    options->AddProperty(zTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", L"",
                         L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and replace); to enable "
                         L"multi-pass, create subfolders in this folder named Pass001, Pass002 etc.",
                         zMETATYPE_FOLDER);
    // A stress-test or script run only declares the setting: a modal dialog would stop it.
    if (zStressTests().bRunning || zLuaScriptRunning())
        return;
    CDlgProperties dialog(this, options, L"Settings", L"/Custom/XSLT", L"", L"");
    dialog.ShowModal();
}

// Edits the group from which ApplyActionToEntries reads OutputEntryID for each export. Unlike
// XSLTConfigure it has nothing to declare, so an unattended run returns at once.
void CSection::ExportSettings()
{
    zcOptions* options = zGetOptions();
    if (!options || NoUserInteraction())
        return;
    CDlgProperties dialog(this, options, L"Settings", L"/Exporters/Options", L"", L"");
    dialog.ShowModal();
}

// Flips the panel's own setting, then rebuilds the attributes, since the change alters which of
// them are shown. Without an attribute panel there is nothing to flip.
void CSection::ToggleShowHiddenAttributes()
{
    if (!m_pAttributes1)
        return;
    m_pAttributes1->SetShowHiddenAttributes(!m_pAttributes1->GetConfig().m_bShowHiddenAttributes);
    RebuildAttributes(true);
}

// Compares the stored snapshot of the selected entry with HTML generated from its present state,
// so local edits show up as differences. The snapshot must already exist; none is made here.
void CSection::DiffOriginal()
{
    zcSnapshots* store = GetSnapshotStore();
    if (!m_pSelectedEntry || !store)
        return;
    if (!store->HaveSnapshot(m_pSelectedEntry->GetID())) {
        zMessageBox("No 'original version' snapshot to compare to (this feature highlights the differences when you "
                    "have local unsaved changes)");
        return;
    }
    // Read from the options rather than from the global that SnapshotSettings sets, so the stored
    // value counts even if that command has not run.
    const bool strip = zGetOptions()->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
    const zsDiffPage page = zBuildDiffPage(store->GetSnapshot(m_pSelectedEntry->GetID()),
                                           GenerateNodeHTML(m_pSelectedEntry), strip, zGetDiffViewerFolder());
    zcDebugInfo scope("ShowDiffsPopup");
    zcLog::LogStr("ShowDiffs popup");
    const int w = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int h = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    // Placed at the lower left of the screen, 3/5 of its width and ending 30 pixels above the
    // bottom: on 1920 by 1080 that is x 0, y 540, width 1152, height 510.
    zShowPopupHTML(nullptr, page.bIdentical ? "IDENTICAL" : "Differences", zFromUTF8(page.sPage), 0, h / 2,
                   3 * w / 5, h / 2 - 30);
}
