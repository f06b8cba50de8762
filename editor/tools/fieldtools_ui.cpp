// The Tools menu rows of the batch field tools: the settings dialog (prefilled from the options
// store), the checks before any change, the run with a progress dialog offering Cancel, and the
// closing message.
#include "editor/tools/fieldtools_ui.h"

#include <wx/utils.h>

#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/tools/fieldtools.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"

namespace
{
// Answers are stored under this group and the key of each row, so renaming either one loses what
// users have saved.
const wchar_t* const kCopyFieldGroup = L"/CopyField";

// The log gets the text in every case; the box is left out when the application runs without user
// interaction, where nobody could close it.
void Tell(const std::wstring& text)
{
    moLog(L"%ls", text.c_str());
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, zGetFrame());
}



// One row serves both the options store and the dialog. The type decides whether it becomes a text
// field or a check box.
struct zsCopyFieldSetting
{
    int type;
    const wchar_t* key;
    // Text for flags as well: "1", "ON" and "OFF" are read through zStrIsTrueHelper.
    const wchar_t* defaultValue;
    const wchar_t* help;
    const wchar_t* label;
};

// The order is part of the contract. Tools_CopyField reads its answers by position, 0 to 11, and
// builds the dialog with text rows first and check boxes after them. A text row placed after a
// flag would pair answers with the wrong settings; a new row in the middle shifts the indexes used
// below.
const zsCopyFieldSetting kCopyFieldSettings[] = {
    {zTYPE_STRING, L"Element", L"Lemma", L"", L"Element (destination)"},
    {zTYPE_STRING, L"Attribute", L"LemmaSign", L"", L"Attribute (destination)"},
    {zTYPE_STRING, L"CopyFromQuery1", L"", L"", L"Copy from (1) (zQuery expression on node or entry)"},
    {zTYPE_STRING, L"CopyFromQuery2", L"", L"", L"Copy from (2) (zQuery expression on node or entry)"},
    {zTYPE_STRING, L"CopyFromQuery3", L"", L"", L"Copy from (3) (zQuery expression on node or entry)"},
    {zTYPE_STRING, L"RegexExtract", L"", L"",
     L"[Optional] Regular expression submatch extraction of 'copy from' string"},
    {zTYPE_STRING, L"ConditionQuery", L"", L"", L"[Optional] Condition (zQuery expression on node or entry)"},
    {zTYPE_STRING, L"ConditionMatch", L"", L"", L"[Optional] Condition (regular expression match on previous zQuery)"},
    {zTYPE_BOOL, L"TryAddListItemsToDTD", L"1",
     L"Attempt to add new list items to DTD, if possible (unless user has DTD edit privilege restriction; also, this "
     L"may not yet be supported on ODBC)",
     L"Attempt to add new list items to DTD, if possible"},
    {zTYPE_BOOL, L"UseFilters", L"ON",
     L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)",
     L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)"},
    {zTYPE_BOOL, L"CurrentSectionOnly", L"ON",
     L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)",
     L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)"},
    {zTYPE_BOOL, L"AppendIfValueExists", L"OFF",
     L"If the target attribute has a value, append to existing value instead of skipping",
     L"If the target attribute has a value, append to existing value instead of skipping"},
};
constexpr size_t kCopyFieldSettingCount = sizeof(kCopyFieldSettings) / sizeof(kCopyFieldSettings[0]);


const wchar_t* const kAttributeToTextGroup = L"/ConvertAttributeToPCData";
const wchar_t* const kUseFiltersHelp =
    L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)";


const wchar_t* const kSplitFieldGroup = L"/SplitField";


} // namespace

// Goes from checks that cost nothing to those that cost more: edit permission, dialog, element and
// attribute names, then the full load. The first change to an entry happens in the run itself, so
// each earlier return leaves the entries as they were.
void Tools_CopyField()
{
    moLog("Tools_CopyField");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    // Asked before the dialog, so that nobody fills in settings for a run that cannot happen.
    if (!zUserCanEditEntries(doc)) {
        Tell(L"Copy field: you may not edit the entries of this document; nothing was changed.");
        return;
    }
    zcProperties* options = zGetOptions();
    // Registers each setting with its type and default before the dialog reads it.
    for (const zsCopyFieldSetting& s : kCopyFieldSettings)
        options->AddProperty(s.type, kCopyFieldGroup, s.key, s.defaultValue, s.help);

    // Text rows first, then the check boxes (which the rows point at).
    std::vector<zcControlDescCheckbox> boxes;
    boxes.reserve(kCopyFieldSettingCount);
    std::vector<zsTextInputField> rows;
    for (const zsCopyFieldSetting& s : kCopyFieldSettings) {
        if (s.type == zTYPE_BOOL)
            boxes.emplace_back(s.label, options->GetBool(kCopyFieldGroup, s.key, zStrIsTrueHelper(std::wstring_view(s.defaultValue))));
        else
            rows.emplace_back(s.label, options->GetString(kCopyFieldGroup, s.key, s.defaultValue));
    }
    // From here on boxes must neither grow nor go out of scope, because the rows hold pointers
    // into it.
    for (zcControlDescCheckbox& box : boxes)
        rows.emplace_back(&box);
    const std::wstring help = g_sDataPath + L"/help.html#copyfield";
    // Leaving the dialog without accepting ends here, before the settings are stored, so the
    // earlier answers remain.
    if (!zGetTextInputValuesFromUser(nullptr, rows,
                                     L"Enter field (e.g. ElementName::AttributeName) and the field(s) to copy the value "
                                     L"from (if the first fails, the next is tried, etc.) (Note: This tool is "
                                     L"filter-aware.)",
                                     L"Copy field", wxString(), help))
        return;

    moLog("COPYFIELD_SETTINGS:");
    // Row i of the dialog belongs to row i of the table, as the table lists its text settings
    // first. The answers are saved before they are checked, so a mistyped name is offered again
    // next time for correction.
    for (size_t i = 0; i < rows.size() && i < kCopyFieldSettingCount; ++i) {
        const zsCopyFieldSetting& s = kCopyFieldSettings[i];
        moLog(L"'%ls' (%ls)", rows[i].m_strResult.c_str(), s.label);
        if (s.type == zTYPE_BOOL)
            options->SetBool(kCopyFieldGroup, s.key, zStrIsTrueHelper(std::wstring_view(rows[i].m_strResult)));
        else
            options->SetString(kCopyFieldGroup, s.key, rows[i].m_strResult);
    }
    auto text = [&](size_t i) { return rows[i].m_strResult; };
    auto flag = [&](size_t i) { return zStrIsTrueHelper(std::wstring_view(rows[i].m_strResult)); };

    zsCopyFieldJob job;
    // A document without a structure ends in the same message as an unknown element name.
    job.pElement = doc->GetDTD() ? doc->GetDTD()->FindElementByName(text(0).c_str()) : nullptr;
    if (!job.pElement) {
        Tell(L"Copy field: element '" + text(0) + L"' not found; nothing was changed.");
        return;
    }
    // Looked up within the chosen element, so the same attribute name on another element does not
    // help.
    job.pAttribute = job.pElement->FindAttributeByName(text(1).c_str());
    if (!job.pAttribute) {
        Tell(L"Copy field: element '" + text(0) + L"' has no attribute '" + text(1) + L"'; nothing was changed.");
        return;
    }
    // The order of the three rows is the order of preference; rows left empty are skipped during
    // the run.
    job.aQueries = {text(2), text(3), text(4)};
    job.sRegexExtract = text(5);
    job.sConditionQuery = text(6);
    job.sConditionMatch = text(7);
    job.bAddListItems = flag(8);
    const bool useFilters = flag(9);
    const bool currentSectionOnly = flag(10);
    job.bAppend = flag(11);

    // The work list is built from the children the sections hold, so entries not yet loaded could
    // be missed without notice. Any result other than 1 therefore stops the tool.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1) {
        Tell(L"Copy field: the document's entries could not all be loaded; nothing was changed.");
        return;
    }
    if (job.bAddListItems) {
        std::wstring warning;
        // Being unable to extend lists does not stop the run. The user is warned, the flag is
        // cleared, and values with unknown list items are then counted as rejected.
        if (!zCopyFieldMayAddListItems(doc, zApp()->GetDocIO(doc), &warning)) {
            moLogVisibleWarningStr(warning);
            job.bAddListItems = false;
        }
    }
    // Null means every section. It stays null when the box is off, but also when there is no frame
    // or the frame's current node is not a section.
    zcLanguage* only = nullptr;
    if (CFrameWindow* frame = zGetFrame(); frame && currentSectionOnly)
        if (zcNode* section = frame->GetCurrentLanguage(); section && section->IsKindOfClass(NODE_SECTION))
            only = static_cast<zcLanguage*>(section);
    const std::vector<zcEntry*> entries = zFieldToolWorkList(doc, only, useFilters);

    zsFieldToolRun run;
    // Has to exist before the run starts, since it collects during the run, and is read once the
    // run is over.
    zcCheckoutRefusals refusals;  // named in the report, not a box per held entry
    {
        // The inner block ends the busy cursor and the progress dialog before the closing message
        // is shown.
        wxBusyCursor busy;
        zcProgressDialog progress(zGetFrame(), L"Copy field", L"", 0);
        moLogN("<%s>", "COPYFIELD");
        run = zCopyFieldOverEntries(doc, entries, job, &progress);
        moLog("<~%s>", "COPYFIELD");
    }
    // The number of collected names goes into the report, so that its wording about the list and
    // the log agrees with the names appended here.
    Tell(refusals.AppendTo(zFieldToolReport(L"Copy field", run, refusals.Get().size())));
}

// Unlike the copy tool, this one may have to change the structure first: the text it creates needs
// an element that allows text. That change is made after all names are resolved and the entries
// are loaded, just before the work list is built.
void zConvertAttributeToPCDATA()
{
    moLog("zConvertAttributeToPCDATA");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    if (!zUserCanEditEntries(doc)) {
        Tell(L"Convert attribute to PCDATA: you may not edit the entries of this document; nothing was changed.");
        return;
    }
    zcProperties* options = zGetOptions();
    options->AddProperty(zTYPE_STRING, kAttributeToTextGroup, L"Element", L"TE");
    options->AddProperty(zTYPE_STRING, kAttributeToTextGroup, L"Attribute", L"TE");
    options->AddProperty(zTYPE_BOOL, kAttributeToTextGroup, L"UseFilters", L"ON", kUseFiltersHelp);
    // The row below keeps a pointer to this check box, so it has to live as long as rows does.
    zcControlDescCheckbox filters(kUseFiltersHelp, options->GetBool(kAttributeToTextGroup, L"UseFilters", true));
    std::vector<zsTextInputField> rows = {
        zsTextInputField(L"Element", options->GetString(kAttributeToTextGroup, L"Element", L"TE")),
        zsTextInputField(L"Attribute (use ; to specify multiple attributes of this element)",
                         options->GetString(kAttributeToTextGroup, L"Attribute", L"TE")),
        zsTextInputField(&filters)};
    if (!zGetTextInputValuesFromUser(nullptr, rows, L"Enter field (e.g. ElementName::AttributeName).",
                                     L"Convert attribute to PCDATA"))
        return;
    // Positions follow the initialiser above: element, attribute, filter flag. The flag comes back
    // as text like the others.
    const std::wstring elemName = rows[0].m_strResult, attrName = rows[1].m_strResult;
    const bool useFilters = zStrIsTrueHelper(std::wstring_view(rows[2].m_strResult));
    options->SetString(kAttributeToTextGroup, L"Element", elemName);
    options->SetString(kAttributeToTextGroup, L"Attribute", attrName);
    options->SetBool(kAttributeToTextGroup, L"UseFilters", useFilters);

    // The names were stored just above, so a wrong one reappears in the next dialog.
    zcElement* elem = doc->GetDTD() ? doc->GetDTD()->FindElementByName(elemName.c_str()) : nullptr;
    if (!elem) {
        Tell(L"Element not found, cannot proceed");
        return;
    }
    // The whole text is one name: "a;b" names no attribute.
    zcAttribute* attr = elem->FindAttributeByName(attrName.c_str());
    if (!attr) {
        Tell(L"Attribute not found, cannot proceed");
        return;
    }
    // The result is kept because zAllowTextRefusal takes it as one of its conditions.
    const int loaded = zRequestLoadAll(nullptr, true, nullptr, nullptr);
    if (loaded != 1) {
        Tell(L"Convert attribute to PCDATA: the document's entries could not all be loaded; nothing was changed.");
        return;
    }
    // An element that already allows text skips this whole block, including the structure
    // privilege, the document lock and the question to the user.
    if (!elem->AllowsPCDATA()) {
        // Comes before the question, so the user is not asked to agree to a change that would then
        // be refused.
        if (const std::wstring refusal = zAllowTextRefusal(doc, zApp()->GetDocIO(doc), loaded); !refusal.empty()) {
            Tell(refusal);
            return;
        }
        // Without user interaction the structure is changed unasked. Otherwise "No" is the
        // preselected button, and any answer but "Yes" ends the tool with nothing changed.
        if (!zApp()->GetNoUserInteraction() &&
            zMessageBox(L"We need to enable 'Allow text (PCDATA)' on this element - OK to make this change now in the "
                        L"DTD for you?",
                        zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        zGetFrame()) != wxYES)
            return;
        {
            // Held for the structure change alone and released before the run, whose per-entry
            // steps take the write lock themselves. The change stays in place even if the run is
            // cancelled afterwards.
            zcDocumentWriteLock lock(doc);
            zEnsureElementAllowsPCDATA(doc, elem);
            doc->SetDirty();
        }
    }
    // Null takes in every section; this tool has no setting for the current section.
    const std::vector<zcEntry*> entries = zFieldToolWorkList(doc, nullptr, useFilters);
    zsFieldToolRun run;
    zcCheckoutRefusals refusals;  // named in the report, not a box per held entry
    {
        // As in the copy tool, the block closes the progress dialog before the report appears.
        wxBusyCursor busy;
        zcProgressDialog progress(zGetFrame(), L"Convert attribute to PCDATA", L"", 0);
        run = zConvertAttributeToTextOverEntries(doc, entries, elem, attr, &progress);
    }
    Tell(refusals.AppendTo(zFieldToolReport(L"Convert attribute to PCDATA", run, refusals.Get().size())));
}

// All settings here are text rows, the flags too, which are typed as 1 or 0. Wrong target names
// merely give a warning, whereas an unknown source element, an unknown attribute or an empty
// delimiter stops the tool.
void SplitField()
{
    moLog("SplitField");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return;
    if (!zUserCanEditEntries(doc)) {
        Tell(L"Split field: you may not edit the entries of this document; nothing was changed.");
        return;
    }
    zcProperties* options = zGetOptions();
    // The type decides how an answer is stored; the dialog shows a plain text field either way.
    struct Row
    {
        int type;
        const wchar_t* key;
        const wchar_t* defaultValue;
        const wchar_t* help;
        const wchar_t* label;
    };
    // Rows are added to the dialog in this order and read back by position, 0 to 8, so inserting
    // or moving one means changing the indexes below.
    const Row table[] = {
        {zTYPE_STRING, L"Element", L"TE", L"", L"Element"},
        {zTYPE_STRING, L"Attribute", L"TE", L"", L"Attribute (use ; to specify multiple attributes of this element)"},
        {zTYPE_STRING, L"SplitAt", L",", L"", L"Split at (use {|} to specify multiple delimiters)"},
        {zTYPE_STRING, L"IgnoreIfMatchRegEx", L"", L"",
         L"[Optional, Advanced] Ignore if attribute value matches this regular expression"},
        {zTYPE_STRING, L"ElemReplace", L"", L"",
         L"[Optional, Advanced] Create this element instead (either replaces or creates new, depending on 'create' "
         L"setting below)"},
        {zTYPE_STRING, L"AttrReplace", L"", L"", L"[Optional, Advanced] Create this attribute instead"},
        {zTYPE_BOOL, L"CreateChildElement", L"0",
         L"[Optional] If true, create new child element instead of replacing the element",
         L"[Optional] If enabled (1 for on, 0 for off), create new child elements of specified type"},
        {zTYPE_BOOL, L"SkipBracketed", L"0",
         L"[Optional] If true, do not split at the split string when it is inside brackets",
         L"[Optional] If enabled (1 for on, 0 for off), do not split at the split string when it is inside brackets"},
        {zTYPE_BOOL, L"SkipQuoted", L"0", L"[Optional] If true, do not split at the split string when it is inside quotes",
         L"[Optional] If enabled (1 for on, 0 for off), do not split at the split string when it is inside quotes"},
    };
    std::vector<zsTextInputField> rows;
    for (const Row& r : table) {
        options->AddProperty(r.type, kSplitFieldGroup, r.key, r.defaultValue, r.help);
        // The fallback for flags is a fixed false, which agrees with the "0" defaults in the
        // table. A flag that should start switched on needs a change here as well as in its row.
        rows.emplace_back(r.label, r.type == zTYPE_BOOL
                                       ? std::wstring(options->GetBool(kSplitFieldGroup, r.key, false) ? L"1" : L"0")
                                       : options->GetString(kSplitFieldGroup, r.key, r.defaultValue));
    }
    if (!zGetTextInputValuesFromUser(nullptr, rows,
                                     L"Enter field (e.g. ElementName::AttributeName) and delimiter (e.g. ,) (Note: "
                                     L"This tool is filter-aware.)",
                                     L"Split field"))
        return;
    auto text = [&](size_t i) { return rows[i].m_strResult; };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Goes through zSplitFieldFlag, as the job does below, so the saved flag matches the one
        // used: "yes" or an emptied row counts as on and appears as "1" next time.
        if (table[i].type == zTYPE_BOOL)
            options->SetBool(kSplitFieldGroup, table[i].key, zSplitFieldFlag(text(i)));
        else
            options->SetString(kSplitFieldGroup, table[i].key, text(i));
    }
    zsSplitFieldJob job;
    zcDTD* dtd = doc->GetDTD();
    // Without a structure the element is null and the function returns below, which is why dtd can
    // be used unchecked after that.
    job.pElement = dtd ? dtd->FindElementByName(text(0).c_str()) : nullptr;
    if (!job.pElement) {
        Tell(L"Element not found");
        return;
    }
    // The target is set as a pair or not at all. If the attribute is not found on the target
    // element, both pointers stay null.
    if (zcElement* target = dtd->FindElementByName(text(4).c_str())) {
        zcAttribute* targetAttr = target->FindAttributeByName(text(5).c_str());
        if (targetAttr) {
            job.pTargetElement = target;
            job.pTargetAttribute = targetAttr;
        } else if (!text(5).empty()) {
            Tell(L"Warning: Replace attribute not found");
        }
    } else if (!text(4).empty()) {
        // A warning and no more: the run goes on with no target set.
        Tell(L"Warning: Replace element not found");
    }
    moLog(L"SplitField: %ls,%ls,%ls,%ls,%ls", text(0).c_str(), text(1).c_str(), text(2).c_str(), text(3).c_str(),
          text(4).c_str());
    std::wstring missing;
    // Turns the ";" list into attributes, with null standing for the element's own text. One
    // unknown name rejects the whole list, so a split never runs on part of what was asked for.
    if (!zSplitFieldAttributes(job.pElement, text(1), job.aAttributes, &missing)) {
        Tell(L"Attribute not found");
        return;
    }
    // Handed over whole, including any "{|}" between several delimiters; nothing here takes them
    // apart.
    job.sSeparators = text(2);
    job.sExclude = text(3);
    job.bAsChildren = zSplitFieldFlag(text(6));
    job.bRespectParentheses = zSplitFieldFlag(text(7));
    job.bRespectQuotes = zSplitFieldFlag(text(8));
    // Reported before the load, so a missing delimiter does not cost the user the wait.
    if (job.sSeparators.empty()) {
        Tell(L"Split field: no delimiter given; nothing was changed.");
        return;
    }
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1) {
        Tell(L"Split field: the document's entries could not all be loaded; nothing was changed.");
        return;
    }
    // The current filters are applied in every section, without a setting to turn them off.
    const std::vector<zcEntry*> entries = zFieldToolWorkList(doc, nullptr, true);
    zsFieldToolRun run;
    zcCheckoutRefusals refusals;  // named in the report, not a box per held entry
    {
        wxBusyCursor busy;
        zcProgressDialog progress(zGetFrame(), L"Split field", L"", 0);
        run = zSplitFieldOverEntries(doc, entries, job, &progress);
    }
    // The number of values in this report is the number of change announcements during the splits,
    // not the number of pieces created.
    Tell(refusals.AppendTo(zFieldToolReport(L"Split field", run, refusals.Get().size())));
}
