// The full statistics page's "Values" link over every field, cancelled in its progress dialog, in
// the real editor with a copy of the sample (attended). Set-up, not the subject: the first section
// gets ZD_STATSVALUES_ENTRIES more entries (a headword, a pronunciation, a numbered sense with a
// translation) and the senses ZD_STATSVALUES_FIELDS more attribute types, so that the census of
// every field runs long enough for its progress dialog to appear. Then:
// Dictionary > Full statistics; a real click on the page's "Values" link (SHOW_VALUES:0,0); the
// progress dialog's Cancel clicked once it shows; nothing is shown (no popup, the page stays).
// Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/messages/popup_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"

namespace {
using namespace zdgui;

// While armed, sees every event the program handles (the progress dialog's own updates let
// through only the window's events) and has the Cancel of the progress dialog clicked once the
// dialog was painted: by xdotool beside the event loop, since nothing may wait or pump inside an
// event; again after a while if the dialog stays.
class CCancelWatch : public wxEventFilter
{
public:
    CCancelWatch() { wxEvtHandler::AddFilter(this); }
    ~CCancelWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (!m_bArmed)
            return Event_Skip;
        ++m_nEvents;
        if (event.GetEventType() != wxEVT_PAINT)
            return Event_Skip;
        ++m_nPaints;
        wxWindow* cancel = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxGenericProgressDialog*>(w)) {
                ++m_nDialogPaints;
                if (d->IsShownOnScreen())
                    cancel = d->FindWindow(wxID_CANCEL);
            }
        if (!cancel || !cancel->IsEnabled())
            return Event_Skip;
        m_bSeen = true;
        const wxRect r = cancel->GetScreenRect();
        if (!r.IsEmpty() && (!m_bClicked || ++m_nPaintsSince > 200)) {
            const std::string command = "xdotool mousemove --sync " + std::to_string(r.x + r.width / 2) + " " +
                                        std::to_string(r.y + r.height / 2) + " click 1 >/dev/null 2>&1 &";
            m_bClicked = std::system(command.c_str()) == 0 || m_bClicked;
            m_nPaintsSince = 0;
        }
        return Event_Skip;
    }
    // What the watch saw, for a run in which it never clicked.
    std::string Seen() const
    {
        return std::to_string(m_nEvents) + " events, " + std::to_string(m_nPaints) + " paints, " +
               std::to_string(m_nDialogPaints) + " while a progress dialog existed, Cancel " +
               (m_bSeen ? "seen" : "never seen shown and enabled");
    }
    bool m_bArmed = false;
    bool m_bSeen = false;  // a progress dialog with its Cancel was painted
    bool m_bClicked = false;

private:
    int m_nPaintsSince = 0;
    long m_nEvents = 0, m_nPaints = 0, m_nDialogPaints = 0;
};

bool ProgressShown()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<wxGenericProgressDialog*>(w))
            return true;
    return false;
}

// More entries in the section, placed where they sort.
void Enlarge(zcLanguage* section, int count)
{
    zcDTD* dtd = g_pDoc->GetDTD();
    zcAttribute* pronunciation = dtd->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"Pronunciation");
    zcAttribute* number = dtd->GetElementByID(ELEMID_SENSE)->FindAttributeByName(L"Number");
    zcDocumentWriteLock lock(g_pDoc);
    const int first = section->StartAppendingEntries();
    for (int i = 0; i < count; ++i) {
        auto* e = static_cast<zcEntry*>(g_pDoc->AllocateElementByID(ELEMID_ENTRY));
        const std::wstring word = L"w" + std::to_wstring(i);
        e->SetLemmaSign(word.c_str());
        if (pronunciation)
            e->SetAttributeS(pronunciation, (L"p" + std::to_wstring(i % 997)).c_str());
        zcNode* sense = g_pDoc->AllocateElementByID(ELEMID_SENSE);
        if (number)
            sense->SetAttributeS(number, std::to_wstring(1 + i % 7).c_str());
        e->AddChildLast(sense);
        zcNode* te = g_pDoc->AllocateElementByID(ELEMID_TE);
        te->AddChildLast(g_pDoc->AllocateTextNodeWithValue(L"t" + std::to_wstring(i % 5003)));
        sense->AddChildLast(te);
        section->AddChildLast(e);
    }
    section->PlaceAppendedEntries(first);
}

// More attribute types of the senses, each a field the census reads, added after the nodes were
// made (so that they take no room in them).
void AddFields(int count)
{
    zcDTD* dtd = g_pDoc->GetDTD();
    zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
    for (int i = 0; i < count; ++i) {
        auto* a = new zcAttribute(sense);
        a->SetName((L"Extra" + std::to_wstring(i)).c_str());
        a->SetID(dtd->AssignTypeID());
        sense->AddAttribute(a);
    }
}

// A script giving the middle of the first element matching `selector`, scrolled into view.
wxString MiddlePointOf(const std::string& selector)
{
    return wxString::Format("(function(){var e=document.querySelector('%s');if(!e)return '';"
                            "e.scrollIntoView({block:'center',inline:'center'});var r=e.getBoundingClientRect();"
                            "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()",
                            selector);
}

class CStatsValuesApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
        if (!Check(frame && dict && dict->GetNumSections() > 0, "the sample is open"))
            return;
        const int added = std::atoi(Env("ZD_STATSVALUES_ENTRIES").c_str());
        Enlarge(dict->GetLanguage(0), added);
        const int fields = std::atoi(Env("ZD_STATSVALUES_FIELDS").c_str());
        AddFields(fields);
        Check(added > 0 && dict->GetLanguage(0)->GetNumEntries() > added, "the first section has " +
                                                                             std::to_string(added) + " more entries");
        const std::vector<CSectionWindow*> windows = frame->GetSectionWindowList();
        CSection* s = windows.empty() ? nullptr : dynamic_cast<CSection*>(windows.front());
        CHtmlProvider* view = s ? s->GetPreviewView() : nullptr;
        if (!Check(view && view->SupportsScripts(), "the first section window's preview is a web view"))
            return;
        Check(MenuBarCommand(frame, ID_DICT_FULLSTATISTICS), "Dictionary > Full statistics is in the menu bar");
        const std::string values = "a[href=\"zedra://SHOW_VALUES:0,0/\"]";
        Check(SettleUntil([&] { return s->IsShowingAskedPage() && s->GetPreviewPage().find("STATS_SAVE") != std::string::npos; },
                          4000) &&
                  WaitFor([&] { return Script(view, wxString::Format("document.querySelector('%s')?'yes':'no'", values)) == "yes"; },
                          400),
              "the full statistics page is shown with its Values link");
        const std::string page = s->GetPreviewPage();
        zClosePopup();
        CCancelWatch watch;
        watch.m_bArmed = true;
        wxStopWatch watchTime;
        Check(ClickPagePoint(view, MiddlePointOf(values)), "a click on the Values link");
        std::printf("NOTE: the click returned after %ld ms\n", watchTime.Time());
        // The link's work runs inside the event that answers the click, so a wait that sees no
        // progress dialog, no popup and no page change for seconds means the click reached no
        // link (the page moved under the pointer): say where it went and click once more.
        if (!WaitFor([&] { return watch.m_bSeen || g_pPopup || s->GetPreviewPage() != page; }, 300)) {
            std::printf("NOTE: the click started nothing; the link is now at %s, the page at %s; clicking again\n",
                        Script(view, MiddlePointOf(values)).utf8_string().c_str(),
                        Script(view, "window.scrollX+','+window.scrollY+' '+location.href").utf8_string().c_str());
            Check(ClickPagePoint(view, MiddlePointOf(values)), "a second click on the Values link");
        }
        const bool clicked = WaitFor([&] { return watch.m_bClicked; }, 4000);
        Check(clicked, "the progress dialog showed and its Cancel was clicked" +
                           (clicked ? std::string() : " (" + watch.Seen() + ")"));
        Check(WaitFor([] { return !ProgressShown(); }, 4000), "the progress dialog went");
        watch.m_bArmed = false;
        Check(!g_pPopup, "no values popup is shown" +
                             (g_pPopup ? std::string(": \"") + g_pPopup->GetTitle().utf8_string() + "\" is" : std::string()));
        Check(s->GetPreviewPage() == page, "the statistics page stays");
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CStatsValuesApp)
