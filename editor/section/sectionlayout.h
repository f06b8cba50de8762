#pragma once
// Geometry of a section window: where the side panel, the tree with its title bar, the edit
// notebook and the preview go for a client size and the stored sizes, how dragged sashes and
// changed options turn into stored sizes, and how stored values are repaired. Window-free, so it
// can be checked with plain numbers; the section window applies the results to its windows.
#include <optional>
#include <string_view>

#include "editor/shell/framelayout.h"

/// What the layout of one section window depends on.
struct zsSectionLayoutInput
{
    int nClientWidth = 0;   ///< client size; both taken as 20 when it could not be read
    int nClientHeight = 0;
    bool bClientKnown = true;
    int nFrameWidth = 0;    ///< main frame width, for a side panel width of 0
    unsigned nSidePanelWidth = 0;
    double dPreviewWidth = 0.55;     ///< preview share of the width right of the side panel
    double dEditPanelsHeight = 0.5;  ///< edit notebook share of the usable height
    bool bPreviewBeside = true;      ///< preview right of tree and notebook, else above them
    bool bTree = true;               ///< the tree view exists
    bool bTitleBar = false;          ///< the tree's title panel and caption exist
    int nTitleHeight = 0;            ///< the caption's best height
    bool bWideToolsWindow = false;   ///< the notebook spans the full width under tree and preview
};

/// The rectangles of the areas and the stored values after their repair. A rectangle of an area
/// that does not exist (tree, title bar) is all zero.
struct zsSectionLayout
{
    unsigned nSidePanelWidth = 0;
    double dPreviewWidth = 0.55;
    double dEditPanelsHeight = 0.5;
    zsWindowRect side;
    zsWindowRect preview;
    zsWindowRect tree;
    zsWindowRect title;
    zsWindowRect tools;  ///< the window that holds the edit notebook
};

/// Lays one section window out. The width is taken as at least 320 and the height as at least
/// 280; the side panel is 20 pixels wide at least and leaves 40 pixels of that width (a width of 0
/// becomes a tenth of the frame's width); fractions outside 0.05..0.95 are replaced (preview 0.55,
/// notebook 0.5) and the preview keeps at least 30 pixels on either side.
zsSectionLayout zLayoutSection(const zsSectionLayoutInput& in);

/// Whether the preview stands beside tree and notebook: it does unless the frame's window list
/// holds 0 or 2 windows and the frame shows them without tabs (two side by side put it above).
bool zSectionPreviewBeside(unsigned numWindows, bool frameHasTabs);

/// Fractions arriving through the options store are clamped to 0.05..0.95.
double zClampSectionFraction(double fraction);

/// Stored values read when a section window is built: a preview fraction outside 0.05..0.95 gives
/// 0.55, a notebook fraction outside it 0.5; a side panel width of 0 or above 10000 gives 140,
/// one below 20 gives 20.
double zRepairStoredPreviewWidth(double stored);
double zRepairStoredEditPanelsHeight(double stored);
unsigned zRepairStoredSidePanelWidth(long stored);

/// A side panel width arriving through the options store as text: a decimal integer above 0,
/// raised to 20 and cut to 10000; nothing for any other text.
std::optional<unsigned> zSidePanelWidthFromOption(std::wstring_view text);

/// The side panel width a drag of its sash stores (20 at least).
unsigned zSidePanelWidthFromDrag(int dragged);

/// The preview fraction a drag of its sash stores, for the client width and side panel width;
/// nothing when the client width is not positive.
std::optional<double> zPreviewWidthFromDrag(int dragged, int clientWidth, unsigned sidePanelWidth);

/// The notebook fraction a drag of its sash stores; nothing when the usable height (the client
/// height less a third when the preview stands above a tree) is below 1.
std::optional<double> zEditPanelsHeightFromDrag(int dragged, int clientHeight, bool previewBeside, bool tree);

/// Widths of a termbase entry list's two columns from their stored values and the side panel
/// width: a stored width of 20..2000 is kept; otherwise column 0 takes the side panel width less
/// 50, within 70..500, and column 1 takes 320.
int zTermListColumn0Width(long stored, unsigned sidePanelWidth);
int zTermListColumn1Width(long stored);
