#include "Shared/text/clipboard_ui.h"

#include <wx/clipbrd.h>

#include "Shared/text/clipboard.h"

namespace {

bool CopyText(const std::wstring& text)
{
    wxClipboardLocker locker;
    if (!locker)
        return false;
    return wxTheClipboard->SetData(new wxTextDataObject(text));
}

}  // namespace

void zInstallClipboardWriter()
{
    zSetClipboardWriter(&CopyText);
}
