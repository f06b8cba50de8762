// "Add all lines" of a multi-document search hit into a termbase, through the real window: the
// editor opened on a termbase whose English is "en-GB" (and French), File > Open for
// Multi-Document Smart-Search with a translation memory whose English is "EN-US" (multidoc.sh
// types the path into the chooser), a word typed into the search field with Enter, the TMX hit's
// create-entry link clicked and its question answered Yes. The new entry files the English term
// under the termbase's "en-GB" language (no language of its own for "EN-US") and the German line
// under a German language the termbase gets, in every entry.
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/dialog.h>
#include <wx/srchctrl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../messages/dialogdriver.h"
#include "editor/search/dlgmultidocmanager_ui.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/panelmultidocsearch_ui.h"
#include "editor/settings/termbasesetup.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace fs = std::filesystem;

namespace
{
using namespace zdgui;

CDlgMultiDocumentManager* Window()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgMultiDocumentManager*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

/// The term of the entry's first node of the language ("<none>" without a node).
std::wstring TermOf(zcEntry* entry, zcElement* language)
{
    zcNode* node = entry && language ? entry->GetNthChildOfElementType(language->GetID(), 0) : nullptr;
    zcAttribute* term = language ? language->FindAttributeByName(L"Term") : nullptr;
    return node && term ? node->GetAttributeDisplayAsString(term) : L"<none>";
}

void RunChecks(CFrameWindow* frame)
{
    zcLanguage* section = g_pDoc->GetSection(0);
    zcElement* british = FindClosestMatchingTermLang(g_pDoc, L"en-GB");
    if (!Check(section && british, "the termbase is open with its en-GB language"))
        return;
    const int entriesBefore = section->GetNumEntries();
    const unsigned elementsBefore = g_pDoc->GetDTD()->GetNumElements();
    Check(FindClosestMatchingTermLang(g_pDoc, L"de") == nullptr, "the termbase has no German yet");
    zApp()->SetNoUserInteraction(false);

    // File > Open for Multi-Document Smart-Search: the window and its file chooser.
    {
        const fs::path work = Env("ZD_SCENARIO_WORK");
        std::ofstream(work / "answer.new") << (work / "memory.tmx").string() << "\nOpen\n";
        fs::rename(work / "answer.new", work / "answer");
    }
    MenuCommand(frame, ID_FILE_MULTIDOC_SEARCH);
    SettleUntil([] { return zGetMultiDocumentManager().GetCount() == 1 && Window(); });
    CDlgMultiDocumentManager* window = Window();
    if (!Check(window && zGetMultiDocumentManager().GetCount() == 1,
               "the menu command opens the window and loads the chosen TMX"))
        return;

    // A search typed with Enter.
    CPanelMultiDocumentManagerSearch* panel = window->GetSearchPanel();
    auto* field = dynamic_cast<wxSearchCtrl*>(panel->GetControls().Find(L"search_text"));
    FocusByClick(field, wxPoint(field->GetSize().x / 3, field->GetSize().y / 2));
    Check(XdoType("green", 12, 20), "a word is typed into the search field");
    Key(WXK_RETURN);
    SettleUntil([&] { return !panel->GetResults().aMatches.empty(); });
    const zsResultsTest& results = panel->GetResults();
    size_t tmxHit = results.aMatches.size();
    for (size_t i = 0; i < results.aMatches.size(); ++i)
        if (results.aMatches[i].pDoc && results.aMatches[i].pDoc->DocumentTypeIs(L"TMX")) {
            tmxHit = i;
            break;
        }
    if (!Check(tmxHit < results.aMatches.size(), "the TMX unit is among the hits"))
        return;
    std::wstring codes;
    for (const zsLineInfo& line : results.aMatches[tmxHit].aLines)
        codes += line.sLanguage + L";";
    Check(codes == L"EN-US;de;", "the hit's lines are in EN-US and de: " + zToUTF8(codes));

    // Its create-entry link clicked, the question answered Yes by a click.
    {
        DialogDriver yes([](wxDialog* box) {
            if (wxWindow* b = box->FindWindow(wxID_YES))
                ClickWindow(b);
            else if (wxWindow* ok = box->FindWindow(wxID_OK))
                ClickWindow(ok);
        });
        const wxString link = wxString::Format("a[href=\"zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/%d\"]",
                                               static_cast<int>(tmxHit));
        Check(ClickPagePoint(panel->GetHtmlView(), PointOf(link)), "the hit's create-entry link is clicked");
        SettleUntil([&] { return section->GetNumEntries() == entriesBefore + 1 && !ModalOfType<wxDialog>(); });
        Check(!yes.m_aTexts.empty() && yes.m_aTexts[0].Find("create a new entry") != wxNOT_FOUND,
              "the question was asked and answered Yes by a click");
        bool leftOut = false;
        for (const wxString& text : yes.m_aTexts)
            leftOut |= text.Find("left out") != wxNOT_FOUND;
        Check(!leftOut, "no line is left out");
    }
    zcEntry* made = nullptr;
    for (int i = 0; i < section->GetNumEntries() && !made; ++i)
        if (section->GetEntry(i)->IsNew())
            made = section->GetEntry(i);
    if (!Check(section->GetNumEntries() == entriesBefore + 1 && made, "one new entry is made"))
        return;
    Check(TermOf(made, british) == L"green house",
          "the EN-US term is filed under en-GB: " + zToUTF8(TermOf(made, british)));
    zcElement* german = FindClosestMatchingTermLang(g_pDoc, L"de");
    Check(german && TermOf(made, german) == L"Gewächshaus", "the German term is filed under the new German language");
    Check(g_pDoc->GetDTD()->GetNumElements() == elementsBefore + 1, "German is the only new element (none for EN-US)");
    int withGerman = 0;
    for (int i = 0; german && i < section->GetNumEntries(); ++i)
        withGerman += section->GetEntry(i)->GetNthChildOfElementType(german->GetID(), 0) != nullptr;
    Check(withGerman == section->GetNumEntries(), "every entry has a German node");
    zApp()->SetNoUserInteraction(true);
    g_pDoc->ClearDirty();
    Check(true, "the checks ran to their end");
}

class CAddLinesScenarioApp : public CWithMenuWatch<CScenarioApp>
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && g_pDoc->GetDictionary(), "the termbase is open"))
            RunChecks(frame);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CAddLinesScenarioApp);
