#pragma once
// What kind of file a corpus file is, by its MIME type, and the encoding a web page declares.
#include <string>

#include "quendle/text/textfile.h"

/// True when the MIME type zGetMIMEType gives for the path, lower-cased, begins with "image/",
/// "video/" or "audio/", or is one of the archive, flash, octet-stream and executable types
/// ("application/zip", "application/x-gzip", "application/ogg", "application/x-7z-compressed",
/// "application/x-tar", "application/x-rar-compressed", "application/x-shockwave-flash",
/// "application/octet-stream", "application/x-msdownload"). A file whose extension the MIME table
/// does not know (none, as "README" or "tang300", or another) is judged by its content instead: a
/// byte-order mark means text, a NUL byte in its first 8 KiB or an unreadable file means binary,
/// anything else text.
bool zGetBinaryMimeTypes(const std::wstring& path);
/// The type rule alone, for a MIME type in any case.
bool zIsBinaryMimeType(const std::wstring& type);

/// Reads the open page from where it stands, line by line, up to the end of its head, and returns
/// the encoding its charset declaration names (`<meta charset="...">` or the charset parameter of
/// a Content-Type `<meta http-equiv>`), as zGetEncodingByNameW reads the name; defaultEncoding when
/// there is none or the name is unknown. bomKind and encoding are those the file was opened with.
int zGetHTMLFileCharset(zTEXT_HANDLE file, int bomKind, int encoding, int defaultEncoding);
