/*
 * Finds a document's media folder purely by path arithmetic, without touching the disk: "/docs/a"
 * with "../snd" gives "/docs/snd".
 */
#include "quendle/text/mediafolder.h"

#include <filesystem>

#include "quendle/text/utf.h"

std::wstring zMediaFolder(const std::wstring& documentFolder, const std::wstring& soundPath)
{
    namespace fs = std::filesystem;
    if (soundPath.empty())
        return documentFolder;
    const fs::path sounds(zToUTF8(soundPath));
    if (sounds.is_absolute() || documentFolder.empty())
        return soundPath;
    return zFromUTF8((fs::path(zToUTF8(documentFolder)) / sounds).lexically_normal().string());
}
