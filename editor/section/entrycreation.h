#pragma once
// Creating entries from typed text: the text of the new-entry dialog split into lines and, in a
// termbase, into term columns; each line becomes one entry, inserted into the section and
// numbered among its homonyms. The dialog itself is the window's (CSection::EntryNew).
#include <string>
#include <vector>

class zcAttribute;
class zcDocument;
class zcEntry;
class zcSectionEntries;

/// A creation of more lines than this asks first (interactive runs only).
constexpr size_t kNewEntriesAskFrom = 6;

/// The dialog's two fields as one text: the single-line field, then, when the multi-line field
/// is not empty, a CR and that field.
std::wstring zJoinNewEntryFields(const std::wstring& single, const std::wstring& multi);

/// The lines of `text` (CR, LF and their pairs separate them; empty lines are dropped), each as
/// its columns. Outside multi-column mode a line is one column, untrimmed. In multi-column mode
/// "#" and tab separate columns, every column is trimmed, and without `preserveEmptyColumns`
/// empty columns are removed; a line whose columns are all empty is dropped.
std::vector<std::vector<std::wstring>> zSplitNewEntryText(const std::wstring& text, bool multiColumn,
                                                          bool preserveEmptyColumns);

/// The term attributes of a termbase in column order: the document's term fields with
/// `selected` (the toolbar's language) first (added in front when the list lacks it).
std::vector<zcAttribute*> zNewEntryTermAttributes(zcDocument* doc, zcAttribute* selected);

/// A new entry (detached, marked changed and new) for one line. Without term attributes the
/// first column is its lemma sign. With them column k goes into attribute k (columns beyond the
/// list into the first, the selected language's): into the entry's first node of the
/// attribute's element, made when the entry has none and the structure allows one; a column
/// whose node cannot be found or made is left out. Null when no entry could be allocated.
zcEntry* zBuildNewEntry(zcDocument* doc, const std::vector<std::wstring>& columns,
                        const std::vector<zcAttribute*>& termAttributes);

/// Creates one entry per line in the section of `entries` (the usage log records the command):
/// each is inserted into the section and handed to zcSectionEntries::OnInsertNewLemma, which
/// numbers homonyms and selects it. From kNewEntriesAskFrom lines on, an interactive run asks
/// first and creates nothing unless the answer is Yes. Nothing without the add-entries
/// privilege or outside a language section. Returns the entries made, in line order.
std::vector<zcEntry*> zCreateNewEntries(zcSectionEntries& entries, const std::vector<std::vector<std::wstring>>& lines,
                                        const std::vector<zcAttribute*>& termAttributes, bool interactive);
