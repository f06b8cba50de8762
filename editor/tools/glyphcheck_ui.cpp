/*
 * Runs the missing-glyph check on the current document with moFamilyCoversChar as the coverage
 * test and shows the page in a popup.
 */
#include "editor/tools/glyphcheck_ui.h"

#include <wx/utils.h>

#include "Shared/fonts/fontcheck.h"
#include "Shared/messages/popup_ui.h"
#include "editor/tools/glyphcheck.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

void Tools_ListMissingFontGlyphs()
{
    moLog("Tools_ListMissingFontGlyphs");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc || !doc->GetDictionary())
        return;
    std::string page;
    {
        // The inner scope ends the busy cursor before the popup opens.
        wxBusyCursor busy;
        page = zMissingGlyphReport(zCheckDocumentForMissingGlyphs(doc, &moFamilyCoversChar));
    }
    zShowPopupHTML(nullptr, "Missing glyph report", zFromUTF8(page));
}
