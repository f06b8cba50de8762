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
    /// Shown on the line of the row before it (a row group or the built-in grouping).
    bool m_bJoined = false;
    /// On the first row of a line with joined rows: the line's label (none when empty).
    std::wstring m_sLineLabel;
    /// An integer row shown and typed in this numbering style (EditNumberingAsLetters); 0: as
    /// a number.
    int m_nNumberingStyle = 0;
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

/// The built-in grouping (GroupFields on), keyed on element names: a row of a lead element is
/// followed on its line by the rows of its followers that come directly after it.
struct zsBuiltInRowGroup
{
    const wchar_t* sLead;
    const wchar_t* sLabel;
    std::vector<const wchar_t*> asFollowers;
};
const std::vector<zsBuiltInRowGroup>& zBuiltInRowGroups();

/// The line of each row (rows joined to the row before them share its line), from 0.
std::vector<size_t> zF1RowLines(const std::vector<zsF1RowPlan>& rows);

/// In a termbase: what follows an F2 caption of the node, one part per term field of its element
/// with a value (a no-break space, then the value in brackets with its spaces made no-break);
/// empty elsewhere.
std::wstring zTermCaptionSuffix(zcNode* node);

/// How many attribute rows the panel gives a node of the element.
int zCountAttributeControls(const zcElement* elem, const zcF1Config& config);
