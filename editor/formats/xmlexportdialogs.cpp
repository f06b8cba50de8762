/*
 * Keeps the one shared table of dialog functions; each request looks it up anew, so a table set
 * later replaces the earlier one at once.
 */
#include "editor/formats/xmlexportdialogs.h"

#include "quendle/base/log.h"
#include "quendle/runtime/progress.h"

namespace {
zsXMLExportDialogs g_Dialogs;
}

void zSetXMLExportDialogs(const zsXMLExportDialogs& dialogs)
{
    g_Dialogs = dialogs;
}

const zsXMLExportDialogs& zGetXMLExportDialogs()
{
    return g_Dialogs;
}

void zXMLExportInform(const std::wstring& caption, const std::wstring& text)
{
    if (g_Dialogs.pInform)
        g_Dialogs.pInform(caption, text);
    else
        moLog(L"%ls: %ls", caption.c_str(), text.c_str());
}

std::unique_ptr<zcProgress> zXMLExportProgress()
{
    // The caller owns the display and must expect null.
    return std::unique_ptr<zcProgress>(g_Dialogs.pNewProgress ? g_Dialogs.pNewProgress() : nullptr);
}
