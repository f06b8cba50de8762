/*
 * Maps a script's call, given as type and operation name, to the change flag it makes necessary on
 * the document, and returns the work left for the end of the run. The tests run from top to bottom
 * and the first match returns, so a call sets at most one flag. Names are compared as exact text,
 * so a renamed binding would stop matching without any error.
 */
#include "scripting/core/settingsflags.h"

#include <cstring>

#include "quendle/model/document.h"

namespace {

bool IsOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

}  // namespace

zeSettingsFollowUp zMarkSettingsCall(zcDocument* doc, const char* type, const char* name)
{
    if (!doc || !type || !name)
        return zeSettingsFollowUp::None;
    const bool dictionary = std::strcmp(type, "zcDictionary") == 0;
    const bool section = std::strcmp(type, "zcLanguage") == 0;
    if ((dictionary && IsOneOf(name, {"SetDatabaseName", "SetDescription", "SetCreatedBy", "SetCopyright", "SetURL",
                                      "SetSoundPath"})) ||
        (section && IsOneOf(name, {"SetName", "SetOptions", "SetAlphabetQuicklinks", "SetSearchScript",
                                   "SetClickScript"}))) {
        doc->m_bRootNodeChanged = true;
        return zeSettingsFollowUp::None;
    }
    if ((section && std::strcmp(name, "SetSortMethod") == 0) ||
        (std::strcmp(type, "zcDocument") == 0 && IsOneOf(name, {"AddSortMethod", "DeleteSortMethod"}))) {
        doc->m_bSortingChanged = true;
        // Only a section's own new method asks for a re-sort; adding or deleting a method of the
        // document sets the flag alone.
        return std::strcmp(name, "SetSortMethod") == 0 ? zeSettingsFollowUp::ResortSection : zeSettingsFollowUp::None;
    }
    const bool block = std::strcmp(type, "zcBlock") == 0 || std::strcmp(type, "const zcBlock") == 0;
    // For anything but a block the type is not looked at: SetBlock or SetBlockLoad counts on
    // whatever object it was called.
    if (block ? IsOneOf(name, {"Create", "Set", "Destroy"}) : IsOneOf(name, {"SetBlock", "SetBlockLoad"})) {
        doc->m_bPluginsChanged = true;
        return zeSettingsFollowUp::None;
    }
    // The document's property set is stored with the data blocks.
    if (std::strcmp(type, "zcProperties") == 0 &&
        IsOneOf(name, {"Clear", "SetPropertyValue", "AddProperty", "SetProperty", "SetBool", "SetInt", "SetDouble",
                       "SetString", "SetStringW"})) {
        doc->m_bPluginsChanged = true;
        return zeSettingsFollowUp::None;
    }
    if (std::strcmp(type, "zcDocument") == 0 && std::strcmp(name, "SetCurrentStyleSet") == 0)
        return zeSettingsFollowUp::StyleSetSwitched;
    return zeSettingsFollowUp::None;
}
