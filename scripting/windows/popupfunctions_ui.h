#pragma once
// Script forms of the window functions every program binds (decl/ui_popups.pkg): the HTML popup
// and the bitmap list. They reach the shared windows only, so the corpus program binds them
// without the editor. GUI thread only.
#include <string>

#include <wx/bitmap.h>

#include "Shared/messages/popup_ui.h"

class wxWindow;

/// The popup with the page (an existing popup only gets the title and the page).
void zScriptHTMLPopup(wxWindow* parent, const std::wstring& title, const std::wstring& html, int x, int y, int width,
                      int height);

/// Bitmap n of the list (from 1); the null bitmap for 0 and for a number beyond the list.
wxBitmap zScriptGetBitmap(unsigned n);
/// Appends the PNG file to the list and returns its number. A name not ending in ".png" or a
/// file that does not decode as PNG adds nothing (logged); the number it would have had is
/// returned.
int zScriptLoadBitmap(const std::wstring& file);
