/*
 * Builds menu trees whose nodes hold their children by value, and works out how an item node is
 * shown. The adding methods return the new child so that the caller can go on filling it. Help
 * text, icon and check state are kept as strings in m_Properties, from which zGetCommandItemLook
 * reads help and check state.
 */
#include "Shared/menus/commandnode.h"

#include "quendle/base/environment.h"
#include "quendle/text/strings.h"

zsCommandNode::zsCommandNode(const std::wstring& label, zcInterface* target,
                             const std::string& method, std::vector<std::wstring> args)
    : m_sLabel(label), m_asArgs(std::move(args)), m_sMethod(method), m_pInterface(target)
{
}

zsCommandNode::zsCommandNode(const std::wstring& label, std::function<void()> callback,
                             const std::wstring& iconPath)
    : m_sLabel(label), m_pfnCallback(std::move(callback))
{
    SetIcon(iconPath);
}

// The reference is good only until the next child is added to the same node, because the vector
// may then move its elements.
zsCommandNode& zsCommandNode::AddChild()
{
    return m_aChildren.emplace_back();
}

zsCommandNode& zsCommandNode::AddChild(const std::wstring& label)
{
    zsCommandNode& child = m_aChildren.emplace_back();
    child.m_sLabel = label;
    return child;
}

zsCommandNode& zsCommandNode::AddChild(const std::wstring& label, std::function<void()> callback)
{
    zsCommandNode& child = AddChild(label);
    child.m_pfnCallback = std::move(callback);
    return child;
}

zsCommandNode& zsCommandNode::AddChildCopy(const zsCommandNode& node)
{
    return m_aChildren.emplace_back(node);
}

std::wstring zsCommandNode::GetProperty(const std::wstring& key) const
{
    const auto it = m_Properties.find(key);
    return it == m_Properties.end() ? std::wstring() : it->second;
}

// The label is not considered: a node with nothing but a label is still a separator.
bool zsCommandNode::IsSeparator() const
{
    return !m_pInterface && m_sMethod.empty() && !m_pfnCallback && m_aChildren.empty();
}

zsCommandItemLook zGetCommandItemLook(const zsCommandNode& node)
{
    zsCommandItemLook look;
    look.sLabel = node.m_sLabel;
    look.sHelp = node.GetProperty(L"description");
    // The mere presence of the property makes a check item, so "f" on a node labelled "Grid" gives
    // "[OFF] Grid".
    if (node.m_Properties.count(L"checked"))
    {
        look.bCheckItem = true;
        look.bChecked = zStrIsTrueHelper(std::wstring_view(node.GetProperty(L"checked")));
        // Older systems cannot draw the heavy check mark in menus.
        const std::wstring state =
            !look.bChecked ? L"OFF" : (zGetOSVersion() < 16 ? L"ON" : L"\u2714 ON");
        look.sLabel = L"[" + state + L"] " + node.m_sLabel;
    }
    return look;
}
