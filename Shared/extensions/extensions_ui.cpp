#include "Shared/extensions/extensions_ui.h"

#include "Shared/messages/popup_ui.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

void Tools_ShowExtensions(const zsSpellCheckerSummary* checkers, wxWindow* parent)
{
    moLog("Tools_ShowExtensions");
    zShowPopupHTML(parent, "Extensions", zFromUTF8(zBuildExtensionsPage(checkers)));
}
