#pragma once
// A native dictionary file read fresh by a window check, beside the document the program has open.
#include <memory>
#include <string>

#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"

namespace zdgui
{
/// A document read fresh from a native file, without the program's reactions to an opened
/// document; `ok` says whether it opened and loaded.
struct zsReadFile
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcZedraFile io;
    bool ok = false;
    explicit zsReadFile(const std::wstring& path)
    {
        io.AttachDoc(doc.get());
        int progress = 0;
        std::wstring status;
        ok = io.OpenDatasource(path) >= 0 && io.LoadDictionary(progress, status) >= 0;
    }
};
} // namespace zdgui
