#pragma once
// Saved filter selections: the ticked include and exclude conditions with their modes, written as
// a small UTF-8 key:value text file that names each condition by its path in the condition tree
// ("Root/<category>/<condition>", "/" inside a step escaped as "\/"). Loading ticks existing
// conditions again; it never creates a condition. The files live in "SavedFilters" below the
// application's documents folder, one ".txt" file per selection. Window-free; GUI thread.
#include <map>
#include <string>
#include <vector>

class zcFilter;
class zcFilterTool;
class zcTreeItem;

/// The file's text for the selection: the seven header lines, then one "FilterConditionsI[n]:" or
/// "FilterConditionsE[n]:" line per non-empty slot. A condition not in the tree under `root` is
/// written with an empty path and its filter text added to `unsaved`.
std::wstring zSavedFilterText(const zcFilterTool& tool, const zcTreeItem* root, std::vector<std::wstring>* unsaved);

/// The name offered when saving: "Filter", then "_Show" and "_<first 32 characters>" per include
/// condition, "_Hide" and the same per exclude condition, made a valid file name.
std::wstring zDefaultSavedFilterName(const zcFilterTool& tool);

/// The reader's view of a file: key (text before the first colon) to value (text after it); the
/// last of repeated keys wins; lines without a colon are ignored.
std::map<std::wstring, std::wstring> zReadSavedFilterKeys(const std::vector<std::wstring>& lines);

/// Splits a condition path into its steps ("\/" is a "/", empty steps dropped).
std::vector<std::wstring> zSplitFilterConditionPath(const std::wstring& path);

/// The condition at `path` below `root` (the first step, the root's label, is not compared):
/// each further step moves to the first child whose filter text (condition) or label (category)
/// equals it. `found` is false when a step matches nothing; the result is null then, and also for
/// a path ending at a category.
zcFilter* zFindFilterConditionByPath(const zcTreeItem* root, const std::wstring& path, bool& found);

enum class zeSavedFilterLoad { Loaded, BadFormat, BadVersion };

/// Replaces the selection with the file's: checks "Format" and "Version" (the selection is left
/// alone when they are wrong), empties both sets, stores the modes brought into 0..3, and ticks
/// the condition of each non-empty "FilterConditionsI[i]" / "FilterConditionsE[i]" for i below
/// its count (a negative count reads as 0; only as many indexes are read as the file has lines, so a
/// forged count costs nothing). Ticking goes through SelectFilterConditionI/E (no duplicates).
/// Paths that match nothing are added to `unmatched`.
zeSavedFilterLoad zLoadSavedFilterSelection(const std::map<std::wstring, std::wstring>& keys, const zcTreeItem* root,
                                            zcFilterTool& tool, std::vector<std::wstring>* unmatched);

/// The menu label of a saved filter file: the file name without folder and last extension, cut
/// to 100 characters plus "..." when longer; mnemonics are the window's job.
std::wstring zSavedFilterMenuLabel(const std::wstring& path);

/// The labels of the load menu: those of the first 100 paths, in order.
std::vector<std::wstring> zSavedFilterMenuLabels(const std::vector<std::wstring>& paths);

/// The full paths of the "*.txt" files in `folder`, sorted by name; empty when there is none.
std::vector<std::wstring> zListSavedFilters(const std::wstring& folder);

/// Writes the text to "<folder>/<name>.txt" (the folder created when missing; the joined path cut
/// to 8187 characters before ".txt" is added) in one atomic step. The written path, empty on failure.
std::wstring zWriteSavedFilter(const std::wstring& folder, const std::wstring& name, const std::wstring& text);
