#pragma once
// Which windows of the attribute panel's previous rows the rows of its next rebuild take over:
// a click on another node mostly shows rows of the same kinds again, and a row whose window fits
// keeps it and only takes the new values (no window destroyed and made again). Window-free.
#include <cstddef>
#include <vector>

#include "editor/entry/attributerows.h"

/// The kind of window a row's control is; rows whose windows are of one kind can hand them on.
enum class zeF1ControlClass
{
    Heading,  ///< a static text
    Text,     ///< a one-line text field (text, CDATA and new-text rows of an attribute)
    Combo,    ///< an editable list of suggestions
    Choice,   ///< a drop-down list (a choice or a new box of one)
    Xml,      ///< the XML edit control (text content, or a new box that creates text content)
};

/// What a window must be made with to serve a row: what cannot change once it exists.
struct zsF1ControlKey
{
    zeF1ControlClass m_eClass = zeF1ControlClass::Heading;
    bool m_bReadOnly = false;  ///< text fields and combos are made read-only or editable
    bool m_bRTL = false;       ///< combos are made aligned right to left or left to right

    bool operator==(const zsF1ControlKey& other) const
    {
        return m_eClass == other.m_eClass && m_bReadOnly == other.m_bReadOnly && m_bRTL == other.m_bRTL;
    }
    bool operator!=(const zsF1ControlKey& other) const { return !(*this == other); }
};

/// The window a row of `plan` needs; `rtl` is whether its attribute reads right to left.
zsF1ControlKey zF1ControlKeyFor(const zsF1RowPlan& plan, bool rtl);

/// For each wanted row, the previous row whose windows it takes over (-1: none, it makes its
/// own). A previous row is taken once. A previous row whose window fits (equal key) is preferred:
/// the one at the same place, else the first unused one in order; a wanted row that finds none
/// takes the first previous row left over (its labels serve again, its control is made anew).
/// Previous rows no wanted row takes are to be destroyed.
std::vector<int> zMatchF1Rows(const std::vector<zsF1ControlKey>& previous, const std::vector<zsF1ControlKey>& wanted);
