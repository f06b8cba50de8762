#include "Shared/text/clipboard.h"

#include <utility>

#include "quendle/base/log.h"

namespace {

zClipboardWriter& Writer()
{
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
    const zClipboardWriter writer = Writer();
    if (!writer) {
        moLog("zCopyTextToClipboard: no clipboard");
        return false;
    }
    return writer(text);
}
