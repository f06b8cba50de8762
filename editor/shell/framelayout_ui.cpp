// The frame's child windows: creating the section windows of a document, the tab strip, the
// side-by-side, tabbed and expanded views, positioning, the selection frame and the lookups.
#include "editor/shell/framewindow_ui.h"

#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "Shared/fonts/uiconfig.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/recent/recent.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/framelayout.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/startpagehost_ui.h"
#include "Shared/tabs/tabs_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/configstore.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace {

// Section window ids count up from this base: CreateSectionWindow adds the section index, so
// section 0 gets 15999 and section 3 gets 16002.
constexpr int kFirstSectionWindowId = 15999;

// True for documents that get a single window on their root node: those without sections, and TMX
// and XLIFF whatever number of sections they report. RebuildSectionRecords and
// CreateSectionWindows both ask here and must keep doing so, or the records and the windows stop
// matching.
bool ShowsRootOnly(zcDocument* doc)
{
    const std::wstring type = doc->GetDocumentType();
    return doc->GetNumSections() == 0 || type == L"TMX" || type == L"XLIFF";
}

int NumSections(zcDocument* doc)
{
    return doc ? doc->GetNumSections() : 0;
}

// Kind 0 marks a section window, and that test is what makes the static_cast valid. Null and other
// kinds give null, so a lookup result can be passed in unchecked.
CSectionWindow* AsSection(CZDWindow* w)
{
    return w && w->GetWindowKind() == 0 ? static_cast<CSectionWindow*>(w) : nullptr;
}

// The tab font of the default interface font configuration.
wxFont TabFont()
{
    const SUIConfigItem config = g_Options.GetUIConfig(UI_ID_DEFAULT);
    // A size of 0 or less falls back to the point size of the normal system font. Fractions are
    // cut off, so 9.75 becomes 9.
    const int points = config.fSize > 0 ? static_cast<int>(config.fSize) : wxNORMAL_FONT->GetPointSize();
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, config.sFont);
}

int FontPixelHeight(wxWindow* window, const wxFont& font)
{
    // The font's own pixel height is used when it reports one; otherwise the height is measured on
    // a device context of the window.
    const wxSize pixels = font.GetPixelSize();
    if (pixels.GetHeight() > 0)
        return pixels.GetHeight();
    wxClientDC dc(window);
    dc.SetFont(font);
    return dc.GetCharHeight();
}

// Focus goes to a section window only while the keyboard is in the frame or nowhere: a dialog
// over the frame (the section editor, whose commands rebuild the windows) keeps it and stays on
// top, since taking the focus raises the frame.
void FocusInFrame(wxWindow* frame, wxWindow* window)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || wxGetTopLevelParent(focus) == frame)
        window->SetFocus();
}

} // namespace

void CFrameWindow::CreateSectionWindow(zcDocument* doc, zcNode* section, int index, bool insert)
{
    // A hook makes the window. Without a hook, or when it returns null, the failure is logged and
    // nothing is registered, so later windows then sit at a lower list position than their section
    // index.
    const zsSectionWindowHooks& hooks = zGetSectionWindowHooks();
    CSectionWindow* window = hooks.pfnCreate ? hooks.pfnCreate(this, kFirstSectionWindowId + index, doc, section) : nullptr;
    if (!window) {
        moLogError("No section window for section %d", index);
        return;
    }
    // Inserting puts the window at the position of its section, which ToggleExpandedView needs
    // when it adds windows around the one already there. Appending is enough when the sections are
    // created in ascending order.
    if (insert)
        zInsertWindow(static_cast<unsigned>(index), window);
    else
        zRegisterWindow(window);
}

// The window is notified while it is still registered, then leaves the list, and is destroyed
// last. Callers that loop over the list rely on it getting shorter with each call.
void CFrameWindow::CloseChildWindow(CZDWindow* window)
{
    window->OnWindowClosing();
    zUnregisterWindow(window);
    // UpdateSelectedWindow compares the focused window with this pointer, so it must not keep the
    // address of a destroyed window.
    if (m_pLastSelectedWindow == window)
        m_pLastSelectedWindow = nullptr;
    window->Destroy();
}

// Refills the application's section records in document order, or with a single record for the
// root when ShowsRootOnly says so. A null document leaves the list empty.
void CFrameWindow::RebuildSectionRecords(zcDocument* doc)
{
    auto& sections = zZedraApp()->aSections;
    sections.clear();
    if (!doc)
        return;
    if (ShowsRootOnly(doc)) {
        sections.push_back(zcSection{doc->GetDocumentRoot()});
        return;
    }
    for (int i = 0; i < doc->GetNumSections(); ++i)
        sections.push_back(zcSection{doc->GetSection(static_cast<unsigned>(i))});
}

// Creates the windows of a document, picks the selected one, and in tabbed mode hides the others
// and builds the tab strip. It does not position anything; OnSectionsChanged calls
// RepositionWindows afterwards.
void CFrameWindow::CreateSectionWindows(zcDocument* doc)
{
    if (!doc)
        return;
    const int numSections = doc->GetNumSections();
    if (ShowsRootOnly(doc)) {
        CreateSectionWindow(doc, doc->GetDocumentRoot(), 0, false);
    } else {
        for (int i = 0; i < numSections; ++i)
            CreateSectionWindow(doc, doc->GetSection(static_cast<unsigned>(i)), i, false);
    }
    // Only the sizes are compared. Records that are already there in the right number are kept as
    // they are.
    if (zZedraApp()->aSections.size() != zGetNumWindows())
        RebuildSectionRecords(doc);
    if (const auto created = zGetSectionWindowHooks().pfnWindowsCreated)
        created(numSections);

    zcStopWatch watch;
    int selected = 0;
    const bool tabbed = zUseTabbedView(numSections, m_bTabbedMode);
    const unsigned count = zGetNumWindows();
    if (count > 0) {
        HideStartPage();
        std::wstring path;
        if (g_pConfig && zGetPerDatasourceSettingsPath(path)) {
            g_pConfig->SetPath(path);
            // The stored selection is read only for two or more sections; otherwise the first
            // window is selected.
            if (numSections >= 2) {
                long stored = 0;
                g_pConfig->Read("SelectedSection", &stored, 0L);
                selected = zInitialSelectedSection(stored, count, numSections);
            }
        }
        zZedraApp()->SetSelectedSection(selected);
        CZDWindow* chosen = zGetWindow(static_cast<unsigned>(selected));
        FocusInFrame(this, chosen);
        if (tabbed) {
            // The windows that are not chosen stay registered and are merely hidden, so
            // OnSelectedTabChanged can show them again without creating them.
            for (unsigned i = 0; i < count; ++i)
                if (zGetWindow(i) != chosen)
                    zGetWindow(i)->Hide();
            chosen->Raise();
            chosen->Refresh();
            FocusInFrame(this, chosen);
        }
    }
    moLog("Load time SetSelectedSection(0): %d ms", static_cast<int>(watch.GetTime()));
    if (tabbed) {
        // CreateTabs overwrites m_pTabs without looking at it, so an existing strip has to be
        // removed first or it would stay in the frame with its listener.
        DeleteTabs();
        CreateTabs(selected);
    }

    ShowEntryCounts();
}

// Windows that are not section windows are skipped, so the result can be shorter than the window
// list.
std::vector<int> CFrameWindow::EntryCounts() const
{
    std::vector<int> counts;
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (CSectionWindow* s = AsSection(zGetWindow(i)))
            counts.push_back(s->GetNumEntries());
    return counts;
}

// Writes text such as "German: 120 entries | English: 80 entries" to field 0, and keeps the counts
// behind it in m_anShownEntryCounts.
void CFrameWindow::ShowEntryCounts()
{
    m_anShownEntryCounts = EntryCounts();
    wxString counts;
    for (unsigned i = 0; i < zGetNumWindows(); ++i) {
        if (CSectionWindow* s = AsSection(zGetWindow(i))) {
            if (!counts.empty())
                counts += " | ";
            counts += wxString::Format("%s: %d entries", wxString(s->GetSectionTitle()), s->GetNumEntries());
        }
    }
    SetStatusFieldText(counts, 0);
}

void CFrameWindow::DeleteSectionWindows()
{
    DeleteTabs();
    const bool hadWindows = zGetNumWindows() > 0;
    // Each pass closes the window at position 0 and the rest move down. The loop ends because
    // CloseChildWindow unregisters what it closes.
    while (CZDWindow* w = zGetWindow(0))
        CloseChildWindow(w);
    // With the windows gone this clears field 0 and the remembered counts. When nothing was open,
    // a message in that field is left alone.
    if (hadWindows)
        ShowEntryCounts();
}

// Rebuilds the child windows after the document's sections changed. The old windows go first, then
// the records are refilled, and the new windows are made from the document. The menu states follow
// because they depend on the new windows, and positioning comes last, once windows and tab strip
// exist.
void CFrameWindow::OnSectionsChanged()
{
    zcDebugInfo scope("OnSectionsChanged");
    if (!g_pDoc)
        return;
    DeleteSectionWindows();
    // No section is selected while there are no windows; CreateSectionWindows sets the new
    // selection as soon as it has created one.
    zZedraApp()->SetSelectedSection(-1);
    RebuildSectionRecords(g_pDoc);
    CreateSectionWindows(g_pDoc);
    UpdateWindowMenuStates();
    UpdateEntryMenuStates();
    UpdateDatasourceName();
    RepositionWindows();
}

void CFrameWindow::CreateTabs(int selected)
{
    std::vector<std::wstring> titles;
    for (int i = 0; i < NumSections(g_pDoc); ++i)
        titles.push_back(GetTabTitle(i));
    const wxFont font = TabFont();
    const int pixelHeight = FontPixelHeight(this, font);
    const unsigned height = zTabHeight(pixelHeight);
    // This width is provisional: PositionWindows later gives the strip the full client width.
    const int width = GetSize().GetWidth() - 20;
    moLog("Tab configured font size / height: %f %d; Tab size: %d,%d",
          static_cast<double>(g_Options.GetUIConfig(UI_ID_DEFAULT).fSize), pixelHeight, width,
          static_cast<int>(height));
    m_pTabs = new CTabs(this, wxPoint(0, 0), wxSize(width, static_cast<int>(height)));
    m_pTabs->SetFont(font);
    // A negative index, as from a failed window lookup, becomes tab 0; cast directly to unsigned
    // it would be a huge number.
    m_pTabs->InitTabs(titles, selected < 0 ? 0u : static_cast<unsigned>(selected));
    auto listener = std::make_shared<CTabs::Listener>(
        [this](unsigned oldTab, unsigned newTab) { OnSelectedTabChanged(static_cast<int>(oldTab), static_cast<int>(newTab)); });
    // The raw pointer serves only to recognise the listener again in DeleteTabs; the strip's
    // listener list keeps the object alive.
    m_pTabListener = listener.get();
    m_pTabs->m_Listeners.push_back(std::move(listener));
}

// Does nothing without a strip, so it can be called in either view. A null m_pTabs is what the
// other methods take as "not tabbed".
void CFrameWindow::DeleteTabs()
{
    if (!m_pTabs)
        return;
    // The listener captures this frame, so it is removed before the strip is destroyed and no tab
    // change on the way out can reach OnSelectedTabChanged.
    m_pTabs->m_Listeners.remove_if([this](const auto& entry) { return entry.get() == m_pTabListener; });
    m_pTabs->Destroy();
    m_pTabs = nullptr;
    m_pTabListener = nullptr;
}

// Gives an empty title without a document, for an index out of range or for a null section. A
// section without a name is formatted with an empty one.
std::wstring CFrameWindow::GetTabTitle(int index) const
{
    if (!g_pDoc || index < 0 || index >= g_pDoc->GetNumSections())
        return {};
    zcLanguage* section = g_pDoc->GetSection(static_cast<unsigned>(index));
    if (!section)
        return {};
    const wchar_t* name = section->GetName();
    return zFormatTabTitle(index, name ? name : L"", section->GetLanguageCode());
}

void CFrameWindow::UpdateTabTitles()
{
    if (!m_pTabs || !g_pDoc)
        return;
    std::vector<std::wstring> titles;
    for (int i = 0; i < g_pDoc->GetNumSections(); ++i)
        titles.push_back(GetTabTitle(i));
    m_pTabs->UpdateTabLabels(titles);
}

// The tab index is used both as section index and as position in the window list, which holds only
// while the windows are registered in section order. With fewer than two windows there is nothing
// to switch.
void CFrameWindow::OnSelectedTabChanged(int, int newIndex)
{
    zcLog::LogStr("CFrameWindow::OnSelectedTabChanged");
    if (zGetNumWindows() < 2)
        return;
    zZedraApp()->SetSelectedSection(newIndex);
    if (CZDWindow* chosen = newIndex >= 0 ? zGetWindow(static_cast<unsigned>(newIndex)) : nullptr) {
        if (m_pTabs) {
            // The chosen window is shown before the others are hidden, so the frame is not left
            // without a visible section in between.
            chosen->Raise();
            chosen->Show();
            for (unsigned i = 0; i < zGetNumWindows(); ++i)
                if (zGetWindow(i) != chosen)
                    zGetWindow(i)->Hide();
        }
        FocusInFrame(this, chosen);
        if (m_pTabs)
            m_pTabs->SetSelection(static_cast<unsigned>(newIndex), false);
    }
    UpdateEntryMenuStates();
}

// Selects the tab of a section window. Nothing happens when that window already has the focus,
// when no strip exists, or when the section index is negative, as there is no tab for it.
void CFrameWindow::SetSelectedTabBySectionWindow(CSectionWindow* window)
{
    if (!window || window == GetFocusedWindow() || !g_pDoc || !m_pTabs)
        return;
    if (!zUseTabbedView(g_pDoc->GetNumSections(), m_bTabbedMode))
        return;
    const int index = window->GetSectionIndex();
    if (index >= 0)
        m_pTabs->SetSelection(static_cast<unsigned>(index), true);
}

// The window to keep visible is the focused one, else that of the selected section, else the
// first. The others are hidden, not closed, so switching back only has to show them.
void CFrameWindow::SwitchFromSideBySideToTabbed()
{
    if (m_pTabs)
        return;
    CZDWindow* focused = GetFocusedWindow();
    // Without a focused window the selected section's window becomes the visible tab.
    if (!focused)
        focused = GetSelectedSectionWindow();
    if (!focused)
        focused = zGetWindow(0);
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (zGetWindow(i) != focused)
            zGetWindow(i)->Hide();
    CreateTabs(zFindWindowIndex(focused));
    // The new strip takes height away from the section windows, so they have to be laid out again.
    RepositionWindows();
}

void CFrameWindow::SwitchFromTabbedViewToSideBySide()
{
    if (!m_pTabs)
        return;
    // The strip must be gone before RepositionWindows runs, or the layout would still leave room
    // for it.
    DeleteTabs();
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        zGetWindow(i)->Show();
    RepositionWindows();
    Refresh();
}

// The preference is flipped first because both the choice of switch and a rebuild through
// OnSectionsChanged read the new value. It is stored even when the current windows need no change.
void CFrameWindow::SetUseTabbedView()
{
    zLogUsage("ui,CFrameWindow::SetUseTabbedView");
    zcLog::LogStr("CFrameWindow::SetUseTabbedView");
    m_bTabbedMode = !m_bTabbedMode;
    switch (zSwitchForTabbedPreference(m_bTabbedMode, NumSections(g_pDoc), zGetNumWindows(), m_pTabs != nullptr)) {
    case zeViewSwitch::ToTabbed: SwitchFromSideBySideToTabbed(); break;
    case zeViewSwitch::ToSideBySide: SwitchFromTabbedViewToSideBySide(); break;
    case zeViewSwitch::Rebuild: OnSectionsChanged(); break;
    case zeViewSwitch::None: break;
    }
    zGetOptions()->SetBool(L"/UserInterface", L"TabbedMode", m_bTabbedMode);
}

// Switches between showing one section and showing all of them. Where tabs are involved, this
// means adding or removing the strip. Otherwise a single window is joined by windows for the
// remaining sections, or all windows but the target are closed.
void CFrameWindow::ToggleExpandedView()
{
    zcLog::LogStr("CFrameWindow::ToggleExpandedView");
    wxBusyCursor busy;
    const unsigned count = zGetNumWindows();
    if (count == 0 || !g_pDoc)
        return;
    const int numSections = g_pDoc->GetNumSections();
    switch (zSwitchForExpandedToggle(m_bTabbedMode, numSections, count, m_pTabs != nullptr)) {
    case zeViewSwitch::ToTabbed: SwitchFromSideBySideToTabbed(); return;
    case zeViewSwitch::ToSideBySide: SwitchFromTabbedViewToSideBySide(); return;
    case zeViewSwitch::Rebuild: {
        moLogVisibleWarning("Should be two windows, there are %d - recreating", static_cast<int>(count));
        zcDebugInfo scope("ToggleExRecreate");
        OnSectionsChanged();
        return;
    }
    case zeViewSwitch::None: break;
    }
    if (m_pTabs)
        return;
    CZDWindow* target = GetFocusedWindow();
    if (!target)
        target = zGetWindow(0);
    if (!target)
        return;
    // Windows are inserted at their section index on either side of the one that stays. With
    // section 1 of two showing, section 0 goes in at position 0 and moves the existing window to
    // position 1, then section 1 is skipped.
    if (count == 1) {
        if (CSectionWindow* section = AsSection(target)) {
            for (int i = 0; i < numSections; ++i) {
                zcNode* node = g_pDoc->GetSection(static_cast<unsigned>(i));
                if (node != section->GetSectionNode())
                    CreateSectionWindow(g_pDoc, node, i, true);
            }
        }
        RepositionWindows();
        target->SetFocus();
    } else {
        if (CSectionWindow* section = AsSection(target)) {
            // The selection moves to the section that stays before the others close. A negative
            // index, a window without a section number, counts as 0.
            const int index = section->GetSectionIndex();
            zZedraApp()->SetSelectedSection(index < 0 ? 0 : index);
        }
        // The index advances only past the target. After a close, the next window has moved to the
        // same position and is examined there.
        for (unsigned i = 0; i < zGetNumWindows();) {
            CZDWindow* w = zGetWindow(i);
            if (w == target)
                ++i;
            else
                CloseChildWindow(w);
        }
        RepositionWindows();
    }
    UpdateWindowMenuStates();
    UpdateEntryMenuStates();
}

void CFrameWindow::EnsureNotInExpandedView()
{
    zcLog::LogStr("CFrameWindow::EnsureNotInExpandedView");
    // Fewer section windows than sections means that some are not shown: one window for two
    // sections triggers the toggle, two for two do not.
    if (g_pDoc && static_cast<int>(zCountWindowsOfKind(0)) < g_pDoc->GetNumSections())
        ToggleExpandedView();
}

void CFrameWindow::PositionWindows(int width, int height)
{
    // The value -1 tells the layout that there is no tab strip. With a strip, the height it really
    // has after SetSize is used, not the one asked for.
    int stripHeight = -1;
    if (m_pTabs) {
        const unsigned tabHeight = zTabHeight(FontPixelHeight(this, m_pTabs->GetFont()));
        m_pTabs->SetSize(0, 0, width, static_cast<int>(tabHeight));
        m_pTabs->Refresh();
        stripHeight = m_pTabs->GetSize().GetHeight();
    }
    const unsigned count = zGetNumWindows();
    const auto rects = zLayoutSectionWindows(width, height, count, stripHeight);
    for (unsigned i = 0; i < count; ++i) {
        const zsWindowRect& r = rects[i];
        zGetWindow(i)->SetSize(r.x, r.y, r.width, r.height);
    }
    if (count > 0) {
        // Forced because the windows may have moved while the focus stayed the same, and the
        // selection frame has to follow them. The start page gets a size only when there are no
        // section windows.
        UpdateSelectedWindow(true, nullptr);
    } else if (m_pStartPage) {
        m_pStartPage->SetSize(0, 0, width, height);
        static_cast<CStartPage*>(m_pStartPage)->ResizeHTMLWindow();
    }
}

void CFrameWindow::RepositionWindows()
{
    const wxSize client = GetClientSize();
    PositionWindows(client.GetWidth(), client.GetHeight());
}

// Makes the section of the focused window the selected one and draws the selection frame. Without
// force it returns early while the focus has not changed. A null dc means drawing directly on the
// frame's client area.
void CFrameWindow::UpdateSelectedWindow(bool force, wxDC* dc)
{
    CZDWindow* focused = GetFocusedWindow();
    if (!force && focused == m_pLastSelectedWindow)
        return;
    // When the focus is outside the registered section windows, the selected section stays as it
    // was, so commands still have a target.
    if (CSectionWindow* section = AsSection(focused); section && zFindWindowIndex(section) >= 0) {
        const int index = section->GetSectionIndex();
        zZedraApp()->SetSelectedSection(index < 0 ? 0 : index);
    }
    UpdateEntryMenuStates();
    m_pLastSelectedWindow = focused;

    const unsigned count = zGetNumWindows();
    if (count != 2 || m_pTabs)
        return;  // only two side-by-side windows carry a selection frame
    std::unique_ptr<wxClientDC> clientDC;
    if (!dc) {
        clientDC = std::make_unique<wxClientDC>(this);
        dc = clientDC.get();
    }
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    const int originY = GetClientAreaOrigin().y;
    for (unsigned i = 0; i < count; ++i) {
        CZDWindow* w = zGetWindow(i);
        wxRect r(w->GetPosition(), w->GetSize());
        r.Offset(0, -originY);
        dc->SetPen(w == focused ? *wxBLUE_PEN : *wxLIGHT_GREY_PEN);
        // Two outlines, 1 and 2 pixels outside the window, form the frame. A window at 10,10 of
        // 100 by 50 gets rectangles at 9,9 of 102 by 52 and at 8,8 of 104 by 54. Inflate changes
        // its object, so each call works on a copy of r.
        dc->DrawRectangle(wxRect(r).Inflate(1, 1));
        dc->DrawRectangle(wxRect(r).Inflate(2, 2));
    }
}

CZDWindow* CFrameWindow::GetFocusedWindow() const
{
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return nullptr;
    // Focus in a dialog or another top-level window is not in a section window, even when that
    // window is the dialog's parent.
    for (unsigned i = 0; i < zGetNumWindows(); ++i) {
        CZDWindow* w = zGetWindow(i);
        // Climbs from the focused control through its parents, so focus in any nested control
        // counts for its section window. A top-level window is still compared, then the climb
        // ends.
        for (wxWindow* p = focus; p; p = p->IsTopLevel() ? nullptr : p->GetParent())
            if (p == w)
                return w;
    }
    return nullptr;
}

CSectionWindow* CFrameWindow::GetSelectedSectionWindow() const
{
    // The const_cast is there only to pass this frame from a const method. The result is null when
    // no section window belongs to the selected section.
    return dynamic_cast<CSectionWindow*>(
        zSectionWindowOfSection(const_cast<CFrameWindow*>(this), zZedraApp()->nSelectedSection));
}

CSectionWindow* CFrameWindow::FindSectionWindowForNode(zcNode* node) const
{
    if (!node)
        return nullptr;
    for (unsigned i = 0; i < zGetNumWindows(); ++i) {
        CSectionWindow* s = AsSection(zGetWindow(i));
        // A node matches the section it is or lies beneath, and the first matching window wins.
        if (s && s->GetSectionNode() && (node == s->GetSectionNode() || node->IsDescendantOf(s->GetSectionNode())))
            return s;
    }
    return nullptr;
}

// Falls back to the first language of the dictionary when no section window is selected. For a
// window on the document root the result is the root node, so callers can't assume a language.
zcNode* CFrameWindow::GetCurrentLanguage() const
{
    if (CSectionWindow* s = GetSelectedSectionWindow())
        return s->GetSectionNode();
    if (g_pDoc && g_pDoc->GetDictionary() && g_pDoc->GetDictionary()->GetNumChildren() > 0)
        return g_pDoc->GetDictionary()->GetLanguage(0);
    return nullptr;
}

// The page is created on first use and then kept. It is refreshed even while section windows are
// open, but shown and sized only when there are none.
void CFrameWindow::ShowStartPage()
{
    zcDebugInfo scope("CFrameWindow::ShowStartPage");
    moLog("CFrameWindow::ShowStartPage");
    if (!m_pStartPage) {
        zcLog::LogStr("[Frm:CreateStartPage]");
        m_pStartPage = new CStartPage(this, zGetFrameStartPageHost(), 540, 405);
        zcLog::LogStr("[Frm:CreateStartPage:Done]");
    }
    zcLog::LogStr("[Frm:UpdateStartPage]");
    static_cast<CStartPage*>(m_pStartPage)->RefreshAndCenter();
    if (zGetNumWindows() == 0) {
        zcLog::LogStr("[Frm:ShowStartPage]");
        m_pStartPage->Show();
        RepositionWindows();
        zcLog::LogStr("[Frm:ShowStartPage:Done]");
    }
}

void CFrameWindow::HideStartPage()
{
    if (m_pStartPage)
        m_pStartPage->Hide();
}

void CFrameWindow::OnWindowNext(wxCommandEvent&)
{
    zcDebugInfo scope("CFrameWindow::WindowNext");
    zLogUsage("ui,CFrameWindow::WindowNext");
    if (const auto next = zGetSectionWindowHooks().pfnWindowNext)
        next();
}

void CFrameWindow::OnWindowPrevious(wxCommandEvent&)
{
    zcDebugInfo scope("CFrameWindow::WindowPrevious");
    zLogUsage("ui,CFrameWindow::WindowPrevious");
    if (const auto previous = zGetSectionWindowHooks().pfnWindowPrevious)
        previous();
}

void CFrameWindow::OnViewWideToolsWindow(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnViewWideToolsWindow");
    g_Options.m_bWideToolsWindow = !g_Options.m_bWideToolsWindow;
    // The item is looked up first because wxMenuBar::Check asserts on an id that the menu does not
    // contain.
    if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(ID_VIEW_WIDETOOLSWINDOW))
        bar->Check(ID_VIEW_WIDETOOLSWINDOW, g_Options.m_bWideToolsWindow);
    SaveOptions();
    // Raised after the option has changed and been saved, so handlers read the new value.
    Evt_OptionsLayoutChanged.Trigger(this, nullptr);
}

void CFrameWindow::OnViewTreeViewDragAndDrop(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnViewTreeViewDragAndDrop");
    g_Options.m_bTreeViewDragAndDrop = !g_Options.m_bTreeViewDragAndDrop;
    if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(ID_VIEW_TREEVIEWDRAGANDDROP))
        bar->Check(ID_VIEW_TREEVIEWDRAGANDDROP, g_Options.m_bTreeViewDragAndDrop);
    SaveOptions();
}

void CFrameWindow::OnWindowSwop(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnWindowSwop");
    // The lines below rely on a successful swap meaning that windows 0 and 1 exist.
    if (!zSwapWindows())
        return;
    RepositionWindows();
    zGetWindow(0)->Refresh();
    zGetWindow(1)->Refresh();
    Refresh();
}

void CFrameWindow::OnWindowTabbedView(wxCommandEvent&)
{
    SetUseTabbedView();
    // The check mark is set after SetUseTabbedView, which is where m_bTabbedMode flips.
    if (wxMenuBar* bar = GetMenuBar())
        if (bar->FindItem(ID_WINDOW_TABBED))
            bar->Check(ID_WINDOW_TABBED, m_bTabbedMode);
}

void CFrameWindow::ExpView(wxCommandEvent&)
{
    ToggleExpandedView();
}

// The event is not skipped, so no default size handling follows and the layout comes from
// RepositionWindows alone.
void CFrameWindow::OnSize(wxSizeEvent&)
{
    RepositionWindows();
}
