/*
 * Converts line breaks between field and overlay form and pushes the overlay's rectangle back
 * inside the display.
 */
#include "Shared/controls/overlaytext.h"

#include "quendle/text/strings.h"

std::wstring zOverlayTextFromField(const std::wstring& fieldText) { return zStrReplace(fieldText, L"%n", L"\n"); }

std::wstring zFieldTextFromOverlay(const std::wstring& overlayText)
{
    // Pairs go first: if lone carriage returns were turned first, each CR LF would end up as two
    // "%n".
    std::wstring text = zStrReplace(overlayText, L"\r\n", L"\n");
    zStrReplaceW(text, L"\r", L"\n");
    return zStrReplace(text, L"\n", L"%n");
}

zsOverlayPlacement zFitOverlayPlacement(zsOverlayPlacement p, int displayWidth, int displayHeight)
{
    if (p.x < 0)
        p.x = 0;
    if (p.y < 0)
        p.y = 0;
    if (p.x + p.width >= displayWidth)
        p.x = displayWidth - p.width;
    if (p.y + p.height >= displayHeight)
        p.y = displayHeight - p.height;
    return p;
}
