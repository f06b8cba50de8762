/*
 * Turns the ticked filter conditions into key:value text and back, and handles the names, listing
 * and writing of the files that hold it. Saving walks the include and exclude sets and writes each
 * condition's path in the condition tree; loading splits such a path into steps, walks the tree
 * along them and ticks the condition it reaches. Both directions need the same tree labels and
 * filter texts, since a condition is found again by text alone. Conditions that can't be written
 * or found are reported through optional lists and don't stop the run.
 */
#include "editor/filtering/savedfilter.h"

#include <algorithm>

#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filtertool.h"
#include "quendle/filter/treeitem.h"
#include "quendle/model/filter.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
constexpr const wchar_t* kFormat = L"Zedra_Saved_Filter";

void AppendConditions(std::wstring& text, const wchar_t* key, const std::vector<zcFilter*>& set,
                      const zcTreeItem* root, std::vector<std::wstring>* unsaved)
{
    for (size_t i = 0; i < set.size(); ++i) {
        if (!set[i])
            continue;
        // A null slot is skipped but keeps its number, so slots 0 and 2 give the lines [0] and
        // [2]. A condition outside the tree still gets a line, with an empty path that LoadSet
        // passes over.
        std::wstring path;
        if (!zBuildFilterConditionPath(root, set[i], path)) {
            path.clear();
            if (unsaved)
                unsaved->push_back(set[i]->GetFilterString());
        }
        text += key + (L"[" + std::to_wstring(i) + L"]:") + path + L"\n";
    }
}

void AppendNames(std::wstring& name, const wchar_t* word, const std::vector<zcFilter*>& set)
{
    // An empty set leaves out the word as well, so a selection with only exclude conditions is
    // named "Filter_Hide_...".
    if (set.empty())
        return;
    name += word;
    for (zcFilter* f : set)
        if (f)
            name += L"_" + f->GetFilterString().substr(0, 32);
}

std::wstring Value(const std::map<std::wstring, std::wstring>& keys, const std::wstring& key)
{
    // A missing key reads the same as one with an empty value.
    const auto it = keys.find(key);
    return it == keys.end() ? std::wstring() : it->second;
}

int Mode(const std::map<std::wstring, std::wstring>& keys, const wchar_t* key)
{
    // Brings a stray number into range: 7 becomes 3 and -2 becomes 0.
    return std::clamp(zStringToInt(Value(keys, key)), 0, 3);
}

void LoadSet(const std::map<std::wstring, std::wstring>& keys, const wchar_t* countKey, const std::wstring& key,
             const zcTreeItem* root, zcFilterTool& tool, bool include, std::vector<std::wstring>* unmatched)
{
    // The condition lines present, by index below the count: a forged count costs nothing.
    const long long count = std::max(0, zStringToInt(Value(keys, countKey)));
    std::vector<std::pair<long long, std::wstring>> lines;
    const std::wstring prefix = key + L"[";
    // The map is sorted, so the keys sharing the prefix stand together; the loop starts at the
    // first of them and ends at the first key without it.
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        // Takes what stands between the bracket and the last character. For a key that is just the
        // prefix the length wraps round to the largest size_t, substr gives an empty string and
        // the next test drops the line.
        const std::wstring digits = it->first.substr(prefix.size(), it->first.size() - prefix.size() - 1);
        // Ten digits are enough for any int count and can't overflow std::stoll.
        if (it->first.back() != L']' || digits.empty() || digits.size() > 10 ||
            digits.find_first_not_of(L"0123456789") != std::wstring::npos)
            continue;
        const long long i = std::stoll(digits);
        // Writing the number back rejects leading zeros: "007" becomes "7" and differs. So no two
        // lines can claim the same index.
        if (std::to_wstring(i) == digits && i < count && !it->second.empty())
            lines.emplace_back(i, it->second);
    }
    // The map orders keys as text, with "[10]" before "[2]"; sorting by number restores the order
    // in which the conditions were saved.
    std::sort(lines.begin(), lines.end());
    for (const auto& [i, path] : lines) {
        bool found = false;
        zcFilter* filter = zFindFilterConditionByPath(root, path, found);
        if (!found) {
            if (unmatched)
                unmatched->push_back(path);
            continue;
        }
        // The path was found but ends at a category, so there is nothing to tick and it is not
        // reported as unmatched.
        if (!filter)
            continue;
        if (include)
            tool.SelectFilterConditionI(filter, true);
        else
            tool.SelectFilterConditionE(filter, true);
    }
}
} // namespace

std::wstring zSavedFilterText(const zcFilterTool& tool, const zcTreeItem* root, std::vector<std::wstring>* unsaved)
{
    std::wstring text = L"Format:" + std::wstring(kFormat) + L"\n";
    text += L"Version:1\n";
    text += L"Comment:This file is used to save or load a user filter condition selection for Zedra, zdTerm or "
            L"zdDatabase\n";
    text += L"ModeI:" + std::to_wstring(tool.m_nModeI) + L"\n";
    // The count includes null slots, so the highest index written stays below it, as LoadSet
    // requires.
    text += L"CountI:" + std::to_wstring(tool.m_apFilterConditionsI.size()) + L"\n";
    text += L"ModeE:" + std::to_wstring(tool.m_nModeE) + L"\n";
    text += L"CountE:" + std::to_wstring(tool.m_apFilterConditionsE.size()) + L"\n";
    AppendConditions(text, L"FilterConditionsI", tool.m_apFilterConditionsI, root, unsaved);
    AppendConditions(text, L"FilterConditionsE", tool.m_apFilterConditionsE, root, unsaved);
    return text;
}

std::wstring zDefaultSavedFilterName(const zcFilterTool& tool)
{
    std::wstring name = L"Filter";
    AppendNames(name, L"_Show", tool.m_apFilterConditionsI);
    AppendNames(name, L"_Hide", tool.m_apFilterConditionsE);
    // Cleaned last, because the filter texts may hold characters that a file name can't.
    return zMakeValidFilenameW(name);
}

std::map<std::wstring, std::wstring> zReadSavedFilterKeys(const std::vector<std::wstring>& lines)
{
    std::map<std::wstring, std::wstring> keys;
    for (const std::wstring& line : lines) {
        // Splitting at the first colon leaves later ones in the value:
        // "FilterConditionsI[0]:Root/a:b" gives the path "Root/a:b". Nothing is trimmed, so spaces
        // count.
        const size_t colon = line.find(L':');
        if (colon == std::wstring::npos)
            continue;
        keys[line.substr(0, colon)] = line.substr(colon + 1);
    }
    return keys;
}

std::vector<std::wstring> zSplitFilterConditionPath(const std::wstring& path)
{
    std::vector<std::wstring> steps;
    std::wstring step;
    for (size_t i = 0; i < path.size(); ++i) {
        // Only a backslash directly before a slash is an escape; any other, also one at the very
        // end, is kept as text. Thus "Root/a\/b//c" gives the steps "Root", "a/b" and "c".
        if (path[i] == L'\\' && i + 1 < path.size() && path[i + 1] == L'/') {
            step += L'/';
            ++i;
        } else if (path[i] == L'/') {
            if (!step.empty())
                steps.push_back(step);
            step.clear();
        } else {
            step += path[i];
        }
    }
    if (!step.empty())
        steps.push_back(step);
    return steps;
}

zcFilter* zFindFilterConditionByPath(const zcTreeItem* root, const std::wstring& path, bool& found)
{
    found = false;
    if (!root)
        return nullptr;
    const std::vector<std::wstring> steps = zSplitFilterConditionPath(path);
    const zcTreeItem* item = root;
    // Starts at 1 because step 0 is the root's label. A path with no further step leaves item at
    // the root and counts as found.
    for (size_t s = 1; s < steps.size(); ++s) {
        const zcTreeItem* next = nullptr;
        // Stops at the first match and never goes back, so when two siblings share a text, what
        // lies below the second can't be reached.
        for (size_t c = 0; c < item->GetNumChildren() && !next; ++c) {
            const zcTreeItem* child = item->GetChild(c);
            // The node type decides the cast: 1 is a condition and anything else is taken as a
            // category, so a new kind of tree item needs its own branch here.
            if (child->GetNodeType() == 1) {
                zcFilter* f = static_cast<const zcTreeItem_FilterCondition*>(child)->GetFilter();
                if (f && f->GetFilterString() == steps[s])
                    next = child;
            } else if (static_cast<const zcTreeItem_Category*>(child)->GetName() == steps[s]) {
                next = child;
            }
        }
        if (!next)
            return nullptr;
        item = next;
    }
    found = true;
    return item->GetNodeType() == 1 ? static_cast<const zcTreeItem_FilterCondition*>(item)->GetFilter() : nullptr;
}

zeSavedFilterLoad zLoadSavedFilterSelection(const std::map<std::wstring, std::wstring>& keys, const zcTreeItem* root,
                                            zcFilterTool& tool, std::vector<std::wstring>* unmatched)
{
    if (Value(keys, L"Format") != kFormat)
        return zeSavedFilterLoad::BadFormat;
    if (Value(keys, L"Version") != L"1")
        return zeSavedFilterLoad::BadVersion;
    // Reached only after both checks, so a refused file leaves the selection as it was.
    tool.Clear();
    tool.m_nModeI = Mode(keys, L"ModeI");
    tool.m_nModeE = Mode(keys, L"ModeE");
    LoadSet(keys, L"CountI", L"FilterConditionsI", root, tool, true, unmatched);
    LoadSet(keys, L"CountE", L"FilterConditionsE", root, tool, false, unmatched);
    return zeSavedFilterLoad::Loaded;
}

std::wstring zSavedFilterMenuLabel(const std::wstring& path)
{
    // With no slash the whole string is the name. "/a/My.filter.txt" becomes "My.filter", as only
    // the last extension goes.
    std::wstring name = path.substr(path.find_last_of(L'/') == std::wstring::npos ? 0 : path.find_last_of(L'/') + 1);
    if (const size_t dot = name.find_last_of(L'.'); dot != std::wstring::npos)
        name.erase(dot);
    if (name.size() > 100)
        name = name.substr(0, 100) + L"...";
    return name;
}

std::vector<std::wstring> zSavedFilterMenuLabels(const std::vector<std::wstring>& paths)
{
    constexpr size_t kMaxListed = 100;
    std::vector<std::wstring> labels;
    for (size_t i = 0; i < paths.size() && i < kMaxListed; ++i)
        labels.push_back(zSavedFilterMenuLabel(paths[i]));
    return labels;
}

std::vector<std::wstring> zListSavedFilters(const std::wstring& folder)
{
    std::vector<std::wstring> paths;
    zFindAllFiles(folder, L"*.txt", paths, false);
    return paths;
}

std::wstring zWriteSavedFilter(const std::wstring& folder, const std::wstring& name, const std::wstring& text)
{
    if (name.empty() || !zEnsureFolderTreeExists(folder))
        return std::wstring();
    std::wstring path = zPathCombineW(folder, name);
    // Cut before the extension is added, so a long name still ends in ".txt": 8187 + 4 = 8191
    // characters at most. The cut path is the one returned.
    if (path.size() > 8187)
        path.resize(8187);
    path += L".txt";
    return zWriteFileAtomic(path, zToUTF8(text)) ? path : std::wstring();
}
