#include "Shared/messages/visiblewarnings.h"

#include "Shared/messages/messagebox.h"

#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The warnings waiting for their box; one box is queued to the GUI thread while any wait.
struct Pending
{
    std::mutex mutex;
    std::vector<std::wstring> lines;
};

std::shared_ptr<Pending>& Current()
{
    static std::shared_ptr<Pending> pending;
    return pending;
}

void ShowPending(const std::shared_ptr<Pending>& pending)
{
    std::vector<std::wstring> lines;
    {
        std::lock_guard<std::mutex> lock(pending->mutex);
        lines.swap(pending->lines);
    }
    if (lines.empty() || zApp()->GetNoUserInteraction())
        return;
    wxString message;
    for (const std::wstring& line : lines)
        message += (message.empty() ? wxString() : wxString("\n")) + wxString(line);
    zMessageBox(message, wxString(), wxOK | wxICON_WARNING);
}
} // namespace

void zInstallVisibleWarningBoxes()
{
    auto pending = std::make_shared<Pending>();
    Current() = pending;
    zSetVisibleWarningHandler([pending](const std::wstring& text) {
        zcMessageBoxPresenter* presenter = zGetMessageBoxPresenter();
        if (!presenter)
            return;
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            // One event may warn the same sentence more than once (a refused check-out asked
            // for twice): the box holds it once.
            if (std::find(pending->lines.begin(), pending->lines.end(), text) != pending->lines.end())
                return;
            first = pending->lines.empty();
            pending->lines.push_back(text);
        }
        // The box waits for the end of the current event (the warning may come from inside a
        // command that holds the document or is in the middle of changing a window) and for any
        // box that is up to be closed.
        if (first && !zAfterMessageBoxes([pending] { ShowPending(pending); }))
        {
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->lines.clear();
        }
    });
}

void zRemoveVisibleWarningBoxes()
{
    zSetVisibleWarningHandler({});
    if (std::shared_ptr<Pending> pending = Current())
    {
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->lines.clear();
    }
    Current().reset();
}
