/*
 * Carries one linking command through in a fixed order: checks on document, rights and section, a
 * warning, one dialog, then scan, link and report for each media kind in turn. The dialog's
 * answers are read back by position: rows 0 to 2 hold the masks in kMediaKinds order, row 3 the
 * name pattern and row 4 the query. A return before the loop over the kinds leaves every entry
 * unlinked. Counts and report paths gather during the loop and are shown only after it.
 */
#include "editor/tools/medialinks_ui.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "editor/tools/medialinks.h"
#include "editor/tools/toolreport.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/regex.h"

namespace
{
// Null when there is no wxTheApp, so the message calls below can ask for a parent without testing
// for one.
wxWindow* Parent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }
} // namespace

void MapMediaFiles()
{
    moLog(L"func,MapMediaFiles");
    zcDocument* doc = zApp()->GetCurrentDoc();
    // The load stands last in the test, so it is not requested without a document and a
    // dictionary. Any result but 1 ends the command here, since linking reads the section's
    // entries.
    if (!doc || !doc->GetDictionary() || zRequestLoadAll(nullptr, false, nullptr, nullptr) != 1)
        return;
    const bool unattended = zApp()->GetNoUserInteraction();
    if (!zUserCanEditEntries(doc)) {
        zMessageBox(L"You may not edit entries in this document, so no media files can be linked to them.",
                    zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, Parent());
        return;
    }
    zcDictionary* dict = doc->GetDictionary();
    // -1 stands for no application object. The range test turns it, and an index past the end,
    // into a null section: with two sections 0 and 1 are taken, 2 is not.
    const int selected = zZedraApp() ? zZedraApp()->nSelectedSection : -1;
    zcLanguage* section = selected >= 0 && selected < dict->GetNumSections() ? dict->GetLanguage(selected) : nullptr;
    if (!section) {
        if (!unattended)
            zMessageBox(L"No section selected. This function works on the currently selected section.",
                        zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, Parent());
        return;
    }
    // An unattended run skips the question and goes on. Otherwise any answer but Yes ends the
    // command, and No is the default button.
    if (!unattended &&
        zMessageBox(L"WARNING: This process may modify many entries. Make a backup first. Are you sure you want to "
                    L"proceed?",
                    zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, Parent()) != wxYES)
        return;

    std::vector<zsTextInputField> fields;
    // A kind without targets still gets its row, so that the later kinds and the pattern and query
    // keep their positions. Without an image attribute, row 1 is still the image masks.
    for (zeMediaKind kind : kMediaKinds) {
        const bool present = !zMediaTargets(doc->GetDTD(), kind).empty();
        fields.emplace_back(std::wstring(zMediaKindLabel(kind)) + (present ? L"" : L" [DTD attribute not found]"),
                            zMediaKindMasks(kind));
    }
    fields.emplace_back(L"Name auto-matching regular expression (default is 'headword_homnum^variant.ext' where the "
                        L"variant is optional)",
                        kMediaNamePattern);
    fields.emplace_back(L"[Optional] Use this zQuery() expression to match against the regular expression (so e.g. "
                        L"'@Pronunciation' could be used to use an attribute other than headword for matching)",
                        L"");
    if (!zGetTextInputValuesFromUser(nullptr, fields, L"Configuration:", L"Auto-link media files"))
        return;
    const std::wstring pattern = fields[3].m_strResult, query = fields[4].m_strResult;
    // An empty pattern is allowed and makes each file's stem a whole headword. A pattern that does
    // not compile would be read the same way without a word, so it is stopped here before the
    // first link.
    if (!pattern.empty()) {
        const zcRegEx compiled(pattern);
        if (!compiled.IsValid()) {
            zMessageBox(L"The name pattern is not a valid regular expression: " + compiled.GetError() +
                            L"\n\nNothing was linked.",
                        L"Auto-link media files", wxOK | wxICON_WARNING, Parent());
            return;
        }
    }
    // One folder serves all three kinds, although the function's name speaks of sound only.
    const std::wstring folder = zDocumentSoundPath(dict);
    moLog(L"MapMediaFiles: media folder %ls", folder.c_str());

    wxString summary;
    std::vector<std::wstring> reports;
    zcCheckoutRefusals refusals;  // named once below, not a box per held entry
    // Counted by index because k picks both the kind and its row of masks.
    for (size_t k = 0; k < 3; ++k) {
        const zeMediaKind kind = kMediaKinds[k];
        // A kind without targets is not scanned and gets neither a summary line nor a report.
        if (zMediaTargets(doc->GetDTD(), kind).empty())
            continue;
        zsMediaLinkRun run;
        {
            // The scan is an argument of the link call, so the busy cursor covers both; it ends
            // with this block, before the report is written.
            wxBusyCursor busy;
            run = zLinkMediaFiles(doc, section, kind, zFindMediaFiles(folder, fields[k].m_strResult), pattern, query);
        }
        // The linked figure counts pairs of file and entry: an entry given two files adds 2.
        summary += wxString::Format(L"%ls: %zu linked, %zu not linked to entries, %zu skipped, %zu entries without a "
                                    L"file.\n",
                                    zMediaKindLabel(kind), run.aLinked.size(), run.aUnlinked.size(),
                                    run.aSkipped.size(), run.aUnmatched.size());
        std::wstring error;
        const std::wstring path = zWriteToolReport(GetDefaultAppDocumentsFolderStd(), zMediaLinkReportName(kind),
                                                   zMediaLinkReport(run), error);
        // An empty path means the report failed. The links already made stay, and the loop goes on
        // to the next kind.
        if (path.empty())
            summary += L"The report could not be written: " + error + L"\n";
        else
            reports.push_back(path);
    }
    // Each kind that ran added a line, so an empty summary means all three were passed over.
    if (summary.empty())
        summary = L"The structure has no sound, image or video attribute: nothing was linked.";
    // Declared outside the loop, the collector covers all three kinds and is read once.
    if (!refusals.Empty())
        summary += L"\n" + refusals.Summary();
    zMessageBox(summary, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, Parent());
    for (const std::wstring& path : reports)
        zShellExecuteW(path);
}
