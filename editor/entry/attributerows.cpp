/*
 * Turns a selected node into two flat lists, panel rows and list columns. zPlanAttributeRows sets
 * up one CPlanner per call and lets AddNode walk the tree depth first; headings, attribute rows,
 * XML rows and creation boxes are appended to the shared m_Plan in display order. Joining works on
 * rows already appended, by setting flags on them, so the append order decides which rows can
 * share a line. A limit met before a child ends the plan and unwinds the recursion.
 * zCountAttributeControls repeats the tests of AddAttribute, and the two must stay in step.
 */
#include "editor/entry/attributerows.h"

#include <algorithm>
#include <map>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"
#include "quendle/text/strings.h"

namespace
{
// Bit that hides an attribute in the default case of Shown, unless m_bShowHiddenAttributes is on.
constexpr unsigned kFlagHiddenFromF1 = 4;

// Shown at all (before the view right is asked)?
bool Shown(const zcAttribute* attr, const zcF1Config& config)
{
    // The kind of default decides first. The five automatic kinds stay hidden even with
    // m_bShowHiddenAttributes on, because that switch is read only in the default case; fixed
    // attributes answer to switches of their own.
    switch (attr->GetDefaultType()) {
    case ATTRDEF_FIXED:
        // Tested before the name, so a fixed script attribute follows its own switch whatever it
        // is called.
        if (attr->GetType() == ATTR_LUASCRIPT)
            return config.m_bShowFixedScriptAttributes;
        if (std::wstring(attr->GetName()) == L"xml:lang")
            return false;
        return config.m_bShowFixedAttributes;
    case ATTRDEF_AUTONUMBER:
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
        return false;
    default:
        return config.m_bShowHiddenAttributes ||
               (!attr->TestFlag(kFlagHiddenFromF1) && !config.m_HiddenAttributes.count(attr));
    }
}

// Right 2 is asked for viewing, right 1 in AddAttribute for editing. An attribute that fails here
// gives neither a row nor a column.
bool MayView(const zcElement* elem, const zcAttribute* attr)
{
    return zUserHasAttrPrivileges(elem->GetID(), attr->GetID(), 2);
}

// Holds the state of one plan. The stop flag, the last attribute and the set of logged groups are
// never reset, so each plan needs a new planner.
class CPlanner
{
public:
    CPlanner(const zcF1Config& config, bool canEdit, const zsF1Limits& limits)
        : m_Config(config), m_bCanEdit(canEdit), m_Limits(limits)
    {
    }

    /// True (after adding the heading that says why) when a limit ends the plan.
    bool LimitReached()
    {
        // Once stopped, later calls answer at once, so the closing heading is not added twice.
        if (m_Plan.m_bStopped)
            return true;
        // A row height of 0 or less would keep the product below from ever reaching the panel
        // height.
        const int h = std::max(m_Limits.m_nRowHeight, 1);
        // Calling an empty function object would throw, so it is tested first; with default limits
        // only the height can stop a plan here. When both limits are met, the heading names the
        // time.
        if (m_Limits.m_fnTimeUp && m_Limits.m_fnTimeUp()) {
            AddHeading(L"Attr MaxRebuildTime hit " + std::to_wstring(m_Limits.m_nMaxRebuildMs) +
                       L"milliseconds, if this is too low, increase in Attributes F1 Settings");
            m_Plan.m_bStopped = true;
        } else if (static_cast<int>(m_Plan.m_aRows.size()) * h >= kMaxF1PanelHeight - 2 * h) {
            // With 22-pixel rows the bound is 16000 - 44 = 15956: 725 rows make 15950 and go on,
            // 726 make 15972 and stop. This heading is then row 727 and ends at 15994, still
            // within the panel height.
            AddHeading(L"Max Windows controlheight " + std::to_wstring(kMaxF1PanelHeight));
            m_Plan.m_bStopped = true;
        }
        return m_Plan.m_bStopped;
    }

    zsF1Plan m_Plan;

    // Rows past kMaxF1Rows are dropped without a sign, so a caller that goes on to change the last
    // row must first check that the list has grown, as AddAttribute does.
    void AddRow(zsF1RowPlan row)
    {
        if (m_Plan.m_aRows.size() < kMaxF1Rows)
            m_Plan.m_aRows.push_back(std::move(row));
    }

    void AddHeading(const std::wstring& text)
    {
        // The defaults do the rest: kind Heading, no node and element 0.
        zsF1RowPlan row;
        row.m_sLabel = text;
        AddRow(row);
    }

    // Fills in a row first and lets the attribute's type decide at the end whether it is added,
    // becomes an F2 column instead or is dropped.
    void AddAttribute(zcNode* node, zcAttribute* attr)
    {
        zcElement* elem = node->GetElement();
        if (!elem || !Shown(attr, m_Config) || !MayView(elem, attr))
            return;
        // The document right, a fixed value and the field's own edit right are combined here once,
        // for a row and a column alike.
        const bool readOnly = !m_bCanEdit || attr->GetDefaultType() == ATTRDEF_FIXED ||
                              !zUserHasAttrPrivileges(elem->GetID(), attr->GetID(), 1);
        zsF1RowPlan row;
        row.m_sLabel = attr->GetName();
        if (const zcDocDTDInfo* info = m_Config.GetDTDInfo(); info && info->HaveFriendlyNameAttr(elem, attr))
            row.m_sLabel += L" (" + info->GetFriendlyNameAttr(elem, attr) + L")";
        row.m_pNode = node;
        row.m_nElemID = elem->GetID();
        row.m_nAttrID = attr->GetID();
        row.m_bReadOnly = readOnly;
        // Otherwise the style stays 0 and the row shows a plain number.
        if (attr->GetType() == ATTR_NDATA && m_Config.m_bEditNumberingAsLetters) {
            zcDocument* doc = zGetNodeDoc(node);
            row.m_nNumberingStyle = zEditNumberingStyle(node, attr, doc ? doc->GetCurrentStyles() : nullptr);
        }
        switch (attr->GetType()) {
        case ATTR_LIST:
            // Without a list there is nothing to choose from, so the attribute gets no row.
            if (!attr->GetList())
                return;
            row.m_eKind = zeF1RowKind::Choice;
            break;
        case ATTR_LISTN:
        case ATTR_LISTNS:
            // Columns past the cap are only counted; zPlanAttributeRows logs the count when the
            // plan is done.
            if (attr->GetList() && m_Plan.m_aColumns.size() >= kMaxF2Columns) {
                ++m_Plan.m_nColumnsLeftOut;
            } else if (attr->GetList()) {
                zsF2ColumnPlan column;
                column.m_pNode = node;
                column.m_nAttrID = attr->GetID();
                column.m_sCaption = Caption(node, attr);
                column.m_bReadOnly = readOnly;
                m_Plan.m_aColumns.push_back(column);
            }
            // Leaves before m_nLastAttr is set. With text attributes A and C on either side of
            // list attribute B, C can therefore still join the line of A.
            return;
        case ATTR_CDATA:
        case ATTR_NDATA:
        case ATTR_LUASCRIPT:
            row.m_eKind = attr->GetList() ? zeF1RowKind::Combo : zeF1RowKind::Text;
            break;
        default:
            return;
        }
        // The size shows whether AddRow kept the row. Without that check a dropped row would lead
        // to joining an older one, and `before >= 1` makes sure JoinsPrevious has a second row
        // from the end to read.
        const size_t before = m_Plan.m_aRows.size();
        AddRow(row);
        if (m_Plan.m_aRows.size() > before && before >= 1 && JoinsPrevious(node, elem->GetID(), attr->GetID()))
            JoinLastRow(m_sJoinLabel);
        // Set only after the join test, which needs the attribute before this one.
        m_nLastElem = elem->GetID();
        m_nLastAttr = attr->GetID();
    }

    /// Does a row group of the element hold both the last attribute row and this attribute
    /// (which then joins that row's line)? Groups that name an attribute the element lacks are
    /// skipped and logged once per plan.
    bool JoinsPrevious(zcNode* node, moID elemID, moID attrID)
    {
        if (m_Config.m_RowGroups.empty() || m_nLastElem != elemID || !m_nLastAttr)
            return false;
        // The new row is already in the list, so the one to compare with is second from the end.
        const zsF1RowPlan& prev = m_Plan.m_aRows[m_Plan.m_aRows.size() - 2];
        // The remembered IDs outlive their node: two sibling nodes of one element would match by
        // ID, and another row may have come in between. The row itself therefore has to match as
        // well.
        if (prev.m_pNode != node || prev.m_nAttrID != m_nLastAttr || prev.m_eKind == zeF1RowKind::Heading)
            return false;
        zcElement* elem = node->GetElement();
        for (size_t g = 0; g < m_Config.m_RowGroups.size(); ++g) {
            const zsF1RowGroup& group = m_Config.m_RowGroups[g];
            if (group.m_nElemID != elemID)
                continue;
            bool last = false, self = false, sound = true;
            // The whole group is read before deciding, since one field that does not fit spoils it
            // even when both wanted attributes are in it.
            for (const auto& [e, a] : group.m_aFields) {
                sound = sound && e == group.m_nElemID && elem->FindAttributeByID(a);
                last = last || a == m_nLastAttr;
                self = self || a == attrID;
            }
            if (!sound) {
                // insert reports true only the first time a group index goes in, which limits the
                // log to one line per group.
                if (m_LoggedGroups.insert(g).second)
                    moLog(L"F1 row group \"%ls\" names a field its element does not have; skipped", group.m_sName.c_str());
                continue;
            }
            if (last && self) {
                // The first sound group in configured order that holds both attributes wins. In a
                // group of 1, 2 and 3, attribute 2 joins 1; attribute 3 is then compared with 2
                // and lands on the same line.
                m_sJoinLabel = group.m_sName;
                return true;
            }
        }
        return false;
    }

    /// Joins the last row into the line of the row before it; a non-empty label names the line.
    void JoinLastRow(const std::wstring& label)
    {
        auto& rows = m_Plan.m_aRows;
        rows.back().m_bJoined = true;
        if (label.empty())
            return;
        // The label belongs on the first row of the line. With joined flags 0, 1, 1 the walk goes
        // from row 2 over 1 to 0. A label already there is replaced.
        size_t head = rows.size() - 1;
        while (head > 0 && rows[head].m_bJoined)
            --head;
        rows[head].m_sLineLabel = label;
    }

    /// The element a row stands for: its node's, or for a new box the one it creates (its
    /// parent's when it creates text); 0 for headings.
    static moID RowElement(const zsF1RowPlan& row)
    {
        if (row.m_eKind == zeF1RowKind::Heading)
            return 0;
        if ((row.m_eKind == zeF1RowKind::NewText || row.m_eKind == zeF1RowKind::NewChoice) && row.m_nElemID)
            return row.m_nElemID;
        return row.m_pNode ? row.m_pNode->GetElementTypeID() : 0;
    }

    /// The built-in grouping over the rows from `from` on; lines formed before stay as they are.
    void ApplyBuiltInRowGroups(size_t from)
    {
        if (!ResolveBuiltIn())
            return;
        auto& rows = m_Plan.m_aRows;
        size_t i = from;
        while (i < rows.size()) {
            // Moves past the whole line that starts at i, so a line made by a configured row group
            // is stepped over as one.
            size_t end = i + 1;
            while (end < rows.size() && rows[end].m_bJoined)
                ++end;
            const auto lead = rows[i].m_bJoined ? m_BuiltIn.end() : m_BuiltIn.find(RowElement(rows[i]));
            // Only a row alone on its line can lead, and it takes in only rows that are alone on
            // theirs; otherwise rows joined to a follower would be pulled along. Rows for Gram,
            // Usage, Usage, TE become one line of three, and TE starts the next. A heading counts
            // as element 0 and ends the run.
            if (lead != m_BuiltIn.end() && end == i + 1) {
                while (end < rows.size() && !rows[end].m_bJoined && lead->second.second.count(RowElement(rows[end])) &&
                       (end + 1 >= rows.size() || !rows[end + 1].m_bJoined))
                    rows[end++].m_bJoined = true;
                if (end > i + 1)
                    rows[i].m_sLineLabel = lead->second.first;
            }
            i = end;
        }
    }

    /// The built-in table against this document's structure (names it lacks are dropped).
    bool ResolveBuiltIn()
    {
        // A flag records that the table was resolved, because an empty map is a valid result too.
        // m_pEntryNode must be set before the first call, or the table stays empty for the whole
        // plan.
        if (m_bBuiltInResolved)
            return !m_BuiltIn.empty();
        m_bBuiltInResolved = true;
        zcDTD* dtd = m_pEntryNode && m_pEntryNode->GetElement() ? m_pEntryNode->GetElement()->GetDTD() : nullptr;
        for (const zsBuiltInRowGroup& g : zBuiltInRowGroups()) {
            zcElement* lead = dtd ? dtd->FindElementByName(g.sLead) : nullptr;
            if (!lead)
                continue;
            std::set<moID> followers;
            for (const wchar_t* f : g.asFollowers)
                if (zcElement* e = dtd->FindElementByName(f))
                    followers.insert(e->GetID());
            // A missing follower only shortens the set: a DTD with Gram but no Usage still puts
            // successive Gram rows on one line.
            if (!followers.empty())
                m_BuiltIn[lead->GetID()] = {g.sLabel, followers};
        }
        return !m_BuiltIn.empty();
    }

    void AddXml(zcNode* node, int firstChild)
    {
        zsF1RowPlan row;
        row.m_eKind = zeF1RowKind::Xml;
        // With the element's name as label, AddNode can leave out the heading over a node that
        // shows just its text.
        row.m_sLabel = node->GetElementName();
        row.m_pNode = node;
        row.m_nElemID = node->GetElementTypeID();
        row.m_nFirstChild = firstChild;
        row.m_bReadOnly = !m_bCanEdit;
        AddRow(row);
    }

    // Walks the configured pairs of element and attribute for the parent and stops at the pair of
    // stopChild's element; null runs to the end. The caller keeps the cursor between calls, so no
    // pair is handled twice. With pairs A, B, C and children B, C, the call before B handles A,
    // the call before C handles B, and the last call handles C.
    void AddNewBoxes(zcNode* parent, zcNode* stopChild, size_t& cursor)
    {
        auto it = m_Config.m_NewBoxes.find(parent->GetElementTypeID());
        if (it == m_Config.m_NewBoxes.end())
            return;
        // A child without an element has no place in the order, so the boxes wait for the next
        // child.
        if (stopChild && !stopChild->GetElement())
            return;
        zcDTD* dtd = parent->GetElement() ? parent->GetElement()->GetDTD() : nullptr;
        for (; cursor < it->second.size(); ++cursor) {
            const auto& pair = it->second[cursor];
            if (stopChild && pair.first == stopChild->GetElementTypeID())
                return;
            zcElement* elem = dtd ? dtd->GetElementByID(pair.first) : nullptr;
            if (!elem)
                continue;
            // The count picks the box: no such child gives one that creates it, a single empty
            // child gives one for its text, and two or more give none.
            const int count = parent->GetNumChildrenOfElementType(pair.first);
            zsF1RowPlan row;
            row.m_eKind = zeF1RowKind::NewText;
            if (count == 0) {
                // A box that creates the child: a choice for a single-choice list attribute, else
                // typed text for a text attribute or the text content.
                zcAttribute* attr = pair.second ? elem->FindAttributeByID(pair.second) : nullptr;
                // A named attribute needs either a list to choose from or type CDATA to type into;
                // with any other, or one the element lacks, the pair is passed over.
                if (attr && attr->GetType() == ATTR_LIST && attr->GetList())
                    row.m_eKind = zeF1RowKind::NewChoice;
                else if (pair.second && (!attr || attr->GetType() != ATTR_CDATA))
                    continue;
                // With attribute 0 the box is for text content, which the element must allow.
                if (!pair.second && !elem->AllowsPCDATA())
                    continue;
                row.m_sLabel = std::wstring(elem->GetName()) + (attr ? L" " + std::wstring(attr->GetName()) : L"");
                row.m_pNode = parent;
                row.m_nElemID = pair.first;
                row.m_nAttrID = pair.second;
            } else if (count == 1) {
                // The row points at the child itself and leaves m_nElemID at 0, so typing fills
                // the existing child rather than creating a second one.
                zcNode* child = parent->GetNthChildOfElementType(pair.first, 0);
                if (!child || child->GetNumChildren() != 0 || !elem->AllowsPCDATA())
                    continue;
                row.m_sLabel = std::wstring(elem->GetName()) + L" [text]";
                row.m_pNode = child;
            } else {
                continue;
            }
            AddRow(row);
        }
    }

    /// False when a limit ended the plan.
    bool AddNode(zcNode* node)
    {
        const int cls = node->GetClassType();
        if (cls == NODE_TEXTNODE) {
            // A text node is edited through its parent, whose content is shown from the first
            // child on.
            if (node->GetParent())
                AddXml(node->GetParent(), 0);
            return true;
        }
        if (cls == NODE_CDATA) {
            zsF1RowPlan row;
            row.m_eKind = zeF1RowKind::CData;
            row.m_sLabel = L"CDATA";
            row.m_pNode = node;
            row.m_bReadOnly = !m_bCanEdit;
            AddRow(row);
            return true;
        }
        zcElement* elem = node->GetElement();
        if (!elem)
            return true;
        const bool oneBox = m_Config.m_OneBoxElements.count(elem->GetID()) != 0;
        const bool text = elem->AllowsPCDATA();
        const bool hasText = node->HaveChildrenOfClassType(NODE_TEXTNODE);
        bool heading = !oneBox;
        // A lone attribute named like its element would only repeat the heading, so the heading
        // goes.
        if (elem->GetNumAttributes() == 1 && std::wstring(elem->GetAttribute(0)->GetName()) == elem->GetName())
            heading = false;
        // No attribute rows will follow, and the XML row carries the element's name itself. List
        // columns do not count here, as they go to F2.
        if (zCountAttributeControls(elem, m_Config) == 0 && text && hasText)
            heading = false;
        if (heading)
            AddHeading(HeadingText(node));
        for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
            AddAttribute(node, elem->GetAttribute(i));
        std::vector<Pending> pending = TranslationBoxes(node);
        if (oneBox || (text && hasText)) {
            // Mixed content is edited as one XML row; its children are part of it.
            AddXml(node, 0);
            return true;
        }
        const bool newBoxes = m_Config.m_bShowNewBoxes && m_bCanEdit &&
                              m_Config.m_NewBoxes.count(elem->GetID()) != 0;
        size_t cursor = 0;
        // Taken after the node's own rows, so the built-in grouping covers only what the children
        // add. Deeper levels have grouped their rows by then, and those lines are kept.
        const size_t groupFrom = m_Plan.m_aRows.size();
        for (zcNode* child : node->GetChildren()) {
            // The false return passes up through every level, so nothing is added after the
            // closing heading; the remaining boxes and the grouping after the loop are skipped
            // too.
            if (LimitReached())
                return false;
            PlacePending(node, pending, child);
            if (newBoxes)
                AddNewBoxes(node, child, cursor);
            if (!AddNode(child))
                return false;
        }
        if (newBoxes)
            AddNewBoxes(node, nullptr, cursor);
        // Null places the boxes that no child came after, so they end up behind the last child.
        PlacePending(node, pending, nullptr);
        // m_nElemID stays 0 in this row, so the box creates text in the node itself.
        if (node->GetNumChildren() == 0 && text && m_Config.m_EmptyTextElements.count(elem->GetID()) && m_bCanEdit) {
            zsF1RowPlan row;
            row.m_eKind = zeF1RowKind::NewText;
            row.m_sLabel = std::wstring(elem->GetName()) + L" [text]";
            row.m_pNode = node;
            AddRow(row);
        }
        if (m_Config.m_bGroupFields)
            ApplyBuiltInRowGroups(groupFrom);
        return true;
    }

    /// A translation-equivalent box not placed yet: the child element and its attribute.
    struct Pending
    {
        zcElement* m_pElem;
        zcAttribute* m_pAttr;
        bool m_bPlaced = false;
    };

    /// For an editable sense: the translation-equivalent fields among its possible children (the
    /// section's translation-equivalent fields, or attribute 1 of element 10) of which it may take
    /// one more.
    std::vector<Pending> TranslationBoxes(zcNode* node) const
    {
        std::vector<Pending> out;
        zcElement* elem = node->GetElement();
        if (!m_bCanEdit || !elem || elem->GetClass() != NODE_SENSE)
            return out;
        zcLanguage* section = zGetNodeSection(node);
        for (unsigned i = 0; i < elem->GetNumChildren(); ++i) {
            zcElement* child = elem->GetChildElement(i);
            for (unsigned a = 0; child && a < child->GetNumAttributes(); ++a) {
                zcAttribute* attr = child->GetAttribute(a);
                // These boxes take typed text, so attributes with a list are passed over.
                if (attr->GetList())
                    continue;
                // This fixed pair counts with or without a section; the section's own fields are
                // added to it below.
                bool te = child->GetID() == 10 && attr->GetID() == 1;
                if (section)
                    for (const zcAttributeDesc& d : section->m_aTEDesc)
                        te = te || (d.elemID == child->GetID() && d.attrID == attr->GetID());
                if (te && zMayAddChildElement(node, child))
                    out.push_back({child, attr});
            }
        }
        return out;
    }

    /// Places the pending boxes whose element comes before `child`'s in the element's child
    /// order (all of them when `child` is null).
    void PlacePending(zcNode* node, std::vector<Pending>& pending, zcNode* child)
    {
        zcElement* elem = node->GetElement();
        // An index of -1 means the child's element is not among those the parent lists; nothing is
        // placed before such a child.
        const int before = child ? elem->GetChildIndexByID(child->GetElementTypeID()) : -1;
        for (Pending& p : pending) {
            if (p.m_bPlaced)
                continue;
            // An equal index waits as well, so a new box comes after the existing children of its
            // element. With a pending box at index 3 and children at 1, 3, 3, 5, it is placed just
            // before the child at 5.
            if (child && (before < 0 || elem->GetChildIndexByID(p.m_pElem->GetID()) >= before))
                continue;
            p.m_bPlaced = true;
            zsF1RowPlan row;
            row.m_eKind = zeF1RowKind::NewText;
            row.m_sLabel = L"\u00B0" + std::wstring(p.m_pAttr->GetName()) + L" (" +
                           zTranslate("ATTRIBUTES_AUTOCREATE_NEW") + L")";
            row.m_pNode = node;
            row.m_nElemID = p.m_pElem->GetID();
            row.m_nAttrID = p.m_pAttr->GetID();
            AddRow(row);
        }
    }

    std::wstring HeadingText(zcNode* node) const
    {
        std::wstring text = node->GetElementName();
        if (m_Config.m_bShowHeadingHierarchy) {
            // Stops short of the entry: for node C in B in entry A the text starts with "B/C".
            for (zcNode* p = node->GetParent(); p && p != m_pEntryNode && p->GetElement(); p = p->GetParent())
                text = p->GetElementName() + L"/" + text;
        }
        zcDocument* doc = zGetNodeDoc(node);
        text += L": " + zGetAutoNumbersString(node, doc ? doc->GetCurrentStyles() : nullptr);
        const auto items = m_Config.m_HeadingItems.find(node->GetElement());
        if (items != m_Config.m_HeadingItems.end()) {
            std::wstring shown;
            for (const zcElemDisplayItem* item : items->second) {
                std::wstring part;
                item->GetDisplayText(node, part);
                // Skipping empty parts keeps a separating space from being added for them.
                if (part.empty())
                    continue;
                shown += (shown.empty() ? L"" : L" ") + part;
            }
            text += shown;
        }
        if (const zcDocDTDInfo* info = m_Config.GetDTDInfo(); info && info->HaveFriendlyNameElem(node->GetElement()))
            text += L" (" + info->GetFriendlyNameElem(node->GetElement()) + L")";
        return text;
    }

    static std::wstring Caption(zcNode* node, const zcAttribute* attr)
    {
        zcElement* elem = node->GetElement();
        std::wstring caption = node->GetElementName() + L":" + attr->GetName();
        for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i) {
            zcAttribute* a = elem->GetAttribute(i);
            // The first automatic number replaces the plain caption and ends the search: element
            // Sense with number 2 and attribute Domain gives "Sense[2]:Domain".
            if (a->GetDefaultType() == ATTRDEF_AUTONUMBER) {
                caption = node->GetElementName() + L"[" + std::to_wstring(node->GetAttributeI(a)) + L"]:" + attr->GetName();
                break;
            }
        }
        return caption + zTermCaptionSuffix(node);
    }

    // The configuration and the limits are held by reference and must outlive the planner.
    const zcF1Config& m_Config;
    bool m_bCanEdit;
    const zsF1Limits& m_Limits;
    zcNode* m_pEntryNode = nullptr;
    // Element and attribute of the last attribute row, 0 before the first. Headings, XML rows and
    // boxes leave them unchanged, which is why JoinsPrevious also looks at the row itself.
    moID m_nLastElem = 0;
    moID m_nLastAttr = 0;
    // Valid only right after JoinsPrevious has returned true.
    std::wstring m_sJoinLabel;
    std::set<size_t> m_LoggedGroups;
    bool m_bBuiltInResolved = false;
    /// Lead element to its line label and followers.
    std::map<moID, std::pair<std::wstring, std::set<moID>>> m_BuiltIn;
};
} // namespace

// Each lead is its own follower too, so repeated siblings share a line. The names are matched
// against the DTD in ResolveBuiltIn.
const std::vector<zsBuiltInRowGroup>& zBuiltInRowGroups()
{
    // An example's sentence, translation and source side by side; translation equivalents and
    // grammar codes in a row.
    static const std::vector<zsBuiltInRowGroup> table = {
        {L"Example", L"", {L"Example"}},
        {L"TE", L"TE", {L"TE"}},
        {L"Gram", L"", {L"Gram", L"Usage"}},
    };
    return table;
}

std::vector<size_t> zF1RowLines(const std::vector<zsF1RowPlan>& rows)
{
    std::vector<size_t> lines;
    size_t line = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && !rows[i].m_bJoined)
            ++line;
        lines.push_back(line);
    }
    return lines;
}

std::wstring zTermCaptionSuffix(zcNode* node)
{
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    zcElement* elem = node ? node->GetElement() : nullptr;
    if (!elem || !zIsTermDocument(doc))
        return std::wstring();
    const zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    std::wstring out;
    // The conditional yields a temporary vector that the range-for keeps alive for the whole loop;
    // without a term type it is empty and the result stays empty.
    for (const zcAttributeDesc& d : terms ? terms->aDesc : std::vector<zcAttributeDesc>()) {
        zcAttribute* attr = d.elemID == elem->GetID() ? elem->FindAttributeByID(d.attrID) : nullptr;
        std::wstring value = attr ? node->GetAttributeDisplayAsString(attr, L",") : std::wstring();
        if (value.empty())
            continue;
        // Only spaces inside the value are replaced here; the no-break space and the zero-width
        // joiners around the brackets are added after it.
        zStrReplaceW(value, L" ", L"\u00A0");
        out += L"\u00A0\u200D[\u200D" + value + L"\u200D]";
    }
    return out;
}

// Applies the same tests as AddAttribute without building rows. Multiple-choice lists are left out
// because they become F2 columns, and a null element gives 0. AddNode relies on a result of 0 to
// drop a heading.
int zCountAttributeControls(const zcElement* elem, const zcF1Config& config)
{
    int n = 0;
    for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i) {
        zcAttribute* attr = elem->GetAttribute(i);
        if (!Shown(attr, config) || !MayView(elem, attr))
            continue;
        const zeType type = attr->GetType();
        if (type == ATTR_CDATA || type == ATTR_NDATA || type == ATTR_LUASCRIPT)
            ++n;
        else if (type == ATTR_LIST && attr->GetList())
            ++n;
    }
    return n;
}

zsF1Plan zPlanAttributeRows(zcNode* selected, zcNode* entryNode, const zcF1Config& config, bool canEdit,
                            const zsF1Limits& limits)
{
    CPlanner planner(config, canEdit, limits);
    planner.m_pEntryNode = entryNode;
    // Without a selection or an entry the plan is empty, with no heading either.
    if (!selected || !entryNode)
        return planner.m_Plan;
    zcNode* root = selected;
    if (selected != entryNode) {
        // For a selection inside the entry, the entry's name comes first, followed by its
        // attribute 1 if that is a CDATA attribute, so the user sees which entry the rows belong
        // to.
        planner.AddHeading(entryNode->GetElementName() + L":");
        if (zcElement* elem = entryNode->GetElement()) {
            zcAttribute* first = elem->FindAttributeByID(1);
            if (first && first->GetType() == ATTR_CDATA)
                planner.AddAttribute(entryNode, first);
        }
        if (!config.m_WholeSubtreeElements.empty()) {
            // The walk starts at the selected node itself, so the nearest matching element becomes
            // the root; the entry is not tested.
            for (zcNode* p = selected; p && p != entryNode; p = p->GetParent()) {
                if (config.m_WholeSubtreeElements.count(p->GetElementTypeID())) {
                    root = p;
                    break;
                }
            }
        }
    }
    planner.AddNode(root);
    if (planner.m_Plan.m_nColumnsLeftOut > 0)
        moLog(L"F2: %zu list columns left out; the panel shows the first %zu", planner.m_Plan.m_nColumnsLeftOut,
              kMaxF2Columns);
    return planner.m_Plan;
}
