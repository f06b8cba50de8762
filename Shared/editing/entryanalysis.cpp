/*
 * Relates entries to one another by shared translation values, references, homonym numbers and
 * search matches, and renders single entries as text. Most functions walk node trees and append to
 * containers the caller owns. The match listing goes from genAndShowSearchMatches through
 * genSearchMatches, which prepares the query and loads the document, to the per-entry collector
 * and then a temporary file. A headword change first determines the homonym groups concerned, then
 * checks their entries out, and only then renumbers under the document's write lock. State kept
 * between calls is the last index-by attribute and a single headword listener.
 */
#include "Shared/editing/entryanalysis.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unordered_map>

#include "Shared/editing/editgate.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textgenerator.h"
#include "quendle/io/exporter.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/query.h"
#include "quendle/text/stream.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/filter/search.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

zcEvent Evt_ChangeIndexBy(L"Evt_ChangeIndexBy", true);

namespace {

// Not owned. The code here compares, stores and hands on the pointer but does not look into the
// attribute.
std::atomic<zcAttribute*> g_pLastIndexBy{nullptr};

// Keeps the order of first appearance and ignores null. The linear search makes collecting n
// different entries quadratic, so it suits short lists.
void AppendUnique(std::vector<zcEntry*>& list, zcEntry* e)
{
    if (e && std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
}

// Collects targets without repeats, those of `node` itself first when it is a references node. A
// reference back to the entry itself stays in `out`; `self` is only kept out of `senses`. Nothing
// is cleared here, so callers empty `out` first.
void Outgoing(zcNode* node, std::vector<zcEntry*>& out, std::set<zcNode*>* senses, zcEntry* self)
{
    std::vector<zcNode*> refs;
    node->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
    if (node->IsKindOfClass(NODE_REFERENCES)) refs.insert(refs.begin(), node);
    for (zcNode* n : refs) {
        auto* r = static_cast<zcReferences*>(n);
        for (int i = 0; i < r->GetNumRefEntries(); ++i) {
            zcEntry* target = r->GetRefEntry(i);
            if (!target) continue;
            AppendUnique(out, target);
            if (!senses) continue;
            // Senses are looked up by the target's ID rather than by `i`, so a target listed twice
            // yields the same senses twice; the set absorbs the repeats.
            for (int k = 0; k < r->GetNumRefSenses(target->GetID()); ++k) {
                zcNode* sense = r->GetRefSense(target->GetID(), k);
                if (sense && sense != self && sense != target) senses->insert(sense);
            }
        }
    }
}


// A field the fan-outs compare, resolved once for a whole search: an attribute's display value, or
// (no attribute) the element's own text as FindAllTEs reads it.
struct zsFanoutField
{
    zcElement* elem;
    zcAttribute* attr;
};

// A term document takes its fields from the term special, any other from the section's translation
// descriptors. `ok` turns false only when a term document lacks that special. A missing DTD, or
// descriptors that no longer resolve, just give a shorter or empty list.
std::vector<zsFanoutField> FanoutFields(zcDocument* doc, zcLanguage* section, bool term, bool& ok)
{
    std::vector<zsFanoutField> fields;
    ok = true;
    zcDTD* dtd = doc->GetDTD();
    if (!dtd)
        return fields;
    if (term) {
        zcSpecialType* special = doc->FindSpecial(SPECIAL_TERM_TERM, false);
        if (!special) {
            ok = false;
            return fields;
        }
        for (const zcAttributeDesc& d : special->aDesc) {
            zcElement* e = dtd->GetElementByID(d.elemID);
            zcAttribute* a = e ? e->FindAttributeByID(d.attrID) : nullptr;
            if (a)
                fields.push_back({e, a});
        }
        return fields;
    }
    for (const zcAttributeDesc& d : section->m_aTEDesc) {
        zcElement* elem = dtd->GetElementByID(d.elemID);
        if (!elem)
            continue;
        if (d.attrID != 0) {
            if (zcAttribute* attr = elem->FindAttributeByID(d.attrID))
                fields.push_back({elem, attr});
        } else if (elem->AllowsPCDATA()) {
            fields.push_back({elem, nullptr});
        }
    }
    return fields;
}

// Calls f with each value the node offers for fan-outs, in FindAllTEs's order; `found` and `text`
// are the caller's buffers, reused from node to node.
template <class F>
void ForEachFanoutValue(zcNode* node, const std::vector<zsFanoutField>& fields, std::vector<zcNode*>& found,
                        std::wstring& text, F&& f)
{
    for (const zsFanoutField& field : fields) {
        found.clear();
        // Values come field by field, and in the order of the search result within a field, so
        // they do not follow document order across fields.
        node->FindDescendantsOfElementType(field.elem->GetID(), found);
        for (zcNode* n : found) {
            if (field.attr) {
                f(n->GetAttributeDisplayAsString(field.attr));
                continue;
            }
            // Joins only the direct text and CDATA children: "ab", a child element holding "x",
            // then "cd" gives "abcd". `f` receives the shared buffer, which the next node
            // overwrites, so it must copy what it wants to keep.
            text.clear();
            for (const zcNode* c : n->GetChildren())
                if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA))
                    text += static_cast<const zcText*>(c)->GetText();
            f(text);
        }
    }
}

}  // namespace

void zTriggerChangeIndexBy(zcAttribute* attr)
{
    // The exchange stores the new attribute and returns the old one in one step. Setting the same
    // attribute again fires no event, and handlers that call zGetIndexBy already see the new
    // value.
    if (g_pLastIndexBy.exchange(attr) == attr) return;
    Evt_ChangeIndexBy.Trigger(nullptr, attr);
}

zcAttribute* zGetIndexBy() { return g_pLastIndexBy.load(); }

// Adds one string per matching element, empty and repeated values included, and does not clear
// `out`.
void zCollectAttributeValues(zcNode* node, zcElement* elem, zcAttribute* attr, std::vector<std::wstring>& out)
{
    if (!node || !elem || !attr) return;
    std::vector<zcNode*> found;
    node->FindDescendantsOfElementType(elem->GetID(), found);
    for (zcNode* n : found) out.push_back(n->GetAttributeDisplayAsString(attr));
}

void FindAllTEs(zcDocument* doc, zcLanguage* section, zcNode* node, std::vector<std::wstring>& out)
{
    if (!doc || !section || !node || !doc->GetDTD()) return;
    for (const zcAttributeDesc& d : section->m_aTEDesc) {
        zcElement* elem = doc->GetDTD()->GetElementByID(d.elemID);
        if (!elem) continue;
        if (d.attrID != 0) {
            if (zcAttribute* attr = elem->FindAttributeByID(d.attrID)) zCollectAttributeValues(node, elem, attr, out);
        } else if (elem->AllowsPCDATA()) {
            std::vector<zcNode*> found;
            node->FindDescendantsOfElementType(elem->GetID(), found);
            for (zcNode* n : found) out.push_back(zQuery(n, L"/"));
        }
    }
}

// Lists each entry of the section once per matching pair of values, so repeats carry weight: if
// `node` holds "Haus" twice and another entry holds it three times, that entry is appended 2 x 3 =
// 6 times. `out` is not cleared, and after a false return it may hold part of the result. A node
// outside any section gives true and adds nothing.
bool FindFanouts(zcDocument* doc, zcIO* io, zcNode* node, std::vector<zcEntry*>& out)
{
    if (!doc || !node) return false;
    zcLanguage* section = zGetNodeSection(node);
    if (!section) return true;
    bool ok = true;
    const std::vector<zsFanoutField> fields = FanoutFields(doc, section, zIsTermDocument(doc), ok);
    if (!ok) return false;
    std::vector<zcNode*> found;
    std::wstring text;
    std::unordered_map<std::wstring, int> own;
    ForEachFanoutValue(node, fields, found, text, [&](const std::wstring& v) {
        // Empty values are left out; otherwise all entries with an unfilled field would match one
        // another.
        if (!v.empty()) ++own[v];
    });
    // Leaves before the loop, which may load each entry of the section through the driver.
    if (own.empty()) return true;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* entry = section->GetEntry(i);
        if (!entry || entry == node) continue;
        if (io) {
            bool invalidated = false;
            bool loaded = io->LoadEntry(entry, invalidated, true);
            // Invalidation ends the whole search, while an entry that merely fails to load is
            // skipped by the next line.
            if (invalidated) return false;
            if (!loaded) continue;
        }
        ForEachFanoutValue(entry, fields, found, text, [&](const std::wstring& w) {
            auto it = own.find(w);
            if (it == own.end()) return;
            for (int k = 0; k < it->second; ++k) out.push_back(entry);
        });
    }
    return true;
}

// Counts which combinations of filled attributes occur. IDs are gathered in the element's
// definition order, so equal combinations give equal keys: with attributes 5, 7 and 9, two nodes
// that fill 5 and 9 give [5, 9] a count of 2. A node with none filled counts under the empty
// pattern. Counts add to what the caller passes in.
void GetAttrPatternCounts(bool enabled, zcNode* node, zcElement* elem, zPatternCounts& counts)
{
    if (!enabled || !node || !elem) return;
    std::vector<zcNode*> found;
    node->FindDescendantsOfElementType(elem->GetID(), found);
    for (zcNode* n : found) {
        std::vector<moID> pattern;
        for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
            if (zAttributeHasValue(n, elem->GetAttribute(i), true)) pattern.push_back(elem->GetAttribute(i)->GetID());
        ++counts[pattern];
    }
}

// Counts the sequences of child types, with runs of one type reduced to a single item: children of
// types 3, 3, 4, 3 give [3, 4, 3]. Children without an element are recorded as 0 when
// `includeText` is set.
void GetChildPatternCounts(bool enabled, zcNode* node, zcElement* elem, zPatternCounts& counts, bool includeText)
{
    if (!enabled || !node || !elem) return;
    std::vector<zcNode*> found;
    node->FindDescendantsOfElementType(elem->GetID(), found);
    for (zcNode* n : found) {
        std::vector<moID> pattern;
        bool first = true;
        moID previous = 0;
        for (zcNode* c : n->GetChildren()) {
            bool text = !c->GetElement();
            // Skipped text leaves `previous` alone, so 3, text, 3 becomes [3]; with `includeText`
            // it is [3, 0, 3].
            if (text && !includeText) continue;
            moID id = text ? 0 : c->GetElement()->GetID();
            // `first` is needed because `previous` starts at 0, which is also the ID for text.
            // Without it a leading text child would be dropped from the pattern.
            if (first || id != previous) pattern.push_back(id);
            first = false;
            previous = id;
        }
        ++counts[pattern];
    }
}

// Clears the two lists but only adds to the optional sets. An entry that refers here from several
// places appears once in `incoming`, while each of its reference nodes goes into `referrers`.
void zGetRelatedReferences(zcEntry* entry, std::vector<zcEntry*>& outgoing, std::vector<zcEntry*>& incoming,
                           std::set<zcNode*>* senses, std::set<zcNode*>* referrers)
{
    outgoing.clear();
    incoming.clear();
    if (!entry) return;
    Outgoing(entry, outgoing, senses, entry);
    std::vector<zcReferences*> refs;
    LemmaFindReferrers(entry, refs);
    for (zcReferences* r : refs) {
        if (referrers) referrers->insert(r);
        AppendUnique(incoming, zGetNodeEntry(r));
    }
}

void zGetRelatedReferencesOutgoing(zcNode* node, std::vector<zcEntry*>& outgoing)
{
    outgoing.clear();
    if (node) Outgoing(node, outgoing, nullptr, nullptr);
}

bool zIsFixedOrAutoNumber(const zcAttribute* attr)
{
    return attr && (attr->GetDefaultType() == ATTRDEF_FIXED || attr->GetDefaultType() == ATTRDEF_AUTONUMBER);
}

bool zIsReplaceableAttribute(const zcAttribute* attr)
{
    if (!attr || zIsFixedOrAutoNumber(attr))
        return false;
    const zeType type = attr->GetType();
    return type == ATTR_CDATA || type == ATTR_NDATA || type == ATTR_LIST || type == ATTR_LISTN ||
           type == ATTR_LISTNS;
}

// Adds the matched texts of one entry to `counts`. The plain search expects a context that
// zPrepareSearch has accepted, as genSearchMatches arranges; the search over the generated XML
// takes only the case setting from it.
void zCollectEntrySearchMatches(const std::wstring& query, zcEntry* entry, zsSearchContext& ctx, bool regexOverXML,
                                zMatchCounts& counts)
{
    if (!entry || query.empty()) return;
    if (regexOverXML) {
        for (const zcMatch& m : zRegSearch(entry->GenerateXMLChildren(false, true), query, ctx.bCaseSensitive))
            if (!m.aGroups.empty() && !m.aGroups[0].sText.empty()) ++counts[m.aGroups[0].sText];
        return;
    }
    std::vector<zsSearchResult> found;
    // The context is shared from entry to entry, so the start position is reset to make each
    // search begin afresh. Both flags end up false, whatever the caller had set.
    ctx.bAllMatches = true;
    ctx.bCollectMatchedTexts = true;
    ctx.pStartNode = nullptr;
    ctx.nStartPos = -1;
    zSearch(query, entry, found, ctx);
    ctx.bAllMatches = false;
    ctx.bCollectMatchedTexts = false;
    for (const zsSearchResult& r : found)
        if (!r.matched.empty() && !zIsFixedOrAutoNumber(r.attr)) ++counts[r.matched];
}

bool genSearchMatches(zcDocument* doc, const std::wstring& query, zsSearchContext& ctx, bool regexOverXML,
                      zMatchCounts& counts)
{
    if (!doc || query.empty()) return false;
    if (!regexOverXML && !zPrepareSearch(query, ctx)) return false;
    // Both 0 (abandoned) and -1 (failed or refused) stop here, since counts over a partly loaded
    // document would be too low.
    if (zApp()->GetCurrentIO() && zRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0) return false;
    for (int s = 0; s < doc->GetNumSections(); ++s) {
        zcLanguage* section = doc->GetSection((unsigned)s);
        for (int i = 0; section && i < section->GetNumEntries(); ++i) {
            zCollectEntrySearchMatches(query, section->GetEntry(i), ctx, regexOverXML, counts);
            // Checked after each entry, so the first error while searching ends the run. `counts`
            // then holds only the entries done so far and should not be used.
            if (!ctx.sRunError.empty()) return false;
        }
    }
    return true;
}

std::wstring zWriteSearchMatchesFile(const zMatchCounts& counts)
{
    std::wstring path = zCreateTempFile(L".txt");
    if (path.empty()) return path;
    FILE* f = zCreateUTF8TextFile(path, false);
    if (!f) return std::wstring();
    bool ok = true;
    for (const auto& [text, count] : counts)
        ok = std::fprintf(f, "%d,%s\n", count, zToUTF8(zEscapeCSVString(text)).c_str()) >= 0 && ok;
    // The result of fclose matters too, because buffered output may fail only when it is flushed.
    // In the loop above, fprintf stands left of `&&`, so later rows are still written after a
    // failure.
    ok = std::fclose(f) == 0 && ok;
    return ok ? path : std::wstring();
}

std::wstring genAndShowSearchMatches(zcDocument* doc, const std::wstring& query, zsSearchContext& ctx,
                                     bool regexOverXML, bool open)
{
    if (!doc || query.empty()) return std::wstring();
    zMatchCounts counts;
    if (!genSearchMatches(doc, query, ctx, regexOverXML, counts)) {
        // A preparation error takes precedence over a run error. Neither need be set, for instance
        // when the load was abandoned, and the warning then gives no reason.
        const std::wstring why = !ctx.sError.empty() ? ctx.sError : !ctx.sRunError.empty() ? ctx.sRunError : L"";
        moLogVisibleWarning("The matching values could not be listed%s%s", why.empty() ? "" : ": ",
                            zToUTF8(why).c_str());
        return std::wstring();
    }
    std::wstring path = zWriteSearchMatchesFile(counts);
    if (path.empty()) {
        moLogVisibleWarning("%s", "Failed to create temporary file to save the results");
        return path;
    }
    if (open)
        zShellExecuteW(path);
    return path;
}

// Accepts either the descriptor name or the attribute's own name, and the first hit in the node's
// order wins. An empty result can mean no node, no such attribute or an empty value.
std::wstring zGetAttributeAsStringByName(zcNode* node, const std::wstring& name, bool load)
{
    if (!node) return std::wstring();
    if (load && node->GetElementTypeID() == ELEMID_ENTRY && zApp()->GetCurrentIO()) zRequestLoad(node);
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
        zcAttribute* a = node->GetAttributeDescriptor((int)i);
        if (a && (a->GetDescriptorName() == name || name == a->GetName())) return node->GetAttributeDeprecatedAsStringByIndex(i);
    }
    return std::wstring();
}

namespace
{
// There is one slot: setting a listener replaces the previous one, and null switches the
// notification off.
zLemmaSignChangedListener g_pfnLemmaSignChanged = nullptr;
} // namespace

void zSetLemmaSignChangedListener(zLemmaSignChangedListener listener)
{
    g_pfnLemmaSignChanged = listener;
}

// Changes no entry: `joined` is found by the entry's present headword, `left` by its place in the
// section. Callers use it before any renumbering, to know which other entries must be checked out.
// Both lists come back empty for an entry without a section.
void zHomonymGroupsToRenumber(zcEntry* entry, std::vector<zcEntry*>& joined, std::vector<zcEntry*>& left)
{
    joined.clear();
    left.clear();
    zcLanguage* section = entry ? entry->GetLanguage() : nullptr;
    if (!section)
        return;
    const auto others = [entry](const std::vector<zcEntry*>& found) {
        std::vector<zcEntry*> out;
        for (zcEntry* e : found)
            if (e != entry && std::find(out.begin(), out.end(), e) == out.end())
                out.push_back(e);
        return out;
    };
    std::vector<zcEntry*> found;
    section->FindAllExactHomonyms(entry, found);
    joined = others(found);
    found.clear();
    section->FindHomonymGroupByPlace(entry, found);
    left = others(found);
}

// Returns false when a check-out was refused, though OnLemmaSignChanged has still run. The two
// groups are judged separately: if one of three joined entries is refused and all of `left` are
// granted, `fixJoined` is false and `fixLeft` is true.
bool zResortAfterLemmaSignChange(zcEntry* entry, std::vector<zcEntry*>& changed)
{
    zcLanguage* section = entry ? entry->GetLanguage() : nullptr;
    if (!section)
        return true;
    std::vector<zcEntry*> joined, left;
    zHomonymGroupsToRenumber(entry, joined, left);
    // Asks for each entry even after a refusal, but a single refusal withholds renumbering from
    // the whole group.
    const auto obtain = [](const std::vector<zcEntry*>& group) {
        bool all = true;
        for (zcEntry* e : group) {
            zeChangedStatus status = CHANGEDSTATUS_NONE;
            if (!zRequestModify(e, status, true))
                all = false;
        }
        return all;
    };
    const bool fixJoined = obtain(joined);
    const bool fixLeft = obtain(left);
    zcDocument* doc = zGetNodeDoc(entry);
    bool renumbered = false;
    {
        // The check-outs are finished before this lock is taken, because their outcome is an
        // argument of the call made under it.
        zcDocumentWriteLock lock(doc);
        section->OnLemmaSignChanged(entry, changed, fixJoined, fixLeft);
        // Only the other entries are marked here; marking the edited entry itself is left to the
        // caller.
        for (zcEntry* e : changed)
            if (e != entry) {
                e->SetChanged(true, true);
                renumbered = true;
            }
    }
    if (renumbered && doc)
        doc->SetDirty();
    return fixJoined && fixLeft;
}

void zLemmaSignHasChanged(zcEntry* entry, bool flag, std::vector<zcEntry*>* affected)
{
    zcLanguage* section = entry ? entry->GetLanguage() : nullptr;
    if (!section) {
        moLog("Warning: zLemmaSignHasChanged called on Entry that is not part of a Section.");
        return;
    }
    std::vector<zcEntry*> local;
    std::vector<zcEntry*>& changed = affected ? *affected : local;
    // With `flag` set no check-outs are requested and no entry is marked changed here.
    if (flag)
        section->OnLemmaSignChanged(entry, changed, false);
    else if (!zResortAfterLemmaSignChange(entry, changed))
        moLog("OnLSChanged: Some failed");
    // Runs after either branch, even when check-outs were refused, and after the write lock of the
    // re-sort is released.
    if (g_pfnLemmaSignChanged)
        g_pfnLemmaSignChanged(entry, changed, flag);
}

void Helper_OnInsertNewLemma(zcEntry* entry, bool setDirty)
{
    if (!entry) return;
    if (setDirty)
        if (zcDocument* doc = zApp()->GetCurrentDoc()) doc->SetDirty();
    std::vector<zcEntry*> changed;
    if (zcLanguage* section = entry->GetLanguage()) {
        // The homonyms the new entry joins may take new numbers: each is checked out first, and
        // while another user holds one the group keeps its numbers (as after a headword change).
        std::vector<zcEntry*> joined, left;
        zHomonymGroupsToRenumber(entry, joined, left);
        bool all = true;
        for (zcEntry* e : joined) {
            zeChangedStatus status = CHANGEDSTATUS_NONE;
            if (!zRequestModify(e, status, true))
                all = false;
        }
        if (all)
            section->FixHomonymNumbers(entry, changed);
    }
    // A renumbered homonym is saved with its new number.
    for (zcEntry* e : changed)
        if (e != entry) e->SetChanged(true, false);
    // The insertion is announced before the new numbers, so listeners hear of the entry before
    // they hear of renumbering that may concern it.
    Evt_LemmaInserted.Trigger(nullptr, entry);
    for (zcEntry* e : changed) Evt_LemmaHomNumChanged.Trigger(nullptr, e);
}

bool zIsHeadword(zcNode* node, zcAttribute* attr)
{
    return node && attr && node->IsClass(NODE_ENTRY) && attr->GetID() == ATTRID_ENTRY_LEMMASIGN;
}

bool zLemmaSignIsRTL(zcDocument* doc, zcLanguage* section)
{
    zcElement* entry = doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
    zcAttribute* lemma = entry ? entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr;
    // A right-to-left headword attribute decides at once. Any other direction leaves the decision
    // to the section's flag and does not override it.
    if (lemma && lemma->GetDirection() < 0) return true;
    return section && (section->GetAttributeIByID(ATTRID_SECTION_OPTIONS) & LANG_RTL) != 0;
}

// An empty string can mean no document, no exporter, a failed Init or an entry that produced no
// text. Styles are handed over before Init, the language after it and before the article; without
// a `section` the entry's own is used.
std::wstring zRenderEntryAsText(zcEntry* entry, zcLanguage* section, const SExportOptions& options, zcStyles* styles)
{
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    if (!doc)
        return {};
    zcExportFormatted* exporter = zAllocExporter();
    if (!exporter)
        return {};
    zcMemoryOutStream out;
    zcTextGenerator generator;
    generator.SetDoc(doc);
    exporter->SetTitle(L"");
    if (styles)
        exporter->SetStyles(styles);
    std::wstring text;
    if (exporter->Init(out, options, &generator)) {
        exporter->SetLanguage(section ? section : zGetNodeSection(entry));
        exporter->WriteArticle(entry);
        exporter->Done();
        // The text generator writes UTF-8.
        text = zFromUTF8(out.GetString());
    }
    // Reached after a failed Init as well. The exporter is deleted while `out` and `generator`,
    // which Init was given, still exist.
    zDelExporter(exporter);
    return text;
}

// Sets the options for a plain text rendering, so that between calls only the notes, the excluded
// attributes and the styles differ. Options not named here keep their SExportOptions defaults,
// including `apExclude` when `exclude` is null.
std::wstring zEntryToFormattedText(zcLanguage* section, zcEntry* entry, const std::vector<zcAttribute*>* exclude,
                                   bool notes, zcStyles* styles)
{
    SExportOptions options;
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    options.bNotes = notes;
    options.bHyperlink = false;
    options.bIncompleteMarker = false;
    options.bFrequency = false;
    options.bEntities = true;
    options.bNoTransforms = false;
    if (exclude)
        options.apExclude = *exclude;
    return zRenderEntryAsText(entry, section, options, styles);
}
