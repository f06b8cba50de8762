// The editor (or the reader, built from the same source) started for real with a scenario that
// opens a termbase, a translation memory and a localisation file through File > Open, with user
// interaction on so that the real dialogs show. The file dialogs are answered from outside by
// translation.sh (it types the path into the toolkit's file chooser); before each command the
// scenario writes the path to choose into "<work>/answer". The TBX options dialog is answered in
// process by real input: a double click on "LoadAllLanguages", the space bar and Enter in its
// toggle; a double click on "LoadLanguageList", the subset typed into its field and Enter; a
// click on OK. Message boxes are answered with a click on OK.
// Editor: TBX (language subset) -> termbase; TMX -> listed by units, a segment changed through
// the core, File > Save; XLIFF -> its document. Reader: TBX and TMX open; it has no File > Save
// and its Save refuses, the memory stays as it was. Each step prints one line; the exit status
// is 0 when every step held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/programinfo.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

long FindRow(wxListCtrl* list, const wxString& name)
{
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 1) == name)
            return row;
    return -1;
}

template <class T>
T* ChildOf(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* found = wxDynamicCast(child, T))
            return found;
        if (T* deeper = ChildOf<T>(child))
            return deeper;
    }
    return nullptr;
}

/// Answers the dialogs the scenario meets as a person would: the TBX options dialog by its
/// script (two rows activated by double clicks, then OK), the row editors it opens (the toggle
/// ticked off by a click, the text field with the subset typed, each confirmed with OK), message
/// boxes with OK.
struct Answers
{
    std::string sSubset = "en";
    int nOptionsShown = 0;
    int nBoxes = 0;
    int nStep = 0;
    CDlgProperties* pOptions = nullptr;

    void Act(wxDialog* dialog)
    {
        wxString texts;
        for (wxWindow* child : dialog->GetChildren())
            texts += " | " + child->GetLabel();
        std::fprintf(stderr, "DIALOG: %s%s\n", dialog->GetTitle().utf8_str().data(), texts.utf8_str().data());
        if (auto* props = dynamic_cast<CDlgProperties*>(dialog)) {
            if (props != pOptions) {
                pOptions = props;
                nStep = 0;
                ++nOptionsShown;
            }
            const char* rows[] = {"LoadAllLanguages", "LoadLanguageList"};
            if (nStep < 2) {
                ActivateRow(props, rows[nStep++]);
                return;
            }
            ClickWindow(ButtonOf(props, wxID_OK));
            pOptions = nullptr;
            return;
        }
        if (pOptions) {
            if (auto* box = ChildOf<wxCheckBox>(dialog)) {
                const bool before = box->GetValue();
                ClickWindow(box, 5);
                WaitFor([&] { return box->GetValue() != before; }, 400);
                std::fprintf(stderr, "INFO: the toggle went from %d to %d\n", (int)before, (int)box->GetValue());
                ClickWindow(ButtonOf(dialog, wxID_OK));
            } else if (auto* field = ChildOf<wxTextCtrl>(dialog)) {
                ClickWindow(field, 5);
                wxYield();
                wxUIActionSimulator sim;
                sim.Char('a', wxMOD_CONTROL);
                sim.Text(sSubset.c_str());
                wxYield();
                ClickWindow(ButtonOf(dialog, wxID_OK));
            }
            return;
        }
        wxWindow* ok = ButtonOf(dialog, wxID_OK);
        if (!ok)
            ok = ButtonOf(dialog, wxID_YES);
        if (!ok)
            return;
        ++nBoxes;
        std::fprintf(stderr, "ANSWER: %s\n", dialog->GetTitle().utf8_str().data());
        ClickWindow(ok);
    }

private:
    static void ActivateRow(CDlgProperties* dlg, const wxString& name)
    {
        wxListCtrl* list = dlg->GetPanel()->GetList();
        const long row = FindRow(list, name);
        if (row < 0)
            return;
        list->EnsureVisible(row);
        wxRect r;
        list->GetItemRect(row, r);
        wxUIActionSimulator sim;
        sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
        wxYield();
        sim.MouseDblClick();
    }
};

/// "code:term" of every term line in the document.
std::vector<std::wstring> AllTermLines(zcDocument* doc)
{
    std::vector<std::wstring> out;
    zcLanguage* s = doc && doc->GetDictionary() ? doc->GetDictionary()->GetLanguage(0) : nullptr;
    for (int i = 0; s && i < s->GetNumEntries(); ++i) {
        zcEntry* e = s->GetEntry(i);
        for (int c = 0; c < e->GetNumChildren(); ++c) {
            zcNode* n = e->GetChild(c);
            zcAttribute* t = n->GetElement() ? n->GetElement()->FindAttributeByName(L"Term") : nullptr;
            if (t)
                out.push_back(std::wstring(n->GetElement()->GetName()) + L":" + n->GetAttributeDisplayAsString(t, L","));
        }
    }
    return out;
}

bool RunScenario(CFrameWindow* frame, Answers& answerer)
{
    const char* workEnv = std::getenv("ZD_SCENARIO_WORK");
    if (!Check(workEnv && *workEnv, "ZD_SCENARIO_WORK names the work folder"))
        return false;
    const fs::path work = workEnv;
    const char* shotsEnv = std::getenv("ZD_SCENARIO_SHOTS");
    const wxString shots = shotsEnv ? wxString::FromUTF8(shotsEnv) : wxString();
    const bool reader = zIsReader();
    auto answer = [&](const fs::path& path) {
        std::ofstream(work / "answer.new") << path.string();
        fs::rename(work / "answer.new", work / "answer");
    };
    auto close = [&] {
        zApp()->SetNoUserInteraction(true);
        const bool closed = frame->TryCloseCurrentDocument() && !g_pDoc;
        zApp()->SetNoUserInteraction(false);
        return closed;
    };
    bool ok = true;
    zApp()->SetNoUserInteraction(false);

    // The termbase, with a language subset typed into its options.
    int boxes = answerer.nBoxes;
    answer(work / "terms.tbx");
    ok &= Check(MenuBarCommand(frame, SourceCommand(ID_IO_OPEN_FIRST, zStringToGUID(TBXIMPORTER_GUID))),
                "File > Open (TBX) is a command of the menu bar");
    ok &= Check(answerer.nOptionsShown == 1, "the TBX Import Options dialog was shown");
    std::fprintf(stderr, "INFO: LoadLanguageList='%s' LoadAllLanguages=%d\n",
                 zToUTF8(zGetOptions()->GetString(L"/Importers/TBX", L"LoadLanguageList", L"")).c_str(),
                 (int)zGetOptions()->GetBool(L"/Importers/TBX", L"LoadAllLanguages", true));
    ok &= Check(zGetOptions()->GetString(L"/Importers/TBX", L"LoadLanguageList", L"") == L"en" &&
                    !zGetOptions()->GetBool(L"/Importers/TBX", L"LoadAllLanguages", true),
                "the subset typed into the options dialog is stored");
    ok &= Check(g_pDoc && zIsTermDocument(g_pDoc), "File > Open (TBX) opens a termbase");
    const std::vector<std::wstring> lines = AllTermLines(g_pDoc);
    bool onlyEnglish = !lines.empty();
    for (const std::wstring& l : lines)
        onlyEnglish &= l.rfind(L"en:", 0) == 0;
    ok &= Check(onlyEnglish && lines.size() == 3, "only the English term lines of the three entries are loaded");
    ok &= Check(answerer.nBoxes == boxes, "the termbase opens without a warning");
    Settle(30);
    ShotOfWindow(frame, shots, reader ? "reader-termbase.png" : "termbase.png");
    ok &= Check(close(), "close the termbase");

    // The translation memory, listed by units.
    boxes = answerer.nBoxes;
    answer(work / "memory.tmx");
    ok &= Check(MenuBarCommand(frame, SourceCommand(ID_IO_OPEN_FIRST, zStringToGUID(TMXIMPORTER_GUID))),
                "File > Open (TMX) is a command of the menu bar");
    ok &= Check(g_pDoc && g_pDoc->DocumentTypeIs(L"TMX"), "File > Open (TMX) opens a translation memory");
    ok &= Check(answerer.nBoxes == boxes, "the memory opens without a warning");
    // The shot once the frame names the memory and the section window has drawn its units.
    WaitFor([&] { return frame->GetDatasourceName() == (work / "memory.tmx").wstring(); });
    frame->Refresh();
    Settle(60);
    ShotOfWindow(frame, shots, reader ? "reader-tmx.png" : "tmx.png");
    // The units are listed by the language the toolbar's choice shows (the first, "de"), and the
    // unit clicked in the list is what the preview shows.
    if (CSection* section = Section(0); section && section->GetEntryList()) {
        wxListCtrl* list = section->GetEntryList();
        WaitFor([&] { return list->GetItemCount() == 2; });
        wxString texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts += "[" + list->GetItemText(row, 0) + "]";
        std::fprintf(stderr, "INFO: the memory's rows: %s\n", texts.utf8_str().data());
        ok &= Check(texts.Find(wxString::FromUTF8("בית")) != wxNOT_FOUND,
                    "the list shows each unit by its segment in the chosen language");
        const long house = list->GetItemText(0, 0).Find(wxString::FromUTF8("בית")) != wxNOT_FOUND ? 0 : 1;
        ok &= Check(ClickRow(list, house), "click the unit of \"house\" in the list");
        const bool shown = WaitFor([&] {
            const std::string& page = section->GetPreviewPage();
            return page.find("house") != std::string::npos && page.find("בית") != std::string::npos;
        });
        ok &= Check(shown, "the preview shows the clicked unit with both its segments");
    } else {
        ok &= Check(false, "the memory has a section window with an entry list");
    }
    if (g_pDoc) {
        // A segment changed through the core (the editor keeps TMX read-only material).
        zcElement* seg = g_pDoc->GetDTD()->FindElementByName(L"seg");
        std::vector<zcNode*> segs;
        if (seg && g_pDoc->GetDictionary())
            g_pDoc->GetDictionary()->FindDescendantsOfElementType(seg->GetID(), segs);
        ok &= Check(segs.size() == 4 && segs[1]->GetNumChildren() == 1, "the memory holds two units of two segments");
        if (segs.size() == 4 && segs[1]->GetNumChildren() == 1 && !reader) {
            zcDocumentWriteLock lock(g_pDoc);
            static_cast<zcText*>(segs[1]->GetChild(0))->SetText(std::wstring(L"בית חדש"));
            g_pDoc->SetDirty();
        }
        const auto before = fs::last_write_time(work / "memory.tmx");
        std::ifstream in(work / "memory.tmx");
        const std::string textBefore((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (reader) {
            ok &= Check(!frame->GetMenuBar()->FindItem(ID_FILE_SAVE), "the reader's File menu has no Save");
            ok &= Check(!frame->Save(), "the reader's Save refuses the memory (its driver could write it)");
        } else {
            ok &= Check(MenuBarCommand(frame, ID_FILE_SAVE), "File > Save is a command of the menu bar");
        }
        std::ifstream again(work / "memory.tmx");
        const std::string textAfter((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        if (reader) {
            ok &= Check(textAfter == textBefore && fs::last_write_time(work / "memory.tmx") == before,
                        "the reader writes nothing to the memory");
        } else {
            ok &= Check(textAfter.find("בית חדש") != std::string::npos, "File > Save writes the changed segment to the TMX");
            ok &= Check(!g_pDoc->IsDirty(), "the saved memory is no longer marked changed");
        }
    }
    ok &= Check(close(), "close the memory");

    if (!reader) {
        boxes = answerer.nBoxes;
        answer(work / "strings.xlf");
        ok &= Check(MenuBarCommand(frame, SourceCommand(ID_IO_OPEN_FIRST, zStringToGUID(XLIFFIMPORTER_GUID))),
                    "File > Open (XLIFF) is a command of the menu bar");
        ok &= Check(g_pDoc && g_pDoc->DocumentTypeIs(L"XLIFF"), "File > Open (XLIFF) opens a localisation file");
        ok &= Check(answerer.nBoxes == boxes, "the localisation file opens without a warning");
        Settle(30);
        ShotOfWindow(frame, shots, "xliff.png");
        ok &= Check(close(), "close the localisation file");
    }
    std::fprintf(stderr, "DONE\n");
    return ok;
}

class CTranslationScenarioApp : public CScenarioApp
{
    void Started() override
    {
        DialogDriver driver([this](wxDialog* d) { m_Answers.Act(d); });
        m_nStatus = GetFrame() && RunScenario(GetFrame(), m_Answers) ? 0 : 1;
        CallAfter([this] { CloseFrame(); });
    }
    int ExitStatus(int) override { return m_nStatus; }

    Answers m_Answers;
    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CTranslationScenarioApp)
