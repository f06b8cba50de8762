/*
 * Decides how a media file chosen for an attribute is handled: zMediaPlace compares the file's
 * folder with the sound folder, and when the file lies elsewhere zCopyMediaIntoFolder can bring it
 * in. The filter text for the browse dialog is built from the same default types.
 */
#include "editor/entry/attributemedia.h"

#include <filesystem>

#include "Shared/localisation/translate.h"
#include "quendle/text/path.h"

namespace fs = std::filesystem;

bool zIsMediaAttribute(int defaultType)
{
    return defaultType == ATTRDEF_SOUNDFILE || defaultType == ATTRDEF_IMAGEFILE || defaultType == ATTRDEF_VIDEOFILE;
}

std::wstring zMediaFileFilter(int defaultType)
{
    std::wstring filter;
    if (defaultType == ATTRDEF_IMAGEFILE)
        filter = zTranslate("FILETYPE_IMAGE") +
                 L" (*.gif;*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp)|*.gif;*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.webp";
    else if (defaultType == ATTRDEF_VIDEOFILE)
        filter = zTranslate("FILETYPE_VIDEO") +
                 L" (*.mov;*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.mpeg)|*.mov;*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.mpeg";
    else
        filter = zTranslate("FILETYPE_AUDIO") + L" (*.wav;*.mp3;*.wma;*.ogg)|*.wav;*.mp3;*.wma;*.ogg";
    // Descriptions and patterns alternate between '|' signs, so this adds one more pair to the one
    // chosen above.
    return filter + L"|" + zTranslate("FILETYPE_ALL") + L" (*.*)|*.*";
}

zeMediaPlace zMediaPlace(const std::wstring& chosenPath, const std::wstring& soundFolder)
{
    if (soundFolder.empty())
        return zeMediaPlace::NoFolder;
    std::error_code ec;
    // weakly_canonical resolves ".." and accepts parts that do not exist, so such spelling
    // differences do not decide the result; a file in a subfolder is outside.
    const fs::path folder = fs::weakly_canonical(fs::path(soundFolder), ec);
    const fs::path parent = fs::weakly_canonical(fs::path(chosenPath), ec).parent_path();
    return !ec && parent == folder ? zeMediaPlace::InFolder : zeMediaPlace::OutsideFolder;
}

bool zCopyMediaIntoFolder(const std::wstring& chosenPath, const std::wstring& soundFolder, std::wstring& error)
{
    std::string bytes;
    // Reading comes first, so an unreadable source does not leave a newly made folder behind.
    if (!zReadFileBytes(chosenPath, bytes)) {
        error = L"The file cannot be read: " + chosenPath;
        return false;
    }
    if (!zFolderExists(soundFolder) && !zEnsureFolderTreeExists(soundFolder)) {
        error = L"The sound folder cannot be created: " + soundFolder;
        return false;
    }
    const std::wstring target = zPathCombine(soundFolder, zFilenameGetNameWithoutPath(chosenPath));
    if (zFileExists(target)) {
        std::string present;
        if (zReadFileBytes(target, present) && present == bytes)
            return true;
        error = L"A different file of that name is already in the sound folder: " + target;
        return false;
    }
    if (!zWriteFileAtomic(target, bytes)) {
        error = L"The file cannot be written: " + target;
        return false;
    }
    return true;
}
