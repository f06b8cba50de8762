/*
 * Joins the title from left to right: "App", "a.txt" and dirty give "App - a.txt *", with sDebug
 * appended directly.
 */
#include "corpus/shell/frametitle.h"

std::wstring zCorpusFrameTitle(const zsCorpusTitleState& state)
{
    std::wstring title = state.sAppName + state.sStressStatus;
    if (!state.sFilename.empty())
        title += L" - " + state.sFilename;
    if (state.bDirty)
        title += L" *";
    if (state.bLinked)
        title += L" [Linked-Mode Enabled]";
    return title + state.sDebug;
}
