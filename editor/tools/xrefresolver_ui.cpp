/*
 * Takes the user from the menu command to a finished report: checks that the current document may
 * be worked on, asks for the settings, runs the resolver under a progress window and tells what
 * came of it. One table of settings drives the dialog, the stored options and the struct handed to
 * the run, so the three are kept in step by position. The checks come before the dialog and the
 * full load after it, and the resolver starts only when that load succeeded. The report is
 * gathered in memory during the run, then written to disk, and opened when the writing gave a
 * path.
 */
#include "editor/tools/xrefresolver_ui.h"

#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/database/odbc.h"
#include "editor/tools/toolreport.h"
#include "editor/tools/xrefresolver.h"
#include "platform/progressdialog_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace
{
const wchar_t* const kGroup = L"/ReferenceResolver";

// One setting: its key, default, help text, the dialog's label and where the run reads it.
struct zsSetting
{
    const wchar_t* key;
    const wchar_t* defaultValue;
    const wchar_t* help;
    const wchar_t* label;
    // A pointer to member: it lets the loop after the dialog fill the struct without a line of
    // code for each setting.
    std::wstring zsXrefResolverSettings::*field;
};

// The row order is the order of the dialog's fields, and row i is read back from field i. A new
// setting needs a member in the struct and a row here; the keys name the stored values, so
// changing one loses what users had saved under it.
const zsSetting kSettings[] = {
    {L"Element", L"ref", L"", L"Element", &zsXrefResolverSettings::sElement},
    {L"Attribute", L"", L"", L"Attribute (If left blank, assumes PCDATA/text children of given element)",
     &zsXrefResolverSettings::sAttribute},
    {L"Type", L"", L"", L"Cross-reference type (regular expression, main or submatch)", &zsXrefResolverSettings::sType},
    {L"Ref", L"", L"", L"Cross-reference (regular expression, main or submatch)", &zsXrefResolverSettings::sRef},
    {L"Homonym", L"", L"", L"Cross-reference homonym number (regular expression, main or submatch)",
     &zsXrefResolverSettings::sHomonym},
    {L"CreateElement", L"", L"", L"Optional destination element to create (if not a smart reference)",
     &zsXrefResolverSettings::sCreateElement},
    {L"CreateAttributeType", L"", L"", L"Destination attribute: Type", &zsXrefResolverSettings::sCreateAttributeType},
    {L"CreateAttributeRef", L"", L"", L"Destination attribute: Reference", &zsXrefResolverSettings::sCreateAttributeRef},
    {L"CreateAttributeHomonym", L"", L"", L"Destination attribute: Homonym number",
     &zsXrefResolverSettings::sCreateAttributeHomonym},
    {L"Skip", L"", L"", L"Skip (regular expression)", &zsXrefResolverSettings::sSkip},
    {L"FieldsLink", L"", L"[Fields/ID] 'Link' (source) e.g. xr/targetid", L"[Optional] Fields [Link/Source] [ID]",
     &zsXrefResolverSettings::sFieldsLink},
    {L"FieldsDest", L"",
     L"[Fields/ID] 'Destination' (target) [semi-colon separated, then \"/ for attr\" e.g. "
     L"e/xrid;f/xrid;l/xrid;se1/xrid;se2/xrid",
     L"[Optional] Fields [Destination/Target] [ID]", &zsXrefResolverSettings::sFieldsDest},
    {L"FieldsType", L"", L"[Fields/ID] Reference type field", L"[Optional] Fields [Type]",
     &zsXrefResolverSettings::sFieldsType},
    {L"Split", L"",
     L"[Optional] Split list of references by splitter string (e.g. if comma-separated list, enter a comma here)",
     L"[Optional] Split by text string", &zsXrefResolverSettings::sSplit},
};

wxWindow* Parent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }
} // namespace

void Tools_CrossReferenceResolver()
{
    moLog(L"func,Tools_CrossReferenceResolver");
    zcDocument* doc = zApp()->GetCurrentDoc();
    const wxString title = L"Resolve cross-references";
    if (!doc || !doc->GetDictionary())
        return;
    // Asked before the dialog, so nobody fills in fourteen settings only to be refused.
    if (!zUserCanEditEntries(doc)) {
        zMessageBox(L"You may not edit entries in this document, so its cross-references cannot be resolved.", title,
                    wxOK | wxICON_INFORMATION, Parent());
        return;
    }
    if (zIsDatabaseDocument(doc, zApp()->GetCurrentIO())) {
        zMessageBox(L"Sorry, not currently supported for ODBC datasources - please use Save As to save as a "
                    L"stand-alone file if you want to try this tool.",
                    title, wxOK | wxICON_INFORMATION, Parent());
        return;
    }
    zcOptions* options = zGetOptions();
    std::vector<zsTextInputField> fields;
    for (const zsSetting& s : kSettings) {
        options->AddProperty(zTYPE_STRING, kGroup, s.key, s.defaultValue, s.help);
        // Each field starts with the stored value, or with the table's default when none is
        // stored.
        fields.emplace_back(s.label, options->GetString(kGroup, s.key, s.defaultValue));
    }
    // Leaving the dialog without confirming returns before anything is stored, so the saved
    // settings stay as they were.
    if (!zGetTextInputValuesFromUser(Parent(), fields,
                                     L"Enter element and optional attribute to convert to smart-references, and "
                                     L"regular expressions for extracting the relevant sub-fields.",
                                     title.wc_str(), wxString(), g_sDataPath + L"/help.html#resolvexrefs"))
        return;
    zsXrefResolverSettings settings;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Stored before the load and the run, so the typed patterns are offered again even when
        // one of these fails or is cancelled.
        options->SetString(kGroup, kSettings[i].key, fields[i].m_strResult);
        settings.*kSettings[i].field = fields[i].m_strResult;
    }
    // The resolver works only on a document loaded in full; a result below 1 ends the command
    // without a message from here.
    if (zRequestLoadAll(nullptr, false, nullptr, nullptr) < 1)
        return;

    std::string report;
    zsXrefResolverResult result;
    zcCheckoutRefusals refusals;  // named in the summary, not a box per held entry
    {
        // The block ends before the first message box, so the busy cursor and the progress window
        // are gone by the time the user has to answer.
        wxBusyCursor busy;
        moLog(L"<XREFRESOLVER>");
        zcProgressDialog progress(Parent(), title.ToStdWstring(), L"Resolving cross-references...",
                                  wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        bool started = false;
        // The total is known only from the first call, so the window is set up there and not
        // before the run.
        result = zResolveCrossReferences(doc, settings, report, [&](size_t done, size_t total) {
            if (!started) {
                progress.Init(std::wstring(), std::wstring(), static_cast<int>(total), 0);
                started = true;
            }
            // The window is updated at nodes 0, 64, 128 and so on, and at the last one; with 100
            // nodes that is 0, 64 and 99. The calls between answer true at once, so a Cancel takes
            // effect at the next update.
            return (done % 64 != 0 && done + 1 != total) || progress.Update(static_cast<int>(done), std::wstring());
        });
        progress.Done();
        moLog(L"<~XREFRESOLVER>");
    }
    // Nothing was looked at, so there is only the reason to show and no report to write.
    if (!result.bRan) {
        zMessageBox(result.sError, title, wxOK | wxICON_WARNING, Parent());
        return;
    }
    std::wstring error;
    // A cancelled run comes here too: its report tells what was done before the stop.
    const std::wstring path = zWriteToolReport(GetDefaultAppDocumentsFolderStd(),
                                               zToolReportName(L"ResolveReferences"), report, error);
    wxString summary = zXrefResolverSummary(result);
    if (result.bCancelled)
        summary += L"\n\nCancelled: the entries resolved before the Cancel keep their links.";
    if (result.nRefused)
        summary += wxString::Format(L"\n\n%d entries could not be checked out and were left unchanged.", result.nRefused);
    if (!refusals.Empty())
        summary += L"\n\n" + refusals.Summary();
    if (path.empty())
        summary += L"\n\nThe report could not be written: " + error;
    zMessageBox(summary, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, Parent());
    // Opened after the summary box, and only when a file was written.
    if (!path.empty())
        zShellExecuteW(path);
}
