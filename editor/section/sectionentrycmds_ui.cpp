// The section window's entry commands: the new-entry dialog, the delete button and menu command,
// Edit > Restore, duplicate, toggle incomplete, new fields, the entry's text, the entry script,
// and the frame's menu ids that reach them. The work itself is in entrycreation, entrydeletion,
// entryrestore, entryfields and entrytext.
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/window.h>

#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/entrymarks.h"
#include "editor/section/entrycreation.h"
#include "editor/section/entrydeletion.h"
#include "editor/section/entryfields.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/entryrestore.h"
#include "editor/section/entrytext.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/toolbars_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/configstore.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/strings.h"

namespace
{
const wchar_t* const kNewEntryPath = L"/UserInterface/NewEntry";
const wchar_t* const kSelectLanguage =
    L"Please select a language from the dropdown selector in the toolbar near upper left in order to add entries (or "
    L"if you have not yet configured any languages for this termbase, use Termbase/Properties to add languages "
    L"first)";
constexpr int kButtonNew = 11806;
constexpr int kButtonDelete = 11807;
// Menu ids bound in BindEntryCommands. The two insert ids must stay adjacent and in this order,
// because they are bound as one range, 12396 to 12397.
constexpr int kInsertTE = 12396;
constexpr int kInsertDefinition = 12397;
constexpr int kEntryLua = 12404;

// True when nobody is there to answer a dialog; EntryNew then takes its argument as the text and
// asks nothing.
bool Unattended()
{
    return zApp()->GetNoUserInteraction();
}
} // namespace

// Joins the dialog's two boxes, splits the result into lines and, in a term document, into
// columns, and has zCreateNewEntries make the entries. When unattended, initial is used directly
// together with the stored tick box setting. No entry is made if the user may not add any, cancels
// or leaves the text empty.
void CSection::EntryNew(const std::wstring& initial)
{
    zcLog::Log(L"CSection::EntryNew");
    if (!zUserCanAddEntries(m_pDoc))
        return;
    zcAttribute* language = m_bTermDocument ? g_pIndexByAttribute : nullptr;
    const bool multiColumn = m_bTermDocument && language;
    zcOptions* options = zGetOptions();
    bool preserveEmpty = options->GetBool(kNewEntryPath, L"PreserveEmptyColumns", true);
    // Past this point a term document has a language, which is why language is used further down
    // without another null check where m_bTermDocument holds.
    if (m_bTermDocument && !language) {
        zMessageBox(kSelectLanguage);
        return;
    }
    std::wstring text = initial;
    if (!Unattended()) {
        zcLog::LogStr("Get entry text from user");
        std::wstring prefix;
        if (multiColumn && language->GetOwnerElement())
            prefix = L"[" + std::wstring(language->GetOwnerElement()->GetName()) + L"] ";
        const std::wstring title = prefix + zTranslate("SECTION_ENTER_NEW_TITLE");
        const std::wstring label = prefix + zTranslate("SECTION_ENTER_NEW") + std::wstring(29, L' ');
        // The dialog takes the keyboard focus, so the window that had it is noted here and gets it
        // back after OK and Cancel alike.
        wxWindow* focus = wxWindow::FindFocus();
        // Both boxes share one writing direction. In a term document it comes from the language
        // attribute's flag, in a language section from the headword's settings; otherwise it is
        // left to right.
        const bool rtl = m_bTermDocument ? (language->GetFlags() & ATTRFLAG_RTL) != 0
                                         : m_bLanguageSection && zLemmaSignIsRTL(m_pDoc, static_cast<zcLanguage*>(m_pLanguage));
        const wchar_t* multiLabel =
            multiColumn ? L"OR, you can optionally use this box instead, to create multiple new entries at once (# or tab "
                          L"may also be used here to specify multiple columns):"
                        : L"OR, you can optionally use this box instead, to create multiple new entries at once:";
        // Must stay alive until the dialog has returned, because fields is given only its address.
        zcControlDescCheckbox preserve(
            L"Preserve empty columns (if ticked, empty columns are treated as important and are mapped to fields; "
            L"otherwise, empty columns are removed)",
            preserveEmpty);
        std::vector<zsTextInputField> fields = {
            zsTextInputField(label, initial, false, false, false, -1, rtl),
            zsTextInputField(multiLabel, L"", false, true, false, 120, rtl)};
        // The tick box becomes fields[2], so that index exists only when multiColumn is true; it
        // is read below under the same condition.
        if (multiColumn)
            fields.emplace_back(&preserve);
        const bool ok = zGetTextInputValuesFromUser(this, fields, L"", title.c_str());
        if (focus)
            focus->SetFocus();
        if (!ok)
            return;
        text = zJoinNewEntryFields(fields[0].m_strResult, fields[1].m_strResult);
        if (multiColumn) {
            // The choice is stored after OK, even if the text then proves empty, and is the
            // default for the next call.
            preserveEmpty = zStrIsTrueHelper(fields[2].m_strResult);
            options->SetBool(kNewEntryPath, L"PreserveEmptyColumns", preserveEmpty);
        }
    }
    if (text.empty())
        return;
    zcLog::LogStr("Split");
    const auto lines = zSplitNewEntryText(text, multiColumn, preserveEmpty);
    const auto terms = multiColumn ? zNewEntryTermAttributes(m_pDoc, language) : std::vector<zcAttribute*>();
    const auto made = zCreateNewEntries(*m_pEntries, lines, terms, !Unattended());
    if (!made.empty() && m_pEntryList)
        m_pEntryList->SetFocus();
    RefreshPreview();
}

bool CSection::EntryDelete(zcEntry* entry, bool noConfirmation)
{
    return EntryDeleteInternal(entry, noConfirmation);
}

void CSection::EntryDeleteSelected()
{
    if (m_pSelectedEntry)
        EntryDeleteInternal(m_pSelectedEntry, false);
}

// Both delete commands end here. Buttons and preview are refreshed only if an entry really went.
bool CSection::EntryDeleteInternal(zcEntry* entry, bool noConfirmation)
{
    zcDebugInfo scope("CSection::EntryDeleteInternal");
    const bool deleted = zDeleteEntry(*m_pEntries, entry, noConfirmation);
    if (deleted) {
        UpdateEntryButtons();
        RefreshPreview();
    }
    return deleted;
}

// Brings the window up to date with an entry that has been inserted: the list first, then the
// buttons and the preview. Null is ignored.
void CSection::TakeUpInsertedEntry(zcEntry* entry, bool select)
{
    if (!entry)
        return;
    m_pEntries->OnInsertNewLemma(entry, select);
    UpdateEntryButtons();
    RefreshPreview();
}

// Follows up a change that is not tied to one attribute, hence the two nulls. An edit to an entry
// other than the selected one leaves the selection and the panels alone.
void CSection::EntryContentEdited(zcEntry* entry)
{
    if (!entry)
        return;
    m_pEntries->OnAttributeEdited(entry, nullptr, nullptr);
    // The nodes the tree and the panels showed may be gone.
    if (entry == m_pSelectedEntry) {
        // Selecting the entry itself replaces a selected node that may have been deleted. This has
        // to come before RefreshControls, which would otherwise work from the old node.
        m_pEntries->SetSelectedNode(entry, false);
        RefreshControls(true, true, true, true);
    }
    RefreshPreview();
}

// Asks the same question as LemmaRestore. The two must change together, or a command offered as
// possible would end in the refusal message.
bool CSection::CanRestoreSelectedEntry() const
{
    return zCanRestoreEntry(m_pSelectedEntry, zApp()->GetCurrentIO());
}

void CSection::LemmaRestore()
{
    zcDebugInfo scope("CSection::LemmaRestore");
    if (m_pSelectedEntry && !zCanRestoreEntry(m_pSelectedEntry, zApp()->GetCurrentIO())) {
        // The user chose the command: say why nothing happens.
        zMessageBox(wxT("This entry has no saved state to go back to: it is new, or unchanged since it was saved."),
                    zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (zRestoreEntry(*m_pEntries, m_pSelectedEntry))
        RefreshControls(true, true, true, true);
}

// Clones the selected entry within its document. The copy is built, inserted and marked under one
// write lock, and the list and the preview are told only after that block has ended. It needs a
// language section, because m_pLanguage is cast to zcLanguage.
void CSection::EntryDuplicate()
{
    zcDebugInfo scope("CSection::EntryDuplicate");
    zcLog::LogStr("CSection::EntryDuplicate");
    zcEntry* source = m_pSelectedEntry;
    if (!source || !zUserCanAddEntries(m_pDoc) || !m_bLanguageSection)
        return;
    auto* language = static_cast<zcLanguage*>(m_pLanguage);
    zcEntry* copy = nullptr;
    {
        zcDocumentWriteLock lock(m_pDoc);
        copy = static_cast<zcEntry*>(m_pDoc->AllocateElementByID(ELEMID_ENTRY, true, false));
        if (!copy)
            return;
        zcCloneContext context;
        context.pSourceDoc = m_pDoc;
        context.pTargetDoc = m_pDoc;
        copy->CloneTree(source, context);
        // Without this the copy would carry the source's HomNum into the section.
        copy->SetHomNum(0);
        // A negative result means that the section did not take the copy. It still belongs to this
        // method then and has to be freed here, or it would leak.
        if (language->InsertEntry(copy) < 0) {
            m_pDoc->DeleteTreeFromMem(copy);
            return;
        }
        language->m_bRebuildRefCache = true;
        // The copy starts out incomplete, changed and new, whatever state the source was in.
        copy->SetIncomplete(true);
        copy->SetChanged(true, true);
        copy->SetNew(true, true);
    }
    m_pEntries->OnInsertNewLemma(copy);
    RefreshPreview();
}

// Writes the opposite of the current state through the list's edit method: 0 for an incomplete
// entry, 1 for a complete one. Without a selected entry, or if its element lacks the attribute,
// nothing happens.
void CSection::LemmaToggleIncomplete()
{
    zcEntry* entry = m_pSelectedEntry;
    zcElement* element = entry ? entry->GetElement() : nullptr;
    zcAttribute* incomplete = element ? element->FindAttributeByID(ATTRID_ENTRY_INCOMPLETE) : nullptr;
    if (!incomplete)
        return;
    m_pEntries->DoEdit_SetAttributeI(entry, entry, incomplete, entry->IsIncomplete() ? 0 : 1);
    // The box is set from what the entry now says, not from the value asked for, so an edit that
    // did not take effect leaves it showing the real state. The selection is compared again in
    // case the edit moved it.
    if (m_pAttributes1 && m_pAttributes1->GetIncompleteCheckBox() && m_pEntries->GetSelectedEntry() == entry)
        m_pAttributes1->GetIncompleteCheckBox()->SetValue(entry->IsIncomplete());
}

namespace
{
/// Adds a field of one of the choices to the section's selected entry, checked out first, and
/// runs the window's follow-up; says when a typed text could not go into the field.
void AddField(CSection* section, zcSectionEntries& entries, const std::vector<zcAttributeDesc>& choices)
{
    zcEntry* entry = entries.GetSelectedEntry();
    if (!entry || !entries.GetSelectedNode())
        return;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    // The entry must not be touched before this succeeds. On a refusal, status is passed on so
    // that the window can follow a change in the entry's state.
    if (!zRequestModify(entry, status, false, nullptr)) {
        section->UpdateSectionUIIfEntryChanged(entry, status);
        return;
    }
    // Serves to tell later whether a node still exists: one that has been deleted is no longer in
    // the set, so a pointer can be tested without being followed.
    zcNodeSet watch;
    watch.AddNode(entry);
    // A references field opens its editor; closed unused, it goes and the entry is as now.
    const zcEntryMarks before(entry);
    zsNewField made;
    {
        zcDocumentWriteLock lock(zGetNodeDoc(entry));
        made = zAddNewField(entry, choices, std::wstring(), nullptr);
    }
    if (!made.pNode || watch.NodeNotInSet(entry)) {
        moLog("CSection::LemmaNewField: no place for the field");
        // The user chose the command: say why nothing was added.
        zMessageBox(wxT("The entry has no place for this field: its structure allows no more of it here."),
                    zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, section);
        return;
    }
    // Taken as added here, after the write lock: a references field opens its editor, and one
    // closed without a reference has gone again.
    watch.AddNode(made.pNode);
    entries.OnNodeAdded(made.pNode, &before);
    // Either node may be gone after OnNodeAdded, so neither pointer is used again until this test
    // has passed.
    if (watch.NodeNotInSet(made.pNode) || watch.NodeNotInSet(entry))
        return;
    section->RebuildAttributes(true);
    entries.SetNodeSelection(entry, made.pNode, made.pAttribute ? static_cast<unsigned>(made.pAttribute->GetID()) : 0u,
                             true, false);
}
} // namespace

void CSection::NewDefinition()
{
    zcLog::LogStr("NewDefinition");
    AddField(this, *m_pEntries, {zcAttributeDesc(ELEMID_DEFINITION, 1)});
}

// The choices come from the language's m_aTEDesc, so the section must be a language section before
// m_pLanguage may be cast.
void CSection::NewTE()
{
    zcLog::LogStr("NewTE");
    if (!m_bLanguageSection)
        return;
    AddField(this, *m_pEntries, static_cast<zcLanguage*>(m_pLanguage)->m_aTEDesc);
}

// 2 is both the starting value and the read default, so a missing configuration and a missing key
// give the same result.
std::wstring CSection::GetEntryAsText(zcEntry* entry) const
{
    long kind = 2;
    if (g_pConfig)
        g_pConfig->Read("/WebLayoutEngine/SelectedBrowserComponent", &kind, 2L);
    return zGetEntryAsText(entry, PreviewFormat(), static_cast<int>(kind));
}

// The selection is tested first, so without an entry the clipboard is not opened. Once open it
// must be closed again, since other programs may be kept from it meanwhile.
void CSection::CopySelectedArticleToClipboard()
{
    if (!m_pSelectedEntry || !wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString(GetEntryAsText(m_pSelectedEntry))));
    wxTheClipboard->Close();
}

void CSection::BindEntryCommands()
{
    Bind(wxEVT_MENU, &CSection::OnInsertField, this, kInsertTE, kInsertDefinition);
    Bind(wxEVT_MENU, &CSection::OnEntryLua, this, kEntryLua);
}

// Any id but kInsertTE counts as a definition, which is right only while the bound range covers
// just these two ids.
void CSection::OnInsertField(wxCommandEvent& event)
{
    if (event.GetId() == kInsertTE)
        NewTE();
    else
        NewDefinition();
}

// Runs Entry.lua on the selected entry; if the file does not exist, the command ends quietly.
void CSection::OnEntryLua(wxCommandEvent&)
{
    zLogUsage("ui,CSection::OnEntryLua");
    if (!m_pSelectedEntry)
        return;
    // Only the script in the program's own folder runs, and only on this command: a document
    // brings no script here.
    const std::wstring path = g_sAppPath + L"/Entry.lua";
    if (!wxFileName::FileExists(wxString(path)))
        return;
    zcNodeSet watch;
    watch.AddNode(m_pSelectedEntry);
    zsScriptRun run;
    run.sName = L"Entry.lua";
    run.bFromWindow = true;
    run.pNode = m_pSelectedNode ? m_pSelectedNode : m_pSelectedEntry;
    run.pEntry = m_pSelectedEntry;
    std::wstring error;
    zRunScriptFile(run, path, error);  // the sequence shows a failure
    // The script may have deleted the entry, so the panels are refreshed only if the selected
    // entry is still in the set.
    if (watch.NodeInSet(m_pSelectedEntry))
        RefreshControls(true, true, true, true);
}

// The result says whether the id belongs to one of the two buttons, not whether an entry was made
// or deleted: a cancelled dialog still gives true.
bool CSection::OnEntryCommandButton(int id)
{
    if (id == kButtonNew) {
        zLogUsage("ui,CSection::OnNewEntry");
        EntryNew();
        return true;
    }
    if (id == kButtonDelete) {
        zLogUsage("ui,CSection::OnDeleteEntry");
        EntryDeleteSelected();
        return true;
    }
    return false;
}

// True means that the id was recognised, even if the method behind it found no selection and did
// nothing; false leaves the id to the caller.
bool CSection::DoEntryCommand(unsigned id)
{
    switch (id) {
    case ID_ENTRY_NEW:
        EntryNew();
        return true;
    case ID_ENTRY_DELETE:
        EntryDeleteSelected();
        return true;
    case ID_EDIT_RESTORE:
        LemmaRestore();
        return true;
    case ID_ENTRY_DUPLICATE:
        EntryDuplicate();
        return true;
    case ID_ENTRY_NEW_DEFINITION:
        NewDefinition();
        return true;
    case ID_ENTRY_NEW_TE:
        NewTE();
        return true;
    case ID_ENTRY_TOGGLE_INCOMPLETE:
        LemmaToggleIncomplete();
        return true;
    case ID_EDIT_COPY_ENTRY_TEXT:
        CopySelectedArticleToClipboard();
        return true;
    default:
        return false;
    }
}

// Windows of this kind that are not a CSection fail the cast and are skipped.
void zToggleXMLEditControl()
{
    zcLog::LogStr("zToggleXMLEditControl");
    for (unsigned i = 0; i < zCountWindowsOfKind(0); ++i)
        if (auto* section = dynamic_cast<CSection*>(zGetWindowOfKind(i, 0)))
            section->SetupXMLEditControl();
}
