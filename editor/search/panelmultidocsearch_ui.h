#pragma once
// The search panel of the multi-document search window: a search field with its options menu
// (partial term matches), the show-all tool and the results page. A search runs over the open
// document and every side document; the page's links open the text-command menu of a hit, make
// an entry from a hit (after a question), and tag, untag or filter the open document's matching
// entries. Command links name the panel's search interface by its checked handle and carry the
// page's token; nothing else on the page (texts of side documents included) can run a command.
// Hits in the open document are watched: a deleted entry, or the document closed, is never
// used again.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "Shared/controls/controlmap_ui.h"
#include "editor/preview/calllinks.h"
#include "quendle/filter/multisearch.h"
#include "quendle/filter/nodeset.h"
#include "quendle/runtime/interface.h"

class CHtmlProvider;
class wxSearchCtrl;
class wxToolBar;
class zcDocument;
class zcEvent;

/// The target of the page's tag, untag and quick-filter links: the matches of the last search.
class zcSearchInterface : public zcInterface
{
public:
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override;

    std::vector<zsMatchInfo> aMatches;
    /// The open document's entries among the matches; a match whose entry left it is passed over.
    zcNodeSet mainEntries;
    zcDocument* pMainDoc = nullptr;
    /// The matches' entries of the open document that still exist.
    std::vector<zcNode*> LiveMainEntries() const;
};

class CPanelMultiDocumentManagerSearch : public wxPanel
{
public:
    explicit CPanelMultiDocumentManagerSearch(wxWindow* parent);
    ~CPanelMultiDocumentManagerSearch() override;

    /// Searches the open document and the side documents and shows the page.
    void DoSearch(const std::wstring& text);
    /// Lists every unit of the side translation memories and XLIFF files.
    void ShowAll();
    /// A link of the page followed: true when it was one of the page's own.
    bool OnLinkClicked(const std::wstring& link);

    const zsResultsTest& GetResults() const { return m_Results; }
    const std::string& GetPage() const { return m_sPage; }
    CHtmlProvider* GetHtmlView() const { return m_pHtml; }
    const zcUIControlMap& GetControls() const { return m_Controls; }
    zcSearchInterface& GetSearchInterface() { return m_SearchInterface; }

private:
    void Init();
    void OnSearch(wxCommandEvent& event);
    void OnSearchMenu(wxCommandEvent& event);
    void ShowPage(const std::wstring& text, const CSearchOptions* options, bool links);
    void ForgetDocument(zcDocument* doc);
    bool CreateEntryFromResult(int result);
    /// The text-command menu of an arrow's value; an index the page never wrote does nothing.
    void ShowArrowMenu(const std::vector<std::string>& args);
    static void OnDocumentDeleted(zcEvent* evt, void* owner, void* a, void* b);

    zcSearchInterface m_SearchInterface;
    CHtmlProvider* m_pHtml = nullptr;
    zcUIControlMap m_Controls;
    std::wstring m_sLastSearch;
    zsResultsTest m_Results;
    zcDocument* m_pResultsMainDoc = nullptr;
    zcPageCallLinks m_Links;
    /// The values behind the page's text-command arrows (value, language code), by link argument.
    std::vector<std::pair<std::wstring, std::wstring>> m_aArrowValues;
    std::string m_sPage;
    wxSearchCtrl* m_pSearch = nullptr;
    int m_nPartialItemID = 0;
    int m_nShowAllID = 0;
};
