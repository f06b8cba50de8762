#pragma once
// Media files of sound, image and video attributes: the file-type filter of the browse dialog,
// where a chosen file lies relative to the dictionary's sound folder, and copying it there. Only
// the file name is stored in the attribute, so a file outside the folder would not be found.
#include <string>

#include "quendle/model/modeldefs.h"

/// Is the default type one whose attribute names a media file (sound, image, video)?
bool zIsMediaAttribute(int defaultType);

/// The browse dialog's filter for the attribute's default type (image, video, else audio),
/// followed by all files.
std::wstring zMediaFileFilter(int defaultType);

enum class zeMediaPlace
{
    InFolder,       ///< directly inside the sound folder
    OutsideFolder,  ///< elsewhere
    NoFolder,       ///< the dictionary has no sound folder
};
zeMediaPlace zMediaPlace(const std::wstring& chosenPath, const std::wstring& soundFolder);

/// Copies the file into the folder under its own name, atomically. A file of that name with the
/// same content counts as copied; one with other content is left alone and the copy fails.
/// False with `error` set when it fails.
bool zCopyMediaIntoFolder(const std::wstring& chosenPath, const std::wstring& soundFolder, std::wstring& error);
