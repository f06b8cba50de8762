#pragma once
// A loaded copy of the sample dictionary for the document tests.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"

namespace docstest {

/// The folders FreshFolder made, removed when the test program that made them ends (not in a
/// child process it forked).
struct zsMadeFolders
{
    pid_t owner = ::getpid();
    std::vector<std::filesystem::path> folders;
    ~zsMadeFolders()
    {
        if (::getpid() != owner)
            return;
        for (const std::filesystem::path& dir : folders) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
};

inline zsMadeFolders& MadeFolders()
{
    static zsMadeFolders made;
    return made;
}

/// A fresh temporary folder named `folder` and this process's id: test programs of several
/// build trees running at once each get their own. It is removed when the program ends.
inline std::filesystem::path FreshFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / (folder + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<fs::path>& made = MadeFolders().folders;
    if (std::find(made.begin(), made.end(), dir) == made.end())
        made.push_back(dir);
    return dir;
}

/// A private copy of the sample file in a fresh temporary folder.
inline std::filesystem::path CopySample(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path dir = FreshFolder(folder);
    const fs::path target = dir / "sample.zddict";
    fs::copy_file(fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict", target);
    return target;
}

/// Loads the native file at `path` into a new document; null when that fails.
inline std::unique_ptr<zcDocument> LoadNative(const std::filesystem::path& path)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"");
    zcZedraFile file;
    file.AttachDoc(doc.get());
    int progress = 0;
    std::wstring status;
    bool ok = file.OpenDatasource(path.wstring()) > 0;
    while (ok) {
        const int r = file.LoadDictionary(progress, status);
        if (r < 0)
            ok = false;
        if (r <= 0)
            break;
    }
    file.DetachDoc();
    if (!ok)
        return nullptr;
    return doc;
}

}  // namespace docstest
