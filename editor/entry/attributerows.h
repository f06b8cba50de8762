#pragma once
// Which rows the attribute panel (F1) and which columns the list panel (F2) show for a selected
// node: a heading per element, one row per shown attribute (text, combo, choice), an XML row for
// text content, a CDATA row, the configured "new" boxes, and one F2 column per multiple-choice
// list attribute. Read-only where the user may not edit the document or the field. Window-free:
// the panels turn the plan into controls.
#include <functional>
#include <string>
#include <vector>

#include "editor/entry/f1config.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcElement;
class zcNode;

enum class zeF1RowKind
{
    Heading,
    Text,     ///< text, integer or script attribute without list
    Combo,    ///< text, integer or script attribute with a list of suggestions
    Choice,   ///< single-choice list attribute
    Xml,      ///< text content of the node from child `m_nFirstChild` on
    CData,    ///< a CDATA node's text
    NewText,  ///< creates element `m_nElemID` (or text in `m_pNode` when 0) on the first keystroke
    NewChoice,  ///< creates element `m_nElemID` with the chosen item of its list attribute `m_nAttrID`
};

struct zsF1RowPlan
{
    zeF1RowKind m_eKind = zeF1RowKind::Heading;
    std::wstring m_sLabel;
    zcNode* m_pNode = nullptr;  ///< the node edited; for a new box, the parent
    moID m_nElemID = 0;         ///< for a new box: the element to create (0: none)
    moID m_nAttrID = 0;
    int m_nFirstChild = 0;
    bool m_bReadOnly = false;
};

struct zsF2ColumnPlan
{
    zcNode* m_pNode = nullptr;
    moID m_nAttrID = 0;
    std::wstring m_sCaption;
    bool m_bReadOnly = false;
};

struct zsF1Plan
{
    std::vector<zsF1RowPlan> m_aRows;
    std::vector<zsF2ColumnPlan> m_aColumns;
    bool m_bStopped = false;  ///< a limit ended the plan
    size_t m_nColumnsLeftOut = 0;  ///< list columns past kMaxF2Columns, not shown
};

/// At most this many rows and this many columns.
constexpr size_t kMaxF1Rows = 1200;
constexpr size_t kMaxF2Columns = 1200;

/// What stops a plan early: the rebuild's time (asked before each child; true when the time is
/// up) and the panel's height (rows of this height may not reach 16000 pixels less two rows).
struct zsF1Limits
{
    std::function<bool()> m_fnTimeUp;
    int m_nMaxRebuildMs = 6000;  ///< named in the heading that ends a plan stopped by time
    int m_nRowHeight = 22;
};
constexpr int kMaxF1PanelHeight = 16000;

/// The rows and columns for `selected` inside the entry `entryNode`. `canEdit` is whether the
/// user may edit the document at all; field rights are asked per attribute. A plan stopped by a
/// limit ends with a heading that says which.
zsF1Plan zPlanAttributeRows(zcNode* selected, zcNode* entryNode, const zcF1Config& config, bool canEdit,
                            const zsF1Limits& limits = {});

/// How many attribute rows the panel gives a node of the element.
int zCountAttributeControls(const zcElement* elem, const zcF1Config& config);
