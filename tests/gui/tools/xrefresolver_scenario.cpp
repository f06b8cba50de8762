// Tools > "[Experimental] Cross-reference resolver" in the real editor with a copy of the sample
// (ZD_XREF_FILE). ZD_XREF_SCENARIO names the run:
//   "resolve":  an element "xr" holding the text "<headword of the first entry>, nergens" is put
//               under the last entry (set-up, not the subject), the dialog is answered by typing
//               "xr" and "," into its rows, the summary box is read, the report handed to the
//               desktop is read back, the node now holds a reference to the first entry beside the
//               text ",nergens", the entry is marked changed; a second run from the Etymology
//               attribute of the entry before it (set to the same headword) keeps that entry's
//               other content, and a click on the link in its preview selects the first entry;
//               File > Save;
//   "reopened": the saved file opened again holds the same reference;
//   "cancel":   every entry of the first section gets forty such "xr" nodes (set-up), the resolver runs over them with
//               the same rows, its progress dialog's Cancel is clicked after the first changes:
//               the nodes resolved are the first ones in document order, each whole (a reference
//               and the unmatched text), the others untouched, the closing box and the report say
//               it was cancelled; File > Save; what each node holds goes to ZD_XREF_STATE;
//   "cancelled": the saved file opened again holds exactly that.
#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/dialogs/textinput_ui.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/fakeopener.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace {
using namespace zdgui;

std::string Env(const char* name) { const char* v = std::getenv(name); return v ? v : ""; }

void TextFields(wxWindow* w, std::vector<wxTextCtrl*>& out)
{
    for (wxWindow* c : w->GetChildren()) {
        // The message above the rows is shown in a read-only field.
        if (auto* t = dynamic_cast<wxTextCtrl*>(c); t && t->IsEditable())
            out.push_back(t);
        TextFields(c, out);
    }
}

// The texts a message box shows, one after the other.
std::string Texts(wxWindow* w)
{
    std::string out;
    for (wxWindow* c : w->GetChildren()) {
        if (auto* t = dynamic_cast<wxStaticText*>(c))
            out += t->GetLabel().utf8_string();
        else if (auto* m = dynamic_cast<wxTextCtrl*>(c))
            out += m->GetValue().utf8_string();
        out += Texts(c);
    }
    return out;
}

// A script giving the centre of the first link whose text is `text`, scrolled into view.
wxString LinkPoint(const wxString& text)
{
    return "(function(){var a=Array.from(document.querySelectorAll('body a')).filter(function(x){"
           "return x.textContent.trim()=='" + text + "';})[0];if(!a)return '';a.scrollIntoView();"
           "var r=a.getBoundingClientRect();return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()";
}

zcLanguage* Section0() { return zApp()->GetCurrentDoc()->GetDictionary()->GetLanguage(0); }

zcNode* XrNode()
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    zcElement* xr = doc->GetDTD()->FindElementByName(L"xr");
    std::vector<zcNode*> found;
    if (xr)
        doc->GetDictionary()->FindDescendantsOfElementType(xr->GetID(), found);
    return found.size() == 1 ? found[0] : nullptr;
}

// The entries the node's reference lists name, in order.
std::vector<zcEntry*> Targets(zcNode* n)
{
    std::vector<zcEntry*> out;
    for (int i = 0; n && i < n->GetNumChildren(); ++i)
        if (auto* refs = dynamic_cast<zcReferences*>(n->GetChild(i)))
            for (int j = 0; j < refs->GetNumRefEntries(); ++j)
                out.push_back(refs->GetRefEntry(j));
    return out;
}


// Every "xr" node of the document, in document order (the order the resolver takes them in).
std::vector<zcNode*> XrNodes()
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    zcElement* xr = doc->GetDTD()->FindElementByName(L"xr");
    std::vector<zcNode*> found;
    if (xr)
        doc->GetDictionary()->FindDescendantsOfElementType(xr->GetID(), found);
    return found;
}

// What an "xr" node holds: "R" resolved whole (a reference to `target`, then ",nergens"), "T" the
// text as it was ("<headword>, nergens"), else "?" with what it holds.
std::string XrState(zcNode* n, zcEntry* target)
{
    if (n->GetNumChildren() == 2 && Targets(n) == std::vector<zcEntry*>{target} &&
        n->GetChild(1)->GenerateXML(true, false, false) == L",nergens")
        return "R";
    if (n->GetNumChildren() == 1 && Targets(n).empty() &&
        n->GetChild(0)->GenerateXML(true, false, false) == target->GetLemmaSignL() + L", nergens")
        return "T";
    return "?" + zToUTF8(n->GenerateXML(true, false, false));
}

// While the resolver runs: counts the entries it changes, and after `cancelAfter` of them clicks
// the Cancel button of the progress dialog shown.
struct zsCancelWatch
{
    int changes = 0;
    int cancelAfter = 0;
    bool progressSeen = false;
    bool cancelClicked = false;
    static void OnEntryChanged(zcEvent*, void* owner, void*, void*)
    {
        auto* self = static_cast<zsCancelWatch*>(owner);
        ++self->changes;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxGenericProgressDialog*>(w); d && d->IsShown()) {
                self->progressSeen = true;
                if (!self->cancelClicked && self->changes >= self->cancelAfter)
                    if (wxWindow* cancel = d->FindWindow(wxID_CANCEL)) {
                        self->cancelClicked = true;
                        ClickCentre(cancel);
                    }
            }
    }
};

class CXrefScenarioApp : public CScenarioApp
{
    // The Tools item whose label ends with the tool's name (tool items are numbered "1. ...").
    static int ResolverItem(CFrameWindow* frame)
    {
        wxMenuBar* bar = frame->GetMenuBar();
        const int menu = bar ? bar->FindMenu("Tools") : wxNOT_FOUND;
        if (menu != wxNOT_FOUND)
            for (wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems())
                if (item->GetItemLabelText().EndsWith("[Experimental] Cross-reference resolver"))
                    return item->GetId();
        return wxNOT_FOUND;
    }

    void CancelRun(CFrameWindow* frame, bool first, zcEntry* target)
    {
        const std::string statePath = Env("ZD_XREF_STATE");
        if (!first) {
            std::ifstream in(statePath);
            std::stringstream saved;
            saved << in.rdbuf();
            std::string now;
            for (zcNode* n : XrNodes())
                now += XrState(n, target) + "\n";
            // The first node that differs, for the failure line.
            std::string first;
            std::istringstream a(saved.str()), b(now);
            for (size_t node = 0; first.empty() && (a || b); ++node) {
                std::string x, y;
                std::getline(a, x);
                std::getline(b, y);
                if (x != y)
                    first = "(node " + std::to_string(node) + ": saved \"" + x + "\", reopened \"" + y + "\")";
            }
            Check(!saved.str().empty() && now == saved.str(),
                  "the reopened file holds what the cancelled run left, node by node " + first);
            return;
        }
        // Set-up: forty textual references to the first entry under every entry of its section.
        zcDocument* doc = zApp()->GetCurrentDoc();
        zcDTD* dtd = doc->GetDTD();
        auto* xr = new zcElement(dtd);
        xr->SetName(L"xr");
        xr->SetID(dtd->AssignTypeID());
        dtd->AddElement(xr);
        dtd->GetElementByID(ELEMID_ENTRY)->AddChildElement(xr, CHILD_ZEROORMORE, 0);
        xr->AddChildElement(dtd->GetElementByID(ELEMID_REFERENCES), CHILD_ZEROORMORE, 0);
        zcLanguage* section = Section0();
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* e = section->GetEntry(i);
            for (int k = 0; k < 40; ++k) {
                zcNode* n = doc->AllocateElementByID(xr->GetID());
                e->AddChildLast(n);
                n->AddChildLast(doc->AllocateTextNodeWithValue(target->GetLemmaSignL() + L", nergens"));
            }
            e->SetChanged(true, true);  // saved with the rest, as an edit would be
        }
        doc->SetDirty();
        const size_t total = XrNodes().size();
        const int id = ResolverItem(frame);
        Check(id != wxNOT_FOUND, "Tools holds \"[Experimental] Cross-reference resolver\"");
        if (id == wxNOT_FOUND)
            return;
        CFakeOpener opener;
        std::string summary;
        zsCancelWatch watch;
        watch.cancelAfter = 20;
        Evt_EntryChanged.AddHandler(&watch, &zsCancelWatch::OnEntryChanged);
        Drive(frame, id,
              {On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   Check(f.size() == 14, "the dialog has a row per setting (" + std::to_string(f.size()) + ")");
                   if (f.size() == 14) {
                       TypeOver(f[0], "xr");
                       TypeInto(f[13], ",");
                   }
                   return true;
               }),
               On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   if (f.size() != 14 || f[0]->GetValue() != "xr" || f[13]->GetValue() != ",")
                       return false;
                   ClickCentre(d->FindWindow(wxID_OK));
                   return true;
               }),
               [&] {
                   wxDialog* box = TopModal();
                   if (!box || dynamic_cast<CDlgTextInput*>(box) || dynamic_cast<wxGenericProgressDialog*>(box) ||
                       !box->IsShownOnScreen() || !box->FindWindow(wxID_OK))
                       return false;
                   summary = Texts(box);
                   ClickCentre(box->FindWindow(wxID_OK));
                   return true;
               }});
        Evt_EntryChanged.RemoveHandler(&watch, &zsCancelWatch::OnEntryChanged);
        Check(watch.progressSeen, "the progress dialog showed while the run changed entries");
        Check(watch.cancelClicked, "its Cancel was clicked");
        Check(summary.find("Cancelled") != std::string::npos, "the closing box says the run was cancelled: " + summary);
        std::vector<std::string> opened;
        SettleUntil([&] { return !(opened = opener.Opened()).empty(); }, 400);
        std::string report;
        if (!opened.empty()) {
            std::ifstream in(opened[0]);
            std::stringstream ss;
            ss << in.rdbuf();
            report = ss.str();
        }
        Check(report.find("(cancelled)") != std::string::npos, "the report says the run was cancelled");
        // The nodes resolved are the first ones, each whole; the rest are as they were.
        size_t resolved = 0, untouched = 0, other = 0;
        bool prefix = true;
        std::string state, firstOther;
        for (zcNode* n : XrNodes()) {
            const std::string st = XrState(n, target);
            state += st + "\n";
            if (st == "R") {
                prefix = prefix && untouched == 0;
                ++resolved;
            } else if (st == "T") {
                ++untouched;
            } else if (other++ == 0) {
                firstOther = st;
            }
        }
        Check(other == 0, "no node is half made: " + std::to_string(other) + " " + firstOther);
        Check(resolved > 0 && untouched > 0 && prefix,
              "the nodes before the Cancel are resolved, the later ones untouched: " + std::to_string(resolved) +
                  " resolved, " + std::to_string(untouched) + " untouched of " + std::to_string(total));
        Check(summary.find("Added: " + std::to_string(resolved) + ";") != std::string::npos,
              "the closing box counts the nodes resolved: " + summary);
        std::ofstream(statePath) << state;
        MenuCommand(frame, ID_FILE_SAVE);
        Check(SettleUntil([&] { return !doc->IsDirty(); }, 400), "File > Save saved the document");
    }

    void RunSteps(CFrameWindow* frame) override
    {
        const std::string run = Env("ZD_XREF_SCENARIO");
        zcLanguage* section = Section0();
        Check(section && section->GetNumEntries() > 2, "the sample's first section has entries");
        if (!section || section->GetNumEntries() <= 2)
            return;
        zcEntry* target = section->GetEntry(0);
        if (run == "cancel" || run == "cancelled") {
            CancelRun(frame, run == "cancel", target);
            return;
        }
        if (run == "reopened") {
            zcNode* n = XrNode();
            Check(n != nullptr, "the reopened file holds the source node");
            Check(Targets(n) == std::vector<zcEntry*>{target}, "its reference names the first entry");
            Check(n && n->GetNumChildren() == 2 && n->GetChild(1)->GenerateXML(true, false, false) == L",nergens",
                  "the unmatched piece stayed as text");
            return;
        }
        // Set-up: the element and the textual reference the resolver is to turn into a link.
        zcDocument* doc = zApp()->GetCurrentDoc();
        zcDTD* dtd = doc->GetDTD();
        auto* xr = new zcElement(dtd);
        xr->SetName(L"xr");
        xr->SetID(dtd->AssignTypeID());
        dtd->AddElement(xr);
        dtd->GetElementByID(ELEMID_ENTRY)->AddChildElement(xr, CHILD_ZEROORMORE, 0);
        xr->AddChildElement(dtd->GetElementByID(ELEMID_REFERENCES), CHILD_ZEROORMORE, 0);
        zcEntry* source = section->GetEntry(section->GetNumEntries() - 1);
        zcNode* n = doc->AllocateElementByID(xr->GetID());
        source->AddChildLast(n);
        n->AddChildLast(doc->AllocateTextNodeWithValue(target->GetLemmaSignL() + L", nergens"));
        source->SetChanged(false, false);

        wxMenuBar* bar = frame->GetMenuBar();
        // Tool items are numbered ("1. ..."): the item whose label ends with the tool's name.
        int id = wxNOT_FOUND;
        const int menu = bar ? bar->FindMenu("Tools") : wxNOT_FOUND;
        if (menu != wxNOT_FOUND)
            for (wxMenuItem* item : bar->GetMenu(menu)->GetMenuItems())
                if (item->GetItemLabelText().EndsWith("[Experimental] Cross-reference resolver"))
                    id = item->GetId();
        Check(id != wxNOT_FOUND, "Tools holds \"[Experimental] Cross-reference resolver\"");
        if (id == wxNOT_FOUND)
            return;
        CFakeOpener opener;
        std::string summary;
        Drive(frame, id,
              {On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   Check(f.size() == 14, "the dialog has a row per setting (" + std::to_string(f.size()) + ")");
                   if (f.size() == 14) {
                       TypeOver(f[0], "xr");
                       TypeInto(f[13], ",");
                   }
                   return true;
               }),
               On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   if (f.size() != 14 || f[0]->GetValue() != "xr" || f[13]->GetValue() != ",")
                       return false;  // the keys are still arriving
                   ClickCentre(d->FindWindow(wxID_OK));
                   return true;
               }),
               [&] {
                   wxDialog* box = TopModal();
                   if (!box || dynamic_cast<CDlgTextInput*>(box) || !box->IsShownOnScreen() ||
                       !box->FindWindow(wxID_OK))
                       return false;
                   summary = Texts(box);
                   ClickCentre(box->FindWindow(wxID_OK));
                   return true;
               }});
        Check(summary.find("Added: 1; Unmatched: 1; Empty: 0; Skipped: 0; RefSenses: 0") != std::string::npos,
              "the summary box counts the run: " + summary);
        std::vector<std::string> opened;
        SettleUntil([&] { return !(opened = opener.Opened()).empty(); }, 400);
        Check(opened.size() == 1, "the report was handed to the desktop once");
        std::string report;
        if (!opened.empty()) {
            std::ifstream in(opened[0]);
            std::stringstream ss;
            ss << in.rdbuf();
            report = ss.str();
        }
        Check(report.rfind("SETTINGS USED\n[0]xr\n", 0) == 0 &&
                  report.find("split=nergens,type=,ref=nergens,hom= => NO_MATCHES") != std::string::npos &&
                  report.find("=> ADDED") != std::string::npos,
              "the report lists the settings and both decisions:\n" + report);
        Check(Targets(n) == std::vector<zcEntry*>{target}, "the node now refers to the first entry");
        Check(n->GetNumChildren() == 2 && n->GetChild(1)->GenerateXML(true, false, false) == L",nergens",
              "the unmatched piece stays as text after the reference");
        Check(source->HasChanged() && doc->IsDirty(), "the entry is marked changed and the document dirty");

        // A second run from an attribute: the entry's other content stays, and the link made
        // shows in the preview, where a click on it selects the target entry.
        zcEntry* second = section->GetEntry(section->GetNumEntries() - 2);
        zcAttribute* ety = dtd->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Etymology");
        const int childrenBefore = second->GetNumChildren();
        if (ety)
            second->SetAttributeDisplayByString(ety, target->GetLemmaSignL().c_str(), true, L",");
        Drive(frame, id,
              {On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   if (f.size() == 14 && f[0]->GetValue() == "xr") {  // the last run's values come back
                       TypeOver(f[0], "Lemma");
                       TypeInto(f[1], "Etymology");
                   }
                   return true;
               }),
               On<CDlgTextInput>([](CDlgTextInput* d) {
                   std::vector<wxTextCtrl*> f;
                   TextFields(d, f);
                   if (f.size() != 14 || f[0]->GetValue() != "Lemma" || f[1]->GetValue() != "Etymology")
                       return false;
                   ClickCentre(d->FindWindow(wxID_OK));
                   return true;
               }),
               [&] {
                   wxDialog* box = TopModal();
                   if (!box || dynamic_cast<CDlgTextInput*>(box) || !box->IsShownOnScreen() ||
                       !box->FindWindow(wxID_OK))
                       return false;
                   ClickCentre(box->FindWindow(wxID_OK));
                   return true;
               }});
        std::vector<zcNode*> lists;
        second->FindDescendantsOfClassType(NODE_REFERENCES, lists);
        bool links = false;
        for (zcNode* l : lists)
            links = links || static_cast<zcReferences*>(l)->HasRefEntry(target->GetID());
        Check(ety && links && second->GetNumChildren() == childrenBefore + 1,
              "the entry with the headword in its etymology refers to it and keeps its other content");
        CSection* window = Section(0);
        CHtmlProvider* view = window ? window->GetPreviewView() : nullptr;
        if (Check(view && view->SupportsScripts(), "the section window's preview is a web view")) {
            window->SetSelectedEntry(second, true);
            Check(SettleUntil([&] { return window->GetSelectedEntry() == second; }, 400),
                  "the entry with the link is selected");
            const wxString headword = target->GetLemmaSignL();
            wxPoint where;
            Check(WaitFor([&] { return ScreenPointOf(view, LinkPoint(headword), where); }),
                  "the preview shows the link to " + headword.utf8_string());
            Check(ClickPagePoint(view, LinkPoint(headword)), "the link is clicked");
            Check(SettleUntil([&] { return window->GetSelectedEntry() == target; }, 400),
                  "the click selects the target entry");
        }
        MenuCommand(frame, ID_FILE_SAVE);
        Check(SettleUntil([&] { return !doc->IsDirty(); }, 400), "File > Save saved the document");
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CXrefScenarioApp);
