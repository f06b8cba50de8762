#pragma once
// A bilingual dictionary made from the shipped structure template (its sections have xml:lang),
// with the locale sort registered, saved to and reloaded from a native file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/xml/nativexml.h"
#include "tests/editor/shell/docfixture.h"

namespace structuretest {

/// The application's sort registry with the locale sort, for methods made and reloaded here.
inline zcSortRegistry& Registry()
{
    static zcSortRegistry registry;
    static bool once = [] {
        zRegisterLocaleSort(&registry);
        if (!g_pSortRegistry)
            g_pSortRegistry = &registry;
        return true;
    }();
    (void)once;
    return *g_pSortRegistry;
}

inline std::unique_ptr<zcDocument> NewDictionary(const std::vector<std::wstring>& headwords = {}, bool bilingual = true)
{
    Registry();
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    const auto path = std::filesystem::path(ZD_SOURCE_DIR) / "data/Templates/Bilingual.zddtd";
    EXPECT_TRUE(zReadStructureFile(doc.get(), path.wstring(), &errors));
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY, true, false));
    dict->SetDoc(doc.get());
    doc->SetDictionary(dict);
    if (bilingual)
        dict->Create(L"Test", L"Swedish", 0, L"English", 0, L"", L"tests");
    else
        dict->CreateMonolingual(L"Test", L"Swedish", 0, L"", L"tests");
    for (const std::wstring& w : headwords) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(w.c_str());
        dict->GetLanguage(0)->InsertEntry(e);
    }
    doc->ClearDirty();
    return doc;
}

/// Saves the document to `name` in a fresh folder and loads it back.
inline std::unique_ptr<zcDocument> SaveAndReopen(zcDocument* doc, const std::string& name)
{
    const auto path = docstest::FreshFolder(name) / "doc.zddict";
    {
        zcZedraFile file;
        file.SetDoc(doc);
        EXPECT_GE(file.SaveAs(path.wstring(), nullptr), 0);
    }
    auto reopened = docstest::LoadNative(path);
    EXPECT_TRUE(reopened);
    return reopened;
}

inline std::vector<std::wstring> Headwords(zcDocument* doc, int section)
{
    std::vector<std::wstring> out;
    zcLanguage* lang = doc->GetDictionary()->GetLanguage(section);
    for (int i = 0; i < lang->GetNumEntries(); ++i)
        out.push_back(lang->GetEntry(i)->GetLemmaSign());
    return out;
}

}  // namespace structuretest
