// Saved filter files on arbitrary text, read against a small condition tree: whatever the input,
// the modes stay in 0..3, each set ticks only conditions of the tree and each at most once, and
// the selection written back and read again is the same selection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/filtering/filtertool.h"
#include "editor/filtering/savedfilter.h"
#include "quendle/filter/treeitem.h"
#include "quendle/model/filter.h"
#include "quendle/text/utf.h"

namespace {

/// A condition known by its text only.
struct NamedFilter : zcFilter
{
    explicit NamedFilter(std::wstring text) : sText(std::move(text)) {}
    const zGUID& GetGUID() const override
    {
        static const zGUID g{};
        return g;
    }
    bool Pass(zcNode*, std::vector<zsHighlight>*) override { return false; }
    std::wstring GetFilterString() override { return sText; }
    std::wstring sText;
};

/// Root / "Elements:" / {Sense, TE / "TE has text"}, Root / "A/B" / "x/y".
struct Tree
{
    std::unique_ptr<zcTreeItem_Category> root = std::make_unique<zcTreeItem_Category>(nullptr, L"Root", 0);
    std::vector<std::unique_ptr<NamedFilter>> filters;

    Tree()
    {
        auto* elements = new zcTreeItem_Category(root.get(), L"Elements:", 0);
        Add(elements, L"Sense");
        zcTreeItem* te = Add(elements, L"TE");
        Add(te, L"TE has text");
        Add(new zcTreeItem_Category(root.get(), L"A/B", 0), L"x/y");
    }
    zcTreeItem* Add(zcTreeItem* parent, const std::wstring& text)
    {
        filters.push_back(std::make_unique<NamedFilter>(text));
        auto* item = new zcTreeItem_FilterCondition;
        item->Init(static_cast<int>(filters.size()), filters.back().get());
        parent->AddChild(item);
        return item;
    }
    bool Holds(const zcFilter* f) const
    {
        for (const auto& own : filters)
            if (own.get() == f)
                return true;
        return false;
    }
};

void CheckSet(const Tree& tree, const std::vector<zcFilter*>& set)
{
    for (size_t i = 0; i < set.size(); ++i) {
        if (!tree.Holds(set[i]))
            abort();
        for (size_t j = 0; j < i; ++j)
            if (set[j] == set[i])
                abort();
    }
}

std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Tree tree;
    const std::wstring text = zFromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    zcFilterTool tool;
    std::vector<std::wstring> unmatched;
    if (zLoadSavedFilterSelection(zReadSavedFilterKeys(Lines(text)), tree.root.get(), tool, &unmatched) !=
        zeSavedFilterLoad::Loaded)
        return 0;
    if (tool.m_nModeI < 0 || tool.m_nModeI > 3 || tool.m_nModeE < 0 || tool.m_nModeE > 3)
        abort();
    CheckSet(tree, tool.m_apFilterConditionsI);
    CheckSet(tree, tool.m_apFilterConditionsE);

    std::vector<std::wstring> unsaved;
    const std::wstring saved = zSavedFilterText(tool, tree.root.get(), &unsaved);
    if (!unsaved.empty())
        abort();  // every ticked condition is in the tree, so each has a path
    zcFilterTool again;
    if (zLoadSavedFilterSelection(zReadSavedFilterKeys(Lines(saved)), tree.root.get(), again, nullptr) !=
        zeSavedFilterLoad::Loaded)
        abort();
    if (again.m_apFilterConditionsI != tool.m_apFilterConditionsI ||
        again.m_apFilterConditionsE != tool.m_apFilterConditionsE || again.m_nModeI != tool.m_nModeI ||
        again.m_nModeE != tool.m_nModeE)
        abort();
    return 0;
}
