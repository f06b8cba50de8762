/*
 * Thin reference-taking forms that pass the object's address on to the pointer-based services.
 * They hold no logic of their own, so every rule and result is that of the service called.
 */
#include "Shared/editing/scriptforms.h"

#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/structure.h"
#include "quendle/model/dictionary.h"

void FindAllTEs(zcDocument* doc, zcLanguage* section, zcEntry& entry, std::vector<std::wstring>& out)
{
    // The cast to a node pointer selects the pointer overload, so this does not call itself.
    FindAllTEs(doc, section, static_cast<zcNode*>(&entry), out);
}

bool FindFanouts(zcDocument* doc, zcIO* io, zcEntry& entry, std::vector<zcEntry*>& out)
{
    return FindFanouts(doc, io, static_cast<zcNode*>(&entry), out);
}

void Helper_OnInsertNewLemma(zcEntry& entry, bool setDirty) { Helper_OnInsertNewLemma(&entry, setDirty); }

bool MayAddChild(zcNode& parent, zcNode& child) { return zMayAddChildNode(&parent, &child); }

bool MayAddChild(zcNode& parent, zcElement& elem) { return zMayAddChildElement(&parent, &elem); }
