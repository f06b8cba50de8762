/*
 * Passes script calls on a section window to the window itself or, through GetEntries(), to its
 * entry list. Commands that change entries hold a gate from EntryCommand until the window's call
 * has returned, while calls that select, filter, search or tag run without one. Reference
 * parameters are handed on as pointers, so the window gets no null for them. A few routes do more
 * than forward: they lock the document, split a search context into options and fields, check list
 * rows or work out a filter index.
 */
#include "scripting/app/sectionroutes_ui.h"

#include <stdexcept>
#include <vector>

#include "editor/section/searchpanel_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectiontagging.h"
#include "quendle/model/document.h"
#include "scripting/core/commandgate.h"

namespace {

/// A command of the window that changes entries: the gate's question on the window's document.
zcCommandGate EntryCommand(CSection* self, const char* name)
{
    // The gate is asked about this window's own document, not the global g_pDoc, and as a command
    // rather than a document-life call.
    return zcCommandGate(name, zLUA_EFFECT_COMMAND, self->GetDocument());
}

}  // namespace

std::wstring zSectionGetEntryAsText(lua_State*, CSection* self, zcEntry* entry)
{
    // Without an entry or a document there is nothing to read under a lock, so the window alone
    // decides what text to give.
    if (!entry || !self->GetDocument())
        return self->GetEntryAsText(entry);
    // The lock must be a named local: the text is built into the return value before the lock is
    // released.
    zcDocumentReadLock lock(self->GetDocument());
    return self->GetEntryAsText(entry);
}

void zSectionLemmaRestore(lua_State*, CSection* self)
{
    const zcCommandGate gate = EntryCommand(self, "LemmaRestore");
    self->LemmaRestore();
}

void zSectionEntryNew(lua_State*, CSection* self, const std::wstring& text)
{
    const zcCommandGate gate = EntryCommand(self, "EntryNew");
    self->EntryNew(text);
}

void zSectionEntryDuplicate(lua_State*, CSection* self)
{
    const zcCommandGate gate = EntryCommand(self, "EntryDuplicate");
    self->EntryDuplicate();
}

bool zSectionEntryDelete(lua_State*, CSection* self, zcEntry& entry, bool noQuestions)
{
    const zcCommandGate gate = EntryCommand(self, "EntryDelete");
    // noQuestions reaches only the window's command; the gate has been asked by then whatever its
    // value.
    return self->EntryDelete(&entry, noQuestions);
}

void zSectionLemmaToggleIncomplete(lua_State*, CSection* self)
{
    const zcCommandGate gate = EntryCommand(self, "LemmaToggleIncomplete");
    self->LemmaToggleIncomplete();
}

bool zSectionOnLinkClicked(lua_State*, CSection* self, const std::wstring& link)
{
    if (link.find(L'#') != std::wstring::npos || link.compare(0, 7, L"file://") == 0)
        return false;
    // A link may run any of the window's commands.
    const zcCommandGate gate = EntryCommand(self, "OnLinkClicked");
    self->OnLinkClicked(link);
    // True says that the link was handed to the window, not that its command succeeded.
    return true;
}

void zSectionOnNodeAdded(lua_State*, CSection* self, zcNode& node)
{
    const zcCommandGate gate = EntryCommand(self, "OnNodeAdded");
    self->GetEntries()->OnNodeAdded(&node);
}

void zSectionRecreateBilingualRefs(lua_State*, CSection* self)
{
    const zcCommandGate gate = EntryCommand(self, "RecreateBilingualRefs");
    self->RecreateBilingualRefs();
}

void zSectionUpdateLemmaListOnEntryChange(lua_State*, CSection* self, zcEntry& entry)
{
    self->GetEntries()->UpdateLemmaListOnEntryChange(&entry);
}

void zSectionSetSelectedEntry(lua_State*, CSection* self, unsigned id, bool force)
{
    self->GetEntries()->SetSelectedEntry(id, force);
}

void zSectionSetSelectedNode(lua_State*, CSection* self, zcNode& node, bool announce)
{
    self->GetEntries()->SetSelectedNode(&node, announce);
}

bool zSectionSetNodeSelection(lua_State*, CSection* self, zcEntry& entry, zcNode* node, unsigned attributeID,
                              bool focusAttribute, bool scrollOnly)
{
    return self->GetEntries()->SetNodeSelection(&entry, node, attributeID, focusAttribute, scrollOnly);
}

void zSectionApplySearchFilter(lua_State*, CSection* self, const std::wstring& text, const zsSearchContext& context,
                               bool flag)
{
    // The context is spread over two structures, switches here and fields below. A member that is
    // not copied keeps its structure's default, so a switch added to zsSearchContext has no effect
    // on this filter until it is copied here.
    zsSectionSearchOptions options;
    options.bCaseSensitive = context.bCaseSensitive;
    options.bWholeWord = context.bWholeWord;
    options.bSearchLists = context.bSearchLists;
    options.bRegEx = context.bRegEx;
    zsSearchFields fields;
    fields.excludedAttributes = context.excludedAttributes;
    fields.bTextNodes = context.bTextNodes;
    fields.textElements = context.textElements;
    self->ApplySearchFilter(text, options, fields, flag);
}

void zSectionSwapLemmasInList(lua_State*, CSection* self, zcEntry& a, zcEntry& b)
{
    // Both entries are looked up before anything moves, so the exception leaves the list as it
    // was. With rows {3} for a and {5, 9} for b the sizes are 1 and 2, and the swap is refused; an
    // entry without a row (size 0) is refused too.
    std::vector<int> rowsA, rowsB;
    self->GetEntries()->GetLBCurrentIndexes(&a, rowsA);
    self->GetEntries()->GetLBCurrentIndexes(&b, rowsB);
    if (rowsA.size() != 1 || rowsB.size() != 1)
        throw std::runtime_error("each entry must hold exactly one row of the entry list; nothing was changed");
    self->GetEntries()->SwapLemmasInList(&a, &b);
}

zcFilter* zSectionGetCurrentFilter(lua_State*, const CSection* self)
{
    zcDocument* doc = self->GetDocument();
    if (!doc)
        return nullptr;
    // A language that does not find itself among its siblings gives a negative index, which is
    // turned into 0 below. Cast directly, -1 would become a huge unsigned index. An index of 2
    // passes unchanged and picks filter 2.
    const int index = self->GetLanguage() ? self->GetLanguage()->FindOurIndex() : 0;
    return doc->GetCurrentFilter(index < 0 ? 0u : static_cast<unsigned>(index));
}

void zSectionEnsureEntryInLemmaList(lua_State*, CSection* self, zcEntry& entry)
{
    self->GetEntries()->EnsureEntryInLemmaList(&entry);
}

void zSectionSelectNextFilterMatch(lua_State*, CSection* self, zcFilter& filter, bool focusAttribute)
{
    self->GetEntries()->SelectNextFilterMatch(&filter, focusAttribute);
}

bool zSectionDoEditSetMultiListItem(lua_State*, CSection* self, zcEntry& entry, zcNode& node,
                                    zcAttribute& attribute, unsigned item, bool on)
{
    const zcCommandGate gate = EntryCommand(self, "DoEdit_SetMultiListItem");
    // Scripts pass the item as unsigned while the entry list takes an int, hence the cast.
    return self->GetEntries()->DoEdit_SetMultiListItem(&entry, &node, &attribute, static_cast<int>(item), on);
}

bool zSectionDoEditSetSingleListItem(lua_State*, CSection* self, zcEntry& entry, zcNode& node,
                                     zcAttribute& attribute, unsigned item)
{
    const zcCommandGate gate = EntryCommand(self, "DoEdit_SetSingleListItem");
    return self->GetEntries()->DoEdit_SetSingleListItem(&entry, &node, &attribute, static_cast<int>(item));
}

bool zSectionDoEditSetAttributeI(lua_State*, CSection* self, zcEntry& entry, zcNode& node, zcAttribute& attribute,
                                 int value)
{
    const zcCommandGate gate = EntryCommand(self, "DoEdit_SetAttributeI");
    return self->GetEntries()->DoEdit_SetAttributeI(&entry, &node, &attribute, value);
}

void zSectionOnAttributeEdited(lua_State*, CSection* self, zcEntry& entry, zcNode& node, zcAttribute& attribute)
{
    const zcCommandGate gate = EntryCommand(self, "OnAttributeEdited");
    self->GetEntries()->OnAttributeEdited(&entry, &node, &attribute);
}

void zSectionCheckIfLemmaSignEdited(lua_State*, CSection* self, zcNode& node, zcAttribute& attribute)
{
    // The gate is given the entry list's full method name, which is longer than this route's.
    const zcCommandGate gate = EntryCommand(self, "OnAttributeEdited_CheckIfLemmaSignEdited");
    self->GetEntries()->OnAttributeEdited_CheckIfLemmaSignEdited(&node, &attribute);
}

void zSectionCheckIfTEEdited(lua_State*, CSection* self, zcNode& node, zcAttribute& attribute)
{
    self->GetEntries()->OnAttributeEdited_CheckIfTEEdited(&node, &attribute);
}

void zSectionUpdateSectionUIIfEntryChanged(lua_State*, CSection* self, zcEntry& entry, const zeChangedStatus& status)
{
    self->UpdateSectionUIIfEntryChanged(&entry, static_cast<int>(status));
}

zcLanguage* zSectionGetLanguage(lua_State*, CSection* self)
{
    // The cast gives null both when the window has no language and when it is not a zcLanguage.
    return dynamic_cast<zcLanguage*>(self->GetLanguage());
}

bool zSectionIsEntryVisible(lua_State*, CSection* self, zcEntry* entry)
{
    // Visible means holding at least one row of the entry list. A null entry is not looked up:
    // rows stays empty and the answer is false.
    std::vector<int> rows;
    if (entry)
        self->GetEntries()->GetLBCurrentIndexes(entry, rows);
    return !rows.empty();
}

void zSectionDoSearch(lua_State*, CSection* self, const std::wstring& text, bool breakdown)
{
    // The tab and its text box are set before the search starts, so the panel already shows the
    // right text when results arrive. Without a panel this step is skipped and the search below
    // still runs.
    if (CSearch* panel = self->GetSearchPanel()) {
        self->SetSelectedTab(panel, false);
        panel->SetSearchText(text);
    }
    self->DoSearch(text, breakdown);
}

void zSectionTag(lua_State*, CSection* self, zcNode* node)
{
    self->Tag(node);
}

void zSectionTagRangeToSelectedEntry(lua_State*, CSection* self)
{
    self->TagRangeToSelectedEntry();
}

void zSectionUntag(lua_State*, CSection* self, zcNode* node)
{
    self->Untag(node);
}

int zSectionGetNumTagged(lua_State*, const CSection* self)
{
    // A window without a tagging object counts as having nothing tagged.
    return self->GetTagging() ? static_cast<int>(self->GetTagging()->GetNumTagged()) : 0;
}

void zSectionDoBold(lua_State*, CSection* self)
{
    const zcCommandGate gate = EntryCommand(self, "DoBold");
    self->DoBold();
}

void zSectionDoItalics(lua_State*, CSection* self)
{
    const zcCommandGate gate = EntryCommand(self, "DoItalics");
    self->DoItalics();
}

void zSectionDoUnderline(lua_State*, CSection* self)
{
    const zcCommandGate gate = EntryCommand(self, "DoUnderline");
    self->DoUnderline();
}

zcNode* zSectionAddExample(lua_State*, CSection* self, const std::wstring& sentence, const std::wstring& source)
{
    const zcCommandGate gate = EntryCommand(self, "AddExample");
    // The example is added and its node obtained before the gate is destroyed, so the whole change
    // runs under it.
    return self->AddExample(sentence, source);
}
