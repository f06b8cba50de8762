// The editor started for real with a scenario that sends File > Import and File > Open through
// their menu commands (wxEVT_MENU with the item's id, to the frame), with user interaction on so
// that the commands show their real dialogs. The file dialogs are answered from outside by
// importmenu.sh (it types the path into the toolkit's file chooser); before each command the
// scenario writes the path to choose into "<work>/answer". A question box is answered in process
// by a real click on its Yes button (wxUIActionSimulator), or on OK when it has no Yes button.
// The XML importers' options dialog is answered with a real click on OK, once after typing a new
// "StyleBetween" into its row editor. Steps (the editor):
//   1. File > Import (native XML) with no document open: the file becomes a new document.
//   2. File > Open (native file) of the sample dictionary.
//   3. File > Import of the same XML file into the open sample: its entries are added.
//   4. File > Import (generic XML) of an XLIFF file: a new document of type "XML" listing its
//      nodes, new element styles carrying the "between" text typed into the options.
//   5. The generic import with that document open: refused before any question, nothing changed.
//   6. File > Import (CEDICT) of a fixture: a new Chinese-English dictionary.
//   7. The fixture merged into the sample's first section; a binary ".u8" file changes nothing.
// The reader's build: the CEDICT fixture opens as a new document; an import with a document open
// is refused before any question or file dialog.
// Each step prints one line; the exit status is 0 when every step held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/listctrl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/formats/cedictimporter.h"
#include "editor/formats/xmlimporter.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/registration.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;


int TotalEntries(zcDocument* doc)
{
    zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
    int n = 0;
    for (int i = 0; d && i < d->GetNumLanguages(); ++i)
        n += d->GetLanguage(i)->GetNumEntries();
    return n;
}

#ifndef ZD_READER
/// Entries of a native XML file read on its own.
int EntriesInFile(const fs::path& path)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    return zReadNativeXMLFile(r, path.wstring()) == 0 ? TotalEntries(&doc) : -1;
}
#endif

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

void ClickButton(wxWindow* button)
{
    const wxRect r = button->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
}

/// Answers the application's own question boxes (not the file dialogs) with a real click on Yes,
/// or on OK when the box has no Yes button, once the box is on screen. The XML import options
/// are counted apart and closed with OK; when m_sStyleBetween is set, its row is double-clicked
/// first and the text typed into the row's editor, confirmed with its OK button.
class CQuestionAnswerer : public wxModalDialogHook, public wxTimer
{
public:
    int m_nAsked = 0;
    int m_nYes = 0;
    int m_nOptions = 0;
    std::string m_sStyleBetween;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->IsKindOf(wxCLASSINFO(wxFileDialog)))
            return wxID_NONE;
        if (auto* options = dynamic_cast<CDlgProperties*>(dialog)) {
            ++m_nOptions;
            m_pOptions = options;
            m_bEditRow = !m_sStyleBetween.empty();
            m_nTicks = 0;
            Start(100);
            return wxID_NONE;
        }
        if (m_pOptions && m_bEditRow) {
            m_pEditor = dialog;
            Start(100);
            return wxID_NONE;
        }
        if (!dialog->FindWindow(wxID_OK) && !dialog->FindWindow(wxID_YES))
            return wxID_NONE;
        ++m_nAsked;
        m_pDialog = dialog;
        Start(100);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_pEditor) {
            m_pEditor = nullptr;
            m_bEditRow = false;
            Start(100);
        } else if (dialog == m_pOptions) {
            m_pOptions = nullptr;
            Stop();
        } else if (dialog == m_pDialog) {
            Stop();
            m_pDialog = nullptr;
        }
    }
    void Notify() override
    {
        if (m_pEditor) {
            wxTextCtrl* field = ChildOf<wxTextCtrl>(m_pEditor);
            if (!m_pEditor->IsShownOnScreen() || !field)
                return;
            Stop();
            ClickButton(field);
            wxYield();
            wxUIActionSimulator sim;
            sim.Char('a', wxMOD_CONTROL);
            sim.Text(m_sStyleBetween.c_str());
            m_sStyleBetween.clear();
            wxYield();
            // The editor is a multi-line field: OK confirms it.
            if (wxWindow* okButton = m_pEditor->FindWindow(wxID_OK))
                ClickButton(okButton);
            return;
        }
        if (m_pOptions) {
            if (!m_pOptions->IsShownOnScreen())
                return;
            if (m_bEditRow) {
                // Until the row's editor opens, a double-click each second.
                if (m_nTicks++ % 10 != 0)
                    return;
                wxListCtrl* list = m_pOptions->GetPanel()->GetList();
                for (long row = 0; row < list->GetItemCount(); ++row)
                    if (list->GetItemText(row, 1) == "StyleBetween") {
                        list->EnsureVisible(row);
                        wxRect r;
                        list->GetItemRect(row, r);
                        wxUIActionSimulator sim;
                        sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
                        wxYield();
                        sim.MouseDblClick();
                        return;
                    }
                m_bEditRow = false;  // no such row: the check on the setting fails
            }
            Stop();
            std::fprintf(stderr, "ANSWER: %s with OK\n", m_pOptions->GetTitle().utf8_str().data());
            ClickButton(m_pOptions->FindWindow(wxID_OK));
            return;
        }
        if (!m_pDialog || !m_pDialog->IsShownOnScreen())
            return;
        wxWindow* button = m_pDialog->FindWindow(wxID_YES);
        if (button)
            ++m_nYes;
        else
            button = m_pDialog->FindWindow(wxID_OK);
        if (!button)
            return;
        Stop();
        std::fprintf(stderr, "ANSWER: %s with %s\n", m_pDialog->GetTitle().utf8_str().data(),
                     button->GetId() == wxID_YES ? "Yes" : "OK");
        ClickButton(button);
    }

private:
    wxDialog* m_pDialog = nullptr;
    CDlgProperties* m_pOptions = nullptr;
    wxDialog* m_pEditor = nullptr;
    bool m_bEditRow = false;
    int m_nTicks = 0;
};

int CountNodes(zcNode* node)
{
    if (!node || !node->GetElement())
        return 0;
    int n = 1;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        n += CountNodes(node->GetChild(i));
    return n;
}

int FirstSectionEntries(zcDocument* doc)
{
    zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
    return d && d->GetNumLanguages() > 0 ? d->GetLanguage(0)->GetNumEntries() : -1;
}

/// The "Pinyin" of the first entry of the first section whose headword is `simplified`.
std::wstring PinyinOf(zcDocument* doc, const wchar_t* simplified)
{
    zcDictionary* d = doc ? doc->GetDictionary() : nullptr;
    zcLanguage* s = d && d->GetNumLanguages() > 0 ? d->GetLanguage(0) : nullptr;
    for (int i = 0; s && i < s->GetNumEntries(); ++i)
        if (std::wstring(s->GetEntry(i)->GetLemmaSign()) == simplified) {
            const wchar_t* v = s->GetEntry(i)->GetAttributeSByName(L"Pinyin");
            return v ? v : L"";
        }
    return L"<no entry>";
}

bool CloseQuietly(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(true);
    const bool closed = frame->TryCloseCurrentDocument() && !g_pDoc;
    zApp()->SetNoUserInteraction(false);
    return closed;
}

bool RunScenario(CFrameWindow* frame, CQuestionAnswerer& answerer)
{
    const char* workEnv = std::getenv("ZD_SCENARIO_WORK");
    if (!Check(workEnv && *workEnv, "ZD_SCENARIO_WORK names the work folder"))
        return false;
    const fs::path work = workEnv;
    const fs::path sample = work / "sample.zddict";
    const fs::path fixture = work / "cedict.u8";
    const int fixtureEntries = std::atoi(Env("ZD_CEDICT_ENTRIES").c_str());
    bool ok = Check(fixtureEntries > 0, "the CEDICT fixture's entry count is given");
    auto answer = [&](const fs::path& path) {
        std::ofstream(work / "answer.new") << path.string();
        fs::rename(work / "answer.new", work / "answer");
    };
    const int openId = SourceCommand(ID_IO_OPEN_FIRST, zStringToGUID(ZEDRAFILE_GUID_TEXT));
    const int cedictId = SourceCommand(ID_IO_IMPORT_FIRST, zStringToGUID(CEDICTIMPORTER_GUID));
    zApp()->SetNoUserInteraction(false);

#ifdef ZD_READER
    // The reader: the fixture becomes a new document; with it open, Import is refused at once.
    answer(fixture);
    ok &= Check(MenuBarCommand(frame, cedictId), "File > Import (CEDICT) is a command of the reader's menu bar");
    ok &= Check(FirstSectionEntries(g_pDoc) == fixtureEntries, "the reader opens the CEDICT fixture as a new document");
    const int asked = answerer.m_nAsked, yes = answerer.m_nYes;
    MenuBarCommand(frame, cedictId);
    ok &= Check(answerer.m_nYes == yes && answerer.m_nAsked == asked + 1,
                "Import with a document open: no question, one message that it is refused");
    ok &= Check(FirstSectionEntries(g_pDoc) == fixtureEntries, "the open document is unchanged");
    ok &= Check(answerer.m_nOptions == 0, "no import options in the reader");
#else
    const fs::path import = work / "import.xml";
    const fs::path xliff = work / "messages.xlf";
    const int importEntries = EntriesInFile(import);
    ok &= Check(importEntries > 0, "the file to import holds entries");
    const int importId = SourceCommand(ID_IO_IMPORT_FIRST, zStringToGUID(XMLIMPORTER_GUID));
    const int genericId = SourceCommand(ID_IO_IMPORT_FIRST, zStringToGUID(XMLIMPORTER_GENERIC_GUID));

    answer(import);
    ok &= Check(MenuBarCommand(frame, importId), "File > Import (native XML) is a command of the menu bar");
    ok &= Check(answerer.m_nOptions == 1, "the XML import options came up and were closed with OK");
    ok &= Check(g_pDoc && TotalEntries(g_pDoc) == importEntries,
                "File > Import with no document open makes the file a new document with its entries");
    ok &= Check(CloseQuietly(frame), "close the imported document");

    answer(sample);
    ok &= Check(MenuBarCommand(frame, openId), "File > Open (native file) is a command of the menu bar");
    const int sampleEntries = TotalEntries(g_pDoc);
    ok &= Check(g_pDoc && frame->GetDatasourceName() == sample.wstring() && sampleEntries > 0,
                "File > Open through its file dialog opens the sample");

    if (g_pDoc) {
        answer(import);
        const int asked = answerer.m_nAsked, yes = answerer.m_nYes;
        MenuBarCommand(frame, importId);
        ok &= Check(answerer.m_nAsked == asked + 1, "File > Import into an open document asks first");
        ok &= Check(answerer.m_nYes == yes + 1, "the question into the open document is answered with Yes");
        ok &= Check(answerer.m_nOptions == 2, "the options came up again for the import into the open document");
        ok &= Check(TotalEntries(g_pDoc) == sampleEntries + importEntries,
                    "File > Import answered Yes adds the file's entries to the open document");
        ok &= Check(g_pDoc->IsDirty(), "the document is marked changed after the import");
    }
    ok &= Check(CloseQuietly(frame), "close unattended");

    // The generic importer: an XLIFF file, " / " typed into the options as the "between" text.
    const int xliffElements = std::atoi(Env("ZD_XLIFF_ELEMENTS").c_str());
    answerer.m_sStyleBetween = " / ";
    answer(xliff);
    ok &= Check(MenuBarCommand(frame, genericId), "File > Import (generic XML) is a command of the menu bar");
    ok &= Check(answerer.m_nOptions == 3, "the generic import shows the same XML import options");
    ok &= Check(zGetOptions()->GetString(L"/Importers/XML", L"StyleBetween", L"") == L" / ",
                "the between text typed into the options is stored");
    zcDictionary* root = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    ok &= Check(root && g_pDoc->DocumentTypeIs(L"XML") &&
                    g_pDoc->GetProperties()->GetString(L"Document", L"Type", L"") == L"XML",
                "the XLIFF file becomes a document of type XML");
    ok &= Check(root && std::wstring(root->GetElement()->GetName()) == L"xliff", "its root element is the dictionary");
    ok &= Check(xliffElements > 0 && CountNodes(root) == xliffElements, "every element of the file is a node");
    zcElement* unit = g_pDoc ? g_pDoc->GetDTD()->FindElementByName(L"trans-unit") : nullptr;
    zcStyleElement* style = unit && g_pDoc->GetNumStyleSets() ? g_pDoc->GetStyleSet(0)->FindElementStyle(unit) : nullptr;
    ok &= Check(style && style->GetBetween() == L" / ", "new element styles carry the between text typed");
    wxYield();
    ShotOfWindow(frame, wxString::FromUTF8(Env("ZD_SHOTS")), "generic-xml.png");

    if (g_pDoc) {
        const int nodes = CountNodes(g_pDoc->GetDictionary());
        const int asked = answerer.m_nAsked, yes = answerer.m_nYes, shown = answerer.m_nOptions;
        MenuBarCommand(frame, genericId);
        ok &= Check(answerer.m_nAsked == asked + 1 && answerer.m_nYes == yes && answerer.m_nOptions == shown,
                    "with a document open: no question, no options, one message that only a new document can be made");
        ok &= Check(g_pDoc && CountNodes(g_pDoc->GetDictionary()) == nodes && !g_pDoc->IsDirty(),
                    "the open document is unchanged");
    }
    ok &= Check(CloseQuietly(frame), "close the XML document");

    // CEDICT: the fixture as a new document, then merged into the sample; a binary file refused.
    const int optionsBefore = answerer.m_nOptions;
    answer(fixture);
    ok &= Check(MenuBarCommand(frame, cedictId), "File > Import (CEDICT) is a command of the menu bar");
    ok &= Check(FirstSectionEntries(g_pDoc) == fixtureEntries, "the CEDICT fixture becomes a new dictionary");
    ok &= Check(PinyinOf(g_pDoc, L"\u5973") == L"n\u01DA" && PinyinOf(g_pDoc, L"\u5965") == L"\u00C0o",
                "pinyin with tone marks, u: as \u00FC, capitals marked, the last line read");
    ok &= Check(answerer.m_nOptions == optionsBefore, "the CEDICT import shows no XML options");
    ok &= Check(CloseQuietly(frame), "close the CEDICT document");

    answer(sample);
    MenuBarCommand(frame, openId);
    const int before = FirstSectionEntries(g_pDoc);
    answer(fixture);
    MenuBarCommand(frame, cedictId);
    ok &= Check(before > 0 && FirstSectionEntries(g_pDoc) == before + fixtureEntries,
                "the fixture merged into the sample's first section");
    const int merged = FirstSectionEntries(g_pDoc);
    const int asked = answerer.m_nAsked;
    answer(work / "binary.u8");
    MenuBarCommand(frame, cedictId);
    ok &= Check(FirstSectionEntries(g_pDoc) == merged && TotalEntries(g_pDoc) >= merged,
                "a binary .u8 file changes nothing");
    ok &= Check(answerer.m_nAsked == asked + 2, "the binary file: asked first, then an error shown");
#endif
    ok &= Check(CloseQuietly(frame), "close unattended");
    std::fprintf(stderr, "DONE\n");
    return ok;
}

/// The editor's application object with the scenario after start-up.
class CImportScenarioApp : public CScenarioApp
{
    void Started() override
    {
        // Started without the unattended exit, which would close the frame under the first
        // modal dialog; the scenario closes the frame itself when it is done.
        m_Answerer.Register();
        m_nStatus = GetFrame() && RunScenario(GetFrame(), m_Answerer) ? 0 : 1;
        m_Answerer.Unregister();
        CallAfter([this] { CloseFrame(); });
    }
    int ExitStatus(int) override { return m_nStatus; }

    CQuestionAnswerer m_Answerer;
    int m_nStatus = 1;
};
} // namespace

ZD_SCENARIO_PROGRAM(CImportScenarioApp)
