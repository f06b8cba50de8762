/*
 * Decides whether HTML views use the toolkit's simple window or the web view.
 * zInitWebLayoutEngineSelection reads the stored number and passes it through
 * zNormaliseBrowserComponent; zChooseHtmlViewKind then weighs a selection against the request for
 * one view. Storing a new choice touches only the configuration, not zSelectedBrowserComponent.
 */
#include "Shared/htmlview/browserkind.h"

#include "platform/configstore.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"

#include <wx/config.h>

int zSelectedBrowserComponent = zHTMLVIEW_WEBVIEW;

namespace
{
const char* const kPath = "/WebLayoutEngine";
const char* const kKey = "SelectedBrowserComponent";
} // namespace

int zNormaliseBrowserComponent(long stored, zeHtmlProgram program)
{
    switch (program)
    {
    case zHTMLPROGRAM_CORPUS:
        return zHTMLVIEW_SIMPLE;
    case zHTMLPROGRAM_READER:
        // A stored 1 becomes 2 here, while the editor case below keeps it.
        return stored == zHTMLVIEW_SIMPLE ? zHTMLVIEW_SIMPLE : zHTMLVIEW_WEBVIEW;
    case zHTMLPROGRAM_EDITOR:
    default:
        return stored >= zHTMLVIEW_SIMPLE && stored <= zHTMLVIEW_WEBVIEW ? int(stored) : zHTMLVIEW_WEBVIEW;
    }
}

void zInitWebLayoutEngineSelection()
{
    if (ZSOFTASSERT(g_pConfig != nullptr, "g_pConfig!=NULL"))
        return;
    // The current path is state of the shared configuration object, so it is put back afterwards;
    // otherwise later relative reads would land under kPath.
    const wxString oldPath = g_pConfig->GetPath();
    g_pConfig->SetPath(kPath);
    long stored = 0;
    // With no stored value the corpus program must still leave the web view default; the others
    // keep the current value.
    if (g_pConfig->Read(kKey, &stored))
        zSelectedBrowserComponent = zNormaliseBrowserComponent(stored, zGetHtmlProgram());
    else if (zGetHtmlProgram() == zHTMLPROGRAM_CORPUS)
        zSelectedBrowserComponent = zHTMLVIEW_SIMPLE;
    g_pConfig->SetPath(oldPath);
    moLog("Web layout engine: %d", zSelectedBrowserComponent);
}

int zChooseHtmlViewKind(int requestedKind, int selection, zeHtmlProgram program)
{
    if (program == zHTMLPROGRAM_CORPUS)
        return zHTMLVIEW_SIMPLE;
    // An explicit request beats the selection: request 1 with selection 0 gives the editor a web
    // view. In the reader, request 1 falls through to the selection.
    if (program == zHTMLPROGRAM_EDITOR && (requestedKind == zHTMLVIEW_FORMER_IE || requestedKind == zHTMLVIEW_WEBVIEW))
        return zHTMLVIEW_WEBVIEW;
    if (program == zHTMLPROGRAM_READER && requestedKind == zHTMLVIEW_WEBVIEW)
        return zHTMLVIEW_WEBVIEW;
    if (selection == zHTMLVIEW_WEBVIEW || (program == zHTMLPROGRAM_EDITOR && selection == zHTMLVIEW_FORMER_IE))
        return zHTMLVIEW_WEBVIEW;
    return zHTMLVIEW_SIMPLE;
}

bool zStoreWebLayoutEngineSelection(int kind)
{
    if (!g_pConfig)
        return false;
    const wxString oldPath = g_pConfig->GetPath();
    g_pConfig->SetPath(kPath);
    const bool ok = g_pConfig->Write(kKey, long(kind));
    g_pConfig->SetPath(oldPath);
    g_pConfig->Flush();
    return ok;
}
