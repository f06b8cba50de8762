/*
 * Runs the two client conversions from the menu and reports what they did. Both commands take the
 * same path: Start decides whether the conversion may run and returns the fully loaded document,
 * the window-free conversion changes it, and Finish turns the run's counts and messages into one
 * closing text. A null document from Start means that the command ends without touching anything.
 * The refusal collector is made before the conversion and read after it, so that order has to
 * stay.
 */
#include "editor/tools/clientconversions_ui.h"

#include <wx/app.h>

#include <functional>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/database/odbc.h"
#include "editor/tools/clientconversions.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace
{
constexpr const wchar_t* kGroup = L"/Tools/ClientConversions";

wxWindow* Parent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// The text is logged in every mode, but the box appears only when user interaction is allowed. It
// goes through "%ls" as an argument, so a percent sign in it is not read as a format.
void Tell(const std::wstring& text, const wxString& caption, long icon)
{
    moLog(L"%ls", text.c_str());
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, caption, wxOK | icon, Parent());
}

// The common start: the client's dictionary, the confirmations, the whole document loaded.
zcDocument* Start(const char* tool)
{
    moLog("%s", tool);
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc)
        return nullptr;
    zcOptions* options = zGetOptions();
    // The default title is empty, and zIsClientDictionary is false for an empty title, so until
    // the option is set every document is refused.
    options->AddProperty(zTYPE_STRING, kGroup, L"DictionaryTitle", L"",
                         L"The title of the client dictionary the two client conversions are made for; they refuse "
                         L"every other dictionary.");
    if (!zIsClientDictionary(doc, options->GetString(kGroup, L"DictionaryTitle", L"")))
    {
        Tell(L"Incorrect document/DTD type for this functionality", zTranslate("MESSAGETITLE_WARNING"), wxICON_WARNING);
        return nullptr;
    }
    // A database document needs five confirmations and others one; a single answer other than Yes
    // ends the command before anything is loaded. Without user interaction the questions are
    // skipped.
    const int n = zClientConversionConfirmations(zIsDatabaseDocument(doc, zApp()->GetDocIO(doc)));
    if (!zApp()->GetNoUserInteraction())
        for (int i = 1; i <= n; ++i)
            if (zMessageBox(wxString::Format("SAFETY WARNING %d/%d! NB This should be run on a copy, not on the live "
                                             "database yet. Are you sure?",
                                             i, n),
                            zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                            Parent()) != wxYES)
                return nullptr;
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return nullptr;
    return doc;
}

void Finish(const wchar_t* what, const zsClientConversionRun& run, const zcCheckoutRefusals& refusals)
{
    std::wstring text = std::wstring(what) + L": " + std::to_wstring(run.nNodesChanged) + L" nodes changed, " +
                        std::to_wstring(run.nReferences) + L" references made.";
    // The first messages, the rest in the log.
    constexpr size_t kShown = 30;
    // With 42 messages the first 30 are listed and the next line says that 12 more are in the log.
    for (size_t i = 0; i < run.messages.size() && i < kShown; ++i)
        text += L"\n" + run.messages[i];
    if (run.messages.size() > kShown)
        text += L"\n... (" + std::to_wstring(run.messages.size() - kShown) + L" more in the log)";
    text = refusals.AppendTo(std::move(text));
    Tell(text, zTranslate("MESSAGETITLE_INFO"), run.bStopped ? wxICON_WARNING : wxICON_INFORMATION);
}
} // namespace

void zResolveSmartRefs2016()
{
    if (zcDocument* doc = Start("zResolveSmartRefs2016")) {
        zcCheckoutRefusals refusals;  // named in the closing message, not a box per held entry
        const zsClientConversionRun run = zResolveClientSmartRefs(doc);
        Finish(L"Smart references", run, refusals);
    }
}

void zParseExamples2017()
{
    if (zcDocument* doc = Start("zParseExamples2017")) {
        zcCheckoutRefusals refusals;  // named in the closing message, not a box per held entry
        const zsClientConversionRun run = zParseClientExamples(doc);
        Finish(L"Examples", run, refusals);
    }
}
