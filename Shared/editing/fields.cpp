/*
 * Lists the places below an element where a value can live, finds them by ID, creates the nodes a
 * path asks for, splits values over several nodes and reads field lists from text. Listing
 * recurses through the structure and yields whole paths, which the tree builder can walk inside an
 * entry. Splitting has three phases: plans are collected without touching the tree, the entries
 * concerned are checked out, and only then are the plans applied one by one.
 */
#include "Shared/editing/fields.h"

#include <algorithm>
#include <atomic>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/query.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace {

// The node's document, else the program's current document.
zcDocument* DocOf(zcNode* node)
{
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    return doc ? doc : zApp()->GetCurrentDoc();
}

// Adds the fields of one element and recurses into its children, with `path` holding the elements
// from the start down to here. Both early returns come before the push, so it stays paired with
// the pop at the end. Depth 1 lists levels 0 and 1.
void ListHelper(std::vector<zcFieldsList>& out, std::vector<zcElement*>& path, zcElement* elem, bool withElements,
                bool withAttributes, int level, int depth, const std::set<zcElement*>* excluded)
{
    if (depth >= 1 && level > depth) return;
    if (out.size() >= zMAX_FIELDS_LISTED) return;
    path.push_back(elem);
    zcFieldsList base;
    // Each step gets the level of the path's last element, not its own: in a path of three
    // elements all steps carry level 2.
    for (zcElement* e : path) base.aFields.push_back(zcField{e, nullptr, level});
    if (withElements && out.size() < zMAX_FIELDS_LISTED) out.push_back(base);
    if (withAttributes) {
        for (unsigned i = 0; i < elem->GetNumAttributes() && out.size() < zMAX_FIELDS_LISTED; ++i) {
            zcFieldsList withAttr = base;
            // The attribute step repeats the element, so an attribute of the starting element
            // gives a path of two steps that both name that element.
            withAttr.aFields.push_back(zcField{elem, elem->GetAttribute(i), level});
            out.push_back(std::move(withAttr));
        }
    }
    for (unsigned i = 0; i < elem->GetNumChildren() && out.size() < zMAX_FIELDS_LISTED; ++i) {
        zcElement* child = elem->GetChildElement(i);
        if (!child) continue;
        // At level 0 the exclusion does not apply, so a direct child of the starting element is
        // listed even when it is in the set.
        if (level > 0 && excluded && excluded->count(child)) continue;
        // The starting element may occur once more below itself; any other repeat ends the path.
        if (std::find(path.begin() + 1, path.end(), child) != path.end()) continue;
        ListHelper(out, path, child, withElements, withAttributes, level + 1, depth, excluded);
    }
    path.pop_back();
}

moID StepElementID(const zcField& f) { return f.pElement ? f.pElement->GetID() : 0; }
moID StepAttributeID(const zcField& f) { return f.pAttribute ? f.pAttribute->GetID() : 0; }

struct Piece
{
    std::wstring text;
    size_t attrIndex = 0;
};

// What splitting one node will do, worked out before anything changes.
struct NodePlan
{
    zcNode* node = nullptr;
    std::vector<Piece> pieces;
    std::vector<size_t> split;  // indices into the attribute list
};

std::wstring ValueOf(zcNode* node, zcAttribute* attr)
{
    return attr ? node->GetAttributeDisplayAsString(attr) : zQuery(node, L"/");
}

// Fills `plans` without changing the tree. Children are visited before their node, so a nested
// node is split before the split of an outer one moves it elsewhere. A value without a separator
// still counts as one piece: "a;b" in one attribute and "c" in the next give three pieces, and
// both attributes are marked as split.
void CollectPlans(zcNode* node, zcElement* elem, const std::vector<zcAttribute*>& attrs,
                  const std::vector<std::wstring>& seps, const std::wstring& exclude, bool convert,
                  bool respectParentheses, bool respectQuotes, bool asChildren, std::vector<NodePlan>& plans)
{
    if (!node->GetElement()) return;
    for (zcNode* child : node->GetChildren())
        CollectPlans(child, elem, attrs, seps, exclude, convert, respectParentheses, respectQuotes, asChildren, plans);
    if (node->GetElement() != elem) return;
    NodePlan plan;
    plan.node = node;
    for (size_t i = 0; i < attrs.size(); ++i) {
        std::wstring value = ValueOf(node, attrs[i]);
        if (value.empty()) continue;
        if (!exclude.empty() && zRegContains(value, exclude, true)) continue;
        plan.split.push_back(i);
        for (std::wstring& p : zSplitFieldValue(value, seps, respectParentheses, respectQuotes))
            plan.pieces.push_back(Piece{std::move(p), i});
    }
    // A single piece is worth acting on only in a conversion, where even an undivided value moves
    // to the target.
    bool acts = plan.pieces.size() >= 2 || (convert && !plan.pieces.empty());
    // Pieces that become siblings need a parent to hold them.
    if (acts && !(convert && asChildren) && !node->GetParent()) acts = false;
    if (acts) plans.push_back(std::move(plan));
}

// Goes backwards because each removal shifts the indices of the children behind it. Element
// children stay.
void RemoveTextChildren(zcNode* node, zcDocument* doc)
{
    for (int i = node->GetNumChildren() - 1; i >= 0; --i) {
        zcNode* c = node->GetChild(i);
        if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) {
            node->RemoveChild(c);
            zDeleteTree(c);
        }
    }
    (void)doc;
}

void MoveChildren(zcNode* from, zcNode* to)
{
    while (from->GetNumChildren() > 0) {
        zcNode* c = from->GetChild(0);
        from->RemoveChild(c);
        to->AddChildLast(c);
    }
}

// For a null attribute the text children are replaced: new text goes behind the element children
// that remain, and an empty value only removes. `create` matters to the attribute branch alone.
void SetValue(zcNode* node, zcAttribute* attr, const std::wstring& value, bool create, zcDocument* doc)
{
    if (attr) {
        node->SetAttributeDisplayByString(attr, value.c_str(), create, L",");
        return;
    }
    RemoveTextChildren(node, doc);
    if (!value.empty()) node->AddChildLast(doc->AllocateTextNodeWithValue(value));
}

// Returns true when the node was emptied by a conversion and should go.
bool ApplyPlan(zcDocument* doc, const NodePlan& plan, const std::vector<zcAttribute*>& attrs, zcElement* elem,
               zcElement* targetElem, zcAttribute* targetAttr, bool asChildren)
{
    zcNode* n = plan.node;
    bool textSplit = false;
    for (size_t i : plan.split)
        if (!attrs[i]) textSplit = true;
    if (targetElem && targetAttr) {
        // The split text is now held by the new nodes.
        if (textSplit) RemoveTextChildren(n, doc);
        for (const Piece& p : plan.pieces) {
            zcNode* t = doc->AllocateElement(targetElem, true, false);
            if (!t) continue;
            t->SetAttributeDisplayByString(targetAttr, p.text.c_str(), true, L",");
            if (asChildren) {
                n->AddChildOrdered(t);
            } else {
                n->GetParent()->AddChildOrdered(t);
                // The first new node takes all the children and later ones find none left. Split
                // text had to be removed before this, or it would move along into that first node.
                MoveChildren(n, t);
            }
        }
        for (size_t i : plan.split)
            if (attrs[i]) n->SetAttributeDisplayByString(attrs[i], L"", false, L",");
        return !asChildren && NodeIsEmpty(n);
    }
    zcNode* parent = n->GetParent();
    // Runs from the last piece to the second and inserts each new node directly behind `n`, so the
    // siblings end up in the order of the pieces. With "a;b" and "c;d" in two attributes, `n`
    // keeps "a" in the first, and three siblings follow: "b" in the first attribute, then "c" and
    // "d" in the second.
    for (size_t k = plan.pieces.size(); k-- > 1;) {
        const Piece& p = plan.pieces[k];
        if (p.text.empty()) continue;
        zcNode* s = doc->AllocateElement(elem, true, false);
        if (!s) continue;
        if (attrs[p.attrIndex])
            s->SetAttributeDisplayByString(attrs[p.attrIndex], p.text.c_str(), true, L",");
        parent->InsertChild(parent->FindIndex(n) + 1, s);
        // The node of the last piece takes over the node's element children; the split text
        // itself stays behind and is replaced below.
        for (int i = 0; i < n->GetNumChildren();) {
            zcNode* c = n->GetChild(i);
            if (textSplit && (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA))) {
                ++i;
                continue;
            }
            n->RemoveChild(c);
            s->AddChildLast(c);
        }
        if (!attrs[p.attrIndex]) s->AddChildLast(doc->AllocateTextNodeWithValue(p.text));
    }
    // All split values are cleared before the first piece is written, because the pieces of the
    // other attributes now live in siblings and must not remain here as well.
    for (size_t i : plan.split) SetValue(n, attrs[i], L"", false, doc);
    const Piece& first = plan.pieces.front();
    SetValue(n, attrs[first.attrIndex], first.text, false, doc);
    return false;
}

}  // namespace

void zBuildFieldsList(std::vector<zcFieldsList>& out, zcElement* elem, bool withElements, bool withAttributes)
{
    int depth = 3;
    if (zcOptions* opts = zGetOptions()) depth = opts->GetInt(L"/TreeView", L"MaxDepth", 3);
    depth = std::clamp(depth, 1, 100);
    zBuildFieldsList(out, elem, withElements, withAttributes, depth, nullptr);
}

void zBuildFieldsList(std::vector<zcFieldsList>& out, zcElement* elem, bool withElements, bool withAttributes,
                      int depth, const std::set<zcElement*>* excluded)
{
    if (!elem) return;
    depth = std::clamp(depth, 1, 100);
    std::vector<zcElement*> path;
    ListHelper(out, path, elem, withElements, withAttributes, 0, depth, excluded);
}

int zFindField(const std::vector<zcFieldsList>& lists, moID elemID, moID attrID)
{
    moLog("FindField: %d,%d", (int)elemID, (int)attrID);
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].aFields.empty()) continue;
        const zcField& last = lists[i].aFields.back();
        if (StepElementID(last) == elemID && StepAttributeID(last) == attrID) return (int)i;
    }
    return -1;
}

// Attribute ID 0 matches any last step of the element here, whereas zFindField takes it as a step
// without an attribute. For an element listed once with its own field and two attributes, 0 gives
// three indices here and only the element's own field there.
std::vector<int> zFindFields(const std::vector<zcFieldsList>& lists, moID elemID, moID attrID)
{
    std::vector<int> found;
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].aFields.empty()) continue;
        const zcField& last = lists[i].aFields.back();
        if (StepElementID(last) == elemID && (attrID == 0 || StepAttributeID(last) == attrID))
            found.push_back((int)i);
    }
    return found;
}

namespace {
// Atomic, and loaded into a local before it is tested and called, so a listener cleared in between
// cannot lead to a call through null.
std::atomic<zFieldNodeAddedListener> g_pFieldNodeAddedListener{nullptr};
}  // namespace

void zSetFieldNodeAddedListener(zFieldNodeAddedListener listener)
{
    g_pFieldNodeAddedListener.store(listener);
}

// Step 0 stands for `node` itself and is not compared with it. Only the element of each step is
// looked at, so the closing attribute step of a listed field would count as one more element;
// `count` has to leave it out. A step without an element or a failed allocation ends the walk
// early.
zcNode* zBuildTreeFromFieldList(zcNode* node, const std::vector<zcField>& path, int count, bool announce,
                                bool markModified, bool addLast, int position)
{
    if (!node) return nullptr;
    zcDocument* doc = DocOf(node);
    count = std::min<int>(count, (int)path.size());
    bool created = false;
    zcNode* current = node;
    for (int step = 1; step < count && doc; ++step) {
        zcElement* e = path[step].pElement;
        moLog(L"AddChildElement:%ls", e ? e->GetName() : L"(NULL)");
        if (!e || !current->GetElement()) break;
        zcChildRelation rel;
        bool listed = current->GetElement()->GetChildByID(e->GetID(), rel);
        zcNode* next = nullptr;
        // A node made in this call already has its required children, so a one-or-more child below
        // it is reused rather than doubled. `rel` is read only when the look-up succeeded.
        if ((listed && rel.eConstraint == CHILD_ONEORMORE && created) || !zMayAddMoreChildren(current, e->GetID()))
            next = current->GetNthChildOfElementType(e->GetID(), 0);
        if (!next) {
            next = AllocateElementByIDHelper(e->GetID(), doc);
            if (!next) break;
            // The position applies at every level and is clamped to that parent's child count: 5
            // under a parent with two children inserts at index 2.
            if (position != -1)
                current->InsertChild(std::clamp(position, 0, current->GetNumChildren()), next);
            else if (addLast)
                current->AddChildLast(next);
            else
                current->AddChildOrdered(next);
            created = true;
            if (next->HasDescendantsOfClassKind(NODE_REFERENCES) || next->IsClass(NODE_REFERENCES))
                if (zcLanguage* section = zGetNodeSection(next)) section->m_bRebuildRefCache = true;
            if (markModified) zNodeModified(doc, next, true, true);
            if (announce) {
                if (zcEntry* entry = zGetNodeEntry(current)) Evt_EntryChanged.Trigger(nullptr, entry);
                if (zFieldNodeAddedListener listener = g_pFieldNodeAddedListener.load()) listener(current, next);
            }
        }
        current = next;
    }
    return current;
}

// Cuts the value in one pass. With ";" and parentheses respected, "a (b;c);d" gives "a (b;c)" and
// "d". Pieces are not trimmed. An empty piece before a separator is kept, but nothing is added
// after a final one: "a;;b" gives three pieces, "a;" one. A parenthesis that is never closed
// guards the rest of the value.
std::vector<std::wstring> zSplitFieldValue(const std::wstring& value, const std::vector<std::wstring>& separators,
                                           bool respectParentheses, bool respectQuotes)
{
    std::vector<std::wstring> pieces;
    std::wstring current;
    int depth = 0;
    bool inQuotes = false;
    size_t i = 0;
    while (i < value.size()) {
        wchar_t ch = value[i];
        bool guarded = (respectParentheses && depth > 0) || (respectQuotes && inQuotes);
        if (!guarded) {
            const std::wstring* hit = nullptr;
            // The first matching separator in list order wins, so where one begins with another,
            // the longer must be listed first to be found.
            for (const std::wstring& sep : separators)
                if (!sep.empty() && value.compare(i, sep.size(), sep) == 0) {
                    hit = &sep;
                    break;
                }
            if (hit) {
                pieces.push_back(std::move(current));
                current.clear();
                i += hit->size();
                continue;
            }
        }
        if (ch == L'(') ++depth;
        else if (ch == L')' && depth > 0) --depth;
        else if (ch == L'"') inQuotes = !inQuotes;
        current += ch;
        ++i;
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// True also covers having nothing to do: no node, no element, no document, or no value that needs
// splitting.
bool zSplitField(zcDocument* doc, zcNode* node, zcElement* elem, const std::vector<zcAttribute*>& attrs,
                 const std::wstring& separators, const std::wstring& exclude, zcElement* targetElem,
                 zcAttribute* targetAttr, bool respectParentheses, bool respectQuotes, bool asChildren)
{
    if (!node || !node->GetElement()) return true;
    if (!doc) doc = DocOf(node);
    if (!doc || !elem) return true;
    std::vector<std::wstring> seps;
    zStrTokW(separators, seps, L"{|}");
    // Both target parts are needed; with only one of them the pieces become siblings of the same
    // element.
    bool convert = targetElem && targetAttr;
    std::vector<NodePlan> plans;
    CollectPlans(node, elem, attrs, seps, exclude, convert, respectParentheses, respectQuotes, asChildren, plans);
    if (plans.empty()) return true;
    // Check every affected entry out before the first change.
    std::vector<zcEntry*> entries;
    // Each entry is gathered once, however many plans fall in it. A node outside any entry ends
    // the call while the tree is still untouched.
    for (const NodePlan& p : plans) {
        zcEntry* entry = zGetNodeEntry(p.node);
        if (!entry) return false;
        if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
    }
    if (zcIO* io = zApp()->GetCurrentIO()) {
        for (zcEntry* entry : entries) {
            zeChangedStatus status = CHANGEDSTATUS_NONE;
            if (!zRequestCheckoutHelper(io->GetDoc(), io, entry, status, false, nullptr, nullptr)) return false;
        }
    }
    for (const NodePlan& p : plans) {
        zcEntry* entry = zGetNodeEntry(p.node);
        bool remove = ApplyPlan(doc, p, attrs, elem, targetElem, targetAttr, asChildren);
        zNodeModified(doc, p.node, false, false);
        if (entry) {
            entry->SetChanged(true, false);
            Evt_EntryChanged.Trigger(nullptr, entry);
        }
        // The entry itself is kept even when a conversion has emptied it. Other emptied nodes
        // leave the document before their memory is released.
        if (remove && p.node != entry) {
            doc->DeleteTreeFromDoc(p.node);
            doc->DeleteTreeFromMem(p.node);
        }
    }
    return true;
}

bool zSplitField(zcDocument* doc, zcNode* node, zcElement* elem, zcAttribute* attr,
                 const std::wstring& separators, const std::wstring& exclude, zcElement* targetElem,
                 zcAttribute* targetAttr, bool respectParentheses, bool respectQuotes, bool asChildren)
{
    return zSplitField(doc, node, elem, std::vector<zcAttribute*>{attr}, separators, exclude, targetElem, targetAttr,
                       respectParentheses, respectQuotes, asChildren);
}

void zGetFieldListFromStr(zcDocument* doc, zFieldList& fields, const std::wstring& text)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return;
    for (const std::wstring& token : zSmartSplit(text, L";", zSMARTSPLIT_SKIPEMPTY)) {
        std::vector<std::wstring> parts;
        // Cut by hand so that an empty part survives: "A/" gives two parts and passes, while "A"
        // gives one and "A/b/c" three, and both are dropped below.
        for (size_t from = 0;;) {
            const size_t slash = token.find(L'/', from);
            std::wstring part = token.substr(from, slash == std::wstring::npos ? std::wstring::npos : slash - from);
            zStrTrim(part);
            parts.push_back(std::move(part));
            if (slash == std::wstring::npos)
                break;
            from = slash + 1;
        }
        if (parts.size() != 2 || parts[0].empty())
            continue;
        zcElement* elem = dtd->FindElementByName(parts[0].c_str());
        if (!elem)
            continue;
        // "Element/": the element's content, added every time.
        if (parts[1].empty()) {
            fields.emplace_back(elem, nullptr);
            continue;
        }
        zcAttribute* attr = elem->FindAttributeByName(parts[1].c_str());
        if (!attr)
            continue;
        // The element comes from the attribute's owner, so the duplicate test compares owners
        // rather than the element name written in the text.
        const std::pair<zcElement*, zcAttribute*> pair(attr->GetOwnerElement(), attr);
        if (std::find(fields.begin(), fields.end(), pair) == fields.end())
            fields.push_back(pair);
    }
}
