#pragma once
// A document's sort methods as the sorting dialog changes them: display forms, giving a section
// its method (or none), adding, deleting with the sections moved to a usable method, and
// ".zdsort" files. Every change takes the document's write lock for itself, marks the document
// dirty and sets its sorting-changed flag.
#include <string>

#include "quendle/text/guid.h"

class zcDocument;
class zcSortMethod;
class zcSortRegistry;

/// The method's position in the document's list, or -1.
int zFindSortMethodIndex(const zcDocument* doc, const zcSortMethod* method);

/// "(n) name" with n the 1-based position; "-" for no method.
std::wstring zSortMethodDisplayForm(const zcDocument* doc, const zcSortMethod* method);

/// Sets the section's method and re-sorts it; null switches auto-sorting off and keeps the
/// order. False for a section or method the document does not have.
bool zSetSectionSortMethod(zcDocument* doc, int section, zcSortMethod* method);

/// Re-sorts the section with its current method (dirty only, sorting settings unchanged).
bool zResortSection(zcDocument* doc, int section);

/// Adds a method of the plug-in `plugin` named `name` as the document's last method.
zcSortMethod* zAddSortMethod(zcDocument* doc, const zGUID& plugin, const std::wstring& name,
                             const zcSortRegistry* registry = nullptr);

enum class zeSortMethodDeletion { Deleted, NoSuchMethod, NeedOne };

/// Deletes the method at `index`. Refused (NeedOne) when it is the only method with a sort
/// object. Sections using it move to the first other method with a sort object, re-sorted; a
/// section with no such method gets none. No section is left pointing at the deleted method.
zeSortMethodDeletion zDeleteSortMethod(zcDocument* doc, int index);

/// The method took a new configuration (its plug-in's dialog was accepted): stores it and
/// re-sorts every section that uses the method.
void zSortMethodReconfigured(zcDocument* doc, zcSortMethod* method);

/// Reads a ".zdsort" file and adds its method as the document's last method. Null, with the
/// reason in `error`, when the file does not load.
zcSortMethod* zLoadSortPlugin(const std::wstring& path, zcDocument* doc, std::wstring* error,
                              const zcSortRegistry* registry = nullptr);
/// Writes the method to a ".zdsort" file atomically; false with the reason in `error`.
bool zSaveSortPlugin(const std::wstring& path, const zcSortMethod* method, std::wstring* error);
