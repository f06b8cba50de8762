// Window checks of the extensions overview and the Lua sort's script window, run on a (virtual)
// display: the overview reaches the popup with its escaped lists, and the script window edits the
// script of a Lua sort only when the user confirms. Screenshots go to the folder given as argument.
#include "Shared/extensions/extensions_ui.h"
#include "Shared/localisation/catalogs.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/sorts/luasort.h"
#include "Shared/sorts/luasortscript_ui.h"

#include "quendle/base/globals.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace zdgui;

// Stays empty unless the program gets an argument. While it is empty, Screenshot returns at once,
// so the checks run the same without pictures.
wxString g_sShotFolder;

// Copies the window's client area from the display, so the window must already be shown and not
// covered. Title bar and borders are not in the picture.
void Screenshot(wxWindow* window, const char* name)
{
    if (g_sShotFolder.empty() || !window)
        return;
    // Update and the yield let outstanding painting happen first; without them the blit could copy
    // an area not drawn yet.
    window->Update();
    wxYield();
    const wxSize size = window->GetClientSize();
    wxBitmap shot(size);
    wxMemoryDC memory(shot);
    wxClientDC screen(window);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    // The bitmap has to be released from the memory DC before it is used elsewhere, here by
    // SaveFile.
    memory.SelectObject(wxNullBitmap);
    wxFileName::Mkdir(g_sShotFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    shot.SaveFile(g_sShotFolder + "/" + name, wxBITMAP_TYPE_PNG);
}

// An HTML view that keeps the last page it was given, inside a plain panel.
struct RecordingView : CHtmlProvider
{
    // The panel is created as a child of the parent, so wxWidgets destroys it with the parent; the
    // view just keeps the pointer.
    explicit RecordingView(wxWindow* parent) : CHtmlProvider(nullptr, nullptr, nullptr), m_pWindow(new wxWindow(parent, wxID_ANY)) {}
    wxWindow* GetWindow() override { return m_pWindow; }
    void SetPage8(const std::string& html) override { s_sPage = html; }
    void LoadPage(const wchar_t*) override {}
    wxWindow* m_pWindow;
    // Static, so a check can read the page without reaching the view object, which is created
    // inside the override. Each SetPage8 replaces the text before it.
    static std::string s_sPage;
};
std::string RecordingView::s_sPage;

bool Has(const std::string& page, const std::string& text)
{
    return page.find(text) != std::string::npos;
}

void CheckExtensionsOverview()
{
    // Has to be in place before Tools_ShowExtensions runs, so that the overview's HTML lands in
    // RecordingView and can be compared as text.
    zSetHtmlProviderOverride(
        [](wxWindow* parent, wxWindow*, zHtmlLinkCallback, void*) -> CHtmlProvider* { return new RecordingView(parent); });

    zsSpellCheckerSummary checkers;
    // The key and the name hold angle brackets and an ampersand to make escaping visible. One
    // loaded against two installed checkers means swapped counts would fail too.
    checkers.mapLoaded[L"en<GB>"] = L"English & more";
    checkers.mapInstalled[L"cy"] = L"Welsh";
    checkers.mapInstalled[L"nl"] = L"Dutch";
    Tools_ShowExtensions(&checkers);
    const std::string page = RecordingView::s_sPage;
    Check(g_pPopup && g_pPopup->IsShown() && g_pPopup->GetTitle() == "Extensions",
          "the overview shows in the popup titled Extensions");
    Check(Has(page, "<b>Number of spellcheckers loaded:</b> 1<br>") &&
              Has(page, "<b>Number of spellcheckers installed:</b> 2<br>"),
          "the page counts loaded and installed checkers");
    // The second half matters: a page that held the raw name next to the escaped one would pass
    // the first search alone.
    Check(Has(page, "1. en&lt;GB&gt; : English &amp; more<br>") && !Has(page, "en<GB>"),
          "names and languages are escaped");
    Check(Has(page, "<h2>Optional External Tools</h2>"), "the external tools section follows");
    // Looks at the popup's direct children only. Comparing the whole vector checks the number of
    // buttons and the label together.
    std::vector<wxString> buttons;
    for (wxWindow* child : g_pPopup->GetChildren())
        if (auto* button = wxDynamicCast(child, wxButton))
            buttons.push_back(button->GetLabel());
    Check(buttons == std::vector<wxString>{"Close"}, "the popup's one button reads Close, not its catalogue key");

    // Without a checker summary (the reader) the page starts with the tools.
    Tools_ShowExtensions(nullptr);
    Check(!Has(RecordingView::s_sPage, "spellcheckers") && Has(RecordingView::s_sPage, "Optional External Tools"),
          "without checkers the spell-checker part is left out");
    zClosePopup();

    // The real view, for the picture.
    zSetHtmlProviderOverride({});
    Tools_ShowExtensions(&checkers);
    Screenshot(g_pPopup, "extensions.png");
    zClosePopup();
}

// Searches direct children for an exact label and returns the first match, or null when there is
// none.
wxStaticText* FindLabel(wxWindow* parent, const wxString& text)
{
    for (wxWindow* child : parent->GetChildren())
        if (auto* label = wxDynamicCast(child, wxStaticText); label && label->GetLabel() == text)
            return label;
    return nullptr;
}

// Runs `answer` on the dialog once the modal loop of zEditLuaSortScript is running.
void AnswerNextScriptDialog(std::function<void(CLuaSortScriptDialog&)> answer, bool* seen)
{
    // Must be called before the dialog opens, since the opening call blocks until the dialog ends.
    // The queued call runs once; finding no modal script dialog, it leaves `seen` untouched.
    // `seen` is kept as a pointer, so it must outlive the queued call.
    wxTheApp->CallAfter([answer, seen] {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<CLuaSortScriptDialog*>(top); dialog && dialog->IsModal()) {
                *seen = true;
                answer(*dialog);
                return;
            }
    });
}

void CheckLuaSortScriptWindow()
{
    // This script ends with a line end and `edited` does not, so a final line end added or dropped
    // by the field shows up in the comparisons.
    const std::wstring original = L"function main(a, b)\n  return #a - #b\nend\n";
    {
        CLuaSortScriptDialog dialog(nullptr, original);
        Check(dialog.GetTitle() == "Edit script", "the window is titled Edit script");
        Check(FindLabel(&dialog, "Script") != nullptr, "its field is labelled Script");
        Check(dialog.GetScript() == original, "the field starts with the current script, line ends kept");
        Check(dialog.GetScriptField()->IsMultiLine(), "the field takes several lines");
        dialog.Show();
        Screenshot(&dialog, "luasortscript.png");
    }

    const std::wstring edited = L"function main(a, b)\n  return 0\nend";
    std::wstring script = original;
    bool seen = false;
    AnswerNextScriptDialog(
        [&](CLuaSortScriptDialog& d) {
            d.GetScriptField()->SetValue(edited);
            d.EndModal(wxID_OK);
        },
        &seen);
    // `seen` is tested as well, so a true result counts only if the dialog really opened and was
    // answered.
    Check(zEditLuaSortScript(nullptr, script) && seen, "OK confirms the edit");
    Check(script == edited, "and the script is the field's text");

    // The helper only ever sets the flag, so it is cleared before each run.
    seen = false;
    AnswerNextScriptDialog(
        [&](CLuaSortScriptDialog& d) {
            // The text is changed before cancelling; otherwise an unchanged script would prove
            // nothing.
            d.GetScriptField()->SetValue(L"changed and dropped");
            d.EndModal(wxID_CANCEL);
        },
        &seen);
    Check(!zEditLuaSortScript(nullptr, script) && seen, "Cancel answers false");
    Check(script == edited, "and leaves the script as it was");

    // The sort method's configuration goes through the installed window.
    zInstallLuaSortScriptEditor();
    zcSortLua sort;
    // Starts from `original` again, so that finding `edited` afterwards can only come from this
    // dialog.
    sort.SetScript(original);
    seen = false;
    AnswerNextScriptDialog(
        [&](CLuaSortScriptDialog& d) {
            Check(d.GetScript() == original, "the sort's own script is shown");
            d.GetScriptField()->SetValue(edited);
            d.EndModal(wxID_OK);
        },
        &seen);
    Check(sort.ConfigureSortMethod(nullptr) && seen && sort.GetScript() == edited,
          "configuring the sort stores the confirmed script");

    // Nobody to ask: no window, nothing changed.
    zApp()->SetNoUserInteraction(true);
    seen = false;
    AnswerNextScriptDialog([](CLuaSortScriptDialog& d) { d.EndModal(wxID_OK); }, &seen);
    Check(!sort.ConfigureSortMethod(nullptr) && sort.GetScript() == edited, "without user interaction nothing changes");
    // With no modal loop to run it, the queued answer may still be waiting. Running it here makes
    // the next check meaningful and leaves no call holding a pointer to the local `seen`.
    wxTheApp->ProcessPendingEvents();
    Check(!seen, "and no window opened");
    zApp()->SetNoUserInteraction(false);
    zSetLuaSortScriptEditor(nullptr);
}

// Does all its work in OnInit; the modal dialogs bring their own event loops, which run the queued
// answers.
class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        // Registers the PNG handler that SaveFile needs in Screenshot.
        wxInitAllImageHandlers();
        // The shipped English catalogue, loaded as the programs' start-up does.
        g_sDataPath = ZD_DATA_DIR;
        // Comes after the data path is set and before the checks, which compare English texts such
        // as "Close" and "Edit script". A failed load is reported, and the checks still run.
        zLocalisationInit();
        if (!zLocalisationLoadCatalogs(g_LocEngine))
            Check(false, "the English catalogue loads");
        if (argc > 1)
            g_sShotFolder = argv[1];
        CheckExtensionsOverview();
        CheckLuaSortScriptWindow();
        return false;  // done: no main loop
    }
    int OnExit() override { return 0; }
};
} // namespace

ZD_CHECK_PROGRAM(CheckApp)
