#pragma once
// The element statistics and full statistics pages of a section window, written from the counts
// of the window's last census (CStatisticsView::Recount), and the text file of element and
// attribute counts.
//
// Contract:
// - The writers only read the census; the caller counts first (extended for the full page) and
//   shows the page. They append UTF-8 HTML; every name and label is escaped, entities end in ";".
// - Sorting by count (the view's m_bSortByCount) orders only the rows shown: the census vectors
//   stay in structure order, so every child record, distribution and parent/child cell keeps the
//   element type it was counted for.
// - Rows have the cells name, filter link, own count, total (only with the multi-section flag)
//   and extra links; almost every count carries a "zedra://" filter link for the dispatcher.
// - GUI thread (catalogue, styles of the current document).
#include <string>
#include <vector>

#include "editor/statistics/statsbar.h"

class CStatisticsView;
class zcDocDTDInfo;
class zcDocument;
struct zsStatsElement;

/// How a main page is written.
struct zsStatsPageOptions
{
    bool bExtended = false;      ///< the full page: sub-rows and the list and structure sections
    bool bMultiSection = false;  ///< the dictionary has more than one section: a total column
    const zcDocDTDInfo* pNames = nullptr;  ///< friendly element names, or null for none
    zsStatsBarLook look;
};

/// The order the element records are shown in: structure order, or with the view's sort flag
/// by total count, larger first (equal counts keep structure order). Positions in m_vElements.
std::vector<size_t> zStatsDisplayOrder(const CStatisticsView& view);

/// The command bar, the element table and, on the full page, the list section, the child-count
/// section and the parents-and-children table.
void zStatsAppendMain(std::string& page, const CStatisticsView& view, const zsStatsPageOptions& options);

/// The full page's closing sections (anchors "list", "pare" and "pach"); nothing without a
/// document.
void zStatsAppendList(std::string& page, const CStatisticsView& view, bool multiSection);
void zStatsAppendParentChild(std::string& page, const CStatisticsView& view, bool multiSection);
void zStatsAppendParentAndChildStatistics(std::string& page, const CStatisticsView& view);

/// "1", "*", "+" or "?" for the child relations one, zero or more, one or more, zero or one;
/// empty for any other value.
std::wstring zChildRelationSymbol(int constraint);

/// The colour rows of an element are written in: its style colour with inheritance (default
/// "909090"), "808080" when it and the style set's background are both nearly black (every
/// component below 32) or both nearly white (every component above 222).
std::string zStatsElementColour(zcDocument* doc, int elemID);

/// The statistics text file: a line "name<TAB>count" per element record, then for each record
/// whose attribute rows match its element's attributes "element::attribute<TAB>count<TAB>element
/// count" per attribute (UTF-8, "\n" line ends). Records from an extended census.
std::string zStatsSaveText(const std::vector<zsStatsElement>& elements);
