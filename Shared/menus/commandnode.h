#pragma once
// A node of the command-menu model: a menu described as data (label, target, arguments, children)
// and turned into toolkit menus by the command-menu builder.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/runtime/variant.h"

class zcInterface;

/// One menu entry, submenu or separator. A node with neither interface, method, callback nor
/// children is a separator; a node with children is a submenu. When chosen, an item calls its
/// callback when it has one, else the method of its interface (in variant form when it has variant
/// arguments or m_bVariantCall is set, else in string form).
struct zsCommandNode
{
    std::wstring m_sLabel;
    std::vector<std::wstring> m_asArgs;
    std::vector<zcVariant> m_aVariantArgs;
    bool m_bVariantCall = false;
    std::function<void()> m_pfnCallback;
    /// "description" (help text), "checked" ("t"/"f": a check item), "icon" (path of a PNG image).
    std::map<std::wstring, std::wstring> m_Properties;
    std::string m_sMethod;
    zcInterface* m_pInterface = nullptr;  ///< not owned
    std::vector<zsCommandNode> m_aChildren;

    zsCommandNode() = default;
    /// An item calling `method` of `target` with string arguments.
    zsCommandNode(const std::wstring& label, zcInterface* target, const std::string& method,
                  std::vector<std::wstring> args = {});
    /// An item of `target` with label and method still empty.
    explicit zsCommandNode(zcInterface* target) : m_pInterface(target) {}
    zsCommandNode(zcInterface* target, const std::string& method) : m_sMethod(method), m_pInterface(target) {}
    zsCommandNode(zcInterface* target, const std::string& method, const std::wstring& label)
        : m_sLabel(label), m_sMethod(method), m_pInterface(target) {}
    /// An item calling a plain function, with the image at `iconPath` (property "icon").
    zsCommandNode(const std::wstring& label, std::function<void()> callback, const std::wstring& iconPath);

    /// Appends a child (empty, labelled, or labelled with a callback) and returns it.
    zsCommandNode& AddChild();
    zsCommandNode& AddChild(const std::wstring& label);
    zsCommandNode& AddChild(const std::wstring& label, std::function<void()> callback);
    /// Appends a copy of `node` to the children and returns the copy.
    zsCommandNode& AddChildCopy(const zsCommandNode& node);
    /// The labelled child with a callback and no icon (the section menus' name for it).
    zsCommandNode& AddCallbackChild(const std::wstring& label, std::function<void()> callback)
    {
        return AddChild(label, std::move(callback));
    }

    /// The property stored under the key, or "" when absent.
    std::wstring GetProperty(const std::wstring& key) const;
    void SetIcon(const std::wstring& path) { m_Properties[L"icon"] = path; }
    void SetDescription(const std::wstring& text) { m_Properties[L"description"] = text; }
    /// Makes the node a check item in the given state.
    void SetChecked(bool checked) { m_Properties[L"checked"] = checked ? L"t" : L"f"; }

    bool IsSeparator() const;
    bool IsSubmenu() const { return !m_aChildren.empty(); }
};

/// How the builder shows an item node: its label (with "[OFF] ", "[ON] " or "[✔ ON] " in front of
/// a check item's label), whether it is a check item and its state.
struct zsCommandItemLook
{
    std::wstring sLabel;
    std::wstring sHelp;
    bool bCheckItem = false;
    bool bChecked = false;
};
zsCommandItemLook zGetCommandItemLook(const zsCommandNode& node);
