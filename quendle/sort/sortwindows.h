#pragma once
// zcSortWindows: the locale sort plug-in. Compares with an ICU collator for a language tag
// held in its configuration block; an empty tag uses the root collation.

#include <memory>
#include <string>

#include "quendle/sort/sortplugin.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/text/guid.h"

class zcCollator;
class zcSortRegistry;

// {D5587C24-AFFF-44B1-8F36-A8E6F3A959B1}, the plug-in GUID stored with documents.
const zGUID& zGetLocaleSortGUID();

class zcSortWindows : public zcSort, public zcSortKeyMaker {
public:
    explicit zcSortWindows(const std::string& languageTag = std::string());
    ~zcSortWindows() override;

    int Cmp(const wchar_t* a, const wchar_t* b) override;
    // Block: Int32 version 1, then the language tag as a string (Str_* layout). An empty or
    // null block keeps the current tag. Returns 0, or -1 for a malformed block (the tag
    // stays as it was).
    int InitializeSort(const void* block, unsigned size) override;
    // Configurable only when the program installed a configuration hook.
    bool CanConfigure() override;
    bool ConfigureSortMethod(void* parentWindow) override;
    void SaveCfgBlock(zcOutStream* out) override;
    bool ReadCfgBlock(zcInStream* in) override;

    bool MakeSortKey(const wchar_t* text, std::string& key) const override;

    // Replaces the collator; false (and no change) when ICU cannot make one.
    bool SetLanguageTag(const std::string& tag);
    std::string GetLanguageTag() const;

    // The program's configuration dialog: edits the tag, returns true when accepted.
    using ConfigureHook = bool (*)(zcSortWindows& sort, void* parentWindow);
    static void SetConfigureHook(ConfigureHook hook);

private:
    std::shared_ptr<const zcCollator> m_pCollator;
};

// Registers the locale sort with `registry` (g_pSortRegistry when null) under its GUID,
// the name "Windows built-in" and the description "Windows built-in (locale-based)".
bool zRegisterLocaleSort(zcSortRegistry* registry = nullptr);
bool zUnregisterLocaleSort(zcSortRegistry* registry = nullptr);
