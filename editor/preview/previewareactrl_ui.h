#pragma once
// The preview area of a section window: joins the window's HTML view to the widgets of the page
// it shows (by element id, and by entry ID so that one entry can be redrawn in place), to the
// page's element ids and command links, and to the alphabet quick links of the section's
// language. With editing enabled (web view only) it owns the edit-in-preview controller
// (previewedit.h): it hands the page's "wxWebKitHost" calls to it and starts it on every loaded
// page that was built for editing. GUI thread only.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Shared/htmlview/widgets.h"
#include "editor/preview/calllinks.h"
#include "editor/preview/previewedit.h"
#include "editor/preview/previewids.h"
#include "editor/preview/quicklinks.h"

class CHtmlProvider;
class zcDocument;
class zcNode;
class zcWidget;
class wxString;

class CPreviewAreaController
{
public:
    CPreviewAreaController();
    virtual ~CPreviewAreaController();
    CPreviewAreaController(const CPreviewAreaController&) = delete;
    CPreviewAreaController& operator=(const CPreviewAreaController&) = delete;

    /// Starts over (Destroy first) with the document, the section's language node and the view;
    /// makes the widget manager, reads the quick links and listens for page loads.
    virtual void Init(zcDocument* doc, zcNode* language, CHtmlProvider* view);
    /// The document properties changed: the quick links are read again.
    virtual void OnDocumentPropertiesChanged() { ParseAlphabetQuicklinks(); }
    /// Ends every subscription and drops the widgets, the manager and the view.
    void Destroy();
    /// Drops the widgets and element ids of the previous page and empties the entry map.
    void ClearAllObjects();
    /// Whether an edit made in the page is being applied: the window does not rebuild the page.
    bool BlockUpdates() const { return m_pEdit && m_pEdit->BlockUpdates(); }

    /// Makes edit in preview possible (a view that runs scripts only; false otherwise): `host`
    /// (owned) is the window's side; the page's calls are registered with the view.
    bool EnableEditing(std::unique_ptr<zcPreviewEditHost> host);
    /// Whether the page being built is an edit page: the controller starts when it has loaded.
    void SetEditPage(bool edit) { m_bEditPage = edit; }
    bool IsEditPage() const { return m_bEditPage; }
    /// The page IDs of the page being shown (zCollectPageIDs): the only IDs the page's calls may
    /// name (CPreviewEditController::SetPageIDs); kept for a controller made later.
    void SetPageIDs(std::set<std::wstring> ids);
    /// Null until editing is enabled.
    CPreviewEditController* GetEditController() const { return m_pEdit.get(); }
    /// The focus highlight of edit in preview on the node (the window's selected node); nothing
    /// without editing.
    void SetFocusNode1(zcNode* node)
    {
        if (m_pEdit)
            m_pEdit->SetFocusNode(node);
    }
    /// The soft highlight of edit in preview on the node (null: off); nothing without editing.
    void SetSoftFocusNode(zcNode* node)
    {
        if (m_pEdit)
            m_pEdit->SetSoftFocusNode(node);
    }

    void ParseAlphabetQuicklinks();
    const zsQuickLinks& GetQuickLinks() const { return m_QuickLinks; }
    void AppendAlphabetQuicklinksHTML(std::string& out, int width, bool twoSectionView) const
    {
        zAppendAlphabetQuicklinksHTML(out, m_QuickLinks, width, twoSectionView);
    }

    /// Marks every widget showing the entry for the next redraw; false when the page shows none.
    /// `keepEditable`: not the rendering edited in place (text typed in the page shows there).
    bool MarkEntryForRedraw(unsigned entryID, bool keepEditable = false);
    /// Redraws the marked widgets by script; returns how many were redrawn.
    size_t RedrawWidgets();
    /// The text search of the preview toolbar: finds in the page.
    void OnSearch(const wxString& text, bool forward);

    CHTMLWidgetManager* GetWidgetManager() const { return m_pWidgets.get(); }
    std::map<unsigned, std::vector<zcWidget*>>& GetEntryWidgets() { return m_mapEntryWidgets; }
    zcPreviewElementIDs& GetElementIDs() { return m_IDs; }
    zcPageCallLinks& GetCallLinks() { return m_Links; }
    const zcPageCallLinks& GetCallLinks() const { return m_Links; }
    CHtmlProvider* GetView() const { return m_pView; }
    size_t GetNumPagesLoaded() const { return m_nPagesLoaded; }

private:
    void DocumentLoaded();

    std::map<unsigned, std::vector<zcWidget*>> m_mapEntryWidgets;
    size_t m_hPageLoaded = 0;
    zcDocument* m_pDoc = nullptr;
    zcNode* m_pLanguage = nullptr;
    std::unique_ptr<CHTMLWidgetManager> m_pWidgets;
    CHtmlProvider* m_pView = nullptr;
    zsQuickLinks m_QuickLinks;
    zcPreviewElementIDs m_IDs;
    zcPageCallLinks m_Links;
    size_t m_nPagesLoaded = 0;
    std::unique_ptr<zcPreviewEditHost> m_pEditHost;
    std::unique_ptr<CPreviewEditController> m_pEdit;  ///< destroyed before its host
    bool m_bEditPage = false;
    std::set<std::wstring> m_setPageIDs;
};
