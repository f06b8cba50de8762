#pragma once
// Where a document's media files (sounds, images, videos) are looked for.
#include <string>

/// The document's media folder: its sound path (the dictionary's) when absolute, else that path
/// below the document's folder; the document's folder when the sound path is empty.
std::wstring zMediaFolder(const std::wstring& documentFolder, const std::wstring& soundPath);
