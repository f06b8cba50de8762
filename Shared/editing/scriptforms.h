#pragma once
// Forms of the editing services for callers that always have the object the service works on
// (the script package binds these, so that a script's nil is refused rather than ignored).
#include <string>
#include <vector>

class zcDocument;
class zcEntry;
class zcElement;
class zcIO;
class zcLanguage;
class zcNode;

/// FindAllTEs, FindFanouts and Helper_OnInsertNewLemma (entryanalysis.h) of the entry.
void FindAllTEs(zcDocument* doc, zcLanguage* section, zcEntry& entry, std::vector<std::wstring>& out);
bool FindFanouts(zcDocument* doc, zcIO* io, zcEntry& entry, std::vector<zcEntry*>& out);
void Helper_OnInsertNewLemma(zcEntry& entry, bool setDirty = true);
/// zMayAddChildNode and zMayAddChildElement (structure.h).
bool MayAddChild(zcNode& parent, zcNode& child);
bool MayAddChild(zcNode& parent, zcElement& elem);
