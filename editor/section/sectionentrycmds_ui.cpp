// The section window's commands that create, delete and restore whole entries: the new-entry
// dialog, the delete button and menu command, Edit > Restore, and the frame's menu ids that reach
// them. The work itself is in entrycreation, entrydeletion and entryrestore.
#include <wx/window.h>

#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/section/entrycreation.h"
#include "editor/section/entrydeletion.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/entryrestore.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/toolbars_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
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

bool Unattended()
{
    return zApp()->GetNoUserInteraction();
}
} // namespace

void CSection::EntryNew(const std::wstring& initial)
{
    zcLog::Log(L"CSection::EntryNew");
    if (!zUserCanAddEntries(m_pDoc))
        return;
    zcAttribute* language = m_bTermDocument ? g_pIndexByAttribute : nullptr;
    const bool multiColumn = m_bTermDocument && language;
    zcOptions* options = zGetOptions();
    bool preserveEmpty = options->GetBool(kNewEntryPath, L"PreserveEmptyColumns", true);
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
        wxWindow* focus = wxWindow::FindFocus();
        const bool rtl = m_bTermDocument ? (language->GetFlags() & ATTRFLAG_RTL) != 0
                                         : m_bLanguageSection && zLemmaSignIsRTL(m_pDoc, static_cast<zcLanguage*>(m_pLanguage));
        const wchar_t* multiLabel =
            multiColumn ? L"OR, you can optionally use this box instead, to create multiple new entries at once (# or tab "
                          L"may also be used here to specify multiple columns):"
                        : L"OR, you can optionally use this box instead, to create multiple new entries at once:";
        zcControlDescCheckbox preserve(
            L"Preserve empty columns (if ticked, empty columns are treated as important and are mapped to fields; "
            L"otherwise, empty columns are removed)",
            preserveEmpty);
        std::vector<zsTextInputField> fields = {
            zsTextInputField(label, initial, false, false, false, -1, rtl),
            zsTextInputField(multiLabel, L"", false, true, false, 120, rtl)};
        if (multiColumn)
            fields.emplace_back(&preserve);
        const bool ok = zGetTextInputValuesFromUser(this, fields, L"", title.c_str());
        if (focus)
            focus->SetFocus();
        if (!ok)
            return;
        text = zJoinNewEntryFields(fields[0].m_strResult, fields[1].m_strResult);
        if (multiColumn) {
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

void CSection::LemmaRestore()
{
    zcDebugInfo scope("CSection::LemmaRestore");
    if (zRestoreEntry(*m_pEntries, m_pSelectedEntry))
        RefreshControls(true, true, true, true);
}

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
    default:
        return false;
    }
}

void zToggleXMLEditControl()
{
    zcLog::LogStr("zToggleXMLEditControl");
    for (unsigned i = 0; i < zCountWindowsOfKind(0); ++i)
        if (auto* section = dynamic_cast<CSection*>(zGetWindowOfKind(i, 0)))
            section->SetupXMLEditControl();
}
