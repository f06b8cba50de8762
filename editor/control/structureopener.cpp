/*
 * Keeps one registered function pointer and forwards requests for the structure dialog to it;
 * registering null removes it.
 */
#include "editor/control/structureopener.h"

namespace {
zStructureDialogOpener s_fnOpener = nullptr;
}

void zSetStructureDialogOpener(zStructureDialogOpener opener)
{
    s_fnOpener = opener;
}

bool zOpenStructureDialog(zcDocument* doc, unsigned initialTab, zcElement* element)
{
    if (!s_fnOpener)
        return false;
    s_fnOpener(doc, initialTab, element);
    return true;
}
