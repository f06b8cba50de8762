// A user's script run through Tools > Lua of the real editor (its file dialog answered from outside
// by userscript.sh) changes the headword style's font size and colour and moves the examples before
// the translations in the senses' output order. ZD_USERSCRIPT_RUN names the run (the document comes
// from the command line):
// - "change": the script (ZD_USERSCRIPT_WORK/headword.lua) runs; the preview draws the headword at
//   22pt in #C01020 and the example before the translation (screenshot in ZD_USERSCRIPT_SHOTS); File >
//   Save;
// - "reopen": the saved file reopened keeps both; the native XML export (ZD_USERSCRIPT_XML) is
//   written for the driver's xmllint.
// Each check prints one "PASS:" or "FAIL:" line.
#include <cstdlib>
#include <string>
#include <vector>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/messagehook_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/tools/toolmenu_ui.h"

namespace {
using namespace zdgui;

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool Plain(const std::wstring& text)
{
    return text.size() > 3 && text.find_first_of(L"&<>\"'") == std::wstring::npos;
}

/// An entry of the first section whose first sense has a translation and an example sentence; the
/// texts in `translation` and `example`.
zcEntry* WithTranslationAndExample(std::wstring& translation, std::wstring& example)
{
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    for (int i = 0; section && i < section->GetNumEntries(); ++i) {
        zcEntry* entry = section->GetEntry(i);
        std::vector<zcNode*> senses;  // loads the entry
        entry->FindDescendantsOfElementType(ELEMID_SENSE, senses);
        zcNode* te = senses.empty() ? nullptr : senses[0]->GetNthChildOfElementType(ELEMID_TE, 0);
        zcNode* e = senses.empty() ? nullptr : senses[0]->GetNthChildOfElementType(ELEMID_EXAMPLE, 0);
        auto* text = te ? dynamic_cast<zcText*>(te->GetChild(0)) : nullptr;
        if (!text || !e || !Plain(entry->GetAttributeSByName(L"LemmaSign")))
            continue;
        translation = text->GetText();
        example = e->GetAttributeSByName(L"Sentence");
        if (Plain(translation) && Plain(example))
            return entry;
    }
    return nullptr;
}

zcStyleAttribute* HeadwordStyle()
{
    zcStyles* styles = g_pDoc->GetCurrentStyles();
    return styles ? styles->FindAttributeStyleByName(L"Lemma", L"LemmaSign") : nullptr;
}

/// Whether the senses' output order puts the examples before the translations.
bool ExamplesFirst()
{
    zcStyles* styles = g_pDoc->GetCurrentStyles();
    zcElement* sense = g_pDoc->GetDTD()->FindElementByName(L"Sense");
    zcElementOrderItems* items = styles && sense ? styles->GetOrder()->GetOrderElement(sense) : nullptr;
    return items && items->FindIndexElement(ELEMID_EXAMPLE) >= 0 &&
           items->FindIndexElement(ELEMID_EXAMPLE) < items->FindIndexElement(ELEMID_TE);
}

/// Whether the preview draws the headword `lemma` in a box styled 22pt and #C01020.
bool PreviewHeadwordChanged(CSection* section, const std::wstring& lemma)
{
    CHtmlProvider* view = section->GetPreviewView();
    if (!view)
        return false;
    const wxString js = "(function(){var e=document.querySelectorAll('[style]');"
                        "for(var i=0;i<e.length;i++){var s=e[i].getAttribute('style');"
                        "if(/font-size:\\s*22pt/.test(s)&&/color:\\s*#C01020/i.test(s)&&e[i].textContent.indexOf('" +
                        wxString(lemma) + "')>=0)return 'yes';}return 'no';})()";
    return Script(view, js) == "yes";
}

/// Whether the preview page shows `first` before `second`, both present.
bool PreviewOrder(CSection* section, const std::string& first, const std::string& second)
{
    const std::string& page = section->GetPreviewPage();
    const size_t a = page.find(first), b = page.find(second);
    return a != std::string::npos && b != std::string::npos && a < b;
}

void Change(CFrameWindow* frame)
{
    CSection* section = SectionShowing(0);
    std::wstring translation, example;
    zcEntry* entry = WithTranslationAndExample(translation, example);
    zcStyleAttribute* headword = HeadwordStyle();
    if (!Check(section, "the first section's window") || !Check(entry, "an entry with a translation and an example") ||
        !Check(headword, "the headword style"))
        return;
    const std::wstring lemma = entry->GetAttributeSByName(L"LemmaSign");
    const std::string t = zToUTF8(translation), e = zToUTF8(example);
    section->SetSelectedEntry(entry, true);
    Check(SettleUntil([&] { return PreviewOrder(section, t, e); }, 400),
          "before the script the preview shows the translation before the example");
    Check(!PreviewHeadwordChanged(section, lemma), "before the script the headword is not 22pt #C01020");

    CMessageHook hook;
    hook.Register();
    RunToolAnswered(frame, "Lua", Env("ZD_USERSCRIPT_WORK"), Env("ZD_USERSCRIPT_WORK") + "/headword.lua");
    SettleUntil([&] { return !hook.m_aMessages.empty(); });
    Check(!hook.m_aMessages.empty() && hook.m_aMessages.back().Strip(wxString::both) == "changed",
          "Tools > Lua ran the script: " +
              (hook.m_aMessages.empty() ? std::string("no message") : std::string(hook.m_aMessages.back().utf8_str())));
    Check(headword->GetFontSize() == 22.0f && headword->sColourF == L"C01020", "the headword style is 22pt #C01020");
    Check(ExamplesFirst(), "the senses' output order puts the examples first");
    Check(SettleUntil([&] { return PreviewHeadwordChanged(section, lemma); }, 400),
          "the preview draws the headword at 22pt in #C01020");
    Check(SettleUntil([&] { return PreviewOrder(section, e, t); }, 400),
          "the preview shows the example before the translation");
    if (section->GetPreviewView())
        Check(ShotOfDisplay(frame, wxString(Env("ZD_USERSCRIPT_SHOTS")), "userscript-preview.png"),
              "screenshot of the changed preview");
    Check(g_pDoc->IsDirty(), "the style change marks the document changed");
    MenuCommand(frame, ID_FILE_SAVE);
    SettleUntil([] { return !g_pDoc->IsDirty(); }, 400);
    Check(!g_pDoc->IsDirty(), "File > Save wrote the document");
}

void Reopen(CFrameWindow* frame)
{
    zcStyleAttribute* headword = HeadwordStyle();
    Check(headword && headword->GetFontSize() == 22.0f && headword->sColourF == L"C01020",
          "reopened, the headword style is 22pt #C01020");
    Check(ExamplesFirst(), "reopened, the senses' output order puts the examples first");
    Check(frame->DoExportByIOName(L"XML (Zedra XML)", zFromUTF8(Env("ZD_USERSCRIPT_XML"))),
          "the native XML export is written");
}

class CUserScriptApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string run = Env("ZD_USERSCRIPT_RUN");
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
        if (run == "change")
            Change(frame);
        else if (run == "reopen")
            Reopen(frame);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CUserScriptApp)
