// The reference of the start-up benchmark: the least a toolkit program with a web view does before
// a user sees it, one frame holding one web view with a one-line page. It prints "ready" on its
// standard output at the first idle pass after the frame is shown and the page has loaded; the
// benchmark then ends it.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include <cstdio>

class CReferenceApp : public wxApp
{
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Reference", wxDefaultPosition, wxSize(800, 600));
        wxWebView* view = wxWebView::New(frame, wxID_ANY);
        view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent&) {
            m_bLoaded = true;
            wxWakeUpIdle();  // the engine's signal alone does not bring an idle pass
        });
        Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
            event.Skip();
            if (!m_bLoaded || m_bSaidReady)
                return;
            m_bSaidReady = true;
            std::printf("ready\n");
            std::fflush(stdout);
        });
        frame->Show();
        view->SetPage("<html><body><p>Reference page</p></body></html>", "about:blank");
        return true;
    }

private:
    bool m_bLoaded = false;
    bool m_bSaidReady = false;
};

wxIMPLEMENT_APP(CReferenceApp);
