#pragma once
// Live parts of a generated page. A page's builder leaves empty elements with unique ids and
// registers one widget per element with the page's widget manager; when the data a widget shows
// changes, the widget is marked, and the next tree redraw rewrites only the marked elements by
// script, leaving the rest of the page (scroll position, selection) alone. Widgets form a tree:
// the manager's root holds the registered widgets in registration order. GUI thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class zcWidget
{
public:
    zcWidget() = default;
    virtual ~zcWidget();
    zcWidget(const zcWidget&) = delete;
    zcWidget& operator=(const zcWidget&) = delete;

    /// Produces the widget's element content again and hands it on; the default does nothing.
    virtual void RedrawWidget() {}
    /// The widget's class name, for logs.
    virtual std::wstring GetTypeName() const { return std::wstring(); }

    /// Marks this widget for the next tree redraw.
    void MarkForRedraw() { m_bRedraw = true; }
    bool RequiresRedraw() const { return m_bRedraw; }
    /// True when this widget or one below it is marked.
    bool TreeRequiresRedraw() const;
    /// Redraws every marked widget of the tree (parents before children) and clears the marks;
    /// returns how many were redrawn.
    size_t TreeRedraw();

    /// Takes ownership of a child; returns it.
    zcWidget* AddChild(std::unique_ptr<zcWidget> child);
    size_t GetNumChildren() const { return m_apChildren.size(); }
    zcWidget* GetChild(size_t i) const { return i < m_apChildren.size() ? m_apChildren[i].get() : nullptr; }
    /// Drops every child (and their subtrees).
    void DestroyChildren() { m_apChildren.clear(); }

private:
    bool m_bRedraw = false;
    std::vector<std::unique_ptr<zcWidget>> m_apChildren;
};

/// The widgets and element ids of one page.
class zcWidgetManager
{
public:
    zcWidgetManager();
    virtual ~zcWidgetManager();
    zcWidgetManager(const zcWidgetManager&) = delete;
    zcWidgetManager& operator=(const zcWidgetManager&) = delete;

    /// Registers a widget under its element id (the id is registered too); the manager owns it.
    /// A null widget or an id already holding a widget registers nothing and gives null.
    zcWidget* AddWidget(std::unique_ptr<zcWidget> widget, const std::string& elementID);
    /// Registers an element id of the page.
    void AddElementID(const std::string& elementID) { m_setIDs[elementID] = true; }
    bool HasElementID(const std::string& elementID) const { return m_setIDs.count(elementID) > 0; }
    zcWidget* FindWidget(const std::string& elementID) const;
    size_t GetNumWidgets() const { return m_mapWidgets.size(); }
    size_t GetNumElementIDs() const { return m_setIDs.size(); }
    /// Drops the widgets and element ids of the previous page.
    void Reset();
    zcWidget& GetRootWidget() { return *m_pRoot; }

private:
    std::unique_ptr<zcWidget> m_pRoot;
    std::map<std::string, zcWidget*> m_mapWidgets;
    std::map<std::string, bool> m_setIDs;
};

/// The widget manager of an HTML view's page: its widgets write their fragments through the
/// view's script runner (set with Init).
class CHTMLWidgetManager : public zcWidgetManager
{
public:
    /// Runs one script in the page without waiting.
    using zfnRunScript = std::function<void(const std::string& script)>;
    void Init(zfnRunScript runner) { m_fnRun = std::move(runner); }
    /// Replaces the content of one element (id checked, content encoded as a script string);
    /// nothing without a runner or for an invalid id.
    void SetElementContent(const std::string& elementID, const std::string& htmlUTF8) const;

private:
    zfnRunScript m_fnRun;
};
