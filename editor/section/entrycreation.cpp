/*
 * Turns typed text into entries in three stages: the text is split into lines of columns, each
 * line is built into a detached entry, and that entry is inserted into the section's language and
 * announced to the section. Column position links the stages, because the index a column has after
 * splitting picks the attribute it is written to. Building and inserting run under the document's
 * write lock, while the confirmation comes before it is taken. A line that fails is skipped and
 * the rest go on.
 */
#include "editor/section/entrycreation.h"

#include <algorithm>

#include <wx/defs.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/section/sectionentries.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"

std::wstring zJoinNewEntryFields(const std::wstring& single, const std::wstring& multi)
{
    // An empty single-line field leaves a leading CR, which zSplitNewEntryText later drops as an
    // empty line.
    std::wstring text = single;
    if (!multi.empty())
        text += L"\r" + multi;
    return text;
}

std::vector<std::vector<std::wstring>> zSplitNewEntryText(const std::wstring& text, bool multiColumn,
                                                          bool preserveEmptyColumns)
{
    std::wstring normal = text;
    // The pairs go first so that each becomes one CR. A doubled CR would only make an empty line,
    // which the loop drops.
    zStrReplaceW(normal, L"\r\n", L"\r");
    zStrReplaceW(normal, L"\n\r", L"\r");
    zStrReplaceW(normal, L"\n", L"\r");
    std::vector<std::vector<std::wstring>> lines;
    for (const std::wstring& line : zStrSplit(normal, L"\r")) {
        if (line.empty())
            continue;
        if (!multiColumn) {
            lines.push_back({line});
            continue;
        }
        std::wstring tabbed = line;
        zStrReplaceW(tabbed, L"#", L"\t");
        std::vector<std::wstring> columns;
        bool any = false;
        for (std::wstring column : zStrSplit(tabbed, L"\t")) {
            zStrTrim(column);
            // Dropping a column moves the later ones forward, and so to other attributes: "cat # #
            // Katze" gives Katze index 1, but index 2 when empty columns are preserved.
            if (column.empty() && !preserveEmptyColumns)
                continue;
            any = any || !column.empty();
            columns.push_back(column);
        }
        // With preserved empty columns a line such as "#" still has columns, so their number
        // cannot tell that nothing was typed.
        if (any)
            lines.push_back(std::move(columns));
    }
    return lines;
}

std::vector<zcAttribute*> zNewEntryTermAttributes(zcDocument* doc, zcAttribute* selected)
{
    std::vector<zcAttribute*> out;
    if (doc && doc->GetDTD())
        if (zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false))
            for (const zcAttributeDesc& d : terms->aDesc) {
                zcElement* elem = doc->GetDTD()->GetElementByID(d.elemID);
                zcAttribute* attr = elem ? elem->FindAttributeByID(d.attrID) : nullptr;
                if (attr && std::find(out.begin(), out.end(), attr) == out.end())
                    out.push_back(attr);
            }
    // Removing before inserting keeps the selected attribute unique: A, B, C with B selected
    // becomes B, A, C. Without a document the list holds the selected one alone.
    if (selected) {
        out.erase(std::remove(out.begin(), out.end(), selected), out.end());
        out.insert(out.begin(), selected);
    }
    return out;
}

zcEntry* zBuildNewEntry(zcDocument* doc, const std::vector<std::wstring>& columns,
                        const std::vector<zcAttribute*>& termAttributes)
{
    if (!doc || columns.empty())
        return nullptr;
    zcLog::LogStr("Alloc entry");
    auto* entry = static_cast<zcEntry*>(AllocateElementByIDHelper(ELEMID_ENTRY, doc));
    if (!entry)
        return nullptr;
    if (termAttributes.empty()) {
        entry->SetLemmaSign(columns.front().c_str());
    } else {
        for (size_t k = 0; k < columns.size(); ++k) {
            // With two attributes, a third column (k = 2) falls back to attribute 0.
            zcAttribute* attr = k < termAttributes.size() ? termAttributes[k] : termAttributes.front();
            zcElement* owner = attr->GetOwnerElement();
            if (!owner)
                continue;
            std::vector<zcNode*> found;
            entry->FindDescendantsOfElementType(owner->GetID(), found);
            zcNode* node = found.empty() ? nullptr : found.front();
            // A missing node is made only as a direct child of the entry. A later column whose
            // attribute belongs to the same element finds that node in the search above and shares
            // it.
            if (!node && zMayAddChildElement(entry, owner)) {
                node = AllocateElementHelper(owner, doc);
                if (node)
                    entry->AddChildOrdered(node);
            }
            if (!node) {
                moLog("New entry: no place for column %d", static_cast<int>(k));
                continue;
            }
            node->SetAttributeDeprecatedByString(attr, columns[k].c_str(), true, L",");
        }
    }
    entry->SetChanged(true, true);
    entry->SetNew(true, true);
    return entry;
}

std::vector<zcEntry*> zCreateNewEntries(zcSectionEntries& entries, const std::vector<std::vector<std::wstring>>& lines,
                                        const std::vector<zcAttribute*>& termAttributes, bool interactive)
{
    std::vector<zcEntry*> made;
    zcLanguage* language = entries.GetLanguage();
    zcDocument* doc = language ? zGetNodeDoc(language) : nullptr;
    if (!language || !doc || !zUserCanAddEntries(doc) || lines.empty())
        return made;
    const size_t n = lines.size();
    if (n == 1)
        zLogUsage("cmd,EntryNew");
    if (n >= kNewEntriesAskFrom && interactive) {
        const std::wstring question = zStrFormat(L"You are about to create %d new entries.", static_cast<int>(n)) +
                                      L"\r\n\r\n" + zTranslate("GENERIC_CONFIRM_DANGEROUS");
        if (zMessageBox(question, zTranslate("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
            return made;
    }
    // Logged after the question, so a declined run leaves no record of multiple creation.
    if (n >= 2)
        zLogUsage(("cmd,EntryNewMultiple," + std::to_string(n)).c_str());
    for (const std::vector<std::wstring>& columns : lines) {
        zcEntry* entry = nullptr;
        {
            // The lock is taken anew for each line and ends with this inner scope, also when a
            // continue leaves it early.
            zcDocumentWriteLock lock(doc);
            entry = zBuildNewEntry(doc, columns, termAttributes);
            if (!entry)
                continue;
            zcLog::LogStr("Insert");
            if (language->InsertEntry(entry) < 0) {
                // A refused entry is in no section, so its tree has to be freed here. The result
                // is then shorter than the list of lines.
                doc->DeleteTreeFromMem(entry);
                continue;
            }
        }
        zcLog::LogStr("OnInsertNewLemma");
        // Renumbers homonyms (checking each one out first) and selects the entry; no lock is held
        // across the check-out requests.
        entries.OnInsertNewLemma(entry);
        made.push_back(entry);
    }
    return made;
}
