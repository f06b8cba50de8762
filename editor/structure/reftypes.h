#pragma once
// The document's cross-reference types and their label sets as the cross-reference types dialog
// changes them. Every change goes into the structure definition at once under the document's
// write lock, is announced (Evt_RefTypesChanged or Evt_RefLabelsChanged, `sender` as sender),
// marks the document dirty and sets its references-changed flag.
#include <string>
#include <vector>

class zcDocument;
class zcEntry;

/// Adds a type named `name` at the end, with `name` as both labels in every label set. Returns
/// its ID, or -1 for an empty name or no structure definition.
int zAddRefType(zcDocument* doc, const std::wstring& name, void* sender);
/// Renames the type at `index` (its labels keep their texts). False for no such type or an
/// empty name.
bool zRenameRefType(zcDocument* doc, int index, const std::wstring& name, void* sender);
/// Exchanges the types at `a` and `b`; the labels of every set follow. False when either is out
/// of range or they are the same.
bool zSwapRefTypes(zcDocument* doc, int a, int b, void* sender);

struct zsRefTypeDeletion
{
    bool bDeleted = false;
    std::vector<zcEntry*> aRefused;  ///< entries whose check-out was refused (nothing deleted)
    std::vector<zcEntry*> aChanged;  ///< entries whose references fell back to type 0
};

/// The entries whose references use type `id`, each once, in document order.
std::vector<zcEntry*> zEntriesUsingRefType(zcDocument* doc, int id);

/// Deletes the type at `index`. Every entry with a reference of that type is checked out first
/// (zRequestModify, without the write lock); when one is refused nothing is deleted. Otherwise,
/// under the write lock, those references fall back to type 0 and their entries are marked
/// changed, then the type and its labels leave the definition. Evt_EntryChanged fires once per
/// changed entry after the lock is released.
zsRefTypeDeletion zDeleteRefType(zcDocument* doc, int index, void* sender);

/// Adds a label set named `name` with every type's name as its labels; returns its index, or -1
/// for an empty name.
int zAddRefLabelSet(zcDocument* doc, const std::wstring& name, void* sender);
/// Adds a copy of the set at `index` named `name`; its index, or -1.
int zCloneRefLabelSet(zcDocument* doc, int index, const std::wstring& name, void* sender);
/// Renames the set (an empty name is accepted). False for no such set.
bool zRenameRefLabelSet(zcDocument* doc, int index, const std::wstring& name, void* sender);
/// Removes the set. False for no such set.
bool zRemoveRefLabelSet(zcDocument* doc, int index, void* sender);
/// Sets the single (`plural` false) or plural label of type position `label` in set `set`.
bool zSetRefLabel(zcDocument* doc, int set, int label, bool plural, const std::wstring& text, void* sender);
