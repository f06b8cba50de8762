/*
 * Holds one installed function for writing the clipboard and one for reading it, and forwards copy
 * and paste calls to them.
 */
#include "Shared/text/clipboard.h"

#include <utility>

#include "quendle/base/log.h"

namespace {

zClipboardWriter& Writer()
{
    // Built on first use, so a writer can be installed even while other statics are being
    // initialised.
    static zClipboardWriter writer;
    return writer;
}

}  // namespace

void zSetClipboardWriter(zClipboardWriter writer)
{
    Writer() = std::move(writer);
}

bool zCopyTextToClipboard(const std::wstring& text)
{
    // A copy, so the running function survives if another writer is installed during the call.
    const zClipboardWriter writer = Writer();
    if (!writer) {
        moLog("zCopyTextToClipboard: no clipboard");
        return false;
    }
    return writer(text);
}

namespace {

zClipboardReader& Reader()
{
    static zClipboardReader reader;
    return reader;
}

}  // namespace

void zSetClipboardReader(zClipboardReader reader)
{
    Reader() = std::move(reader);
}

std::wstring zCopyTextFromClipboard()
{
    const zClipboardReader reader = Reader();
    if (!reader) {
        moLog("zCopyTextFromClipboard: no clipboard");
        return L"";
    }
    return reader();
}
