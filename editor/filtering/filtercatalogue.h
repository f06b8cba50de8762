#pragma once
// A section window's condition catalogue: one filter per condition a user can tick, built from
// the document's structure definition (elements, attributes, lists, cross-reference types,
// users) and the Lua filter scripts found on disk, listed in order with a level (0 under a
// category, 1 under another condition) and arranged in a tree of named categories. The list's
// position of a condition is its number. Temporary user filters (from links, commands, quick
// filters) join the "User filters:" category.
//
// The catalogue owns its filters (except the tagged-entries filter it is given) and the tree.
// A rebuild deletes every condition: whoever keeps pointers to them (the ticked sets, the
// document's current filter) drops them first. Window-free; GUI thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quendle/filter/treeitem.h"

class zcDocument;
class zcFilter;

/// A Lua filter script found on disk.
struct zsLuaFilterScript
{
    std::wstring sPath;
    bool bElementQuery = false;
};

/// The scripts of the program's "Plugins/Filters" and "Plugins/ElementQueries" folders, then of
/// the user's documents folder's <application>/Plugins/Filters and .../ElementQueries (each folder
/// only when it exists), each folder's "*.lua" files. Every script found is logged.
std::vector<zsLuaFilterScript> zFindLuaFilterScripts(const std::wstring& appPath, const std::wstring& userDocuments,
                                                     const std::wstring& appName);

/// Which Lua filter an installation is for: a filter, or an element query.
enum class zeLuaFilterKind { Filter, ElementQuery };
/// The folder a user's Lua filters of that kind are installed into:
/// <documents>/<application>/Plugins/Filters or .../ElementQueries (the folders the catalogue
/// reads). Empty when the documents folder is empty or missing.
std::wstring zLuaFilterInstallFolder(const std::wstring& userDocuments, const std::wstring& appName,
                                     zeLuaFilterKind kind);
/// Copies the script into the folder (created when missing) under its own file name, replacing
/// an earlier copy. The installed path, or empty when the folder is empty or the copy failed.
std::wstring zInstallLuaFilter(const std::wstring& script, const std::wstring& folder);

/// The most conditions the catalogue holds; a temporary user filter beyond it first makes room by
/// dropping the oldest user filter nobody uses.
constexpr size_t kMaxFilterConditions = 10000;

class zcFilterCatalogue
{
public:
    zcFilterCatalogue() = default;
    ~zcFilterCatalogue() { Delete(); }
    zcFilterCatalogue(const zcFilterCatalogue&) = delete;
    zcFilterCatalogue& operator=(const zcFilterCatalogue&) = delete;

    /// Builds the whole catalogue (after Delete): `tagged` (not owned, may be null) comes first.
    void Recreate(zcDocument* doc, zcFilter* tagged, const std::vector<zsLuaFilterScript>& scripts);
    /// Deletes the tree and every owned condition.
    void Delete();

    /// Appends the filter (owned from now on) at the level; its tree item goes under `parent`, or
    /// under the root when there is one. Null filter: a soft assertion, nothing added, null.
    zcTreeItem_FilterCondition* AddFilter(zcFilter* filter, int level, zcTreeItem* parent);

    /// Adopts a filter made on the fly under "User filters:" (its tree item is that category's
    /// last child) and returns it; null when refused (null filter, or no room). With kMaxFilterConditions conditions it first drops the
    /// oldest user filter for which `inUse` is false; `dropped` is set then (the views must be
    /// refilled). A refused filter is deleted and the refusal logged.
    zcFilter* AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter, const std::function<bool(zcFilter*)>& inUse,
                                     bool* dropped = nullptr);

    size_t GetNumConditions() const { return m_aConditions.size(); }
    zcFilter* GetFilter(size_t i) const { return i < m_aConditions.size() ? m_aConditions[i].pFilter : nullptr; }
    int GetLevel(size_t i) const { return i < m_aConditions.size() ? m_aConditions[i].nLevel : 0; }
    /// The condition's number, -1 when the filter is not in the catalogue.
    int FindFilter(const zcFilter* filter) const;
    /// The temporary user filters held.
    size_t GetNumUserFilters() const { return m_aConditions.size() - m_nBuilt; }
    zcTreeItem* GetRootItem() const { return m_pRootItem; }
    zcTreeItem* GetUserFiltersCategory() const { return m_pUserFiltersCategory; }

private:
    struct Condition
    {
        zcFilter* pFilter;
        int nLevel;
        bool bOwned;
    };
    void AddElementChildConditions(zcDocument* doc, zcTreeItem* category);
    /// Gives every condition item its filter's current number again (after a removal).
    void RenumberItems(zcTreeItem* item);

    std::vector<Condition> m_aConditions;
    zcTreeItem* m_pRootItem = nullptr;
    zcTreeItem* m_pUserFiltersCategory = nullptr;
    zcFilter* m_pTagged = nullptr;
    size_t m_nBuilt = 0;
};

/// The path of `target` below `item` in the tree ("Root/Cross-references:/[Empty reference]"),
/// every step with "/" escaped as "\/"; false (out unchanged) when the filter is not there.
bool zBuildFilterConditionPath(const zcTreeItem* item, const zcFilter* target, std::wstring& out);
