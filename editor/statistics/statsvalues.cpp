#include "editor/statistics/statsvalues.h"

#include <algorithm>
#include <cwchar>
#include <unordered_map>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

size_t zStatsAddValue(std::vector<zsStatsValue>& list, const std::wstring& text)
{
    auto it = std::lower_bound(list.begin(), list.end(), text, [](const zsStatsValue& v, const std::wstring& t) {
        return zeStrcmp(v.m_strValue.c_str(), t.c_str()) < 0;
    });
    const size_t pos = (size_t)(it - list.begin());
    if (it != list.end() && it->m_strValue == text)
        ++it->m_nCount;
    else
        list.insert(it, zsStatsValue{text, 1});
    return pos;
}

bool zStatsValueBefore(const zsStatsValue& a, const zsStatsValue& b)
{
    if (a.m_nCount != b.m_nCount)
        return (unsigned)a.m_nCount > (unsigned)b.m_nCount;
    return a.m_strValue < b.m_strValue;
}

unsigned zStatsPercent(unsigned part, unsigned whole)
{
    if (whole == 0)
        return 0;
    return (unsigned)((float)part / (float)whole * 100.0f);
}

namespace
{

using zCounts = std::unordered_map<std::wstring, int>;

// How often the walks ask whether a progress update is due (in nodes).
constexpr unsigned kProgressEvery = 256;

std::wstring FieldLabel(const zcElement* elem, const zcAttribute* attr)
{
    if (!elem || !attr)
        return L"text";
    return std::wstring(elem->GetName()) + L"::" + attr->GetName();
}

// Adds the counts to the list and puts it in display order (the counts are used up).
void Publish(zCounts& counts, std::vector<zsStatsValue>& list)
{
    for (const zsStatsValue& v : list)
        counts[v.m_strValue] += v.m_nCount;
    std::vector<zsStatsValue> out;
    out.reserve(counts.size());
    while (!counts.empty()) {
        auto node = counts.extract(counts.begin());
        out.push_back(zsStatsValue{std::move(node.key()), node.mapped()});
    }
    std::sort(out.begin(), out.end(), zStatsValueBefore);
    list.swap(out);
}

// A document-order walk calling visit on each node; between nodes it asks the display whether to
// update, through `report` (false: cancelled, the walk stops).
template <class Visit, class Report>
bool Walk(zcNode* node, unsigned& seen, Visit& visit, Report& report)
{
    if (++seen % kProgressEvery == 0 && !report())
        return false;
    visit(node);
    for (zcNode* child : node->GetChildren())
        if (!Walk(child, seen, visit, report))
            return false;
    return true;
}

// Splits the text into characters (see statsGAC) and counts them.
void CountCharacters(const std::wstring& text, std::unordered_map<char32_t, int>& counts)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = (uint32_t)text[i];
        if (zIsSurrogateHi(c) && i + 1 < text.size() && zIsSurrogateLo((uint32_t)text[i + 1])) {
            ++counts[zSurrogatePairToChar(c, (uint32_t)text[i + 1])];
            ++i;
        }
        else
            ++counts[(char32_t)c];
    }
}

}  // namespace

bool statsGAV(zcDocument* doc, int group, int groups, int total, zcElement* elem, zcAttribute* attr,
              std::vector<zsStatsValue>& list, zcProgress* progress)
{
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root || !elem || !attr)
        return true;
    zcDocumentReadLock lock(doc);
    const std::wstring label = FieldLabel(elem, attr);
    zCounts counts;
    counts.reserve(total > 0 ? (size_t)total : 0);
    int instances = 0;
    auto visit = [&](zcNode* node) {
        if (node->GetElement() != elem)
            return;
        ++counts[node->GetAttributeDisplayAsString(attr, L",")];
        ++instances;
    };
    auto report = [&]() {
        if (!progress || !progress->ShouldUpdate())
            return true;
        wchar_t text[64];
        if (group == 0 && groups == 1) {
            std::swprintf(text, 64, L" [%d / %d]", instances, total);
            return progress->Update((int)zStatsPercent((unsigned)instances, (unsigned)total), label + text);
        }
        std::swprintf(text, 64, L"%d/%d ", group + 1, groups);
        std::wstring line = text + label;
        std::swprintf(text, 64, L" [%d / %d]", instances, total);
        return progress->Update((int)zStatsPercent((unsigned)group, (unsigned)groups), line + text);
    };
    unsigned seen = 0;
    if (!Walk(root, seen, visit, report))
        return false;
    Publish(counts, list);
    return true;
}

bool statsGAC(zcDocument* doc, int group, int groups, int total, zcElement* elem, zcAttribute* attr,
              std::vector<zsStatsValue>& list, zcProgress* progress)
{
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root || (elem && !attr))
        return true;
    zcDocumentReadLock lock(doc);
    const std::wstring label = FieldLabel(elem, attr);
    std::unordered_map<char32_t, int> chars;
    int nodes = 0;
    auto visit = [&](zcNode* node) {
        ++nodes;
        if (elem) {
            if (node->GetElement() == elem)
                CountCharacters(node->GetAttributeDisplayAsString(attr, L","), chars);
        }
        else if (node->IsClass(NODE_TEXTNODE))
            CountCharacters(static_cast<zcText*>(node)->GetText(), chars);
    };
    auto report = [&]() {
        if (!progress || !progress->ShouldUpdate())
            return true;
        const double whole = (double)total * (double)groups;
        const int pct = whole == 0 ? 0 : (int)(float)(((double)group * total + nodes) / whole * 100.0);
        wchar_t text[64];
        std::swprintf(text, 64, L"%d/%d ", group + 1, groups);
        std::wstring line = text + label;
        std::swprintf(text, 64, L" [%d / %d]", nodes, total);
        return progress->Update(pct, line + text);
    };
    unsigned seen = 0;
    if (!Walk(root, seen, visit, report))
        return false;
    zCounts counts;
    for (const auto& [cp, n] : chars)
        counts[zUTF32CharToString(cp)] += n;
    Publish(counts, list);
    return true;
}
