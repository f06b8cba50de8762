#pragma once
// Putting text on the system clipboard from window-free code; the window side installs the writer.
#include <functional>
#include <string>

using zClipboardWriter = std::function<bool(const std::wstring& text)>;
void zSetClipboardWriter(zClipboardWriter writer);
/// False without a writer or when the clipboard could not be opened.
bool zCopyTextToClipboard(const std::wstring& text);
