#include "scripting/core/scriptgate.h"

#include <lua.hpp>

#include <algorithm>
#include <exception>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/structuregate.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/io/ioregistry.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/utf.h"
#include "scripting/core/addresstable.h"
#include "scripting/core/contextchecks.h"
#include "scripting/core/namesets.h"
#include "scripting/core/nodechecks.h"
#include "scripting/core/runrecord.h"
#include "scripting/core/settingsflags.h"
#include "scripting/core/structureroutes.h"
#include "scripting/runtime/binding.h"

namespace {

struct Frame
{
    zeScriptRunKind eKind;
    std::string sOperation;
    std::string sWindowRun;  // the run's name when a window's handler started it
};

struct EntryChange
{
    zcDocument* pDoc = nullptr;
    zcNode* pNode = nullptr;       // the last node changed in it
    std::string sLemmaBefore;      // LemmaKey before the first change that may change it
    bool bLemmaTaken = false;      // sLemmaBefore was taken: else no call of the run changed the lemma sign
    bool bPending = false;         // changed since last announced
    bool bNew = false;             // taken into a section during the run
    bool bInsertHandled = false;   // the script ran the insert handling itself
    bool bStampSet = false;        // the script set its time stamp: announced without restamping
};

/// A reference from outside a subtree to an entry or a node in it.
struct Link
{
    zcReferences* pRefs = nullptr;
    moID nTarget = 0;
    bool bEntry = false;  // to the entry itself, else to a node of it (a sense)
};

struct Span
{
    zcReadersWriterWriteLock lock;  // the document's write lock for the call's own span (held in place)
    zcDocument* pDoc = nullptr;
    zcEntry* pEntry = nullptr;
    zcNode* pNode = nullptr;
    EntryChange* pChange = nullptr;  // the entry's record (stable: the table keeps its records in place)
    zeLuaEffect eEffect = zLUA_EFFECT_ENTRY;
    std::vector<Link> aLinks;  // references into a subtree the call deletes
};

struct SectionSnapshot
{
    zcDocument* pDoc = nullptr;
    zcNode* pSection = nullptr;
    std::vector<zcNode*> aEntries;
};

struct Record
{
    std::vector<Frame> aFrames;
    std::vector<std::pair<zcEntry*, EntryChange*>> aOrder;  // changed entries in order, with their records
    zcAddressTable<EntryChange> tableEntries;  // the records of aOrder's entries
    std::unordered_set<zcEntry*> setCheckedOut;
    std::vector<zcDocument*> aStructure, aStyles, aSettings;
    std::vector<zcDocument*> aSpecials;  // special types changed: the specials block is rebuilt
    std::vector<SectionSnapshot> aSections;
    std::unordered_set<zcNode*> setSnapshotted;  // sections already recorded
    std::unordered_set<zcNode*> setSectionEntries;  // every entry of those sections
    std::vector<Span> aSpans;
    std::unordered_map<zcDocument*, bool> mapAsksCheckout;  // per document, asked once per run
    zcDocument* pAskedDoc = nullptr;  // the last document of mapAsksCheckout looked up, and its answer
    bool bAskedDocChecksOut = false;
    std::unordered_set<zcDocument*> setStructureReady;     // passed the structure gate in this run
    std::vector<std::pair<zcDocument*, zcLanguage*>> aResort;  // sections given a sort method
    std::vector<zcDocument*> aStyleSwitched;               // the current style set was switched
    bool bClosing = false;
};

thread_local Record* t_pRecord = nullptr;

std::atomic<long long> g_nCheckouts{0}, g_nEntries{0}, g_nStructure{0}, g_nStyles{0}, g_nPutBack{0};

bool Is(const char* a, const char* b)
{
    // Every gated call is tried against many names: most differ in their first letter.
    return a && b && a[0] == b[0] && std::strcmp(a, b) == 0;
}

bool IsOneOf(const char* name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return Is(name, n); });
}

const zcNameSet kNodeTypes{"zcNode",     "zcElementNode", "zcText",    "zcCDATA",      "zcErrorNode",
                           "zcReferences", "zcEntry",     "zcSubentry", "zcDictionary", "zcLanguage"};

bool IsNodeType(const char* type)
{
    return kNodeTypes.Has(type);
}

void AddOnce(std::vector<zcDocument*>& docs, zcDocument* doc)
{
    if (std::find(docs.begin(), docs.end(), doc) == docs.end())
        docs.push_back(doc);
}

/// The program's open document when the object belongs to it, else null. `scratch`: the script
/// made the object (see zLuaIsScratchObject).
bool FilterHolds(const zcFilter* filter, const void* object)
{
    if (!filter)
        return false;
    if (filter == object)
        return true;
    return std::any_of(filter->m_apFilters.begin(), filter->m_apFilters.end(),
                       [object](const zcFilter* operand) { return FilterHolds(operand, object); });
}

/// Whether a section of the open document filters with the filter (or with one holding it).
bool SectionUsesFilter(const void* filter)
{
    zcDocument* doc = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    if (!doc || !filter)
        return false;
    for (int i = 0; i < doc->GetNumSections(); ++i)
        if (FilterHolds(doc->GetCurrentFilter(static_cast<unsigned>(i)), filter))
            return true;
    return false;
}

zcDocument* OpenDocumentOf(void* object, const char* type, bool scratch)
{
    zcDocument* doc = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    if (!doc || !object)
        return nullptr;
    if (IsNodeType(type))
        return zGetNodeDoc(static_cast<zcNode*>(object)) == doc ? doc : nullptr;
    if (Is(type, "zcDocument") || Is(type, "zcDocumentBase"))
        return object == doc ? doc : nullptr;
    zcDTD* dtd = doc->GetDTD();
    if (Is(type, "zcDTD"))
        return object == dtd ? doc : nullptr;
    // An element or attribute type made for the structure is the document's once it holds it.
    if (Is(type, "zcElement")) {
        auto* elem = static_cast<zcElement*>(object);
        return dtd && elem->GetDTD() == dtd && zDTDHoldsElement(elem) ? doc : nullptr;
    }
    if (Is(type, "zcAttribute")) {
        auto* attr = static_cast<zcAttribute*>(object);
        zcElement* owner = attr->GetOwnerElement();
        return dtd && owner && owner->GetDTD() == dtd && zElementHoldsAttribute(attr) && zDTDHoldsElement(owner) ? doc
                                                                                                              : nullptr;
    }
    if (Is(type, "zcEntity")) {
        // The structure keeps its own entities; one a script made is never among them.
        for (unsigned i = 0; dtd && i < dtd->GetNumEntities(); ++i)
            if (dtd->GetEntity(i) == object)
                return doc;
        return nullptr;
    }
    if (Is(type, "zcAttrList")) {
        for (unsigned i = 0; dtd && i < dtd->GetNumLists(); ++i)
            if (dtd->GetAttrList(i) == object)
                return doc;
        return nullptr;
    }
    if (Is(type, "zcLabelSet")) {
        for (unsigned i = 0; dtd && i < dtd->GetNumLists(); ++i)
            for (unsigned k = 0; k < dtd->GetAttrList(i)->GetNumLabelSets(); ++k)
                if (dtd->GetAttrList(i)->GetLabelSet(k) == object)
                    return doc;
        return nullptr;
    }
    if (Is(type, "zcRefType")) {
        for (int i = 0; dtd && i < dtd->GetNumCrossRefTypes(); ++i)
            if (dtd->GetCrossRefTypeByIndex(static_cast<unsigned>(i)) == object)
                return doc;
        return nullptr;
    }
    if (Is(type, "zcStyles"))
        return doc->GetStyleSetIndex(static_cast<zcStyles*>(object)) >= 0 ? doc : nullptr;
    if (Is(type, "zcStyle") || Is(type, "zcStyleElement") || Is(type, "zcStyleAttribute")) {
        for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s)
            if (zcStyles* set = doc->GetStyleSet(s))
                for (unsigned i = 0; i < set->GetNumStyles(); ++i)
                    if (set->GetStyle(i) == object)
                        return doc;
        return nullptr;
    }
    if (Is(type, "zcProperties"))
        return object == doc->GetProperties() ? doc : nullptr;
    if (Is(type, "zcIO"))
        return object == zApp()->GetCurrentIO() || static_cast<zcIO*>(object)->GetDoc() == doc ? doc : nullptr;
    if (Is(type, "zcSortMethod"))
        return static_cast<zcSortMethod*>(object)->GetDocument() == doc ? doc : nullptr;
    if (Is(type, "zcSort")) {
        for (unsigned i = 0; i < doc->GetNumSortMethods(); ++i)
            if (zcSortMethod* m = doc->GetSortMethod(i); m && static_cast<void*>(m->GetSort()) == object)
                return doc;
        return nullptr;
    }
    if (Is(type, "zcOrder")) {
        for (unsigned i = 0; i < doc->GetNumOrders(); ++i)
            if (static_cast<void*>(doc->GetOrderByIndex(i)) == object)
                return doc;
        return nullptr;
    }
    if (Is(type, "zcElementOrderItems") || Is(type, "zcOrderItem") || Is(type, "zcOrderElement") ||
        Is(type, "zcOrderAttribute") || Is(type, "zcOrderPCDATA")) {
        const bool list = Is(type, "zcElementOrderItems");
        for (unsigned i = 0; i < doc->GetNumOrders(); ++i)
            if (const zcOrder* order = doc->GetOrderByIndex(i))
                for (unsigned e = 0; e < order->GetNumElements(); ++e) {
                    const zcElementOrderItems* items = order->GetOrderElementByIndex(e);
                    if (list && items == object)
                        return doc;
                    for (unsigned k = 0; !list && items && k < items->GetNumOrderItems(); ++k)
                        if (items->GetOrderItem(k) == object)
                            return doc;
                }
        return nullptr;
    }
    // Parts of the open document's definitions reached no other way (child relations, label
    // sets, special types, order items, the application context): the open document's, unless
    // the script made it itself.
    return scratch ? nullptr : doc;
}

std::string Narrow(const std::wstring& text)
{
    return zToUTF8(text);
}

/// The entry's lemma sign as UTF-8 bytes, read without decoding a text the model keeps as UTF-8
/// (decoding every entry a script touches would cost the script more than its change).
std::string LemmaKey(zcEntry* entry)
{
    const int i = entry->GetAttributeIndexByID(ATTRID_ENTRY_LEMMASIGN);
    const zcAttrValue* value = i >= 0 ? entry->GetValueSlot(static_cast<unsigned>(i)) : nullptr;
    if (!value || !value->IsText())
        return std::string();
    if (value->Kind() == zcAttrValue::UTF8)
        return std::string(value->UTF8Text());
    const wchar_t* text = value->WideText();
    return text ? zToUTF8(std::wstring_view(text)) : std::string();
}

/// Whether the entry's lemma sign is still `key` (a LemmaKey taken before), found without a copy.
bool LemmaIs(zcEntry* entry, const std::string& key)
{
    const int i = entry->GetAttributeIndexByID(ATTRID_ENTRY_LEMMASIGN);
    const zcAttrValue* value = i >= 0 ? entry->GetValueSlot(static_cast<unsigned>(i)) : nullptr;
    if (!value || !value->IsText())
        return key.empty();
    if (value->Kind() == zcAttrValue::UTF8)
        return std::string_view(value->UTF8Text()) == key;
    const wchar_t* text = value->WideText();
    return text ? zIsUTF8Of(key, std::wstring_view(text)) : key.empty();
}

std::string Headword(zcEntry* entry)
{
    return entry ? Narrow(entry->GetLemmaSignL()) : std::string();
}

/// The boolean a flag call sets (true when the call gives none): the value assigned, or a
/// method's first argument.
bool ValueGiven(const zsLuaEffectCall& call)
{
    // A value left out takes its default, true (a global's only argument is its object).
    const int idx = call.nValueIndex ? call.nValueIndex : call.nObjectIndex == 1 ? 2 : 0;
    return !call.L || idx == 0 || lua_gettop(call.L) < idx || lua_toboolean(call.L, idx) != 0;
}

/// A call that throws away what the next save must write.
const zcNameSet kClearsUnsaved{"ClearDirty", "ClearEditedFlags", "ClearDeleted", "m_apDeleted"};
const zcNameSet kSetsChangeFlag{"SetChanged",        "SetNew",          "m_bUsersChanged",
                                "m_bStylesChanged",  "m_bDTDChanged",   "m_bPluginsChanged",
                                "m_bSortingChanged", "m_bRootNodeChanged", "m_bReferencesChanged"};

bool DropsUnsavedWork(const zsLuaEffectCall& call)
{
    if (kClearsUnsaved.Has(call.pName))
        return true;
    if (kSetsChangeFlag.Has(call.pName))
        return !ValueGiven(call);
    return false;
}

/// Calls by which a script announces its own changes.
bool AnnouncesEntry(const zsLuaEffectCall& call)
{
    return IsOneOf(call.pName, {"SetChanged", "zNodeModified", "zEntryHasChanged"}) && ValueGiven(call);
}

bool InDeletedList(zcDocument* doc, zcNode* node)
{
    return doc->IsAmongDeleted(node);
}

bool IsInside(zcNode* node, zcNode* subtree)
{
    for (zcNode* n = node; n; n = n->GetParent())
        if (n == subtree)
            return true;
    return false;
}

/// The check-out of one entry, once per run.
bool CheckOut(Record* r, zcDocument* doc, zcEntry* entry)
{
    if (!entry)
        return true;
    if (r) {
        // Asked once per document and run; the last document asked is at hand.
        if (doc != r->pAskedDoc) {
            auto [it, added] = r->mapAsksCheckout.try_emplace(doc, false);
            if (added)
                it->second = zIsNetworkDocument(doc) || g_CheckoutControllers.Find(doc);
            r->pAskedDoc = doc;
            r->bAskedDocChecksOut = it->second;
        }
        if (!r->bAskedDocChecksOut)
            return true;  // a single-user document without a controller: nothing to ask
        if (r->setCheckedOut.count(entry))
            return true;
    }
    bool granted = true;
    if (zIsNetworkDocument(doc)) {
        ++g_nCheckouts;
        granted = zRequestModify(entry, true);
    } else if (g_CheckoutControllers.Find(doc)) {
        ++g_nCheckouts;
        granted = doc->RequestModify3(entry, true, nullptr);
    }
    if (granted && r)
        r->setCheckedOut.insert(entry);
    return granted;
}

void Snapshot(Record* r, zcDocument* doc, zcNode* section)
{
    if (!section || !r->setSnapshotted.insert(section).second)
        return;
    SectionSnapshot snap;
    snap.pDoc = doc;
    snap.pSection = section;
    for (int i = 0; i < section->GetNumChildren(); ++i)
        if (zcNode* child = section->GetChild(i); child && zIsEntryNode(child)) {
            snap.aEntries.push_back(child);
            r->setSectionEntries.insert(child);
        }
    r->aSections.push_back(std::move(snap));
}

/// The section whose entries a node call may take out: the section itself for a tree call on it
/// through the node's own methods, or the entry's section when the entry takes itself out.
zcNode* SectionLosingEntries(const zsLuaEffectCall& call, zcNode* subject)
{
    if (!subject)
        return nullptr;
    if (subject->IsClass(NODE_SECTION))
        return IsOneOf(call.pName, {"InsertChild", "SetChildAt", "ReplaceChild", "RemoveChildByIndex", "AddChildOrdered",
                                    "MoveNode", "RemoveNode", "ParseXML", "Clone", "CloneTree"})
                   ? subject
                   : nullptr;
    zcNode* parent = subject->GetParent();
    if (parent && parent->IsClass(NODE_SECTION) && zIsEntryNode(subject) && IsOneOf(call.pName, {"RemoveNode", "MoveNode"}))
        return parent;
    return nullptr;
}

/// The references from outside `subtree` to it or to any node of it.
std::vector<Link> LinksInto(zcNode* subtree)
{
    std::vector<Link> links;
    std::vector<zcNode*> nodes;
    subtree->GetAllDescendants(nodes);
    for (zcNode* n : nodes) {
        if (!n->GetElement() || !n->GetID())
            continue;
        std::vector<zcReferences*> referrers;
        if (zIsEntryNode(n)) {
            LemmaFindReferrers(static_cast<zcEntry*>(n), referrers);
            for (zcReferences* refs : referrers)
                if (!IsInside(refs, subtree) && refs->HasRefEntry(n->GetID()))
                    links.push_back({refs, n->GetID(), true});
            referrers.clear();
        }
        SenseFindReferrers(n, referrers);
        for (zcReferences* refs : referrers)
            if (!IsInside(refs, subtree))
                links.push_back({refs, n->GetID(), false});
    }
    return links;
}

/// Forgets the entries of a subtree being freed.
void ForgetSubtree(Record* r, zcNode* subtree)
{
    for (const auto& [entry, change] : r->aOrder) {
        if (!IsInside(entry, subtree))
            continue;
        for (Span& span : r->aSpans)
            if (span.pChange == change)
                span.pChange = nullptr;
        r->setCheckedOut.erase(entry);
        r->tableEntries.Erase(entry);
    }
    r->aOrder.erase(std::remove_if(r->aOrder.begin(), r->aOrder.end(),
                                   [&](const auto& o) { return IsInside(o.first, subtree); }),
                    r->aOrder.end());
    for (SectionSnapshot& snap : r->aSections)
        snap.aEntries.erase(std::remove_if(snap.aEntries.begin(), snap.aEntries.end(),
                                           [&](zcNode* e) { return IsInside(e, subtree); }),
                            snap.aEntries.end());
}

/// The entry's record, made on its first change. `lemmaSafe`: the call cannot change the entry's
/// lemma sign (its text is then not read: reading every entry's lemma sign twice would cost a
/// script changing other values of many entries more than its changes).
EntryChange& Note(Record* r, zcDocument* doc, zcEntry* entry, bool lemmaSafe = false)
{
    bool added = false;
    EntryChange& change = r->tableEntries.Get(entry, added);
    if (added) {
        change.pDoc = doc;
        r->aOrder.emplace_back(entry, &change);
    }
    if (!change.bLemmaTaken && !lemmaSafe) {
        change.sLemmaBefore = LemmaKey(entry);
        change.bLemmaTaken = true;
    }
    return change;
}

/// Whether the call writes an attribute other than the entry's lemma sign (of the entry, or any
/// attribute of a node below it).
bool LeavesLemmaSign(const zsLuaEffectCall& call, zcEntry* entry)
{
    const moID attr = zAttributeWrittenBy(call);
    return attr != 0 && (call.pObject != static_cast<void*>(entry) || attr != ATTRID_ENTRY_LEMMASIGN);
}

/// Removes the links (a references node left without any goes with its last one), as deleting
/// a node in the entry window does; each holder's entry is recorded as changed.
void RemoveLinks(Record* r, zcDocument* doc, const std::vector<Link>& links)
{
    std::vector<zcReferences*> emptied;
    zcDocumentWriteLock lock(doc);
    for (const Link& link : links) {
        zcReferences* refs = link.pRefs;
        if (link.bEntry) {
            refs->RemoveRefEntry(link.nTarget);
        } else if (const moID entryID = refs->GetRefEntryIDFromSenseID(link.nTarget)) {
            refs->RemoveRefSense(link.nTarget);
            if (refs->GetNumRefSenses(entryID) == 0)
                refs->RemoveRefEntry(entryID);
        }
        if (zcEntry* holder = zGetNodeEntry(refs, true)) {
            EntryChange& change = Note(r, doc, holder);
            change.pNode = holder;
            change.bPending = true;
        }
        if (refs->GetNumRefEntries() == 0 && std::find(emptied.begin(), emptied.end(), refs) == emptied.end())
            emptied.push_back(refs);
    }
    for (zcReferences* refs : emptied)
        zDropEmptiedReferences(refs);
}

bool Refuse(std::string& refusal, const zsLuaEffectCall& call, const std::string& text)
{
    refusal = std::string(call.pName ? call.pName : "") + ": " + text;
    return false;
}

/// The structure editor's gate, once per document and run: no unsaved entry deletions, the
/// document lock of a multi-user driver (taken here when the driver does not hold it yet, and kept
/// as the Dictionary menu's lock is), every entry in memory.
bool StructureMayChange(zcDocument* doc, std::string& text)
{
    zcIO* io = zApp() ? zApp()->GetDocIO(doc) : nullptr;
    zsStructureEditState state;
    state.nUnsavedDeletions = doc->GetNumDeleted();
    state.bHasDriver = io != nullptr;
    if (io && !io->CheckDocLock() && zIsNetworkIO(io) && io->RequestDocLock())
        moLog("Script: the document was locked for a structure change");
    state.bDriverHoldsLock = io ? io->CheckDocLock() : true;
    zeStructureEditRefusal refused = zStructureEditRefusal(state);
    if (refused == zeStructureEditRefusal::None && io) {
        state.nFullLoadResult = zRequestLoadAll(nullptr, true, nullptr, nullptr);
        refused = zStructureEditRefusal(state);
    }
    text = zToUTF8(zStructureEditRefusalText(refused));
    return refused == zeStructureEditRefusal::None;
}

/// Calls refused whatever they change: they replace what the program keeps in order.
bool RefusedEverywhere(const zsLuaEffectCall& call, std::string& refusal)
{
    if (IsOneOf(call.pName, {"g_pDoc", "g_pIORegistry"}))
        return !Refuse(refusal, call, "the program sets the current document");
    // The application's own context: its document and driver are the program's.
    if (IsOneOf(call.pName, {"AppSetDoc", "AppSetIO", "AppDeleteDoc"}) && zApp() && call.pObject == zApp())
        return !Refuse(refusal, call, "the program sets the current document");
    // The program's registry: its own formats must not vanish (a registry a script made changes freely).
    if (IsOneOf(call.pName, {"RegisterIO", "RegisterExporter", "Unregister"}) && Is(call.pType, "zcIORegistry") &&
        call.pObject && call.pObject == g_pIORegistry)
        return !Refuse(refusal, call, "the program's registry of formats cannot be changed by scripts");
    // Drivers: the program's driver of the current document stays as the program set it; a script's
    // driver neither takes the open document nor merges into it.
    if (Is(call.pType, "zcIO") && call.pObject && zApp()) {
        auto* io = static_cast<zcIO*>(call.pObject);
        zcDocument* open = zApp()->GetCurrentDoc();
        if (io == zApp()->GetCurrentIO() &&
            IsOneOf(call.pName, {"AttachDoc", "DetachDoc", "SetDoc", "OpenDatasource", "LoadDictionary",
                                 "LoadDictionaryPartial", "LoadMerge", "SetDatasourceType", "Restore", "ClearRestoreInfo",
                                 "OptimiseIndexes", "Save", "SaveAs", "RequestCheckout", "ReleaseAllCheckouts",
                                 "RequestDocLock", "RequestDocUnlock", "LoadAll", "LoadEntries"}))
            return !Refuse(refusal, call, "the program's driver of the current document is not the script's to change");
        if (IsOneOf(call.pName, {"AttachDoc", "SetDoc"}) && call.L && open && zLuaToObject(call.L, 2) == open)
            return !Refuse(refusal, call, "attaching a script's driver to the open document is not available in this "
                                          "version; use the program's import or export");
        if (open && io->GetDoc() == open && IsOneOf(call.pName, {"LoadDictionary", "LoadDictionaryPartial", "LoadMerge"}))
            return !Refuse(refusal, call, "loading into the open document is not available to scripts in this version; "
                                          "use the program's import");
    }
    // A sort method taken by a document is that document's; one that has a document keeps it.
    if (Is(call.pName, "AddSortMethod") && call.L) {
        const auto* method = static_cast<zcSortMethod*>(zLuaToObject(call.L, 2));
        if (!method)
            return !Refuse(refusal, call, "there is no sort method to add");
        if (method->GetDocument())
            return !Refuse(refusal, call, "the sort method belongs to a document already; nothing was added");
    }
    if (zLuaInDocumentScript()) {
        const bool event = call.pName && std::strncmp(call.pName, "Evt_", 4) == 0;
        if (event || Is(call.pName, "SetNoUserInteraction"))
            return !Refuse(refusal, call, "not available to scripts stored in a document");
    }
    return false;
}

/// A document's or its dictionary's own life call (they free or replace nodes on screen).
bool HoldsDocumentLife(const zsLuaEffectCall& call, zcDocument* doc)
{
    if (!doc)
        return false;
    if (Is(call.pType, "zcDocument"))
        return IsOneOf(call.pName, {"CreateDoc", "Destroy", "DeleteDoc", "OnLoaded", "SetDocumentRoot", "SetDictionary"});
    return Is(call.pType, "zcDictionary") && IsOneOf(call.pName, {"Destroy", "SetDoc"});
}

/// A dictionary the script made given the program's document.
bool GivesHeldDocument(const zsLuaEffectCall& call)
{
    zcDocument* held = zApp() ? zApp()->GetCurrentDoc() : nullptr;
    return held && call.L && Is(call.pType, "zcDictionary") && Is(call.pName, "SetDoc") &&
           zLuaToObject(call.L, 2) == static_cast<void*>(held);
}

/// A write of the section list or the selection of a context (no document change).
bool IsContextWrite(const zsLuaEffectCall& call)
{
    return Is(call.pType, "zcZedraAppContext") && IsOneOf(call.pName, {"aSections", "nSelectedSection", "SetSelectedSection"});
}

/// The application's own context takes only records of the current document and an index in range.
bool ContextWriteAllowed(const zsLuaEffectCall& call, std::string& refusal)
{
    auto* context = static_cast<zcZedraAppContext*>(call.pObject);
    if (!context || !zIsApplicationContext(context) || !call.L)
        return true;
    std::string reason;
    if (Is(call.pName, "SetSelectedSection")) {
        int index = 0;
        return zCheckSelectedSection(lua_tonumber(call.L, 2), static_cast<int>(context->aSections.size()), index,
                                     reason) ||
               Refuse(refusal, call, reason);
    }
    if (call.nValueIndex <= 0)
        return true;
    if (Is(call.pName, "nSelectedSection")) {
        int index = 0;
        return zCheckSelectedSection(lua_tonumber(call.L, call.nValueIndex), static_cast<int>(context->aSections.size()),
                                     index, reason) ||
               Refuse(refusal, call, reason);
    }
    // The whole list assigned, or one record set or appended.
    void* value = zLuaToObject(call.L, call.nValueIndex);
    if (!value)
        return true;
    if (zLuaTypeName(call.L, call.nValueIndex).find("vector") != std::string::npos) {
        for (const zcSection& section : *static_cast<const std::vector<zcSection>*>(value))
            if (!zCheckContextSection(section, reason))
                return Refuse(refusal, call, reason);
        return true;
    }
    return zCheckContextSection(*static_cast<const zcSection*>(value), reason) || Refuse(refusal, call, reason);
}

void Announce(Record* r);

/// Runs the post-edit sequence now for what the run changed so far (before a command that saves
/// or closes a document: the save then writes the entries numbered, flagged and sorted, and the
/// document is not marked changed again after it); the run end does not repeat it. Entries the
/// script took out and may still put somewhere are left to the run end.
void Settle(Record* r)
{
    r->aFrames.push_back({zeScriptRunKind::ReadOnly, "the script's changes are announced"});
    Announce(r);
    r->aFrames.pop_back();
    for (auto& order : r->aOrder) {
        EntryChange* change = order.second;
        change->bPending = change->bNew = change->bInsertHandled = change->bLemmaTaken = false;
    }
    r->aStructure.clear();
    r->aStyles.clear();
    r->aSettings.clear();
    r->aResort.clear();
    r->aStyleSwitched.clear();
}

bool Before(const zsLuaEffectCall& call, std::string& refusal)
{
    if (RefusedEverywhere(call, refusal))
        return false;
    Record* r = t_pRecord;
    if (IsContextWrite(call)) {
        if (!ContextWriteAllowed(call, refusal))
            return false;
        if (r)
            r->aSpans.emplace_back();
        return true;
    }
    const bool scratch = call.L && call.nObjectIndex > 0 && zLuaIsScratchObject(call.L, call.nObjectIndex);
    zcDocument* doc = OpenDocumentOf(call.pObject, call.pType, scratch);
    zcNode* target = static_cast<zcNode*>(call.pTarget);
    if (!doc && call.eEffect == zLUA_EFFECT_FREE && target) {
        doc = zGetNodeDoc(target) == (zApp() ? zApp()->GetCurrentDoc() : nullptr) ? zGetNodeDoc(target) : nullptr;
        if (!doc && r && r->setSectionEntries.count(target) && !target->GetParent()) {
            zcDocument* owner = nullptr;
            for (const SectionSnapshot& s : r->aSections)
                if (std::find(s.aEntries.begin(), s.aEntries.end(), target) != s.aEntries.end())
                    owner = s.pDoc;
            if (owner && !InDeletedList(owner, target))
                return Refuse(refusal, call, "the entry \"" + Headword(dynamic_cast<zcEntry*>(target)) +
                                                 "\" was taken out of its section, not deleted from the document; "
                                                 "nothing was freed");
        }
    }
    // A free node moved under a node of the open document changes that document.
    zcNode* moveInto = Is(call.pName, "MoveNode") && IsNodeType(call.pType) ? static_cast<zcNode*>(call.pTarget) : nullptr;
    if (!doc && moveInto)
        doc = OpenDocumentOf(moveInto, "zcNode", false);
    // The reader's closed gate is the reason, before any right or check of the call itself.
    if (doc && zIsEditGateClosed())
        return Refuse(refusal, call, "this program changes no document");
    {
        std::string reason;
        if (!zNodeCallAllowed(call, doc, reason))
            return Refuse(refusal, call, reason);
    }
    if (Is(call.pType, "zcFilter") && SectionUsesFilter(call.pObject))
        return Refuse(refusal, call, "the filter a section uses is read-only; nothing was changed");
    if (!doc && GivesHeldDocument(call))
        return Refuse(refusal, call, "the program holds this document; a dictionary the script made joins it "
                                     "through no call");
    if (!doc) {
        // An object of no open document: a scratch object changes freely.
        if (r)
            r->aSpans.emplace_back();
        return true;
    }
    if (!r || r->aFrames.empty())
        return Refuse(refusal, call, "documents cannot be changed while a script the program started runs");
    if (r->bClosing || std::any_of(r->aFrames.begin(), r->aFrames.end(),
                                   [](const Frame& f) { return f.eKind == zeScriptRunKind::ReadOnly; })) {
        for (auto f = r->aFrames.rbegin(); f != r->aFrames.rend(); ++f)
            if (f->eKind == zeScriptRunKind::ReadOnly)
                return Refuse(refusal, call, "documents cannot be changed while " + f->sOperation + " runs");
        return Refuse(refusal, call, "documents cannot be changed while the changes are announced");
    }
    // A script of the document the program runs by itself inside a user's run (a smart style
    // of an export the script started, a sort): it reads only, as it does outside one.
    if (zLuaInDocumentScript() && r->aFrames.back().eKind == zeScriptRunKind::Action)
        return Refuse(refusal, call, "documents cannot be changed while a script stored in the document runs for the "
                                     "program");
    if (zIsEditGateClosed())
        return Refuse(refusal, call, "this program changes no document");
    if (DropsUnsavedWork(call))
        return Refuse(refusal, call, "only saving the document clears what it has still to write");

    // Taking nodes in or out inside an entry changes that entry's content.
    zeLuaEffect effect = call.eEffect;
    zcNode* subject = IsNodeType(call.pType) ? static_cast<zcNode*>(call.pObject) : nullptr;
    if (effect == zLUA_EFFECT_SECTION_ENTRIES) {
        if (subject && zGetNodeEntry(subject, true)) {
            effect = zLUA_EFFECT_ENTRY;
        } else if (!subject && target && !zIsEntryNode(target) && zGetNodeEntry(target, true)) {
            effect = zLUA_EFFECT_ENTRY;
            subject = target;
        }
    }
    if (effect == zLUA_EFFECT_DOCUMENT_LIFE && HoldsDocumentLife(call, doc))
        return Refuse(refusal, call, "the program holds this document, its nodes are on screen; close it with "
                                     "zFrameWindow():TryCloseCurrentDocument()");
    // A new structure in place of the open document's would leave its entries on element types
    // that no longer exist.
    if (Is(call.pType, "zcDocument") &&
        IsOneOf(call.pName, {"CreateEmptyZedraDTD", "CreateEmptyTermDTD", "CreateDefaultZedraDTD"}))
        return Refuse(refusal, call, "the document's structure cannot be replaced while its entries use it");
    // A document's call on one of its nodes (zNodeModified) changes that node's entry.
    if (effect == zLUA_EFFECT_ENTRY && !subject && target && Is(call.pType, "zcDocument") && Is(call.pName, "zNodeModified"))
        subject = target;
    // Calls that free the node they are given change its entry, which outlives them.
    if (effect == zLUA_EFFECT_ENTRY && target && Is(call.pType, "zcDocument") &&
        IsOneOf(call.pName, {"zPullRug", "zDoReplaceNode", "zPruneEmptyNodeBranches"}) && zGetNodeEntry(target, true))
        subject = zGetNodeEntry(target, true);
    // A copy of a value, or a new reference, changes the target node's entry, not the source's.
    if (effect == zLUA_EFFECT_ENTRY && target && IsOneOf(call.pName, {"zCloneAttribute", "NodeAddReference"}))
        subject = target;
    Span span;
    span.pDoc = doc;
    span.eEffect = effect;
    switch (effect) {
    case zLUA_EFFECT_DOCUMENT_LIFE:
        // A save (or a close) sees what the run changed so far as the menu leaves it.
        Settle(r);
        r->aSpans.push_back(std::move(span));
        return true;
    case zLUA_EFFECT_COMMAND:
        // A program command asks, checks out, locks and announces itself.
        r->aSpans.push_back(std::move(span));
        return true;
    case zLUA_EFFECT_FREE:
        if (target && zGetNodeDoc(target) == doc)
            return Refuse(refusal, call, "the node is still in the document; take it out with DeleteTreeFromDoc "
                                         "first");
        break;
    case zLUA_EFFECT_ENTRY: {
        if (!zUserCanEditEntries(doc))
            return Refuse(refusal, call, "you may not edit entries of this document; nothing was changed");
        zcEntry* entry = subject ? zGetNodeEntry(subject, true) : nullptr;
        if (entry && !CheckOut(r, doc, entry))
            return Refuse(refusal, call, "the entry \"" + Headword(entry) + "\" could not be checked out; nothing was "
                                         "changed");
        // A node moved into another entry changes that one too.
        zcEntry* into = moveInto && zGetNodeDoc(moveInto) == doc ? zGetNodeEntry(moveInto, true) : nullptr;
        if (into && into != entry) {
            if (!CheckOut(r, doc, into))
                return Refuse(refusal, call, "the entry \"" + Headword(into) + "\" could not be checked out; nothing "
                                             "was changed");
            EntryChange& change = Note(r, doc, into);
            change.pNode = moveInto;
            change.bPending = true;
        }
        if (entry)
            span.pChange = &Note(r, doc, entry, LeavesLemmaSign(call, entry));
        span.pEntry = entry;
        span.pNode = subject;
        // An entry this call leaves outside the dictionary goes back when the run ends.
        if (subject && zGetNodeDoc(subject) == doc)
            Snapshot(r, doc, SectionLosingEntries(call, subject));
        break;
    }
    case zLUA_EFFECT_SECTION_ENTRIES: {
        const bool removes = target && zGetNodeDoc(target) == doc;
        if (removes ? !zUserCanDeleteEntries(doc) : !zUserCanAddEntries(doc))
            return Refuse(refusal, call, removes ? "you may not delete entries of this document; nothing was changed"
                                                 : "you may not add entries to this document; nothing was changed");
        zcEntry* taken = removes ? zGetNodeEntry(target, true) : nullptr;
        if (taken && !CheckOut(r, doc, taken))
            return Refuse(refusal, call, "the entry \"" + Headword(taken) + "\" could not be checked out; nothing was "
                                         "changed");
        if (subject)
            Snapshot(r, doc, subject);
        if (target && target->GetParent())
            Snapshot(r, doc, target->GetParent());
        break;
    }
    case zLUA_EFFECT_STRUCTURE:
    case zLUA_EFFECT_STYLES:
    case zLUA_EFFECT_SETTINGS:
        if (effect == zLUA_EFFECT_STYLES && IsOneOf(call.pName, {"RemoveElementCompletely", "RemoveAttributeCompletely"}))
            return Refuse(refusal, call, "an element or attribute type leaves the style sets and orders with its "
                                         "removal from the structure; nothing was changed");
        if (!zUserCanEditDTD(doc))
            return Refuse(refusal, call, "you may not change the structure of this document; nothing was changed");
        if (effect == zLUA_EFFECT_STRUCTURE && !r->setStructureReady.count(doc)) {
            std::string text;
            if (!StructureMayChange(doc, text))
                return Refuse(refusal, call, text + " Nothing was changed.");
            r->setStructureReady.insert(doc);
        }
        break;
    }
    // Deleting a node from the document takes the references to it along, as the entry window's
    // deletion does: the entries holding them are checked out first.
    if (target && Is(call.pType, "zcDocument") && Is(call.pName, "DeleteTreeFromDoc") && zGetNodeDoc(target) == doc) {
        span.aLinks = LinksInto(target);
        for (const Link& link : span.aLinks)
            if (zcEntry* holder = zGetNodeEntry(link.pRefs, true); holder && !CheckOut(r, doc, holder))
                return Refuse(refusal, call, "the entry \"" + Headword(holder) + "\" refers to the node and could not "
                                             "be checked out; nothing was changed");
    }
    span.lock = zcDocumentWriteLock(doc);
    r->aSpans.push_back(std::move(span));
    return true;
}

/// The insert handling or the lemma-sign rule a script ran itself on an entry: the run end does
/// not run it again (what the script changed after it still counts).
void NoteInsertHandling(Record* r, const zsLuaEffectCall& call)
{
    const bool insert = Is(call.pName, "Helper_OnInsertNewLemma");
    if (!insert && !Is(call.pName, "zLemmaSignHasChanged"))
        return;
    zcNode* node = IsNodeType(call.pType) ? static_cast<zcNode*>(call.pObject) : nullptr;
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    EntryChange* change = entry ? r->tableEntries.Find(entry) : nullptr;
    if (!change)
        return;
    if (insert)
        change->bInsertHandled = true;
    // The lemma sign as the handling left it: what changes it later is noted before it runs.
    change->bLemmaTaken = false;
}

void After(const zsLuaEffectCall& call)
{
    Record* r = t_pRecord;
    if (!r || r->aSpans.empty())
        return;
    Span span = std::move(r->aSpans.back());
    r->aSpans.pop_back();
    span.lock.Release();
    zcDocument* doc = span.pDoc;
    if (!doc)
        return;  // a scratch object's call
    if (std::uncaught_exceptions() > 0)
        return;  // the call refused its arguments by throwing: it changed nothing
    NoteInsertHandling(r, call);
    zcNode* target = static_cast<zcNode*>(call.pTarget);
    if (!span.aLinks.empty())
        RemoveLinks(r, doc, span.aLinks);
    switch (span.eEffect) {
    case zLUA_EFFECT_ENTRY:
        if (span.pChange) {
            EntryChange& change = *span.pChange;
            change.pNode = span.pNode && zGetNodeDoc(span.pNode) == doc ? span.pNode : span.pEntry;
            change.bPending = !AnnouncesEntry(call);
            if (IsOneOf(call.pName, {"zSetChangedTimestamp", "zSetChangedTimestampAttr"}))
                change.bStampSet = true;
        } else {
            AddOnce(r->aSettings, doc);
        }
        break;
    case zLUA_EFFECT_SECTION_ENTRIES:
        AddOnce(r->aSettings, doc);
        if (target && zIsEntryNode(target) && zGetNodeDoc(target) == doc && !r->setSectionEntries.count(target)) {
            EntryChange& change = Note(r, doc, static_cast<zcEntry*>(target));
            change.pNode = target;
            change.bPending = change.bNew = true;
        }
        break;
    case zLUA_EFFECT_STRUCTURE:
        if (Is(call.pName, "zDTDStructureHasChanged"))
            r->aStructure.erase(std::remove(r->aStructure.begin(), r->aStructure.end(), doc), r->aStructure.end());
        else
            AddOnce(r->aStructure, doc);
        break;
    case zLUA_EFFECT_STYLES:
        // A style-set switch, the announcements, and the order's visibility switches, which
        // announce themselves.
        if (zMarkSettingsCall(doc, call.pType, call.pName) == zeSettingsFollowUp::StyleSetSwitched)
            AddOnce(r->aStyleSwitched, doc);
        else if (IsOneOf(call.pName, {"zStyleSetsChanged", "zStyleChanged", "zMasksChanged", "zSetAttributeStyleVisibility",
                                      "zSetElementStyleVisibility", "zToggleElementStyleVisibility"}))
            r->aStyles.erase(std::remove(r->aStyles.begin(), r->aStyles.end(), doc), r->aStyles.end());
        else
            AddOnce(r->aStyles, doc);
        break;
    case zLUA_EFFECT_SETTINGS:
        if (zMarkSettingsCall(doc, call.pType, call.pName) == zeSettingsFollowUp::ResortSection) {
            auto* section = static_cast<zcLanguage*>(call.pObject);
            if (std::find(r->aResort.begin(), r->aResort.end(), std::make_pair(doc, section)) == r->aResort.end())
                r->aResort.emplace_back(doc, section);
        }
        AddOnce(r->aSettings, doc);
        if (Is(call.pType, "zcSpecialType") || IsOneOf(call.pName, {"AddSpecialType", "m_aSpecial"}))
            AddOnce(r->aSpecials, doc);
        break;
    case zLUA_EFFECT_FREE:
        if (target)
            ForgetSubtree(r, target);
        break;
    case zLUA_EFFECT_COMMAND:
        // The script re-sorted the entry itself: the run end does not do it again.
        if (Is(call.pName, "zLemmaSignHasChanged") && call.pObject) {
            auto* entry = static_cast<zcEntry*>(call.pObject);
            if (EntryChange* found = r->tableEntries.Find(entry))
                found->bLemmaTaken = false;
        }
        break;
    default:
        break;
    }
}

/// Entries the script took out of their sections and left outside the document go back.
void PutBack(Record* r)
{
    for (const SectionSnapshot& snap : r->aSections) {
        if (zGetNodeDoc(snap.pSection) != snap.pDoc)
            continue;  // the section itself left the document
        for (zcNode* node : snap.aEntries) {
            if (zGetNodeDoc(node) == snap.pDoc || InDeletedList(snap.pDoc, node))
                continue;
            zcDocumentWriteLock lock(snap.pDoc);
            if (zcNode* parent = node->GetParent())
                parent->RemoveChild(node);
            if (snap.pSection->IsClass(NODE_SECTION))
                static_cast<zcLanguage*>(snap.pSection)->InsertEntry(static_cast<zcEntry*>(node));
            else
                snap.pSection->AddChildLast(node);
            snap.pDoc->SetDirty();
            ++g_nPutBack;
            moLogVisibleWarningStr(L"The script took the entry \"" + static_cast<zcEntry*>(node)->GetLemmaSignL() +
                                   L"\" out of its section and left it outside the dictionary; it was put back.");
        }
    }
}

/// The post-edit sequence for everything the run changed and did not announce itself.
void Announce(Record* r)
{
    for (const auto& [entry, record] : r->aOrder) {
        const EntryChange& change = *record;
        if (!change.bPending || zGetNodeDoc(entry) != change.pDoc)
            continue;
        zcDocument* doc = change.pDoc;
        {
            zcDocumentWriteLock lock(doc);
            if (change.bNew && !entry->IsNew())
                entry->SetNew(true, true);
            entry->SetChanged(true, !change.bStampSet);
            doc->SetDirty();
            zNodeModified(doc, change.pNode ? change.pNode : entry, !change.bStampSet, true);
            Evt_EntryChanged.Trigger(nullptr, entry);
        }
        ++g_nEntries;
        if (change.bNew && !change.bInsertHandled)
            Helper_OnInsertNewLemma(entry, true);
        else if (change.bLemmaTaken && !LemmaIs(entry, change.sLemmaBefore))
            zLemmaSignHasChanged(entry, false);
    }
    for (const auto& [doc, section] : r->aResort) {
        if (zGetNodeDoc(section) != doc)
            continue;  // the section left the document
        zcDocumentWriteLock lock(doc);
        section->ResortEntries(true, true, true);
    }
    for (zcDocument* doc : r->aStyleSwitched) {
        zcDocumentWriteLock lock(doc);
        Evt_StylesChanged.Trigger(nullptr, doc->GetCurrentStyles());
    }
    for (zcDocument* doc : r->aStructure) {
        zcDocumentWriteLock lock(doc);
        zDTDStructureHasChanged(doc, true);
        ++g_nStructure;
    }
    for (zcDocument* doc : r->aSpecials) {
        zcDocumentWriteLock lock(doc);
        doc->UpdateSpecialsBlock();
        if (std::find(r->aStructure.begin(), r->aStructure.end(), doc) == r->aStructure.end()) {
            zDTDStructureHasChanged(doc, true);
            ++g_nStructure;
        }
    }
    for (zcDocument* doc : r->aStyles) {
        zcDocumentWriteLock lock(doc);
        zStyleSetsChanged(doc, true, false);
        ++g_nStyles;
    }
    for (zcDocument* doc : r->aSettings) {
        zcDocumentWriteLock lock(doc);
        doc->SetDirty();
    }
}

}  // namespace

bool zScriptRecordOpen(const zsScriptRun& run)
{
    const bool outermost = t_pRecord == nullptr;
    if (outermost)
        t_pRecord = new Record;
    t_pRecord->aFrames.push_back({run.eKind, run.sOperation.empty() ? std::string("a script") : run.sOperation,
                                  run.bFromWindow ? zToUTF8(run.sName.empty() ? L"a window's script" : run.sName)
                                                  : std::string()});
    return outermost;
}

void zScriptRecordClose()
{
    Record* r = t_pRecord;
    if (!r)
        return;
    if (!r->aFrames.empty())
        r->aFrames.pop_back();
    if (!r->aFrames.empty())
        return;
    // What the post-edit sequence triggers runs with the record closing: handlers read only.
    r->bClosing = true;
    r->aFrames.push_back({zeScriptRunKind::ReadOnly, "the script's changes are announced"});
    r->aSpans.clear();
    PutBack(r);
    Announce(r);
    t_pRecord = nullptr;
    delete r;
}

bool zScriptRecordIsOpen()
{
    return t_pRecord != nullptr && !t_pRecord->bClosing;
}

void zInstallScriptGate()
{
    zSetLuaEffectGate(&Before, &After);
}

bool zScriptGateRequestModify(zcNode* node, bool autoCheckout)
{
    (void)autoCheckout;  // the gate checks out without asking, as the editing commands do
    if (!node || zIsEditGateClosed())
        return false;
    zcDocument* doc = zGetNodeDoc(node);
    zcEntry* entry = zGetNodeEntry(node, true);
    return !doc || !entry || CheckOut(t_pRecord, doc, entry);  // a node outside documents: nothing to ask
}

std::string zScriptReadOnlyOperation()
{
    if (!t_pRecord)
        return {};
    for (auto f = t_pRecord->aFrames.rbegin(); f != t_pRecord->aFrames.rend(); ++f)
        if (f->eKind == zeScriptRunKind::ReadOnly)
            return f->sOperation;
    return {};
}

std::string zScriptWindowRunName()
{
    if (!t_pRecord)
        return {};
    for (auto f = t_pRecord->aFrames.rbegin(); f != t_pRecord->aFrames.rend(); ++f)
        if (!f->sWindowRun.empty())
            return f->sWindowRun;
    return {};
}

void zScriptGateCallChangedNothing()
{
    if (Record* r = t_pRecord; r && !r->aSpans.empty()) {
        Span& span = r->aSpans.back();
        span.lock.Release();
        span.pDoc = nullptr;
    }
}

void zScriptGateReleaseCallLock()
{
    if (Record* r = t_pRecord; r && !r->aSpans.empty())
        r->aSpans.back().lock.Release();
}

zsScriptGateCounts zGetScriptGateCounts()
{
    zsScriptGateCounts c;
    c.nCheckoutRequests = g_nCheckouts;
    c.nEntriesAnnounced = g_nEntries;
    c.nStructureAnnounced = g_nStructure;
    c.nStylesAnnounced = g_nStyles;
    c.nEntriesPutBack = g_nPutBack;
    return c;
}
