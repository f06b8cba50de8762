/*
 * Defines the shared state at its idle values: no document, both depths 0.
 */
#include "editor/shell/currentdoc.h"

zcDocument* g_pDoc = nullptr;
int g_nQuietOpenDepth = 0;
int g_nCommandDepth = 0;
