/*
 * Walks a tree of widgets to redraw the marked ones and keeps a map from element ids to the
 * widgets of a page. The manager's root owns the registered widgets, while the map holds plain
 * pointers into that tree, so both have to change together.
 */
#include "Shared/htmlview/widgets.h"

#include "Shared/htmlview/pagehelpers.h"
#include "quendle/text/utf.h"

zcWidget::~zcWidget() = default;

bool zcWidget::TreeRequiresRedraw() const
{
    if (m_bRedraw)
        return true;
    for (const auto& child : m_apChildren)
        if (child->TreeRequiresRedraw())
            return true;
    return false;
}

size_t zcWidget::TreeRedraw()
{
    size_t n = 0;
    if (m_bRedraw) {
        // Cleared before the call, so a widget that marks itself again while redrawing stays
        // marked for the next pass.
        m_bRedraw = false;
        RedrawWidget();
        ++n;
    }
    for (const auto& child : m_apChildren)
        n += child->TreeRedraw();
    return n;
}

zcWidget* zcWidget::AddChild(std::unique_ptr<zcWidget> child)
{
    if (!child)
        return nullptr;
    m_apChildren.push_back(std::move(child));
    return m_apChildren.back().get();
}

zcWidgetManager::zcWidgetManager()
    : m_pRoot(std::make_unique<zcWidget>())
{
}

zcWidgetManager::~zcWidgetManager() = default;

zcWidget* zcWidgetManager::AddWidget(std::unique_ptr<zcWidget> widget, const std::string& elementID)
{
    if (!widget || m_mapWidgets.count(elementID))
        return nullptr;
    zcWidget* added = m_pRoot->AddChild(std::move(widget));
    m_mapWidgets[elementID] = added;
    AddElementID(elementID);
    return added;
}

zcWidget* zcWidgetManager::FindWidget(const std::string& elementID) const
{
    auto it = m_mapWidgets.find(elementID);
    return it == m_mapWidgets.end() ? nullptr : it->second;
}

void zcWidgetManager::Reset()
{
    // The map's pointers refer to widgets the root owns, so they go before DestroyChildren frees
    // them; the root itself stays for the next page.
    m_mapWidgets.clear();
    m_setIDs.clear();
    m_pRoot->DestroyChildren();
}

void CHTMLWidgetManager::SetElementContent(const std::string& elementID, const std::string& htmlUTF8) const
{
    if (!m_fnRun)
        return;
    const std::string script = zMakeSetElementContentScript(zFromUTF8(elementID), htmlUTF8);
    if (!script.empty())
        m_fnRun(script);
}
