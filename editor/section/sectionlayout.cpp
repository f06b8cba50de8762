/*
 * Turns a client size and stored sizes into the rectangles of a section window, and turns drags,
 * option text and stored numbers into sizes fit to store. The side panel is kept in pixels, the
 * preview and the notebook as fractions, so a drag is divided by the space that the layout later
 * multiplies. The layout returns the sizes it used together with the rectangles. No state is kept
 * between calls.
 */
#include "editor/section/sectionlayout.h"

#include <algorithm>
#include <cstdint>

#include "quendle/text/strings.h"

namespace
{
constexpr double kMinFraction = 0.05;
constexpr double kMaxFraction = 0.95;

bool InFractionRange(double f)
{
    return f >= kMinFraction && f <= kMaxFraction;
}
} // namespace

zsSectionLayout zLayoutSection(const zsSectionLayoutInput& in)
{
    zsSectionLayout out;
    const int w = in.bClientKnown ? in.nClientWidth : 20;
    const int h = in.bClientKnown ? in.nClientHeight : 20;
    const int wc = std::max(w, 320);
    const int hc = std::max(h, 280);

    // The cap comes before the cast, so a huge unsigned width cannot turn into a negative int.
    int s = static_cast<int>(std::min<unsigned>(in.nSidePanelWidth, 1u << 30));
    if (s == 0)
        s = in.nFrameWidth / 10;
    if (s < 20)
        s = 20;
    // Runs after the minimum of 20 and cannot undo it: wc is at least 320, so the limit is at
    // least 280. It also leaves r below at 40 or more.
    if (s > wc - 40)
        s = wc - 40;
    out.nSidePanelWidth = static_cast<unsigned>(s);
    out.dEditPanelsHeight = InFractionRange(in.dEditPanelsHeight) ? in.dEditPanelsHeight : 0.5;
    out.dPreviewWidth = in.dPreviewWidth;
    const double e = out.dEditPanelsHeight;
    const bool title = in.bTree && in.bTitleBar;
    const int th = title ? in.nTitleHeight : 0;

    out.side = {0, 0, s, hc};
    const int r = wc - s;
    if (in.bPreviewBeside) {
        // Only this branch repairs the preview fraction. With the preview above, the stored value
        // is returned as it came, because that arrangement does not use it.
        if (!InFractionRange(out.dPreviewWidth))
            out.dPreviewWidth = 0.55;
        // With r = 800 and 0.55 the preview gets 440 pixels. The upper bound is applied last, so
        // when r is under 60 the left part keeps its 30 pixels and the preview takes what remains.
        int p = static_cast<int>(r * out.dPreviewWidth);
        p = std::max(p, 30);
        p = std::min(p, r - 30);
        const int x = wc - p;
        const int edit = static_cast<int>(hc * e);
        if (in.bTree) {
            const int t = hc - edit;
            const int tw = x - s;
            if (title) {
                out.title = {s, 0, tw, th};
                out.tree = {s, th, tw, t - th};
            } else {
                out.tree = {s, 0, tw, t};
            }
            if (in.bWideToolsWindow) {
                out.tools = {s, t, r, edit};
                out.preview = {x, 0, p, t};
            } else {
                out.tools = {s, t, tw, edit};
                out.preview = {x, 0, p, hc};
            }
        } else if (in.bWideToolsWindow) {
            out.preview = {s, 0, r, hc - edit};
            out.tools = {s, hc - edit, r, edit};
        } else {
            out.tools = {s, 0, x - s, hc};
            out.preview = {x, 0, p, hc};
        }
    } else {
        int v = 0;
        int t = 0;
        if (in.bTree) {
            // The preview takes a third first and the fraction divides only the rest: hc = 900 and
            // e = 0.5 give v = 300, t = 300 and a notebook of 300.
            v = hc / 3;
            t = hc - v - static_cast<int>((hc - v) * e);
        } else {
            v = hc - static_cast<int>(hc * e);
        }
        out.preview = {s, 0, r, v};
        if (in.bTree) {
            if (title) {
                out.title = {s, v, r, th};
                out.tree = {s, v + th, r, t - th};
            } else {
                out.tree = {s, v, r, t};
            }
        }
        // The notebook takes the remainder instead of its own rounded product, so the heights add
        // up to hc exactly. Without a tree t is 0 and it starts right under the preview.
        out.tools = {s, v + t, r, hc - v - t};
    }
    return out;
}

bool zSectionPreviewBeside(unsigned numWindows, bool frameHasTabs)
{
    return !((numWindows == 0 || numWindows == 2) && !frameHasTabs);
}

double zClampSectionFraction(double fraction)
{
    // The negated test catches NaN because any comparison with NaN is false; written as fraction <
    // kMinFraction it would let NaN through to std::min.
    if (!(fraction >= kMinFraction))  // also NaN
        return kMinFraction;
    return std::min(fraction, kMaxFraction);
}

double zRepairStoredPreviewWidth(double stored)
{
    return InFractionRange(stored) ? stored : 0.55;
}

double zRepairStoredEditPanelsHeight(double stored)
{
    return InFractionRange(stored) ? stored : 0.5;
}

unsigned zRepairStoredSidePanelWidth(long stored)
{
    if (stored == 0 || stored > 10000)
        return 140;
    // Negative stored values end here too, so the cast below sees only 20..10000.
    if (stored < 20)
        return 20;
    return static_cast<unsigned>(stored);
}

std::optional<unsigned> zSidePanelWidthFromOption(std::wstring_view text)
{
    int64_t value = 0;
    if (!zParseInt64(text, value) || value <= 0)
        return std::nullopt;
    return static_cast<unsigned>(std::clamp<int64_t>(value, 20, 10000));
}

unsigned zSidePanelWidthFromDrag(int dragged)
{
    return static_cast<unsigned>(std::max(dragged, 20));
}

std::optional<double> zPreviewWidthFromDrag(int dragged, int clientWidth, unsigned sidePanelWidth)
{
    if (clientWidth <= 0)
        return std::nullopt;
    // When the client is no wider than d, w becomes 10 and the divisor is at most -40. It is
    // therefore never zero, and a drag of 0 or more ends at the lower bound 0.05.
    const int d = std::max(static_cast<int>(std::min<unsigned>(sidePanelWidth, 1u << 30)), 50);
    const int w = clientWidth <= d ? 10 : clientWidth;
    return zClampSectionFraction(static_cast<double>(dragged) / static_cast<double>(w - d));
}

std::optional<double> zEditPanelsHeightFromDrag(int dragged, int clientHeight, bool previewBeside, bool tree)
{
    if (clientHeight <= 0)
        return std::nullopt;
    // Mirrors the layout, where the preview above a tree takes a third first: a client height of
    // 900 leaves 600, so a drag of 150 stores 0.25.
    int h = clientHeight;
    if (!previewBeside && tree)
        h -= h / 3;
    if (h < 1)
        return std::nullopt;
    return zClampSectionFraction(static_cast<double>(dragged) / static_cast<double>(h));
}

int zTermListColumn0Width(long stored, unsigned sidePanelWidth)
{
    if (stored >= 20 && stored <= 2000)
        return static_cast<int>(stored);
    // A side panel of 140 gives 90. One of 20 gives -30, which the clamp raises to 70; the
    // subtraction is done in signed long so that it can go below zero.
    const long fromSide = static_cast<long>(std::min<unsigned>(sidePanelWidth, 1u << 30)) - 50;
    return static_cast<int>(std::clamp<long>(fromSide, 70, 500));
}

int zTermListColumn1Width(long stored)
{
    return stored >= 20 && stored <= 2000 ? static_cast<int>(stored) : 320;
}
