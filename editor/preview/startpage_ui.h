#pragma once
// CStartPage: the panel that fills the main frame while no document is open, one HTML view
// showing the start page (startpage.h). Everything it does goes through its links; what needs the
// frame (opening documents, posting commands) goes to its host. GUI thread only.
#include <string>
#include <vector>

#include <wx/panel.h>

#include "editor/preview/startpage.h"

class CHtmlProvider;

/// What the start page asks of the frame that shows it.
class IStartPageHost
{
public:
    virtual ~IStartPageHost() = default;
    /// The recent documents, "TAG|path", newest first.
    virtual std::vector<std::wstring> GetRecentDocuments() = 0;
    /// The automatic-backups folder.
    virtual std::wstring GetBackupsFolder() = 0;
    /// Opens "TAG|path"; `updateRecent`: the recent list follows (a failed open drops the entry).
    virtual void OpenDocument(const std::wstring& entry, bool updateRecent) = 0;
    /// File > Open through a data source.
    virtual void OpenDataSource(const zGUID& guid) = 0;
    /// Posts a menu command to the frame.
    virtual void PostCommand(int id) = 0;
    /// Calls a method of a named interface without arguments.
    virtual void CallNamedInterface(const std::string& name, const std::string& method) = 0;
    /// The help commands (user guide, FAQ, videos, support).
    virtual void Help(zeStartPageAction which) = 0;
};

class CStartPage : public wxPanel
{
public:
    CStartPage(wxWindow* parent, IStartPageHost* host, int width, int height);
    ~CStartPage() override;

    /// Regenerates the whole page for the selected page.
    void UpdateHTML();
    /// UpdateHTML, then centres the panel in its parent.
    void RefreshAndCenter();
    /// Fits the view to the panel's client area.
    void ResizeHTMLWindow();
    /// A clicked link: true when handled (acted on or refused).
    bool OnLinkClicked(const std::wstring& link);

    int GetSelectedPage() const { return m_nSelectedPage; }
    CHtmlProvider* GetHTMLView() const { return m_pHTML; }
    /// The page last shown (tests).
    const std::string& GetPage() const { return m_sPage; }

private:
    CHtmlProvider* m_pHTML = nullptr;
    IStartPageHost* m_pHost;
    int m_nSelectedPage = 0;
    zcStartPageLinks m_Links;
    std::string m_sPage;
};
