#include "Shared/menus/commandnode.h"

#include "quendle/base/environment.h"
#include "quendle/text/strings.h"

zsCommandNode::zsCommandNode(const std::wstring& label, zcInterface* target,
                             const std::string& method, std::vector<std::wstring> args)
    : m_sLabel(label), m_aStringArgs(std::move(args)), m_sMethod(method), m_pInterface(target)
{
}

std::wstring zsCommandNode::zGetCommandProperty(const std::wstring& key) const
{
    const auto it = m_mProperties.find(key);
    return it == m_mProperties.end() ? std::wstring() : it->second;
}

bool zsCommandNode::IsSeparator() const
{
    return !m_pInterface && m_sMethod.empty() && !m_fnCallback && m_aChildren.empty();
}

zsCommandItemLook zGetCommandItemLook(const zsCommandNode& node)
{
    zsCommandItemLook look;
    look.sLabel = node.m_sLabel;
    look.sHelp = node.zGetCommandProperty(L"description");
    if (node.m_mProperties.count(L"checked"))
    {
        look.bCheckItem = true;
        look.bChecked = zStrIsTrueHelper(std::wstring_view(node.zGetCommandProperty(L"checked")));
        // Older systems cannot draw the heavy check mark in menus.
        const std::wstring state =
            !look.bChecked ? L"OFF" : (zGetOSVersion() < 16 ? L"ON" : L"\u2714 ON");
        look.sLabel = L"[" + state + L"] " + node.m_sLabel;
    }
    return look;
}
