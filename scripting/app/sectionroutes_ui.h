#pragma once
// What the section window's bound methods do beyond the window's own call (decl/ui_section.pkg
// routes). Commands that change entries (new, duplicate, delete, restore, the incomplete flag,
// the list and attribute edits, the markup commands, examples) run the window's commands with
// their check-outs and questions (their defaults without user interaction), after the edit gate
// let them run (a command call on the window's document: refused in read-only runs, in the
// reader and without the right). A refusal is thrown (core/commandgate.h). GUI thread.
#include <string>

#include "editor/section/section_ui.h"
#include "editor/section/sectionsearch.h"
#include "quendle/model/dictionary.h"
#include "quendle/filter/search.h"
#include "quendle/model/checkout.h"

struct lua_State;
class zcFilter;

/// Under the document's read lock.
std::wstring zSectionGetEntryAsText(lua_State* L, CSection* self, zcEntry* entry);
void zSectionLemmaRestore(lua_State* L, CSection* self);
void zSectionEntryNew(lua_State* L, CSection* self, const std::wstring& text);
void zSectionEntryDuplicate(lua_State* L, CSection* self);
bool zSectionEntryDelete(lua_State* L, CSection* self, zcEntry& entry, bool noQuestions);
void zSectionLemmaToggleIncomplete(lua_State* L, CSection* self);
/// False for a link holding "#" or beginning with "file://" (the page's view follows those).
bool zSectionOnLinkClicked(lua_State* L, CSection* self, const std::wstring& link);
void zSectionOnNodeAdded(lua_State* L, CSection* self, zcNode& node);
void zSectionRecreateBilingualRefs(lua_State* L, CSection* self);
void zSectionUpdateLemmaListOnEntryChange(lua_State* L, CSection* self, zcEntry& entry);
/// The entry with that ID becomes the selection (0: none).
void zSectionSetSelectedEntry(lua_State* L, CSection* self, unsigned id, bool force);
void zSectionSetSelectedNode(lua_State* L, CSection* self, zcNode& node, bool announce);
bool zSectionSetNodeSelection(lua_State* L, CSection* self, zcEntry& entry, zcNode* node, unsigned attributeID,
                              bool focusAttribute, bool scrollOnly);
/// The search's switches and fields are the context's (no binding makes one: scripts only pass
/// on a value they were given).
void zSectionApplySearchFilter(lua_State* L, CSection* self, const std::wstring& text, const zsSearchContext& context,
                               bool flag);
/// Refused unless each entry holds exactly one row of the list.
void zSectionSwapLemmasInList(lua_State* L, CSection* self, zcEntry& a, zcEntry& b);
/// The document's filter of the section's index among its siblings (0 without a language).
zcFilter* zSectionGetCurrentFilter(lua_State* L, const CSection* self);
void zSectionEnsureEntryInLemmaList(lua_State* L, CSection* self, zcEntry& entry);
void zSectionSelectNextFilterMatch(lua_State* L, CSection* self, zcFilter& filter, bool focusAttribute);
bool zSectionDoEditSetMultiListItem(lua_State* L, CSection* self, zcEntry& entry, zcNode& node,
                                    zcAttribute& attribute, unsigned item, bool on);
bool zSectionDoEditSetSingleListItem(lua_State* L, CSection* self, zcEntry& entry, zcNode& node,
                                     zcAttribute& attribute, unsigned item);
bool zSectionDoEditSetAttributeI(lua_State* L, CSection* self, zcEntry& entry, zcNode& node, zcAttribute& attribute,
                                 int value);
void zSectionOnAttributeEdited(lua_State* L, CSection* self, zcEntry& entry, zcNode& node, zcAttribute& attribute);
void zSectionCheckIfLemmaSignEdited(lua_State* L, CSection* self, zcNode& node, zcAttribute& attribute);
void zSectionCheckIfTEEdited(lua_State* L, CSection* self, zcNode& node, zcAttribute& attribute);
void zSectionUpdateSectionUIIfEntryChanged(lua_State* L, CSection* self, zcEntry& entry,
                                           const zeChangedStatus& status);
zcLanguage* zSectionGetLanguage(lua_State* L, CSection* self);
bool zSectionIsEntryVisible(lua_State* L, CSection* self, zcEntry* entry);
/// The search as the F3 tab runs it: its text box holds the text (DoSearchTag searches it), the
/// tab comes to the front and shows the results.
void zSectionDoSearch(lua_State* L, CSection* self, const std::wstring& text, bool breakdown);
void zSectionTag(lua_State* L, CSection* self, zcNode* node);
void zSectionTagRangeToSelectedEntry(lua_State* L, CSection* self);
void zSectionUntag(lua_State* L, CSection* self, zcNode* node);
int zSectionGetNumTagged(lua_State* L, const CSection* self);
void zSectionDoBold(lua_State* L, CSection* self);
void zSectionDoItalics(lua_State* L, CSection* self);
void zSectionDoUnderline(lua_State* L, CSection* self);
zcNode* zSectionAddExample(lua_State* L, CSection* self, const std::wstring& sentence, const std::wstring& source);
