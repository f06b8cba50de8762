/*
 * Runs the two smart-style commands on the application's current document. The report loads all
 * entries, collects their stylings into one HTML page and shows it in a popup. The set-up asks for
 * confirmation, then for a refusal reason, and touches the structure only when neither stops it.
 */
#include "editor/tools/smartstyles_ui.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "Shared/localisation/translate.h"
#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/tools/smartstyles.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

void Tool_GenerateSmartStyleReport()
{
    zLogUsage("func,Tool_GenerateSmartStyleReport");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc || !doc->GetDictionary())
        return;
    // Collecting presumes loaded entries, so any answer but 1 ends the command instead of showing
    // a page with stylings missing.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1) {
        const std::wstring text = L"Smart style report: the document's entries could not all be loaded; no report was made.";
        moLog(L"%ls", text.c_str());
        if (!zApp()->GetNoUserInteraction())
            zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION,
                        wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        return;
    }
    std::wstring page;
    {
        // The inner block ends the busy cursor before the popup opens.
        wxBusyCursor busy;
        page = zSmartStyleReportHTML(zCollectDocumentSmartStyles(doc));
    }
    zShowPopupHTML(nullptr, "Smart Style Report", page, 1050, 150);
}

void zCreateSmartRefElements()
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc || !doc->GetDTD())
        return;
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // With user interaction switched off the question is skipped and the set-up goes on as if
    // confirmed; otherwise any answer but Yes leaves the document alone.
    if (!zApp()->GetNoUserInteraction() &&
        zMessageBox(zTranslate("GENERIC_CONFIRM_DANGEROUS") +
                        L"\r\n\r\nThis creates the elements and attributes required for the new method of generating "
                        L"smart-reference output. It will be possible to delete these again, but in general you should "
                        L"not use this unless you know what you are doing.",
                    zTranslate("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, parent) != wxYES)
        return;
    if (const std::wstring refusal = zSmartRefRefusal(doc, zApp()->GetDocIO(doc)); !refusal.empty()) {
        moLog(L"%ls", refusal.c_str());
        zMessageBox(refusal, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, parent);
        return;
    }
    zCreateSmartRefStructure(doc);
}
