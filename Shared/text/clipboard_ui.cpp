/*
 * Installs two plain-text handlers that connect the wxWidgets clipboard to the copy and paste
 * functions.
 */
#include "Shared/text/clipboard_ui.h"

#include <wx/clipbrd.h>

#include "Shared/text/clipboard.h"

namespace {

bool CopyText(const std::wstring& text)
{
    // Opens the clipboard and closes it again on every return path.
    wxClipboardLocker locker;
    if (!locker)
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    return wxTheClipboard->SetData(new wxTextDataObject(text));
}

std::wstring ReadText()
{
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return L"";
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return L"";
    return data.GetText().ToStdWstring();
}

}  // namespace

void zInstallClipboardReader()
{
    zSetClipboardReader(&ReadText);
}

void zInstallClipboardWriter()
{
    zSetClipboardWriter(&CopyText);
}
