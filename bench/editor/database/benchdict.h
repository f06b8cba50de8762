#pragma once
// The generated dictionary of the database benchmarks, written once per run into an SQLite file.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/database/odbc.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"

namespace zdbench {

constexpr int kEntries = 100000;

/// Entries with two senses each; every tenth refers to the next one.
inline std::unique_ptr<zcDocument> MakeDocument(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Bench", L"English", 0, L"French", 0, L"", L"bench");
    std::vector<zcEntry*> made;
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
        for (int s = 0; s < 2; ++s) {
            zcNode* sense = doc->AllocateElementByID(ELEMID_SENSE);
            sense->AddChildLast(doc->AllocateTextNodeWithValue(L"a sense of word " + std::to_wstring(i)));
            e->AddChildLast(sense);
        }
        dict->GetLanguage(0)->InsertEntry(e);
        made.push_back(e);
    }
    for (size_t i = 0; i + 1 < made.size(); i += 10) {
        auto* refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
        made[i]->AddChildLast(refs);
        refs->AddRefEntry(made[i + 1]->GetID(), 0);
    }
    return doc;
}

inline double Seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The folder of this run's files (removed by nobody: the system's temporary folder).
inline const std::filesystem::path& RunFolder()
{
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("zdloadbench" + std::to_string(getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

/// The SQLite database of kEntries entries under the prefix "zd_", written once per run; empty
/// when it could not be written.
inline const std::filesystem::path& Database()
{
    static const std::filesystem::path file = [] {
        const std::filesystem::path f = RunFolder() / "d.sqlite";
        auto doc = MakeDocument(kEntries);
        zcODBC writer;
        writer.SetDoc(doc.get());
        if (writer.SaveAs(zFromUTF8(f.string()) + L"|zd_") != 1)
            return std::filesystem::path();
        return f;
    }();
    return file;
}

}  // namespace zdbench
