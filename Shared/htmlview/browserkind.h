#pragma once
// Which component stands behind every HTML view of a program: the toolkit's simple HTML window or
// the scriptable web view. Chosen once per process from "/WebLayoutEngine"
// "SelectedBrowserComponent" and only read afterwards (GUI thread).
//
// Stored values keep their meaning across platforms: 0 the simple window, 1 the former embedded
// browser control (shown by the web view here), 2 the web view. The editor keeps 0, 1 and 2 and
// turns anything else into 2; the reader keeps 0 and 2 and turns anything else into 2; the corpus
// program has only the simple window and turns everything into 0.
#include "Shared/htmlview/program.h"

enum zeHtmlViewKind
{
    zHTMLVIEW_SIMPLE = 0,   ///< the toolkit's HTML window
    zHTMLVIEW_FORMER_IE = 1,  ///< stored by the former engine item; a web view here
    zHTMLVIEW_WEBVIEW = 2,  ///< wxWebView (WebKitGTK), scriptable both ways
};

/// The selection of this process; 2 until configuration is read.
extern int zSelectedBrowserComponent;

/// The selection a stored value gives in a program.
int zNormaliseBrowserComponent(long stored, zeHtmlProgram program);

/// Reads the selection from g_pConfig into zSelectedBrowserComponent. Without a configuration
/// store: a soft assertion "g_pConfig!=NULL" and the value is kept. An absent key keeps the value.
void zInitWebLayoutEngineSelection();

/// The kind CreateHTMLWindow builds first for a requested kind (-1 or 0: follow the selection)
/// and a selection, in a program: zHTMLVIEW_SIMPLE or zHTMLVIEW_WEBVIEW.
int zChooseHtmlViewKind(int requestedKind, int selection, zeHtmlProgram program);

/// Writes a new selection for the next start ("/WebLayoutEngine" "SelectedBrowserComponent");
/// the running process keeps its views. False without a configuration store.
bool zStoreWebLayoutEngineSelection(int kind);
