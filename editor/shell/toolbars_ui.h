#pragma once
// The frame's toolbars: a base that sizes its icons for the screen and dispatches tools without a
// fixed command id, the main toolbar with the index-by choice, and the preview formatting toolbar
// whose buttons run callbacks that the preview registers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/toolbar.h>

// g_bEditInPreview and g_bSmartPreview (both on: the preview formatting toolbar shows) belong to
// the command controller, which switches them.
#include "editor/control/controller.h"
#include "editor/shell/toolbarlayout.h"

class wxChoice;
class wxSearchCtrl;
class wxFrame;
class zcEvent;
class zcMenuHelper;
class zcAttribute;

/// Set by every toolbar initialisation: 1 when large icons suit the screen. Read by the section
/// windows' toolbars.
extern int g_nLargeToolbarIcons;
/// The attribute the entry lists are indexed by (null: the default order) and, for translation
/// memories, the chosen language. Set by the main toolbar's index-by choice.
extern zcAttribute* g_pIndexByAttribute;
extern std::wstring g_sIndexByLanguage;

/// A toolbar that chooses its icon size and image folder for the screen and carries a dispatcher
/// for tools that have no fixed command id.
class CZDToolbar : public wxToolBar
{
public:
    /// One record of the item list (kind 1 is a separator).
    struct SItem
    {
        int nKind = 0;
        int nCommandID = 0;
        std::string sText1;
        std::string sText2;
        int nImage = 0;  ///< 1-based number in the application bitmap table; 0 none
    };

    explicit CZDToolbar(wxWindow* parent);
    ~CZDToolbar() override;

    /// Sizes the icons for a container of width x height and the stored preference
    /// "/UserInterface" `settingKey`, and installs the dispatcher.
    virtual void InitToolbar(int width, int height, const wxString& settingKey);
    virtual void UpdateState(int toolID);
    virtual void UpdateEnabledStates();
    virtual void PrepareTools();
    virtual void AddItem(int kind, int commandID, const std::string& text1,
                         const std::string& text2, const std::wstring& imageFile);
    virtual void AddSeparatorItem();
    /// Reaction to a subscribed program event.
    virtual void OnEvent(zcEvent* evt, void* a, void* b);

    int GetIconSize() const { return m_nIconSize; }
    const std::wstring& GetImageFolder() const { return m_sImageFolder; }
    const std::vector<SItem>& GetItems() const { return m_aItems; }

protected:
    /// The bitmap of an image file, loaded once per path into the application bitmap table; a
    /// missing file gives an empty bitmap of the icon size.
    wxBitmap ToolBitmap(const std::wstring& path);
    /// Adds the tools of the list; generated tools get their toolkit id here.
    void AddTools(const std::vector<zsToolSpec>& tools);
    /// Applies enable and check states to the tools that exist.
    void ApplyStates(const zcMenuStates& states);

    zcMenuHelper* m_pDispatch = nullptr;
    std::wstring m_sImageFolder;
    int m_nIconSize = 16;
    std::vector<SItem> m_aItems;
};

/// The frame's main toolbar.
class CZDMainToolbar : public CZDToolbar
{
public:
    explicit CZDMainToolbar(wxFrame* parent);
    ~CZDMainToolbar() override;

    void InitToolbar(int width, int height, const wxString& settingKey) override;
    void UpdateState(int toolID) override;
    void UpdateEnabledStates() override;
    void OnEvent(zcEvent* evt, void* a, void* b) override;
    virtual void OnIndexBy(wxCommandEvent& event);

    wxChoice* GetIndexByChoice() const { return m_pIndexByChoice; }

private:
    wxChoice* m_pIndexByChoice = nullptr;
    zsIndexByChoice m_IndexBy;
};

/// The formatting toolbar shown with a section window's preview.
class CZDHTMLToolbar : public CZDToolbar
{
public:
    using SearchCallback = std::shared_ptr<std::function<void(const std::wstring&, bool)>>;
    using Callback = std::shared_ptr<std::function<void()>>;

    /// `previewWindow` receives the formatting shortcuts while it has the focus (not owned; may be
    /// null).
    CZDHTMLToolbar(wxWindow* parent, wxWindow* previewWindow);
    ~CZDHTMLToolbar() override;

    void InitToolbar(int width, int height, const wxString& settingKey) override;
    void UpdateEnabledStates() override;

    void OnSearchNext(wxCommandEvent& event);
    void OnSearchPrevious(wxCommandEvent& event);
    void OnShowTags(wxCommandEvent& event);
    void OnFormat(wxCommandEvent& event);

    /// Callback lists the preview registers; the toolbar only runs them, in list order.
    std::vector<SearchCallback> m_aSearch;
    std::vector<Callback> m_aBold;
    std::vector<Callback> m_aItalic;
    std::vector<Callback> m_aUnderline;
    std::vector<Callback> m_aStrikethrough;
    std::vector<Callback> m_aSuperscript;
    std::vector<Callback> m_aSubscript;
    std::vector<Callback> m_aShowTags;

private:
    void RunSearch(bool forward);
    wxWindow* m_pPreviewWindow = nullptr;
    wxEvtHandler* m_pShortcutHandler = nullptr;
    wxSearchCtrl* m_pSearch = nullptr;
    bool m_bToolsAdded = false;
};
