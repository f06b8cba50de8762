// Languages added to a termbase through the real dialogs: Dictionary > Properties, "Add
// additional languages to existing termbase", German and Arabic each typed into the language
// chooser and taken with OK, "Pronunciation" ticked, OK. Then the structure and every entry hold
// both languages, terms are given to one entry, the termbase is written as TBX (the check's script
// reads it) and File > Save writes a native file that is read again. With ZD_TERMBASE_CANCEL
// set, the languages dialog is cancelled instead: nothing changes. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/language/langpanel_ui.h"
#include "Shared/sourceview/widgetdialog_ui.h"
#include "editor/settings/termbasesetup_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/docproperties_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/translationxml.h"
#include "quendle/io/exportoptions.h"
#include "quendle/export/xmlexportoptions.h"
#include "quendle/storage/zedrafile.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

template <class T>
T* ChildOf(wxWindow* parent)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (T* deeper = ChildOf<T>(child))
            return deeper;
    }
    return nullptr;
}

wxButton* ButtonLabelled(wxWindow* parent, const wxString& label)
{
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label)
            return b;
        if (wxButton* deeper = ButtonLabelled(child, label))
            return deeper;
    }
    return nullptr;
}

/// The steps that add one language through the chooser: "Add language", the name typed, OK once
/// the chooser has found the code.
void AddLanguageSteps(std::vector<CStepDriver::Step>& steps, const char* name, const wxString& code)
{
    steps.push_back(On<CDlgGeneric>([](CDlgGeneric* d) {
        wxButton* add = ButtonLabelled(d, "Add language");
        if (!add)
            return false;
        ClickCentreNoWait(add);
        return true;
    }));
    steps.push_back(On<CWidgetDialog>([name](CWidgetDialog* d) {
        auto* chooser = ChildOf<CPanelLangSelector>(d);
        return chooser && TypeInto(chooser->m_pNameCtrl, name);
    }));
    steps.push_back(On<CWidgetDialog>([code](CWidgetDialog* d) {
        auto* chooser = ChildOf<CPanelLangSelector>(d);
        if (!chooser || chooser->m_strCode != code)
            return false;
        ClickCentreNoWait(d->FindWindow(wxID_OK));
        return true;
    }));
}

std::string NativeXML()
{
    std::string xml;
    zWriteNativeXML(g_pDoc, xml);
    return xml;
}

void Run(CFrameWindow* frame, bool cancel)
{
    zApp()->SetNoUserInteraction(false);
    const std::string before = NativeXML();
    std::vector<CStepDriver::Step> steps;
    steps.push_back(On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
        wxButton* add = ButtonLabelled(d, "Add additional languages to existing termbase");
        if (!add || !add->IsEnabled())
            return false;
        ClickCentreNoWait(add);
        return true;
    }));
    AddLanguageSteps(steps, "German", "de");
    AddLanguageSteps(steps, "Arabic", "ar");
    wxString listed;
    // "Pronunciation" ticked by a click on its box.
    steps.push_back(On<CDlgGeneric>([&listed](CDlgGeneric* d) {
        auto* panel = ChildOf<CPanelLanguages>(d);
        auto* fields = ChildOf<wxCheckListBox>(d);
        if (!panel || !fields || panel->GetLanguageList()->GetItemCount() != 2)
            return false;
        for (long row = 0; row < 2; ++row)
            listed += panel->GetLanguageList()->GetItemText(row, 0) + "=" + panel->GetLanguageList()->GetItemText(row, 1) +
                      ";";
        const int line = fields->FindString("Pronunciation");
        int top = -1, bottom = -1;
        for (int y = 0; y < fields->GetClientSize().y; ++y)
            if (fields->HitTest(wxPoint(40, y)) == line) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        if (top < 0)
            return false;
        ClickAt(fields->ClientToScreen(wxPoint(12, (top + bottom) / 2)));
        return true;
    }));
    steps.push_back(On<CDlgGeneric>([cancel](CDlgGeneric* d) {
        auto* fields = ChildOf<wxCheckListBox>(d);
        if (!fields || !fields->IsChecked(unsigned(fields->FindString("Pronunciation"))))
            return false;
        ShotOfWindow(d, std::getenv("ZD_SCENARIO_SHOTS") ? std::getenv("ZD_SCENARIO_SHOTS") : "", "languages.png");
        ClickCentreNoWait(d->FindWindow(cancel ? wxID_CANCEL : wxID_OK));
        return true;
    }));
    // Back in the properties once the languages dialog and the progress of the run are gone: the
    // progress disables every other window while it is up, and the step driver's timer still runs
    // inside it, so a click on Cancel then would be lost and the properties would stay open.
    steps.push_back(On<CDlgDocumentProperties>([](CDlgDocumentProperties* d) {
        wxWindow* cancel = d->FindWindow(wxID_CANCEL);
        if (!cancel || !d->IsEnabled() || !cancel->IsEnabled())
            return false;
        for (wxWindow* w : wxTopLevelWindows)
            if (w != d && !dynamic_cast<wxFrame*>(w) && w->IsShown())
                return false;
        ClickCentreNoWait(cancel);
        return true;
    }));
    Drive(frame, ID_DICT_PROPERTIES, steps);
    Check(listed == "German=de;Arabic=ar;", "the dialog lists German and Arabic with their codes: " + listed.ToStdString());

    zcDTD* dtd = g_pDoc->GetDTD();
    zcElement* german = dtd->FindElementByName(L"German");
    zcElement* arabic = dtd->FindElementByName(L"Arabic");
    if (cancel) {
        Check(!german && !arabic && NativeXML() == before, "Cancel in the languages dialog changes nothing");
        zApp()->SetNoUserInteraction(true);
        return;
    }
    if (!Check(german && arabic, "the structure has the German and Arabic elements"))
        return;
    Check(german->FindAttributeByName(L"Pronunciation") && german->FindAttributeByName(L"Term") &&
              german->FindAttributeByName(L"Created"),
          "German has the ticked Pronunciation, the term and the stamps");
    Check(std::wstring(arabic->FindAttributeByName(L"xml:lang")->GetDefault()) == L"ar" &&
              (arabic->FindAttributeByName(L"Term")->GetFlags() & ATTRFLAG_RTL),
          "Arabic is fixed to \"ar\" and its term runs right to left");
    zcLanguage* section = g_pDoc->GetSection(0);
    int both = 0;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        both += e->GetNthChildOfElementType(german->GetID(), 0) && e->GetNthChildOfElementType(arabic->GetID(), 0) &&
                e->HasChanged();
    }
    Check(both == section->GetNumEntries(), "every entry has both new languages and is marked changed");
    Check(g_pDoc->IsDirty(), "the termbase is marked changed");
    // Terms for one entry, as the attributes window would write them.
    zcEntry* house = nullptr;
    for (int i = 0; i < section->GetNumEntries() && !house; ++i)
        if (section->GetEntry(i)->GetLemmaSignL() == L"house")
            house = section->GetEntry(i);
    if (Check(house != nullptr, "the entry house is there")) {
        zcDocumentWriteLock lock(g_pDoc);
        house->GetNthChildOfElementType(german->GetID(), 0)
            ->SetAttributeDisplayByString(german->FindAttributeByName(L"Term"), L"Haus");
        house->GetNthChildOfElementType(arabic->GetID(), 0)
            ->SetAttributeDisplayByString(arabic->FindAttributeByName(L"Term"), L"بيت");
    }
    // The termbase as TBX, read by the check's script (no menu item writes TBX: the TBX driver
    // opens and imports only).
    const char* out = std::getenv("ZD_TERMBASE_OUT");
    const char* work = std::getenv("ZD_SCENARIO_WORK");
    if (!Check(out && work, "ZD_TERMBASE_OUT and ZD_SCENARIO_WORK name the files"))
        return;
    std::wstring error;
    Check(OutputTBX(g_pDoc, g_pDoc->GetDictionary(), zFromUTF8(std::string(out) + ".tbx"), SExportOptions{},
                    zsXMLExportOptions{}, &error) >= 0,
          "the termbase is written as TBX " + zToUTF8(error));
    // File > Save: a termbase opened from TBX is saved as a native file, named in the chooser (the
    // script types the path).
    const std::wstring native = zFromUTF8(std::string(out) + ".zddict");
    {
        const std::filesystem::path answer = std::filesystem::path(work) / "answer";
        std::ofstream(answer.string() + ".new") << out << ".zddict\n\nctrl+a";
        std::filesystem::rename(answer.string() + ".new", answer);
    }
    Check(MenuBarCommand(frame, ID_FILE_SAVE), "File > Save is a command of the menu bar");
    wxTheApp->ProcessPendingEvents();
    Check(std::filesystem::is_regular_file(native) && frame->GetDatasourceName() == native && !g_pDoc->IsDirty(),
          "File > Save writes the native file named in the chooser and marks the termbase saved");
    // Read again from a copy: the program holds the saved file open as its document.
    const std::wstring copy = zFromUTF8(std::string(out) + "-copy.zddict");
    std::error_code copied;
    std::filesystem::copy_file(native, copy, std::filesystem::copy_options::overwrite_existing, copied);
    zcDocument reopened;
    zcZedraFile reader;
    reader.AttachDoc(&reopened);
    int progress = 0, rc = copied ? -1 : reader.OpenDatasource(copy);
    std::wstring status;
    while (rc >= 0 && (rc = reader.LoadDictionary(progress, status)) > 0) {
    }
    reader.DetachDoc();
    zcElement* germanAgain = reopened.GetDTD() ? reopened.GetDTD()->FindElementByName(L"German") : nullptr;
    int kept = 0;
    for (int i = 0; germanAgain && reopened.GetSection(0) && i < reopened.GetSection(0)->GetNumEntries(); ++i)
        kept += reopened.GetSection(0)->GetEntry(i)->GetNthChildOfElementType(germanAgain->GetID(), 0) != nullptr;
    std::fprintf(stderr, "INFO: reopened: rc %d, German %s, %d entries\n", rc, germanAgain ? "found" : "missing",
                 reopened.GetSection(0) ? reopened.GetSection(0)->GetNumEntries() : -1);
    Check(rc == 0 && germanAgain && kept == section->GetNumEntries(),
          "reopened, every entry still has its German node (" + std::to_string(kept) + ")");
    // The program ends without asking: the document is left as saved aside.
    zApp()->SetNoUserInteraction(true);
    g_pDoc->ClearDirty();
}

class CLanguagesApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && g_pDoc->GetDictionary(), "the termbase is open"))
            return;
        Run(frame, std::getenv("ZD_TERMBASE_CANCEL") != nullptr);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CLanguagesApp)
