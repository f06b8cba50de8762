// The section window's entry reversal and its linked view: reversing the selected entry into the
// other section through the reversal dialog, and the list (and, in the linked-view modes, the other
// window's preview page) of the other section's entries that the selected entry's equivalents name.
#include <wx/listctrl.h>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/messages/messagebox.h"
#include "Shared/localisation/translate.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/programevents.h"
#include "editor/section/dlgreverse_ui.h"
#include "editor/section/linkedview.h"
#include "editor/section/reversal.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace
{
/// The section window that shows `section`, or null.
CSection* SectionWindowOf(zcNode* section)
{
    // Callers hand in the result of a section lookup unchecked, so null must end here. Otherwise
    // it would match a window whose own section node is null.
    if (!section)
        return nullptr;
    // Other kinds of window fail the cast and are passed over; the first section window on this
    // node wins.
    for (int i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = dynamic_cast<CSection*>(zGetWindow(static_cast<unsigned>(i))); s && s->GetSectionNode() == section)
            return s;
    return nullptr;
}

const wchar_t* const kSourceGone =
    L"The source entry is no longer present. This usually occurs if it's been deleted by another user, or perhaps "
    L"by a script.";
const wchar_t* const kSourceOrTEGone =
    L"The source entry or TE is no longer present. This usually occurs if it's been deleted or modified by another "
    L"user, or perhaps by a script.";
} // namespace

#ifndef ZD_READER
// Runs in three stages: the modal dialog gathers the candidates, zReverseEntryCandidates works
// through them with the callbacks set up here, and the messages follow once the dialog is gone.
// Each early return after the dialog's creation has to destroy it first.
void CSection::ReverseEntry()
{
    zcLog::LogStr("Reverse");
    // Reversal can create entries as well as attach to existing ones, so both rights are required,
    // and a second section must exist to receive them.
    if (!m_bLanguageSection || !m_pSelectedEntry || !zUserCanAddEntries(m_pDoc) || !zUserCanEditEntries(m_pDoc) ||
        m_pDoc->GetNumSections() < 2)
        return;
    if (CFrameWindow* frame = zGetFrame())
        frame->EnsureNotInExpandedView();
    zcLanguage* other = zGetReversalTargetSection(m_pDoc, static_cast<zcLanguage*>(m_pLanguage));
    if (ZASSERT(other != nullptr))
        return;
    if (zNoUserInteraction()) {
        // The dialog is the user's consent to each new entry: without anyone to answer it nothing
        // is reversed.
        moLog("Reverse: not run without user interaction");
        return;
    }
    // Null when the other section has no window open. The reversal still runs then, so each use
    // below tests it first.
    CSection* otherWindow = SectionWindowOf(other);
    auto* dialog = new CDlgReverse(this, m_pDoc, m_pSelectedEntry);
    const int answer = dialog->ShowModal();
    if (answer == wxID_CANCEL) {
        dialog->Destroy();
        return;
    }
    // This reference comes from the dialog, which is why the dialog is destroyed only after the
    // candidates have been worked through.
    zcReverseCandidates& candidates = dialog->GetCandidates();
    // The source can vanish while the dialog is open, so it is checked again after the answer and
    // before anything is changed.
    if (!candidates.SourcePresent()) {
        dialog->Destroy();
        zMessageBox(kSourceGone, zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The callback below holds this by reference, so it has to stay alive until the reversal has
    // returned.
    std::vector<std::wstring> hookErrors;
    zsReversalHost host;
    // When the entry may not be modified, the status obtained goes to the other window so that its
    // display can catch up, and false tells the reversal that it was refused.
    host.fnRequestModify = [otherWindow](zcEntry* entry) {
        zeChangedStatus status = CHANGEDSTATUS_NONE;
        if (zRequestModify(entry, status, false, nullptr))
            return true;
        if (otherWindow)
            otherWindow->UpdateSectionUIIfEntryChanged(entry, status);
        return false;
    };
    host.fnInserted = [otherWindow](zcEntry* entry) {
        if (otherWindow)
            otherWindow->GetEntries()->AddEntryToMRU(entry);
    };
    // Errors are logged at once but only collected for display. A script that fails for ten
    // targets therefore leaves ten log lines and one message box.
    host.fnAfterEach = [this, &hookErrors](zcEntry* target, zcNode* field, zcEntry* source, zcNode* te) {
        const std::wstring error = zRunReverseHook(m_pDoc, target, field, source, te);
        if (!error.empty()) {
            moLog(L"OnReverse: %ls", error.c_str());
            hookErrors.push_back(error);
        }
    };
    const zsReversalResult result = zReverseEntryCandidates(candidates, host);
    dialog->Destroy();
    moLog("Reverse: %d created, %d attached, %d skipped", result.nCreated, result.nAttached, result.nSkipped);

    // The other window moves to the first entry touched, focus returns to this window, and the
    // linked list is rebuilt because the new equivalents can change its matches. Nothing of this
    // is needed when no entry was touched.
    if (!result.apEntries.empty() && otherWindow) {
        otherWindow->SetSelectedEntry(result.apEntries.front(), true);
        SetFocus();
        RecreateBilingualRefs();
    }
    if (result.eEnd != zeReversalEnd::Completed) {
        // What was done before the stop stays; the user learns which entries it touched.
        wxString text = result.eEnd == zeReversalEnd::SourceGone ? kSourceGone : kSourceOrTEGone;
        // One touched entry reads "after 1 entry", three read "after 3 entries", each followed by
        // its lemma sign on a line of its own.
        if (!result.apEntries.empty()) {
            text += wxString::Format("\n\nThe reversal stopped after %d entr%s of the other section:",
                                     static_cast<int>(result.apEntries.size()),
                                     result.apEntries.size() == 1 ? "y" : "ies");
            for (zcEntry* e : result.apEntries)
                text += "\n" + wxString(e->GetLemmaSignL());
        }
        zMessageBox(text, zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION, this);
    }
    // Only the first error is shown. If it is exactly "not trusted", no box appears and the log
    // line is the only trace.
    if (!hookErrors.empty() && hookErrors.front() != L"not trusted")
        zMessageBox(wxString("The document's OnReverse script failed:\n") + hookErrors.front(),
                    zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING, this);
}
#endif

// Refills the list in each call, then goes on to the other window's page only if a linked-view
// mode is on. The list shows exact matches, a separator, then inexact ones, so row order carries
// meaning.
void CSection::RecreateBilingualRefs()
{
    zcDebugInfo scope("bRefs");
    if (!m_bLanguageSection || !m_pLinkedList)
        return;
    zcLanguage* own = static_cast<zcLanguage*>(m_pLanguage);
    zcLanguage* other = zGetLinkedViewOtherSection(m_pDoc, own);
    // Each way out from here on must reach a Thaw, or the list would stop repainting; the early
    // return below has its own.
    m_pLinkedList->Freeze();
    m_pLinkedList->DeleteAllItems();
    if (!m_pSelectedEntry || !other) {
        m_pLinkedList->Thaw();
        return;
    }
    const zsLinkedViewMatches matches = zFindLinkedViewMatches(m_pDoc, own, other, m_pSelectedEntry);
    CSection* otherWindow = SectionWindowOf(other);
    // An ID of 0 marks a row without an entry, which OnBilingualRefs relies on to ignore clicks on
    // the separator.
    auto addRow = [this](const wxString& label, zcEntry* entry) {
        const long row = m_pLinkedList->InsertItem(m_pLinkedList->GetItemCount(), label);
        // Rows hold entry IDs, not addresses: an entry deleted later is then simply not found.
        m_pLinkedList->SetItemPtrData(row, static_cast<wxUIntPtr>(entry ? entry->GetID() : 0));
    };
    // Exact matches take the label used by the other window's own list if that window is open, and
    // the plain lemma sign otherwise.
    for (zcEntry* e : matches.apExact)
        addRow(otherWindow ? wxString(otherWindow->GetEntries()->GetEntryListLabel(e, false)) : wxString(e->GetLemmaSignL()), e);
    addRow("-----------------", nullptr);
    for (zcEntry* e : matches.apInexact)
        addRow(wxString(e->GetLemmaSignL()), e);
    m_pLinkedList->Thaw();

    // The list is complete by now whatever the modes are; only the page needs a mode switched on
    // and a window to show it.
    if (!(g_bLinkedView || g_bLinkedViewTE) || !otherWindow)
        return;
    zsLinkedViewPage parts;
    parts.bLinkedView = g_bLinkedView;
    parts.bTEView = g_bLinkedViewTE;
    if (g_bLinkedViewTE) {
        wxBusyCursor busy;
        // The selected entry is put in the set before the load, so that afterwards the set can
        // tell whether it is still there. Adding it later would prove nothing.
        zcNodeSet watch;
        watch.AddNode(m_pSelectedEntry);
        const int loaded = zRequestLoadAll(other, true, nullptr, nullptr);
        // A load that yields nothing, or a section without entries, only flags the TE part as
        // cancelled; the page is still built with the other matches.
        if (loaded < 1 || other->GetNumEntries() == 0) {
            parts.bTECancelled = true;
        } else if (!m_pSelectedEntry || watch.NodeNotInSet(m_pSelectedEntry)) {
            // Leaves the other window's page as it was, since there is no entry left to build a
            // new one for.
            moLogVisibleWarning("Selected entry appears to have been deleted while generating linked view");
            return;
        } else {
            parts.apTEMatches = zFindTELinkedMatches(m_pDoc, own, other, m_pSelectedEntry);
        }
    }
    // The page describes this window's entry but is shown in the other one, so it takes that
    // window's preview format.
    otherWindow->DisplayHTML(
        zBuildLinkedViewPage(m_pDoc, m_pSelectedEntry, matches, parts, otherWindow->PreviewFormat()));
}

// Turns the clicked row back into an entry through the ID stored with it and selects that entry in
// the other window's list. Without such a window the click does nothing.
void CSection::OnBilingualRefs(wxListEvent& event)
{
    zLogUsage("ui,CSection::OnBilingualRefs");
    const long row = event.GetIndex();
    if (row < 0 || !m_pLinkedList)
        return;
    const auto id = static_cast<unsigned>(m_pLinkedList->GetItemData(row));
    if (!id)
        return;  // the separator row
    zcLanguage* other = zGetLinkedViewOtherSection(m_pDoc, static_cast<zcLanguage*>(m_pLanguage));
    if (CSection* otherWindow = SectionWindowOf(other))
        otherWindow->GetEntries()->SetSelectedEntry(id, false);
}

void CSection::OnLinkedViewModeChanged()
{
    // With both modes off this call stops after the list and leaves the other window's page alone,
    // which is why the page is reset separately below.
    RecreateBilingualRefs();
    // With both modes off the other window shows its own preview again.
    if (!g_bLinkedView && !g_bLinkedViewTE && m_bLanguageSection)
        if (CSection* otherWindow = SectionWindowOf(zGetLinkedViewOtherSection(m_pDoc, static_cast<zcLanguage*>(m_pLanguage))))
            otherWindow->ShowDefaultPreviewPage();
}

void CSection::OnReverseLemma(wxCommandEvent&)
{
    zLogUsage("ui,CSection::OnReverseLemma");
#ifndef ZD_READER
    // ReverseEntry is not compiled into reader builds, so there the command is logged and nothing
    // more.
    ReverseEntry();
#endif
}

// The handler captures this window and is registered under its address, so UnsubscribeLinkedView
// must run before the window is destroyed. Otherwise a later mode change would call into a dead
// object.
void CSection::SubscribeLinkedView()
{
    Evt_LinkedViewModeChanged.AddHandler(this, zEventFunction([this](zcEvent*, void*, void*) { OnLinkedViewModeChanged(); }));
}

void CSection::UnsubscribeLinkedView()
{
    Evt_LinkedViewModeChanged.RemoveHandler(this);
}
