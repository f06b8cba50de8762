#pragma once
// Whether a file is of a binary type the corpus program does not read as text.
#include <string>
#include <string_view>

/// True for a binary file: its MIME type (by extension, lower-cased) begins with "image/",
/// "video/" or "audio/" or is one of the archive, media and program types (compared whole). A
/// name whose extension is unknown is judged by its content: a byte-order mark means text, a NUL
/// byte in the first 8 KiB or a file that cannot be read means binary, anything else is text.
bool zGetBinaryMimeTypes(const std::wstring& filename);
/// The type rule alone, for a MIME type in any case; "application/octet-stream" counts as binary.
bool zIsBinaryMimeType(std::wstring_view type);
