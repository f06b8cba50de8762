/*
 * Turns the values of one split record into changes to dictionary entries. csvProcessLine finds or
 * makes the target entries, follows each column's field path down to a node and writes the value
 * there; columns beyond the field list are rescued or reported. New entries go through
 * CSVNewEntries, which can append them to be sorted in later and answers lookups for them in the
 * meantime. Cross-reference texts are just collected in the row context: csvResolveCrossRefs links
 * them, looking in the section itself, so it belongs after the rows and after
 * CSVNewEntries::Place.
 */
#include "editor/formats/csvrowimport.h"

#include "Shared/editing/editgate.h"
#include "Shared/editing/importhelpers.h"
#include "Shared/editing/structure.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"

namespace {

constexpr moID kEntryElement = 4;
constexpr moID kLemmaAttribute = 1;
constexpr int kCrossRefClass = 6;

// Applied to the values when bLeaveMarkup is off: "50%" becomes "50%%".
std::wstring DoublePercent(const std::wstring& s)
{
    if (s.find(L'%') == std::wstring::npos)
        return s;
    std::wstring out;
    out.reserve(s.size() + 4);
    for (wchar_t c : s) {
        out += c;
        if (c == L'%')
            out += L'%';
    }
    return out;
}

std::wstring LemmaOf(zcNode* node)
{
    zcEntry* e = node ? zGetNodeEntry(node) : nullptr;
    const wchar_t* l = e ? e->GetLemmaSign() : nullptr;
    return l ? l : L"";
}

zcEntry* NewEntry(zcDocument* doc)
{
    zcNode* n = AllocateElementByIDHelper(kEntryElement, doc);
    if (n && !n->IsKindOfClass(NODE_ENTRY)) {
        delete n;
        return nullptr;
    }
    return static_cast<zcEntry*>(n);
}

/// The name of a rescued value: "CSVValue" + the format with the 1-based column, then ".header"
/// when header names are used and the column has one (made a valid name).
std::wstring RescueName(const wchar_t* format, size_t column, const CSVImportState& state, const CSVImportSettings& s)
{
    // With the format "Column%d", column index 4 and the header "Price" this gives
    // "CSVValueColumn5.Price" before the name is made valid.
    std::wstring name = L"CSVValue" + zStrFormat(format, (int)column + 1);
    // A header is a name: the blanks around it (kept in the values) are no part of it.
    const std::wstring header =
        s.bUseFirstRowForAutoFieldNames && column < state.asHeaderNames.size() ? zStrTrimmed(state.asHeaderNames[column]) : L"";
    if (!header.empty())
        name += L"." + header;
    zMakeValidXMLName(name);
    return name;
}

/// The element made a permitted child of the entry's element and of every ordinary element, with
/// an attribute of its own name; null when either could not be made.
zcAttribute* RescueElement(zcDocument* doc, zcEntry* entry, const std::wstring& name, zcElement*& elem)
{
    elem = zEnsureElementExists(doc, name, entry->GetElement(), false);
    if (!elem)
        return nullptr;
    zcAttribute* attr = zEnsureAttributeExists(doc, elem, name);
    zcDTD* dtd = doc->GetDTD();
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        // This runs for each rescued value, so the child test keeps a repeated column from adding
        // the same child again.
        if (e && !zIsSpecialElement(e->GetID()) && !e->FindChildByID(elem->GetID()))
            e->AddChildElement(elem, CHILD_ZEROORMORE, 0);
    }
    return attr;
}

void RescueIntoElement(zcDocument* doc, zcEntry* entry, const std::wstring& name, const std::wstring& value,
                       CSVRowContext& ctx)
{
    zcElement* elem = nullptr;
    zcAttribute* attr = RescueElement(doc, entry, name, elem);
    if (!attr) {
        ctx.Warnings.Add(L"Error creating attribute " + name);
        return;
    }
    // The structure is made before this test, so an empty value still creates the column's element
    // and attribute in the DTD but adds no node to the entry.
    if (value.empty())
        return;
    zcNode* node = doc->AllocateElement(elem, true, false);
    if (!node)
        return;
    node->SetAttributeDisplayByString(attr, value.c_str(), false, L",");
    entry->AddChildLast(node);
}

void RescueIntoAttribute(zcDocument* doc, zcEntry* entry, uint64_t K, size_t column, const std::wstring& name,
                         const std::wstring& value, CSVRowContext& ctx)
{
    zcAttribute* attr = zEnsureAttributeExists(doc, entry->GetElement(), name);
    if (!attr) {
        ctx.Warnings.Add(L"Error creating attribute " + name);
        return;
    }
    // The entry has one such attribute per column, so a later row that hits the same entry
    // replaces the earlier value; the warning keeps the old text on record.
    const std::wstring old = entry->GetAttributeDisplayAsString(attr);
    if (!old.empty())
        ctx.Warnings.Add(zStrFormat(L"WARNING[LINE %llu]:AutoAssignRescue:Overwriting existing value [%ls] with [%ls] "
                                    L"[Column %d LemmaSign %ls Attribute %ls]",
                                    (unsigned long long)K, old.c_str(), value.c_str(), (int)column + 1,
                                    LemmaOf(entry).c_str(), name.c_str()));
    entry->SetAttributeDisplayByString(attr, value.c_str(), false, L",");
}

bool DefaultCheckout(zcEntry* entry)
{
    return zRequestModify(entry, true, nullptr);
}

}  // namespace

void CSVCrossRefList::Add(zcNode* node, const std::wstring& target)
{
    // The map holds positions in m_aItems, not pointers, so they stay valid while the vector
    // grows. Items keep the order in which their nodes were first added, and further targets of a
    // node join its item.
    auto it = m_mapIndex.find(node);
    if (it == m_mapIndex.end()) {
        m_mapIndex.emplace(node, m_aItems.size());
        m_aItems.push_back({node, {target}});
    } else {
        m_aItems[it->second].second.push_back(target);
    }
}

void CSVImportWarnings::Add(const std::wstring& text)
{
    moLog(L"%ls", text.c_str());
    ++m_nCount;
    // The log gets the full list; just the first kKept texts stay in memory for the summary, while
    // m_nCount goes on counting.
    if (m_asKept.size() < kKept)
        m_asKept.push_back(text);
}

std::wstring CSVImportWarnings::SummaryText() const
{
    if (!m_nCount)
        return std::wstring();
    std::wstring text = zStrFormat(m_nCount == 1 ? L"%d warning:" : L"%d warnings:", (int)m_nCount);
    for (const std::wstring& w : m_asKept)
        text += L"\n" + w;
    if (m_nCount > m_asKept.size())
        text += zStrFormat(L"\n... and %d more (see the log).", (int)(m_nCount - m_asKept.size()));
    return text;
}

// Looks the parts up by name alone. For "Entry::Sense::Text" path becomes Entry, Sense and attr
// becomes Text. If the last part is no attribute of the element before it, it is tried as a
// cross-reference element: then it joins path, attr stays null and the result is still true, so
// callers must test attr before using it. On failure path may hold the elements found so far.
bool csvGEAA(zcDTD* dtd, const std::wstring& name, std::vector<zcElement*>& path, zcAttribute*& attr,
             std::wstring* problem)
{
    path.clear();
    attr = nullptr;
    auto fail = [&](const std::wstring& why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (!dtd)
        return fail(L"No structure");
    const std::vector<std::wstring> parts = zStrSplit(name, L"::");
    if (parts.size() < 2)
        return fail(L"Field name without \"::\"");
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        zcElement* e = dtd->FindElementByName(parts[i].c_str());
        if (!e)
            return fail(L"Element not found");
        path.push_back(e);
    }
    if ((attr = path.back()->FindAttributeByName(parts.back().c_str())))
        return true;
    zcElement* last = dtd->FindElementByName(parts.back().c_str());
    if (!last)
        return fail(L"Element not found");
    path.push_back(last);
    if (last->GetClass() != kCrossRefClass)
        return fail(L"Element not correct type");
    return true;
}

// Gives the first column that sets the lemma sign on the entry element, which is the column used
// to look entries up. When entries are always created there is no such lookup, hence -1; the
// column is then written like the other fields.
int csvFindLemmaColumn(zcDTD* dtd, const CSVImportSettings& settings)
{
    if (settings.bAlwaysCreateEntries)
        return -1;
    for (size_t i = 0; i < settings.aFields.size(); ++i) {
        const std::wstring& name = settings.aFields[i].sName;
        if (name.find(L"::") == std::wstring::npos)
            continue;
        std::vector<zcElement*> path;
        zcAttribute* attr = nullptr;
        if (csvGEAA(dtd, name, path, attr) && attr && path.back()->GetID() == kEntryElement &&
            attr->GetID() == kLemmaAttribute)
            return (int)i;
    }
    return -1;
}

void CSVNewEntries::Find(zcLanguage* lang, const std::wstring& lemma, std::vector<zcEntry*>& out) const
{
    if (m_nFirst < 0) {
        lang->FindEntries(lemma.c_str(), out);
        return;
    }
    // Entries from m_nFirst on are not in sort order yet, so they are found through the map
    // instead.
    lang->FindEntriesBefore(m_nFirst, lemma.c_str(), out);
    auto it = m_mapAppended.find(lemma);
    if (it == m_mapAppended.end())
        return;
    // Each where its insert would have put it: after the entries that do not sort after it, back
    // over those of its key (same text, same number) with a higher ID.
    for (zcEntry* e : it->second) {
        // Say out holds numbers 1 and 3 of a lemma and e has number 2: the first loop steps back
        // over 3 and e goes between them. The order matters because csvProcessLine may keep just
        // the first match.
        size_t at = out.size();
        while (at > 0 && lang->CmpLemmaSignsAndHomNum(out[at - 1], e) > 0)
            --at;
        while (at > 0 && lang->CmpLemmaSignsAndHomNum(out[at - 1], e) == 0 && out[at - 1]->GetID() > e->GetID())
            --at;
        out.insert(out.begin() + (long)at, e);
    }
}

void CSVNewEntries::Insert(zcLanguage* lang, zcEntry* entry)
{
    if (!m_bEnabled) {
        lang->InsertEntry(entry);
        return;
    }
    if (m_nFirst < 0)
        m_nFirst = lang->StartAppendingEntries();
    lang->AddChildLast(entry);
    // The entry is filed under the lemma sign it has now. A later change of lemma would leave it
    // under the old key, which csvCanPlaceNewEntriesAtTheEnd rules out beforehand. The parent test
    // leaves out an entry that the language did not take in.
    if (entry->GetParent() == lang) {
        const wchar_t* l = entry->GetLemmaSign();
        m_mapAppended[l ? l : L""].push_back(entry);
    }
}

void CSVNewEntries::Place(zcLanguage* lang)
{
    if (m_nFirst >= 0 && lang)
        lang->PlaceAppendedEntries(m_nFirst);
    // Forgetting the appended entries makes a second call do nothing and lets a later Insert start
    // a new run of them.
    m_nFirst = -1;
    m_mapAppended.clear();
}

bool csvCanPlaceNewEntriesAtTheEnd(zcDTD* dtd, const CSVImportSettings& s, int lemmaColumn)
{
    // With an ID field, rows look entries up directly in the language and not through
    // CSVNewEntries.
    if (!dtd || (!s.aFields.empty() && s.aFields[0].sName == CSV_ENTRY_ID_FIELD))
        return false;
    for (size_t c = 0; c < s.aFields.size(); ++c) {
        // The lemma column is exempt: its value is set before the insert, so the later write
        // brings the same text. Another column that sets the lemma sign or homonym number would
        // change the sort key of an entry already filed by CSVNewEntries.
        if ((int)c == lemmaColumn || s.aFields[c].sName.find(L"::") == std::wstring::npos)
            continue;
        std::vector<zcElement*> path;
        zcAttribute* attr = nullptr;
        // A path of one element sets the attribute on the entry itself.
        if (csvGEAA(dtd, s.aFields[c].sName, path, attr) && path.size() == 1 && attr &&
            (attr->GetID() == kLemmaAttribute || attr->GetID() == ATTRID_ENTRY_HOMNUM))
            return false;
    }
    return true;
}

void csvProcessLine(CSVImportState& state, uint64_t K, const std::vector<std::wstring>& rawValues, CSVRowContext& ctx)
{
    zcLanguage* lang = ctx.pLanguage;
    zcDocument* doc = lang ? zGetNodeDoc(lang) : nullptr;
    if (!doc || !ctx.pSettings || !doc->GetDTD())
        return;
    const CSVImportSettings& s = *ctx.pSettings;
    // Empty rows are counted too. The return that follows lets the code below read element 0
    // without a check.
    ++state.nLineCount;
    if (rawValues.empty())
        return;
    std::vector<std::wstring> values;
    values.reserve(rawValues.size());
    for (const std::wstring& v : rawValues)
        values.push_back(s.bLeaveMarkup ? v : DoublePercent(v));

    // Column names are taken from the very first row, and only if the state has none yet. They are
    // stored after the percent conversion, and RescueName uses them.
    if (s.bFirstRowIsHeader && state.nLineCount == 1 && K == 1 && state.asHeaderNames.empty()) {
        state.asHeaderNames = values;
        return;
    }

    if (!s.bColumnMode) {
        const std::wstring& headword = values[0];
        // In word-list mode a headword that already exists is left as it is: no notes, no flags,
        // no count.
        if (!s.bAlwaysCreateEntries) {
            std::vector<zcEntry*> found;
            ctx.NewEntries.Find(lang, headword, found);
            if (!found.empty())
                return;
        }
        zcEntry* entry = NewEntry(doc);
        if (!entry) {
            ctx.Warnings.Add(zStrFormat(L"Line %llu: no entry could be made", (unsigned long long)K));
            return;
        }
        // The lemma sign must be set before Insert, which sorts by it or files the entry under it.
        entry->SetLemmaSign(headword.c_str());
        entry->SetChanged(true, true);
        entry->SetNew(true, true);
        if (s.bMarkIncomplete)
            entry->SetIncomplete(true);
        if (!s.sNotes.empty())
            zSetNotes(entry, lang, s.sNotes);
        ctx.NewEntries.Insert(lang, entry);
        ctx.apTouched.push_back(entry);
        ++ctx.nEntryCounter;
        return;
    }

    // Target entries.
    std::vector<zcEntry*> targets;
    const bool idRow = !s.aFields.empty() && s.aFields[0].sName == CSV_ENTRY_ID_FIELD;
    // An ID cell that converts to 0 or matches no entry leaves targets empty, and the row falls
    // through to the lemma lookup and then to a new entry.
    if (idRow)
        if (const uint32_t id = zStringToID(rawValues[0]))
            if (zcEntry* e = lang->FindEntryByID(id))
                targets.push_back(e);
    if (targets.empty() && !s.bAlwaysCreateEntries && ctx.nLemmaColumn >= 0 && (size_t)ctx.nLemmaColumn < values.size())
        ctx.NewEntries.Find(lang, values[ctx.nLemmaColumn], targets);
    bool creating = false;
    if (s.bAlwaysCreateEntries || targets.empty()) {
        zcEntry* entry = NewEntry(doc);
        if (!entry) {
            ctx.Warnings.Add(zStrFormat(L"Line %llu: no entry could be made", (unsigned long long)K));
            return;
        }
        // The lemma column sets the lemma sign below; giving it before the insert keeps the
        // section in order.
        const bool hasLemma = ctx.nLemmaColumn >= 0 && (size_t)ctx.nLemmaColumn < values.size();
        entry->SetLemmaSign(hasLemma ? values[ctx.nLemmaColumn].c_str() : L"");
        entry->SetNew(true, true);
        ctx.NewEntries.Insert(lang, entry);
        targets.push_back(entry);
        creating = true;
    }
    // Find keeps its matches in sort order, so without bApplyToAll a row that matches several
    // homonyms changes just the first of them.
    if (!s.bApplyToAll && targets.size() > 1)
        targets.resize(1);

    auto checkout = ctx.Checkout ? ctx.Checkout : std::function<bool(zcEntry*)>(DefaultCheckout);
    int refused = 0;
    for (zcEntry* E : targets) {
        // A new entry needs no checkout and counts as changed from the start, so it is listed as
        // touched even if no column writes to it.
        bool changed = creating;
        if (!creating && !checkout(E)) {
            ++refused;
            continue;
        }
        bool incomplete = changed;
        for (size_t c = idRow ? 1 : 0; c < s.aFields.size(); ++c) {
            const CSVFieldSpec& field = s.aFields[c];
            if (field.sName.find(L"::") == std::wstring::npos)
                continue;
            std::vector<zcElement*> path;
            zcAttribute* attr = nullptr;
            std::wstring problem;
            if (!csvGEAA(doc->GetDTD(), field.sName, path, attr, &problem)) {
                // The insert succeeds once per field name, so a bad column is reported once and
                // not again for each row.
                if (ctx.asReportedFields.insert(field.sName).second)
                    ctx.Warnings.Add(zStrFormat(L"%ls: %ls (column %d); the column is skipped", problem.c_str(),
                                                field.sName.c_str(), (int)c + 1));
                continue;
            }
            // A row shorter than the field list reads as empty values. An empty value still
            // overwrites an attribute unless bSkipEmptyValues is set; an empty cross-reference is
            // skipped in both cases.
            const std::wstring S = c < values.size() ? values[c] : std::wstring();
            if ((!attr && S.empty()) || (s.bSkipEmptyValues && S.empty()))
                continue;
            zcNode* node = E;
            bool walked = true;
            for (size_t p = 1; p < path.size(); ++p) {
                zcElement* el = path[p];
                const int n = node->GetNumChildrenOfElementType(el->GetID());
                zcNode* child = nullptr;
                // Reusing the last child lets columns share an element. With fields
                // "Entry::Sense::Text" and "Entry::Sense::Note" and no create option, the first
                // column finds n = 0 and makes a Sense, the second finds n = 1 and reuses child 0.
                // With a create option on, the field's own or the general one, a column makes a
                // new child at each level of its path.
                if (field.nAlwaysCreateChildren > 0 || s.bAlwaysCreateChildren || n == 0) {
                    child = AllocateElementHelper(el, doc);
                    if (child) {
                        node->AddChildOrdered(child);
                        moLog(L"createnewchild(%ls)", el->GetName());
                    }
                } else {
                    child = node->GetNthChildOfElementType(el->GetID(), n - 1);
                    moLog(L"reuseexisting(%ls)", el->GetName());
                }
                if (!child) {
                    walked = false;
                    break;
                }
                node = child;
            }
            if (!walked) {
                ctx.Warnings.Add(zStrFormat(L"Line %llu column %d: the element path of %ls could not be made",
                                            (unsigned long long)K, (int)c + 1, field.sName.c_str()));
                continue;
            }
            // The target may be an entry of a later row, so its text is only noted here together
            // with the node.
            if (!attr) {
                if (node->GetElement() && node->GetElement()->GetClass() == kCrossRefClass)
                    ctx.CrossRefs.Add(node, S);
            } else if (s.bOverflowUnknownListItems && !S.empty() && attr->GetList() &&
                       attr->GetList()->FindByText(S.c_str()) == 0) {
                // The unknown list item goes to an element under the entry, not into node; for
                // column index 2 its name starts with "CSVValueColumn3ListVal".
                ctx.Warnings.Add(zStrFormat(L"WARNING:Rescuing potentially discarded LIST ITEM at column %d:%ls",
                                            (int)c + 1, S.c_str()));
                RescueIntoElement(doc, E, RescueName(L"Column%dListVal", c, state, s), S, ctx);
            } else {
                const std::wstring old = node->GetAttributeDisplayAsString(attr);
                if (!old.empty() && old != S) {
                    std::wstring row;
                    for (const std::wstring& v : rawValues)
                        row += v + L"|";
                    ctx.Warnings.Add(zStrFormat(L"WARNING[LINE %llu]:Overwriting existing value [%ls] with [%ls] "
                                                L"[Attribute %ls:%ls] [Column %d LemmaSign %ls] %ls",
                                                (unsigned long long)K, old.c_str(), S.c_str(),
                                                node->GetElement() ? node->GetElement()->GetName() : L"",
                                                attr->GetName(), (int)c + 1, LemmaOf(E).c_str(), row.c_str()));
                }
                node->SetAttributeDeprecatedByString(attr, S.c_str(), true, L",");
            }
            changed = true;
            incomplete = true;
        }
        // Columns past the field list have no path to follow, so their values are rescued under a
        // name made from the column number, or reported if not empty.
        for (size_t c = s.aFields.size(); c < values.size(); ++c) {
            const std::wstring& S = values[c];
            if (s.bRescueDiscardedValues) {
                if (s.bRescueIntoAttributes)
                    RescueIntoAttribute(doc, E, K, c, RescueName(L"Column%d_", c, state, s), S, ctx);
                else
                    RescueIntoElement(doc, E, RescueName(L"Column%d", c, state, s), S, ctx);
            } else if (!S.empty()) {
                ctx.Warnings.Add(zStrFormat(L"WARNING:Line %llu Column %d:Data may be discarded: %ls [entry %ls] (try "
                                            L"enable rescue-discarded option, or assign fields to columns).",
                                            (unsigned long long)K, (int)c + 1, S.c_str(), LemmaOf(E).c_str()));
            }
        }
        // Both branches count the entry, changed or not; notes alone are enough to set its changed
        // flag.
        if (!s.sNotes.empty()) {
            zSetNotes(E, lang, s.sNotes);
            incomplete = true;
            ++ctx.nEntryCounter;
            E->SetChanged(true, true);
        } else {
            ++ctx.nEntryCounter;
            if (changed)
                E->SetChanged(true, true);
        }
        if (incomplete && s.bMarkIncomplete)
            E->SetIncomplete(true);
        if (changed)
            ctx.apTouched.push_back(E);
    }
    if (refused) {
        ctx.nRefusedEntries += refused;
        ctx.Warnings.Add(zStrFormat(L"Line %llu: some entries could not be modified (probably checked out by another "
                                    L"user). Entries: %d",
                                    (unsigned long long)K, refused));
    }
}

// Returns how many target texts found no entry; nodes that are not references are passed over and
// not counted.
int csvResolveCrossRefs(zcDocument* doc, zcLanguage* section, const CSVCrossRefList& refs)
{
    if (!doc || !section || !doc->GetDTD())
        return 0;
    int unresolved = 0;
    for (const auto& [node, targets] : refs.Items()) {
        if (!node || !node->IsKindOfClass(NODE_REFERENCES))
            continue;
        for (const std::wstring& T : targets) {
            moLog(L"%ls ---> %ls", LemmaOf(node).c_str(), T.c_str());
            std::wstring P;
            std::wstring R = T;
            bool linked = false;
            // Tries the whole text first, then moves leading words into P until the rest matches
            // an entry. For "see also dog" it looks up that text, then "also dog" with P "see ",
            // then "dog" with P "see also "; if dog exists, the link gets the type named "see
            // also". The longest match wins, and a match at the first try leaves the type name
            // empty. The loop ends when R has no space left.
            while (true) {
                std::vector<zcEntry*> found;
                section->FindEntries(R.c_str(), found);
                if (!found.empty()) {
                    std::wstring typeName = P;
                    zStrTrim(typeName);
                    const unsigned type = zCreateCrossRefType(doc, typeName);
                    static_cast<zcReferences*>(node)->AddRefEntry(found.front(), type);
                    linked = true;
                    break;
                }
                const size_t sp = R.find(L' ');
                if (sp == std::wstring::npos)
                    break;
                P += R.substr(0, sp + 1);
                R = R.substr(sp + 1);
            }
            if (linked)
                continue;
            // Counted before the attribute is made, so a target still shows in the result when
            // that fails.
            ++unresolved;
            zcElement* elem = node->GetElement();
            zcAttribute* err = zEnsureAttributeExists(doc, elem, L"Error");
            if (!err)
                continue;
            for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
                if (zcStyleAttribute* st = doc->GetStyleSet(i)->FindAttributeStyle(elem, err))
                    st->sColourF = L"FF0000";
            // Failed targets of one node share the attribute: "cat" and then "cow" give "cat,cow".
            std::wstring value = node->GetAttributeDisplayAsString(err);
            value += value.empty() ? T : L"," + T;
            node->SetAttributeS(err, value.c_str());
        }
    }
    return unresolved;
}
