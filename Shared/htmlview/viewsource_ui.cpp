/*
 * Opens the source dialog for a page without blocking, and registers the caller's function as a
 * listener only when one is given.
 */
#include "Shared/htmlview/viewsource_ui.h"

#include <memory>

#include "Shared/sourceview/sourceview_ui.h"

wxWindow* zShowPageSource(wxWindow* parent, const wxString& source, std::function<void(const std::string&)> apply)
{
    auto* dialog = new CDlgViewSource(parent, source);
    if (apply)
        dialog->m_Listeners.push_back(std::make_shared<CDlgViewSource::Listener>(std::move(apply)));
    dialog->Show();
    return dialog;
}
