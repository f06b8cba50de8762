/*
 * Compares the structure, styles and user accounts of two documents and merges those of the other
 * one into the current one. Elements, attributes, lists, entities, style sets and accounts are
 * matched by name, since the two documents number their types independently. The comparison reads
 * both sides and returns an HTML page. A merge starts with its refusal function, which may take
 * the document lock into a zsMergeLock; the merge then works under the write lock, and
 * announcements follow after that lock is gone. A summary struct carries counts and lists from the
 * structure merge to the text shown to the user.
 */
#include "editor/compare/mergedtd.h"

#include <map>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structuregate.h"
#include "Shared/htmlview/pagehead.h"
#include "editor/server/useraccounts.h"
#include "editor/structure/dtdattributes.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// Turns a raw value into HTML for a table cell. Escaping comes before the line breaks are
// replaced; the other way round the inserted <br> tags would themselves be escaped and show as
// text.
std::string PrepareValue(const std::wstring& value, bool lineBreaks)
{
    // An empty value becomes a non-breaking space, so the cell still has content. It returns
    // before the escaping, which would turn the ampersand into visible text.
    if (value.empty())
        return "&nbsp;";
    std::string out = zToUTF8(zEscapeHTMLChars(value));
    if (lineBreaks) {
        // The pair is replaced before its single characters, so "a\r\nb" gives one <br>. With "\n"
        // first, the "\r" left over would give a second one.
        out = zStrReplace8(out, "\r\n", "<br>");
        out = zStrReplace8(out, "\n", "<br>");
        out = zStrReplace8(out, "\r", "<br>");
    }
    return out;
}

std::wstring Name(const wchar_t* name)
{
    // A null name becomes an empty string, so callers can compare and build strings from names
    // without testing the pointer.
    return name ? name : L"";
}

std::string Escaped8(const wchar_t* name)
{
    return zToUTF8(zEscapeHTMLChars(Name(name)));
}

std::wstring Pair(const zcElement* e, const zcAttribute* a)
{
    return zStrFormat(L"%ls/%ls", e->GetName(), a->GetName());
}

std::wstring YesNo(bool b)
{
    return b ? L"Y" : L"N";
}

// The style-property rows, in their fixed order; only differing values are written. A property
// whose two values are equal is passed over before any text is made of it.
void StyleRows(std::string& page, const zcStyle& a, const zcStyle& b)
{
    const auto text = [&](const wchar_t* label, const std::wstring& x, const std::wstring& y) {
        if (x != y)
            zCompareHelper(page, label, x, y, true, 1);
    };
    // Values that differ beyond the fourth decimal get past this test but still give no row:
    // 0.00001 and 0.00002 both become "0.0000", and zCompareHelper, called with skipEqual, drops
    // equal texts.
    const auto real = [&](const wchar_t* label, float x, float y) {
        if (x != y)
            zCompareHelper(page, label, zStrFormat(L"%.4f", double(x)), zStrFormat(L"%.4f", double(y)), true, 1);
    };
    const auto whole = [&](const wchar_t* label, int x, int y) {
        if (x != y)
            zCompareHelper(page, label, std::to_wstring(x), std::to_wstring(y), true, 1);
    };
    const auto flag = [&](const wchar_t* label, bool x, bool y) {
        if (x != y)
            zCompareHelper(page, label, YesNo(x), YesNo(y), true, 1);
    };
    text(L"ColourF", a.sColourF, b.sColourF);
    text(L"ColourB", a.sColourB, b.sColourB);
    text(L"Font", a.sFont, b.sFont);
    real(L"FontSize", a.GetFontSize(), b.GetFontSize());
    whole(L"Bold", a.GetBold(), b.GetBold());
    whole(L"Italics", a.GetItalics(), b.GetItalics());
    whole(L"Underline", a.GetUnderline(), b.GetUnderline());
    whole(L"Superscript", a.GetSuperscript(), b.GetSuperscript());
    whole(L"Subscript", a.GetSubscript(), b.GetSubscript());
    whole(L"SmallCaps", a.GetSmallCaps(), b.GetSmallCaps());
    whole(L"Caps", a.GetCaps(), b.GetCaps());
    text(L"BeforeI", a.sBeforeI, b.sBeforeI);
    text(L"AfterI", a.sAfterI, b.sAfterI);
    text(L"BeforeO", a.sBeforeO, b.sBeforeO);
    text(L"AfterO", a.sAfterO, b.sAfterO);
    text(L"BeforeG", a.sBeforeG, b.sBeforeG);
    text(L"AfterG", a.sAfterG, b.sAfterG);
    text(L"Between", a.sBetween, b.sBetween);
    flag(L"Paragraph", a.GetParagraph(), b.GetParagraph());
    whole(L"Alignment", a.GetAlignment(), b.GetAlignment());
    real(L"IndentNested", a.GetIndentNested(), b.GetIndentNested());
    real(L"Indent", a.GetIndent(), b.GetIndent());
    real(L"IndentL", a.GetIndentL(), b.GetIndentL());
    real(L"IndentR", a.GetIndentR(), b.GetIndentR());
    real(L"SpaceA", a.GetSpaceA(), b.GetSpaceA());
    real(L"SpaceB", a.GetSpaceB(), b.GetSpaceB());
    flag(L"Hidden", a.IsHidden(), b.IsHidden());
    // This label does more than name the row: zCompareHelper compares it to choose preformatted
    // cells, so a change here must be made there too.
    text(L"LuaModifier", a.m_sLuaModifier, b.m_sLuaModifier);
}

// One style pair under its heading: the presence row or the differing properties.
void StylePair(std::string& page, const zcStyle* s1, const zcStyle* s2)
{
    // Two missing styles write nothing. With one missing, a single row tells which side has the
    // style, and its properties are not listed.
    if (s1 && s2)
        StyleRows(page, *s1, *s2);
    else if (s2)
        zCompareHelper(page, L"STYLE", L"(missing)", L"(present)", false, 0);
    else if (s1)
        zCompareHelper(page, L"STYLE", L"(present)", L"(missing)", false, 0);
}

// `format` must hold exactly two %s, filled with `a` and `b` in that order. Both go into the page
// as they are, so callers pass names already escaped (Escaped8).
void Heading(std::string& page, const char* format, const std::string& a, const std::string& b)
{
    page += "<tr>";
    page += zStrFormat8(format, a.c_str(), b.c_str());
    page += "</tr>";
}

// A set's name for the log; "NULL" for none.
std::string SetName8(const zcStyles* set)
{
    return set ? zToUTF8(Name(set->GetName())) : std::string("NULL");
}

// The entries that hold text (or CDATA) directly inside a node of the element type.
int EntriesHoldingText(zcDocument* doc, zcElement* elem)
{
    // Goes through the entries of each language section and looks at the children of the matching
    // nodes. Text deeper down, inside a child of another element type, does not count for this
    // type. Without a dictionary the result is 0.
    zcDictionary* dict = doc->GetDictionary();
    if (!dict)
        return 0;
    int count = 0;
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        if (!section)
            continue;
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* entry = section->GetEntry(i);
            std::vector<zcNode*> nodes;
            // The entry is itself a node of its element type, so it is put in here and the search
            // adds the matching nodes below it.
            if (entry->GetElement() == elem)
                nodes.push_back(entry);
            entry->FindDescendantsOfElementType(elem->GetID(), nodes);
            // One flag per entry: an entry with three matching nodes that hold text adds 1 to the
            // count, not 3. Once it is set, the child loops of the remaining nodes end at once.
            bool holds = false;
            for (zcNode* n : nodes)
                for (int c = 0; c < n->GetNumChildren() && !holds; ++c)
                    holds = n->GetChild(c)->IsClass(NODE_TEXTNODE) || n->GetChild(c)->IsClass(NODE_CDATA);
            count += holds ? 1 : 0;
        }
    }
    return count;
}

// A document without a driver, or with one that is not a network source, needs no document lock;
// TakeLock then reports success without taking anything.
bool NeedsDocLock(zcIO* io)
{
    return io && zIsNetworkIO(io);
}

// Takes the document lock of a multi-user source when it is not held; empty when held.
std::wstring TakeLock(zcIO* io, zsMergeLock& lock, const wchar_t* what)
{
    // The record is reset before any test, so a lock held since before this call keeps bTook false
    // and a later Release leaves it alone. Just the lock obtained by RequestDocLock below is
    // marked as taken.
    lock = zsMergeLock{io, false};
    if (!NeedsDocLock(io) || io->CheckDocLock())
        return std::wstring();
    if (!io->RequestDocLock())
        return zStrFormat(L"The dictionary is locked by another user or program, so %ls cannot run now; nothing was "
                          L"changed. Try again when the lock is free.",
                          what);
    lock.bTook = true;
    return std::wstring();
}

}  // namespace

// Gives back the lock that TakeLock obtained. True means nothing is left to release; false means
// the lock is still held and the call can be repeated later.
bool zsMergeLock::Release(const zcDocument* doc)
{
    if (!bTook || !pIO)
        return true;
    // While structure or user changes are still flagged on the document the lock is kept, so that
    // no other user can come in between the change and its saving. Passing null for `doc` leaves
    // this test out.
    if (doc && (doc->m_bDTDChanged || doc->m_bUsersChanged))
        return false;
    // bTook is cleared after a successful unlock and not before. A failed unlock can thus be tried
    // again, and a call after a successful one does nothing and returns true.
    if (!pIO->RequestDocUnlock())
        return false;
    bTook = false;
    return true;
}

// Writes one table row with a label, the current value and the other value. The colour tells the
// case: navy for a value found just in the other document, green for one found just in the
// current, red for two different values, black for equal or both empty. Indent 0 makes the label
// bold; indent 2 gives it a left padding of 2em.
void zCompareHelper(std::string& page, const std::wstring& label, const std::wstring& current,
                    const std::wstring& other, bool skipEqual, int indent)
{
    // Logged before the skip test, so equal values leave a log line even when they give no row.
    // StyleRows avoids this by comparing first.
    moLogN("CMP:");
    moLog(L"CompareHelper(%ls)", label.c_str());
    if (skipEqual && current == other)
        return;
    const char* colour = "black";
    if (current.empty())
        colour = other.empty() ? "black" : "navy";
    else if (other.empty())
        colour = "green";
    else if (current != other)
        colour = "red";
    const std::string labelStyle =
        indent == 0 ? std::string("font-weight:bold") : zStrFormat8("padding-left:%dem", indent);
    page += "<tr>";
    page += zStrFormat8("<td style=\"color:%s;border-top:1px dotted #808080;%s\">%s</td>", colour, labelStyle.c_str(),
                        PrepareValue(label, false).c_str());
    // The Lua code is shown in a <pre> block to keep its indentation. Its line ends have been
    // turned into <br> by PrepareValue, so they are not shown twice.
    const bool pre = label == L"LuaModifier";
    for (const std::wstring* value : {&current, &other}) {
        if (pre) {
            page += "<td valign=\"top\" width=\"40%\" style=\"max-width:40%;color:";
            page += colour;
            page += ";border-left:1px dotted #808080;border-top:1px dotted #808080\"><pre style=\"font-size:0.8em;"
                    "max-width:40%;white-space:pre-wrap\">";
            page += PrepareValue(*value, true);
            page += "</pre></td>";
        } else {
            page += "<td valign=\"top\" width=\"40%\" style=\"color:";
            page += colour;
            page += ";border-left:1px dotted #808080;border-top:1px dotted #808080\">";
            page += PrepareValue(*value, true);
            page += "</td>";
        }
    }
    page += "</tr>";
}

// Builds the page in three tables: the structure, the element styles, the attribute styles.
// Neither document is changed. An empty string comes back when a document or its structure is
// missing.
std::string zcMergeDTD::DoCompareDTD(zcDocument* current, zcDocument* other) const
{
    moLog("zcMergeDTD::DoCompareDTD");
    if (!current || !other || !current->GetDTD() || !other->GetDTD())
        return std::string();
    zcDTD* d1 = current->GetDTD();
    zcDTD* d2 = other->GetDTD();
    std::string page;
    zGenerateHTMLHeader(page, "Compare results", false, nullptr, nullptr, nullptr, nullptr, nullptr);

    // The structure: elements, text permission, attributes and their data types.
    page += "<table>";
    // Goes through the current document's elements and looks each up by name on the other side. An
    // element missing there gets one row, and its attributes are not listed.
    for (unsigned i = 0; i < d1->GetNumElements(); ++i) {
        zcElement* e1 = d1->GetElement(i);
        zcElement* e2 = d2->FindElementByName(e1->GetName());
        if (!e2) {
            zCompareHelper(page, L"elem", e1->GetName(), L"", false, 0);
            continue;
        }
        zCompareHelper(page, L"elem", e1->GetName(), e2->GetName(), false, 0);
        zCompareHelper(page, L"AllowsPCDATA", e1->AllowsPCDATA() ? L"Y" : L"n", e2->AllowsPCDATA() ? L"Y" : L"n", true,
                       1);
        for (unsigned a = 0; a < e1->GetNumAttributes(); ++a) {
            zcAttribute* a1 = e1->GetAttribute(a);
            zcAttribute* a2 = e2->FindAttributeByName(a1->GetName());
            if (a2) {
                zCompareHelper(page, L"attr", Pair(e1, a1), Pair(e2, a2), false, 1);
                zCompareHelper(page, L"type", zGetAttributeDataTypeName(a1->GetType()),
                               zGetAttributeDataTypeName(a2->GetType()), true, 2);
            } else {
                zCompareHelper(page, L"attr", Pair(e1, a1), L"", false, 1);
            }
        }
        // The loop above started from the current element's attributes; this one adds those that
        // exist just on the other side, with an empty current value, which colours them navy.
        for (unsigned b = 0; b < e2->GetNumAttributes(); ++b) {
            zcAttribute* b2 = e2->GetAttribute(b);
            if (!e1->FindAttributeByName(b2->GetName()))
                zCompareHelper(page, L"attr", L"", Pair(e2, b2), false, 1);
        }
    }
    // Second pass for the elements the current document lacks. Shared ones were written by the
    // first pass and are left out here.
    for (unsigned i = 0; i < d2->GetNumElements(); ++i) {
        zcElement* e2 = d2->GetElement(i);
        if (!d1->FindElementByName(e2->GetName()))
            zCompareHelper(page, L"elem", L"", e2->GetName(), false, 0);
    }
    page += "</table><hr>";

    // The comparison pairs style sets by position, up to the smaller number: 3 sets against 2 give
    // two pairs. The names of a pair may therefore differ, which is why the headings show both.
    // The merge, in contrast, pairs sets by name.
    const unsigned sets = std::min(current->GetNumStyleSets(), other->GetNumStyleSets());
    const char* elemHeading = "<td colspan=3 style=\"color:#808080;border-top:1px dotted #808080;\">%s : %s</td>";
    const char* attrHeading = "<td colspan=3 style=\"color:#808080;border-top:1px dotted #808080;\">[%s : %s]</td>";

    page += "<p>Element Styles</p><table>";
    for (unsigned i = 0; i < d1->GetNumElements(); ++i) {
        zcElement* e1 = d1->GetElement(i);
        zcElement* e2 = d2->FindElementByName(e1->GetName());
        if (!e2)
            continue;
        zCompareHelper(page, L"elem", e1->GetName(), e2->GetName(), false, 0);
        for (unsigned j = 0; j < sets; ++j) {
            zcStyles* s1 = current->GetStyleSet(j);
            zcStyles* s2 = other->GetStyleSet(j);
            // The heading is written for each pair of sets, also when no property differs; the
            // rows below it are then simply absent.
            Heading(page, elemHeading, Escaped8(s1->GetName()), Escaped8(s2->GetName()));
            StylePair(page, s1->FindElementStyle(e1), s2->FindElementStyle(e2));
        }
    }
    page += "</table><hr>";

    page += "<p>Attribute Styles</p><table>";
    for (unsigned i = 0; i < d1->GetNumElements(); ++i) {
        zcElement* e1 = d1->GetElement(i);
        zcElement* e2 = d2->FindElementByName(e1->GetName());
        if (!e2)
            continue;
        for (unsigned a = 0; a < e1->GetNumAttributes(); ++a) {
            zcAttribute* a1 = e1->GetAttribute(a);
            zcAttribute* a2 = e2->FindAttributeByName(a1->GetName());
            if (!a2)
                continue;
            zCompareHelper(page, L"attr", Pair(e1, a1), Pair(e2, a2), false, 0);
            for (unsigned j = 0; j < sets; ++j) {
                zcStyles* s1 = current->GetStyleSet(j);
                zcStyles* s2 = other->GetStyleSet(j);
                const zcStyle* as1 = s1->FindAttributeStyle(e1, a1);
                const zcStyle* as2 = s2->FindAttributeStyle(e2, a2);
                // Unlike the element table, a pair of sets in which neither side has a style for
                // the attribute gets no heading.
                if (!as1 && !as2)
                    continue;
                Heading(page, attrHeading, Escaped8(s1->GetName()), Escaped8(s2->GetName()));
                StylePair(page, as1, as2);
            }
        }
    }
    page += "</table></body></html>";
    return page;
}

namespace {

// One structure merge: the steps in order, with the counts and lists of the summary.
class CMergeRun
{
public:
    // Takes both structures without testing them, so the caller must have made sure that the
    // documents and their DTDs exist. Counts are added to `summary`, which has to be empty at the
    // start and to outlive the run.
    CMergeRun(zcDocument* current, zcDocument* other, zsMergeDTDSummary& summary)
        : m_pDoc(current), m_pOther(other), m_pDTD(current->GetDTD()), m_pDTD2(other->GetDTD()), m_Sum(summary)
    {}

    // The order of the steps matters. The ID counters come first, as new types and list items draw
    // on them. Style sets precede elements, whose styles go into each set. Lists precede
    // attributes, which are linked to their list by name. Child relations wait until the element
    // types exist, as a relation may name one that stands later in the list. The alignment comes
    // last, when the first set is complete. A stop in MergeElements leaves out the steps after it.
    bool Run()
    {
        m_pDTD->CalculateNextTypeID();
        m_pDTD->CalculateNextListID();
        MapStyleSets();
        MergeLists();
        MergeEntities();
        if (!MergeElements())
            return false;
        MergeChildrenAndOrders();
        AlignOrders();
        AlignStyles();
        return true;
    }

private:
    // The other document's set paired with the current set `s1`, or null when the other document
    // has no set of that name. Callers must expect null.
    zcStyles* Counterpart(zcStyles* s1) const
    {
        auto it = m_Map.find(s1);
        return it == m_Map.end() ? nullptr : it->second;
    }

    // Pairs the style sets by exact name and creates the missing ones empty; later steps fill
    // them. A set that exists just in the current document gets no pair and takes nothing from the
    // other document.
    void MapStyleSets()
    {
        for (unsigned i = 0; i < m_pOther->GetNumStyleSets(); ++i) {
            zcStyles* s2 = m_pOther->GetStyleSet(i);
            const std::wstring name = Name(s2->GetName());
            zcStyles* s1 = nullptr;
            for (unsigned k = 0; k < m_pDoc->GetNumStyleSets() && !s1; ++k)
                if (Name(m_pDoc->GetStyleSet(k)->GetName()) == name)
                    s1 = m_pDoc->GetStyleSet(k);
            if (!s1) {
                s1 = new zcStyles(s2->GetName());
                m_pDoc->AddStyleSet(s1);
                m_setNewSets.insert(s1);
                ++m_Sum.nStyleSetsAdded;
                m_Sum.bChanged = true;
                moLog(L"Style set added: %ls", name.c_str());
            }
            // When the other document has two sets of the same name, both lead to the same current
            // set and the later one replaces the earlier as its counterpart.
            m_Map[s1] = s2;
        }
    }

    // Adds missing lists, and missing items to lists that exist. Items found just in the current
    // document stay, so a merged list is the union of both by item text.
    void MergeLists()
    {
        zcDebugInfo trace("DTDMergeLists");
        for (unsigned i = 0; i < m_pDTD2->GetNumLists(); ++i) {
            zcAttrList* l2 = m_pDTD2->GetAttrList(i);
            zcAttrList* l1 = m_pDTD->FindListByName(l2->GetName());
            if (!l1) {
                l1 = new zcAttrList(l2->GetName());
                // Lists and their items draw IDs from the same counter of the current structure.
                // The other document's IDs are not carried over, since they may be in use here for
                // something else.
                l1->SetID(m_pDTD->AssignListID());
                m_pDTD->AddAttrList(l1);
                ++m_Sum.nListsAdded;
                m_Sum.bChanged = true;
            }
            for (unsigned k = 0; k < l2->GetNumItems(); ++k) {
                const wchar_t* text = l2->GetItemText(k);
                // A result of 0 means that no item has this text. An item that is found keeps its
                // ID, so values already stored with it stay valid.
                if (l1->FindByText(text) != 0)
                    continue;
                l1->AddListItem(int(m_pDTD->AssignListID()), text, true);
                ++m_Sum.nListItemsAdded;
                m_Sum.bChanged = true;
            }
        }
    }

    // Adds entities the current structure lacks. For an existing one the current value wins; a
    // different value on the other side is noted as "name: current / other" for the summary and
    // does not count as a change.
    void MergeEntities()
    {
        zcDebugInfo trace("DTDMergeEntities");
        for (unsigned i = 0; i < m_pDTD2->GetNumEntities(); ++i) {
            const zcEntity* e2 = m_pDTD2->GetEntity(i);
            const zcEntity* e1 = m_pDTD->GetEntityByName(e2->GetEntity());
            if (e1) {
                if (std::wstring(e1->GetValue()) != e2->GetValue())
                    m_Sum.asEntitiesKept.push_back(
                        zStrFormat(L"%ls: %ls / %ls", e2->GetEntity(), e1->GetValue(), e2->GetValue()));
                continue;
            }
            // An entity that AddEntity turns down is neither counted nor marked as a change, and
            // the merge goes on with the next one.
            if (m_pDTD->AddEntity(e2->GetEntity(), e2->GetValue())) {
                moLog(L"ADDING ENTITY: (%ls : %ls)", e2->GetEntity(), e2->GetValue());
                ++m_Sum.nEntitiesAdded;
                m_Sum.bChanged = true;
            }
        }
    }

    // Brings over element types with their text permission, attributes and styles. Returns false
    // as soon as a type cannot be made, with the reason in sStopped; what was added up to there
    // stays. Element types found just in the current document are not touched.
    bool MergeElements()
    {
        for (unsigned i = 0; i < m_pDTD2->GetNumElements(); ++i) {
            zcElement* p = m_pDTD2->GetElement(i);
            if (zIsSpecialElement(p->GetID()))
                continue;
            zcDebugInfo trace("DTDMergeSyncElem");
            zcElement* p1 = m_pDTD->FindElementByName(p->GetName());
            if (!p1) {
                moLog(L"INFO:ADD_ELEM:%ls", p->GetName());
                // The new type gets the next free type ID of the current structure. Name, class
                // and flags come from the other document, its ID does not.
                p1 = AddElement(m_pDoc, p->GetName(), p->GetClass(), int(m_pDTD->GetNextTypeID()), int(p->GetFlags()),
                                false, nullptr);
                if (!p1) {
                    m_Sum.sStopped = zStrFormat(L"The element type \"%ls\" could not be added to the structure; the "
                                                L"merge stopped there.",
                                                p->GetName());
                    return false;
                }
                // Remembered because a type made in this run has no nodes and no styles yet, which
                // lets later steps leave out the search for them.
                m_setNewElems.insert(p1);
                ++m_Sum.nElementsAdded;
                m_Sum.bChanged = true;
            }
            // The permission follows the other document in both directions. Changing from allowed
            // to not allowed also takes the text item out of the output orders, which would
            // otherwise list something the element may no longer hold.
            if (p1->AllowsPCDATA() != p->AllowsPCDATA()) {
                p1->SetAllowPCDATA(p->AllowsPCDATA());
                m_Sum.bChanged = true;
                if (!p1->AllowsPCDATA()) {
                    for (unsigned k = 0; k < m_pDoc->GetNumOrders(); ++k)
                        if (zcOrder* order = m_pDoc->GetOrderByIndex(k))
                            order->RemoveElementOrderPCDATA(p1);
                    // Text already in the entries is not removed here. The number of entries
                    // holding it goes into the summary, so the user learns what now disagrees with
                    // the structure.
                    m_Sum.aTextNoLongerAllowed.emplace_back(p1->GetName(), EntriesHoldingText(m_pDoc, p1));
                }
            }
            for (unsigned a = 0; a < p->GetNumAttributes(); ++a)
                if (!MergeAttribute(p, p1, p->GetAttribute(a)))
                    return false;
            MergeElementStyles(p, p1);
        }
        return true;
    }

    // Makes sure the attribute exists on `p1` and that each current style set has a style for it.
    // An attribute already there keeps its data type, default and list; just its styles are taken
    // over. False means the attribute could not be added and the merge must stop.
    bool MergeAttribute(zcElement* p, zcElement* p1, zcAttribute* a)
    {
        zcDebugInfo trace("DTDMergeSyncAttr");
        zcAttribute* a1 = p1->FindAttributeByName(a->GetName());
        if (!a1) {
            moLog(L"INFO:ADD_ATTR:%ls:%ls", p->GetName(), a->GetName());
            const std::wstring def = a->GetDefault();
            a1 = AddElementAttribute(m_pDoc, p1, a->GetName(), a->GetType(), a->GetDefaultType(), def.c_str(),
                                     int(m_pDTD->GetNextTypeID()), int(a->GetFlags()), true, false);
            if (!a1) {
                m_Sum.sStopped = zStrFormat(L"The attribute type \"%ls/%ls\" could not be added to the structure; "
                                            L"the merge stopped there.",
                                            p->GetName(), a->GetName());
                return false;
            }
            // Looked up again below, to leave out the style search, and in MergeOrderItems, where
            // a new attribute takes the other document's visibility.
            m_setNewAttrs.insert(a1);
            // The nodes of a type that was there already get a value slot for it, as a new node has.
            if (!m_setNewElems.count(p1))
                GiveNodesTheAttribute(p1, a1);
            ++m_Sum.nAttributesAdded;
            m_Sum.bChanged = true;
            // The attribute must point to a list of its own structure, so the list is looked up by
            // name and `l2` itself is not used. MergeLists has run by now; if the name still leads
            // nowhere, the attribute stays without a list and is reported.
            if (zcAttrList* l2 = a->GetList()) {
                if (zcAttrList* l1 = m_pDTD->FindListByName(l2->GetName())) {
                    moLog(L"INFO:SETTING_ATTR_LIST:%ls:%ls", a1->GetName(), l1->GetName());
                    a1->SetList(l1);
                } else {
                    m_Sum.asAttributesWithoutList.push_back(
                        zStrFormat(L"%ls/%ls: %ls", p1->GetName(), a1->GetName(), l2->GetName()));
                }
            }
        }
        for (unsigned k = 0; k < m_pDoc->GetNumStyleSets(); ++k) {
            zcStyles* s1 = m_pDoc->GetStyleSet(k);
            zcStyles* s2 = Counterpart(s1);
            moLog("STYLESET_ATTR[k=%u/%u]: [%s <- %s]", k, m_pDoc->GetNumStyleSets(), SetName8(s1).c_str(),
                  SetName8(s2).c_str());
            // A type this merge made has no style yet: no search for one.
            const bool fresh = m_setNewElems.count(p1) || m_setNewAttrs.count(a1);
            zcStyleAttribute* mine = fresh ? nullptr : s1->FindAttributeStyle(p1, a1);
            zcStyleAttribute* theirs = s2 ? s2->FindAttributeStyle(p, a) : nullptr;
            if (mine) {
                moLog(L"Updating existing attr style: [%ls::%ls]", p1->GetName(), a1->GetName());
                if (theirs) {
                    moLog(L"Copying attr style [%ls::%ls]", p->GetName(), a->GetName());
                    // The comparison has to stand before the assignment. Afterwards both styles
                    // would be equal and no change would be counted.
                    CountTaken(mine->SameValues(*theirs) && mine->aAutoNumber == theirs->aAutoNumber);
                    *mine = *theirs;
                    mine->pElement = p1;  // the set's lookup is keyed by these
                    mine->pAttribute = a1;
                    ++m_Sum.nStylesCopied;
                }
                continue;
            }
            moLog(L"Adding new attr style [%ls::%ls]", p1->GetName(), a1->GetName());
            // A style is made even when the other document offers none, so the attribute has an
            // entry in each current set. If one is copied, the element and attribute pointers are
            // set back to the current document's types before the style is added, since the copy
            // brings those of the other document.
            auto* style = new zcStyleAttribute(p1, a1);
            if (theirs) {
                *style = *theirs;
                style->pElement = p1;
                style->pAttribute = a1;
                ++m_Sum.nStylesCopied;
            }
            fresh ? s1->AddNewStyle(style) : s1->AddStyle(style);
            ++m_Sum.nStylesAdded;
            m_Sum.bChanged = true;
        }
        return true;
    }

    // A style taken over that differed is a change of the document like any other.
    void CountTaken(bool same)
    {
        // nStylesCopied counts the styles taken over, nStylesChanged those that really differed.
        // With 40 taken over and 3 different the summary says 40 and 3; with none different,
        // copying alone does not mark the document as changed.
        if (same)
            return;
        ++m_Sum.nStylesChanged;
        m_Sum.bChanged = true;
    }

    // Needed for existing element types, whose nodes were created before the attribute. Without a
    // dictionary there are no nodes to adapt.
    void GiveNodesTheAttribute(zcElement* elem, zcAttribute* attr)
    {
        zcDictionary* dict = m_pDoc->GetDictionary();
        if (!dict)
            return;
        std::vector<zcNode*> nodes;
        // The dictionary is a node with an element type too. It is put in by hand, and the search
        // adds the matching nodes below it.
        if (dict->GetElement() == elem)
            nodes.push_back(dict);
        dict->FindDescendantsOfElementType(elem->GetID(), nodes);
        for (zcNode* n : nodes)
            n->AttributeAdded(attr);
    }

    // Does for element styles what MergeAttribute does for attribute styles: an existing style
    // takes the other document's values, a missing one is created in each set. A set without a
    // counterpart keeps its existing style and gets a plain new one where it has none.
    void MergeElementStyles(zcElement* p, zcElement* p1)
    {
        zcDebugInfo trace("DTDMergeSyncStylesElem");
        for (unsigned k = 0; k < m_pDoc->GetNumStyleSets(); ++k) {
            zcStyles* s1 = m_pDoc->GetStyleSet(k);
            zcStyles* s2 = Counterpart(s1);
            const bool fresh = m_setNewElems.count(p1) > 0;
            zcStyleElement* mine = fresh ? nullptr : s1->FindElementStyle(p1);
            zcStyleElement* theirs = s2 ? s2->FindElementStyle(p) : nullptr;
            if (mine) {
                moLog(L"(Updating existing elemstyle: %ls)", p1->GetName());
                if (theirs) {
                    moLog("Copying elem style [%s] [%s <- %s]", zToUTF8(p->GetName()).c_str(), SetName8(s1).c_str(),
                          SetName8(s2).c_str());
                    CountTaken(mine->SameValues(*theirs));
                    *mine = *theirs;
                    // The assignment also copied the pointer to the other document's element. It
                    // must lead back to the current one, or the set could not find the style under
                    // its own element.
                    mine->pElement = p1;
                    ++m_Sum.nStylesCopied;
                }
                continue;
            }
            moLog(L"(Adding new elemstyle: %ls)", p1->GetName());
            auto* style = new zcStyleElement(p1);
            if (theirs) {
                *style = *theirs;
                style->pElement = p1;
                ++m_Sum.nStylesCopied;
            }
            fresh ? s1->AddNewStyle(style) : s1->AddStyle(style);
            ++m_Sum.nStylesAdded;
            m_Sum.bChanged = true;
        }
    }

    // A second walk over the other document's elements, after MergeElements has made the types. It
    // adds missing child relations, then missing output-order items for each pair of style sets. A
    // relation that exists keeps its constraint and flags, even where the other document has
    // different ones.
    void MergeChildrenAndOrders()
    {
        zcDebugInfo trace("DTDMergeSyncChildRelations");
        for (unsigned i = 0; i < m_pDTD2->GetNumElements(); ++i) {
            zcElement* p = m_pDTD2->GetElement(i);
            if (zIsSpecialElement(p->GetID()))
                continue;
            zcElement* p1 = m_pDTD->FindElementByName(p->GetName());
            if (!p1) {
                moLog(L"pElem1 NULL %ls", p->GetName());
                continue;
            }
            for (unsigned c = 0; c < p->GetNumChildren(); ++c) {
                const zcChildRelation rel = p->GetChild(c);
                // Relations point to elements of the other structure, so the child is translated
                // by name. One without an element, or whose name is not known here, is logged and
                // passed over.
                zcElement* c1 = rel.pElement ? m_pDTD->FindElementByName(rel.pElement->GetName()) : nullptr;
                if (!c1) {
                    moLog(L"pElemChild1 NULL %ls", rel.pElement ? rel.pElement->GetName() : L"");
                    continue;
                }
                // A relation the element already has is not added a second time.
                if (p1->GetChildIndexByID(c1->GetID()) >= 0)
                    continue;
                p1->AddChildElement(c1, rel.eConstraint, rel.nFlags);
                ++m_Sum.nChildrenAdded;
                m_Sum.bChanged = true;
            }
            for (unsigned k = 0; k < m_pDoc->GetNumStyleSets(); ++k) {
                zcStyles* s1 = m_pDoc->GetStyleSet(k);
                zcStyles* s2 = Counterpart(s1);
                // Nothing can be taken over for a set the other document lacks, or when one of the
                // two sets has no output order.
                if (!s2 || !s1->GetOrder() || !s2->GetOrder())
                    continue;
                zcElementOrderItems* items2 = s2->GetOrder()->GetOrderElement(p);
                if (!items2)
                    continue;
                // An element type new to this order gets its list here, so its items are not lost.
                zcElementOrderItems* items1 = s1->GetOrder()->GetOrderElement(p1);
                if (!items1) {
                    items1 = s1->GetOrder()->EnsureOrderElement(p1);
                    m_Sum.bChanged = true;
                }
                MergeOrderItems(s1->GetOrder(), items1, *items2, p1);
            }
        }
    }

    // Adds the items of `items2` that `items1` lacks, translated by name to the current types.
    // Nothing is removed from the current list. `items1` must be the list `order` keeps for `p1`,
    // because the test reads the one and the adding goes through the other.
    void MergeOrderItems(zcOrder* order, zcElementOrderItems* items1, const zcElementOrderItems& items2, zcElement* p1)
    {
        for (unsigned n = 0; n < items2.GetNumOrderItems(); ++n) {
            zcOrderItem* item = items2.GetOrderItem(n);
            const bool visible = item->IsVisible();
            if (item->GetType() == ORDER_ELEMENT) {
                zcElement* c2 = static_cast<zcOrderElement*>(item)->GetElement();
                zcElement* c1 = c2 ? m_pDTD->FindElementByName(c2->GetName()) : nullptr;
                if (!c1) {
                    moLog("pElemChild1!=NULL");
                    continue;
                }
                if (items1->FindIndexElement(c1->GetID()) < 0) {
                    order->AddElementOrderChild(p1, c1, visible);
                    ++m_Sum.nOrderItemsAdded;
                    m_Sum.bChanged = true;
                }
            } else if (item->GetType() == ORDER_ATTRIBUTE) {
                zcAttribute* a2 = static_cast<zcOrderAttribute*>(item)->GetAttribute();
                zcAttribute* a1 = a2 ? p1->FindAttributeByName(a2->GetName()) : nullptr;
                if (!a1) {
                    moLog("pAttr1!=NULL");
                    continue;
                }
                // A negative index means the attribute is not listed yet. If it is listed and was
                // there before the merge, its visibility stays as the user of this document has
                // set it.
                const int at = items1->FindIndexAttribute(a1->GetID());
                if (at < 0) {
                    order->AddElementOrderAttribute(p1, a1, visible);
                    ++m_Sum.nOrderItemsAdded;
                    m_Sum.bChanged = true;
                } else if (m_setNewAttrs.count(a1)) {
                    // An attribute type this merge added shows as the other document shows it.
                    items1->GetElementItem(at)->SetVisible(visible);
                }
            } else if (item->GetType() == ORDER_PCDATA && p1->AllowsPCDATA()) {
                if (items1->FindIndexPCDATA() < 0) {
                    order->AddElementOrderPCDATA(p1, visible);
                    ++m_Sum.nOrderItemsAdded;
                    m_Sum.bChanged = true;
                }
            }
        }
    }

    // Tells whether `list` has an item for the same thing: the same element or attribute by ID, or
    // the text item. Comparing IDs works here because both lists belong to the current document;
    // across documents the match must go by name.
    static bool Holds(const zcElementOrderItems& list, const zcOrderItem* item)
    {
        switch (item->GetType()) {
        case ORDER_ELEMENT: {
            const zcElement* e = static_cast<const zcOrderElement*>(item)->GetElement();
            return e && list.FindIndexElement(e->GetID()) >= 0;
        }
        case ORDER_ATTRIBUTE: {
            const zcAttribute* a = static_cast<const zcOrderAttribute*>(item)->GetAttribute();
            return a && list.FindIndexAttribute(a->GetID()) >= 0;
        }
        default:
            return list.FindIndexPCDATA() >= 0;
        }
    }

    // Takes the first output order as the model: items it has for an element and another order
    // lacks are added there. Nothing flows back into the first one, and items found just in the
    // others stay.
    void AlignOrders()
    {
        zcOrder* o0 = m_pDoc->GetOrderByIndex(0);
        if (!o0)
            return;
        for (unsigned i = 0; i < m_pDTD->GetNumElements(); ++i) {
            zcElement* e = m_pDTD->GetElement(i);
            if (zIsSpecialElement(e->GetID()))
                continue;
            zcElementOrderItems* items0 = o0->GetOrderElement(e);
            if (!items0)
                continue;
            for (unsigned k = 1; k < m_pDoc->GetNumOrders(); ++k) {
                zcOrder* o = m_pDoc->GetOrderByIndex(k);
                // Order k is taken to belong to style set k, as the lookup in m_setNewSets below
                // relies on it. An order that is the first one again is left out, so a list is not
                // compared with itself.
                if (!o || o == o0)
                    continue;
                zcElementOrderItems* items = o->GetOrderElement(e);
                // A set this merge created takes the lists it lacks from the first set.
                if (!items && m_setNewSets.count(m_pDoc->GetStyleSet(k)))
                    items = o->EnsureOrderElement(e);
                if (!items)
                    continue;
                for (unsigned n = 0; n < items0->GetNumOrderItems(); ++n) {
                    const zcOrderItem* item = items0->GetOrderItem(n);
                    if (Holds(*items, item))
                        continue;
                    // The other list gets a copy, so a later change of visibility in one order
                    // does not show in the other.
                    items->AddOrderItem(item->Clone());
                    ++m_Sum.nOrderItemsAdded;
                    m_Sum.bChanged = true;
                }
            }
        }
    }

    // Fills the sets after the first with the styles the first has and they lack. Sets without a
    // counterpart in the other document are left as they are. Existing styles are not overwritten,
    // even if their values differ from the first set's.
    void AlignStyles()
    {
        zcStyles* s0 = m_pDoc->GetStyleSet(0);
        if (!s0)
            return;
        for (unsigned k = 1; k < m_pDoc->GetNumStyleSets(); ++k) {
            zcStyles* sj = m_pDoc->GetStyleSet(k);
            if (!Counterpart(sj))
                continue;
            for (unsigned n = 0; n < s0->GetNumStyles(); ++n) {
                const zcStyle* style = s0->GetStyle(n);
                if (style->GetType() == STYLE_ELEMENT) {
                    const auto* es = static_cast<const zcStyleElement*>(style);
                    if (sj->FindElementStyle(es->pElement))
                        continue;
                    // The copy can keep its element pointer, since both sets belong to the current
                    // document. That differs from MergeElementStyles, where the pointer has to be
                    // replaced.
                    sj->AddStyle(new zcStyleElement(*es));
                } else {
                    const auto* as = static_cast<const zcStyleAttribute*>(style);
                    if (sj->FindAttributeStyle(as->pElement, as->pAttribute))
                        continue;
                    sj->AddStyle(new zcStyleAttribute(*as));
                }
                ++m_Sum.nStylesAdded;
                m_Sum.bChanged = true;
            }
        }
    }

    zcDocument* m_pDoc;
    zcDocument* m_pOther;
    zcDTD* m_pDTD;
    zcDTD* m_pDTD2;
    zsMergeDTDSummary& m_Sum;
    // Current set to the other document's set of the same name; filled by MapStyleSets and read
    // through Counterpart.
    std::map<zcStyles*, zcStyles*> m_Map;
    std::set<zcStyles*> m_setNewSets;
    std::set<zcElement*> m_setNewElems;
    std::set<zcAttribute*> m_setNewAttrs;
};

}  // namespace

// Merges the structure of `other` into `current`. False means either that the call was not
// possible (something missing, or both the same document), with an empty summary, or that the
// merge stopped, with the reason in summary.sStopped.
bool zcMergeDTD::DoMergeDTD(zcDocument* current, zcDocument* other, zsMergeDTDSummary& summary) const
{
    moLog("zcMergeDTD::DoMergeDTD");
    summary = zsMergeDTDSummary{};
    if (!current || !other || !current->GetDTD() || !other->GetDTD() || current == other)
        return false;
    // Declared outside the block so that the write lock ends with the block and the announcements
    // below run without it.
    bool complete;
    {
        zcDocumentWriteLock lock(current);
        complete = CMergeRun(current, other, summary).Run();
    }
    // What was added, also by a merge that stopped, is saved and shown.
    if (summary.bChanged) {
        zDTDStructureHasChanged(current, true);
        zStyleSetsChanged(current, true, summary.nStyleSetsAdded > 0);
    }
    return complete;
}

// Builds the text shown after a merge. The line with the counts is always there; the lists of kept
// entities, attributes without their list and elements that lost their text permission appear when
// they hold something.
std::wstring zMergeDTDSummaryText(const zsMergeDTDSummary& s)
{
    std::wstring out;
    if (!s.sStopped.empty())
        out += s.sStopped + L"\nWhat was added before the stop has been kept.\n\n";
    if (!s.bChanged)
        out += L"The structure definitions already agree: nothing was changed.\n";
    out += zStrFormat(L"Added: lists %d, list items %d, entities %d, element types %d, attribute types %d, "
                      L"style sets %d, styles %d, permitted children %d, output-order items %d.\n"
                      L"Styles taken from the other dictionary: %d, of which changed here: %d.\n",
                      s.nListsAdded, s.nListItemsAdded, s.nEntitiesAdded, s.nElementsAdded, s.nAttributesAdded,
                      s.nStyleSetsAdded, s.nStylesAdded, s.nChildrenAdded, s.nOrderItemsAdded, s.nStylesCopied,
                      s.nStylesChanged);
    if (!s.asEntitiesKept.empty()) {
        out += L"\nEntities whose value differs (the current value was kept; current / other):\n";
        for (const auto& line : s.asEntitiesKept)
            out += L"  " + line + L"\n";
    }
    if (!s.asAttributesWithoutList.empty()) {
        out += L"\nAttribute types added without their list (the list is missing):\n";
        for (const auto& line : s.asAttributesWithoutList)
            out += L"  " + line + L"\n";
    }
    if (!s.aTextNoLongerAllowed.empty()) {
        out += L"\nElement types that no longer allow text (entries holding text in them):\n";
        for (const auto& [name, count] : s.aTextNoLongerAllowed)
            out += zStrFormat(L"  %ls: %d\n", name.c_str(), count);
    }
    return out;
}

// Tells why the structure merge may not start; an empty result means it may. In that case `lock`
// may hold a document lock taken here, which the caller has to release after the merge. The rights
// are tested before the lock is requested, so a user without them does not block others.
std::wstring zMergeDTDRefusal(zcDocument* current, zcDocument* other, zcIO* io, zsMergeLock& lock)
{
    lock = zsMergeLock{io, false};
    if (!current || !other)
        return L"Need two documents";
    if (!zUserHasPrivilege(100, current))
        return L"Sorry, you do not have DTD edit privileges";
    std::wstring refusal = TakeLock(io, lock, L"the structure merge");
    if (!refusal.empty())
        return refusal;
    zsStructureEditState state;
    state.nUnsavedDeletions = current->GetNumDeleted();
    state.bHasDriver = io != nullptr;
    // Without a driver there is no lock to hold, so the state counts as locked and the check does
    // not refuse for that reason.
    state.bDriverHoldsLock = io ? io->CheckDocLock() : true;
    // The state is judged twice. Loading all entries is requested when nothing else stands against
    // the edit; its result then goes into the state, and the second judgement below decides.
    if (zStructureEditRefusal(state) == zeStructureEditRefusal::None)
        state.nFullLoadResult = zRequestLoadAll(nullptr, true, nullptr, nullptr);
    refusal = zStructureEditRefusalText(zStructureEditRefusal(state));
    // Null is passed because the merge has changed nothing yet, so there is nothing of its own to
    // wait for. A lock that was held before the call stays held, as bTook is false then.
    if (!refusal.empty())
        lock.Release(nullptr);
    return refusal;
}

// Tells why the accounts may not be merged; empty when they may. The lock is requested last, so
// the refusals before it leave nothing to release.
std::wstring zMergeUsersRefusal(zcDocument* current, zcDocument* other, zcIO* io, zsMergeLock& lock)
{
    lock = zsMergeLock{io, false};
    if (!current || !other)
        return L"Need two documents";
    if (!current->GetUserManager() || !other->GetUserManager() || other->GetUserManager()->GetNumUsers() == 0)
        return L"The other dictionary has no user accounts: nothing to merge.";
    if (!zMayManageUsers(current))
        return L"Sorry, you do not have the privilege to manage user accounts, so the accounts cannot be merged.";
    return TakeLock(io, lock, L"the user merge");
}

// Works out, without changing anything, which accounts zMergeUsers would add or update, for the
// question put to the user. Both functions use the same tests, and a change to one has to be made
// in the other, or the question would promise something else than what happens.
zsUserMergePlan zPlanUserMerge(const zcDocument* current, const zcDocument* other)
{
    zsUserMergePlan plan;
    if (!current || !other || !current->GetUserManager() || !other->GetUserManager())
        return plan;
    const zcUserManager* mine = current->GetUserManager();
    const zcUserManager* theirs = other->GetUserManager();
    for (unsigned i = 0; i < theirs->GetNumUsers(); ++i) {
        const zcUser* u = theirs->GetUser(i);
        // Accounts without a name cannot be matched, and those deleted in the other document are
        // not offered.
        if (u->GetName().empty() || u->IsDeleted())
            continue;
        if (zcUser* u1 = mine->FindUserByName(u->GetName())) {
            if (u1->GetFullname() != u->GetFullname() || u1->GetDescription() != u->GetDescription() ||
                u1->GetPassword() != u->GetPassword())
                plan.asUpdated.push_back(u->GetName());
        } else {
            plan.asAdded.push_back(u->GetName());
        }
    }
    return plan;
}

// Builds the question from the plan, leaving out a list that is empty. For an empty plan the bare
// question is still returned, so a caller that does not want to ask then must test the plan first.
std::wstring zUserMergeQuestion(const zsUserMergePlan& plan)
{
    std::wstring text = L"Merge the user accounts of the other dictionary into this one?\n";
    if (!plan.asAdded.empty()) {
        text += L"\nAccounts to add (without privileges; grant them in the user accounts window):\n";
        for (const auto& n : plan.asAdded)
            text += L"  " + n + L"\n";
    }
    if (!plan.asUpdated.empty()) {
        text += L"\nAccounts whose full name, description and password will be the other dictionary's:\n";
        for (const auto& n : plan.asUpdated)
            text += L"  " + n + L"\n";
    }
    return text;
}

// Carries the accounts over and returns how many were added or updated; accounts that already
// agree do not count. Accounts found just in the current document stay. 0 is also the result when
// a document or user manager is missing or both documents are the same.
int zMergeUsers(zcDocument* current, zcDocument* other)
{
    moLog("Merge users");
    if (!current || !other || current == other || !current->GetUserManager() || !other->GetUserManager())
        return 0;
    zcDebugInfo trace("MergeUsers");
    zcUserManager* mine = current->GetUserManager();
    const zcUserManager* theirs = other->GetUserManager();
    int changed = 0;
    std::vector<zcUser*> added;
    {
        zcDocumentWriteLock lock(current);
        for (unsigned i = 0; i < theirs->GetNumUsers(); ++i) {
            const zcUser* u = theirs->GetUser(i);
            // An account the other file has deleted is not brought back to life here.
            if (u->GetName().empty() || u->IsDeleted())
                continue;
            if (zcUser* u1 = mine->FindUserByName(u->GetName())) {
                if (u1->GetFullname() == u->GetFullname() && u1->GetDescription() == u->GetDescription() &&
                    u1->GetPassword() == u->GetPassword())
                    continue;
                u1->SetFullname(u->GetFullname());
                u1->SetDescription(u->GetDescription());
                // The other account's stored password value is handed over as already hashed, so
                // the plain password is not needed and the user signs in with the one from the
                // other dictionary.
                u1->SetPasswordHashed(u->GetPassword());
                moLog(L"Updating user: %ls (full name, description and password from the other dictionary)",
                      u->GetName().c_str());
                ++changed;
                continue;
            }
            // The other document's ID is kept when it is free here. 0 does not count as an ID. If
            // 7 is taken and GetNextUserID gives 12, which is taken too, the loop ends at 13. At
            // the top of the range the unsigned value wraps to 0, which the loop passes over.
            uint32_t id = u->GetID();
            if (id == 0 || mine->FindUserByID(id)) {
                id = mine->GetNextUserID();
                while (id == 0 || mine->FindUserByID(id))
                    ++id;
            }
            if (zcUser* u1 =
                    mine->AddUserLoad(id, u->GetName(), u->GetPassword(), u->GetFullname(), u->GetDescription())) {
                added.push_back(u1);
                moLog(L"Adding user: %ls (ID %u)", u->GetName().c_str(), unsigned(id));
                ++changed;
            }
        }
    }
    // Marks the document once for the whole run, and not at all when the accounts already agreed.
    // The flag also makes zsMergeLock::Release keep the document lock until it is cleared.
    if (changed > 0) {
        current->m_bUsersChanged = true;
        current->SetDirty();
    }
    // The events wait until the write lock is gone and the document is marked, so handlers see the
    // finished state. Updated accounts trigger none here.
    for (zcUser* u1 : added)
        Evt_UserAdded.Trigger(u1, current);
    return changed;
}
