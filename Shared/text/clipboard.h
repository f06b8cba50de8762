#pragma once
// Putting text on the system clipboard and taking it from there from window-free code; the window
// side installs the writer and the reader.
#include <functional>
#include <string>

using zClipboardWriter = std::function<bool(const std::wstring& text)>;
void zSetClipboardWriter(zClipboardWriter writer);
/// False without a writer or when the clipboard could not be opened.
bool zCopyTextToClipboard(const std::wstring& text);

/// Gives the clipboard's text, "" when it holds none or cannot be opened.
using zClipboardReader = std::function<std::wstring()>;
void zSetClipboardReader(zClipboardReader reader);
/// "" without a reader.
std::wstring zCopyTextFromClipboard();
