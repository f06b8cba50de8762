// The section window's side of edit in preview: the page's changes run the window's post-edit
// sequence (entry list row, lemma re-sort, tree label, attribute panel, events) without the page
// being rebuilt under the user's caret; activations select the node; refusals are told and the
// entry shown again from the document.
#include "editor/section/section_ui.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include "Shared/controls/popupmenu_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/menus/menuhelper_ui.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/control/controller.h"
#include "editor/entry/edit_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodedelete.h"
#include "editor/entry/nodeedit.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/preview/previewedit.h"
#include "editor/section/sectionentries.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"

namespace
{
class CSectionPreviewEditHost : public zcPreviewEditHost
{
public:
    explicit CSectionPreviewEditHost(CSection* section) : m_pSection(section) {}

    void RunScript(const std::string& script, const char* label) override
    {
        if (CHtmlProvider* view = m_pSection->GetPreviewView())
            view->RunScript(wxString::FromUTF8(script.data(), script.size()), label);
    }
    void RunScriptWithResult(const std::string& script, const char* label,
                             std::function<void(const std::wstring&)> done) override
    {
        CHtmlProvider* view = m_pSection->GetPreviewView();
        if (!view) {
            done(std::wstring());
            return;
        }
        moLog("Preview edit: query %s", label);
        view->RunScriptWithResult(wxString::FromUTF8(script.data(), script.size()),
                                  [done](bool ok, const wxString& result) {
                                      done(ok ? result.ToStdWstring() : std::wstring());
                                  });
    }
    void SelectNode(zcEntry* entry, zcNode* node, unsigned attributeID) override
    {
        m_pSection->PreviewEditSelectNode(entry, node, attributeID);
    }
    void ValueEdited(zcEntry* entry, zcNode* node, zcAttribute* attr) override
    {
        m_pSection->PreviewEditValueEdited(entry, node, attr);
    }
    void EditFailed(zcEntry* entry, const std::wstring& message) override
    {
        m_pSection->PreviewEditFailed(entry, message);
    }
    void NodesDeleted(zcNode* select) override { m_pSection->PreviewEditNodesDeleted(select); }
    void NodesChanged(zcEntry* entry, zcNode* select) override { m_pSection->PreviewEditNodesChanged(entry, select); }
    void EditReferences(zcEntry*, zcNode* refs) override
    {
        if (refs && refs->IsKindOfClass(NODE_REFERENCES))
            m_pSection->EditCrossReferences(static_cast<zcReferences*>(refs));
    }
    bool DeleteNode(zcNode* node, zcNode*& select) override
    {
        const zsNodeEditOutcome outcome = zNodeDelete(node);
        select = outcome.pSelect;
        return outcome.bChanged;
    }
    void* GetParentWindow() override { return m_pSection; }
    void ShowElementMenu(zcEntry*, zcNode* node) override { m_pSection->PreviewEditElementMenu(node); }
    int ChooseListItem(const std::vector<std::wstring>& labels, const std::vector<bool>& checked) override
    {
        CHtmlProvider* view = m_pSection->GetPreviewView();
        return view ? zPopupMenu(view->GetWindow(), labels, &checked) : -1;
    }

private:
    CSection* m_pSection;
};
} // namespace

void CSection::EnablePreviewEditing()
{
    if (!m_pPreviewArea || !m_pPreviewArea->EnableEditing(std::make_unique<CSectionPreviewEditHost>(this)))
        return;
    // A node's text field taking the keyboard (an attribute panel row, the XML tab) marks the node
    // softly in the page.
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        event.Skip();
        auto* field = dynamic_cast<ZDXMLEditor*>(event.GetWindow());
        zcNode* node = field ? field->GetNode() : nullptr;
        if (node && m_pSelectedEntry && zGetNodeEntry(node, true) == m_pSelectedEntry)
            SoftHighlightNode(node);
    });
}

bool CSection::WantsPreviewEditPage() const
{
    return g_bEditInPreview && m_pPreview && m_pPreview->SupportsScripts() && m_pPreviewArea &&
           m_pPreviewArea->GetEditController() && zUserCanEditEntries(m_pDoc);
}

void CSection::PreviewEditValueEdited(zcEntry* entry, zcNode* node, zcAttribute* attr)
{
    // Text typed in the page is shown already: the refreshes the post-edit sequence requests for
    // the preview are then taken back; everything else follows as for an edit in the attribute
    // panel. A list choice is shown by its label: the page is built again.
    const bool typed = m_pPreviewArea && m_pPreviewArea->BlockUpdates();
    const bool refresh = m_bRefreshPreview;
    const bool redraw = m_bRedrawPreviewWidgets;
    m_pEntries->OnAttributeEdited(entry, node, attr);
    if (m_pTree && node) {
        m_pTree->RefreshNodeLabel(node);
        for (int i = 0; i < node->GetNumChildren(); ++i)
            if (node->GetChild(i)->IsClass(NODE_TEXTNODE))
                m_pTree->RefreshNodeLabel(node->GetChild(i));
    }
    RebuildAttributes(true);
    if (!typed)
        return;
    m_bRefreshPreview = refresh;
    m_bRedrawPreviewWidgets = redraw;
    // The entry's other renderings (other style sets, its markers) show the new text at once.
    if (zcEntry* top = entry ? zGetNodeEntry(entry, true) : nullptr)
        if (m_pPreviewArea->MarkEntryForRedraw(static_cast<unsigned>(top->GetID()), true))
            m_bRedrawPreviewWidgets = true;
}

void CSection::PreviewEditSelectNode(zcEntry* entry, zcNode* node, unsigned attributeID)
{
    const bool refresh = m_bRefreshPreview;
    const bool redraw = m_bRedrawPreviewWidgets;
    m_pEntries->SetNodeSelection(entry, node, attributeID, false, true);
    m_bRefreshPreview = refresh;
    m_bRedrawPreviewWidgets = redraw;
}

void CSection::PreviewEditFailed(zcEntry* entry, const std::wstring& message)
{
    if (!message.empty())
        moLogVisibleWarning(L"%ls", message.c_str());
    // The page may show what was not stored: it is built again from the document.
    if (entry)
        m_bRefreshPreview = true;
}

void CSection::PreviewEditNodesDeleted(zcNode* select)
{
    if (select)
        m_pEntries->SetSelectedNode(select, true);
    RefreshControls(true, false, true, true);
}

void CSection::PreviewEditNodesChanged(zcEntry* entry, zcNode* select)
{
    // Nodes came and went (the selected one may be gone): the new node is selected first, then
    // the tree, the panels and the page are built again.
    m_pEntries->UpdateLemmaListOnEntryChange(entry);
    m_pEntries->SetSelectedNode(select ? select : static_cast<zcNode*>(entry), true);
    RefreshControls(true, false, true, true);
}

void CSection::PreviewFocusSelectedNode(zcEntry* previousEntry, bool refreshPending)
{
#ifdef ZD_READER
    // The reader's preview never carries the focus highlight of the selected node.
    (void)previousEntry;
    (void)refreshPending;
#else
    // Within the entry an edit page shows, the page is kept (with the caret where the user left
    // it) and only marks the newly selected node; another entry gets a new page, which marks it
    // once loaded.
    if (!m_pPreviewArea || !m_pPreviewArea->GetEditController() || !g_bEditInPreview)
        return;
    if (m_pSelectedEntry == previousEntry && m_pPreviewArea->IsEditPage() && !g_Options.m_bPreviewSelectedSubtree &&
        !refreshPending)
        m_bRefreshPreview = false;
    m_pPreviewArea->SetFocusNode1(m_pSelectedNode);
#endif
}

void CSection::SoftHighlightNode(zcNode* node)
{
    if (!m_pPreviewArea)
        return;
    const zcOptions* options = zGetOptions();
    const bool off = options && options->GetBool(L"/Preview", L"NoPreviewHighlights", false);
    m_pPreviewArea->SetSoftFocusNode(off ? nullptr : node);
}

bool CSection::PreviewEditStyling(const char* command)
{
    CPreviewEditController* edit = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
    if (!edit || !edit->IsStarted() || !m_pPreview)
        return false;
    // Only while the keyboard is in the preview: elsewhere the focused field styles its text. The
    // toolkit knows no focused window while the web engine's own widget has the keyboard; the
    // page then styles only a selection inside an editable value of a focused page.
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return edit->ApplyStyling(command);
    for (wxWindow* w = focus; w; w = w->GetParent())
        if (w == m_pPreview->GetWindow())
            return edit->ApplyStyling(command);
    return false;
}

void CSection::PreviewEditElementMenu(zcNode* node)
{
    wxWindow* window = m_pPreview ? m_pPreview->GetWindow() : nullptr;
    std::unique_ptr<CEdit> edit(window ? zCreateEditForNode(m_pDoc, node) : nullptr);
    if (!edit)
        return;
    // The tree's menu of the node; its numbered commands run through the document controller on the
    // node as from the tree, and the tree follows their outcome.
    edit->m_pTree = m_pTree;
    wxMenu menu;
    auto* helper = new zcMenuHelper;
    window->PushEventHandler(helper);
    PrepareContextMenu(edit.get(), &menu, helper);
    int picked = wxID_NONE;
    menu.Bind(wxEVT_MENU, [&picked](wxCommandEvent& event) {
        if (event.GetId() >= Node_EditCommandFirst && event.GetId() <= Node_EditCommandLast)
            picked = event.GetId();
        else
            event.Skip();
    });
    const wxPoint at = window->ScreenToClient(wxGetMousePosition());
    window->PopupMenu(&menu, at.x, at.y);
    window->PopEventHandler(true);
    if (picked != wxID_NONE) {
        zRunEditCommand(edit.get(), picked);
        RefreshControls(false, false, true, true);
    }
}
