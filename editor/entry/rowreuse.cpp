#include "editor/entry/rowreuse.h"

#include <deque>
#include <map>
#include <tuple>

zsF1ControlKey zF1ControlKeyFor(const zsF1RowPlan& plan, bool rtl)
{
    zsF1ControlKey key;
    switch (plan.m_eKind) {
    case zeF1RowKind::Heading:
        key.m_eClass = zeF1ControlClass::Heading;
        break;
    case zeF1RowKind::Text:
    case zeF1RowKind::CData:
        key.m_eClass = zeF1ControlClass::Text;
        break;
    case zeF1RowKind::NewText:
        // A new box of an element with an attribute types that attribute; without one it types
        // the element's text content.
        key.m_eClass = plan.m_nAttrID ? zeF1ControlClass::Text : zeF1ControlClass::Xml;
        break;
    case zeF1RowKind::Combo:
        key.m_eClass = zeF1ControlClass::Combo;
        key.m_bRTL = rtl;
        break;
    case zeF1RowKind::Choice:
    case zeF1RowKind::NewChoice:
        key.m_eClass = zeF1ControlClass::Choice;
        break;
    case zeF1RowKind::Xml:
        key.m_eClass = zeF1ControlClass::Xml;
        break;
    }
    if (key.m_eClass == zeF1ControlClass::Text || key.m_eClass == zeF1ControlClass::Combo)
        key.m_bReadOnly = plan.m_bReadOnly;
    return key;
}

std::vector<int> zMatchF1Rows(const std::vector<zsF1ControlKey>& previous, const std::vector<zsF1ControlKey>& wanted)
{
    std::vector<int> taken(wanted.size(), -1);
    std::vector<bool> used(previous.size(), false);
    // The same place first, so that a rebuild of the same layout keeps every row where it was.
    for (size_t i = 0; i < wanted.size() && i < previous.size(); ++i)
        if (previous[i] == wanted[i]) {
            taken[i] = static_cast<int>(i);
            used[i] = true;
        }
    // Then the first unused previous row of the same key, in order.
    using Key = std::tuple<int, bool, bool>;
    auto keyOf = [](const zsF1ControlKey& k) { return Key(static_cast<int>(k.m_eClass), k.m_bReadOnly, k.m_bRTL); };
    std::map<Key, std::deque<size_t>> unused;
    for (size_t j = 0; j < previous.size(); ++j)
        if (!used[j])
            unused[keyOf(previous[j])].push_back(j);
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (taken[i] >= 0)
            continue;
        auto it = unused.find(keyOf(wanted[i]));
        if (it == unused.end() || it->second.empty())
            continue;
        const size_t j = it->second.front();
        it->second.pop_front();
        taken[i] = static_cast<int>(j);
        used[j] = true;
    }
    // Rows left without a fitting window take what is left over, in order.
    size_t next = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (taken[i] >= 0)
            continue;
        while (next < previous.size() && used[next])
            ++next;
        if (next == previous.size())
            break;
        taken[i] = static_cast<int>(next);
        used[next] = true;
    }
    return taken;
}
