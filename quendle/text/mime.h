#pragma once
// MIME types by file extension.
#include <string>
#include <string_view>

// The MIME type of a path or URL by its extension (query and fragment ignored);
// "application/octet-stream" when unknown.
std::wstring zGetMIMEType(std::wstring_view pathOrURL);
// The MIME type of an extension (with or without the dot, any case); "application/unknown" when
// unknown.
std::wstring zGetMIMETypeFromExtension(std::wstring_view ext);
