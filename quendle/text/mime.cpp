// MIME types by file extension.
#include "quendle/text/mime.h"

#include <algorithm>

#include "quendle/text/path.h"
#include "quendle/text/strings.h"

namespace {

// Both members point at string literals, so the table is a compile-time constant and nothing has
// to be freed. An ext must be written in lower case and without a dot, because Lookup brings its
// key into that form before comparing; any other spelling would never be found.
struct MimeEntry {
  const wchar_t* ext;
  const wchar_t* type;
};

// Sorted by extension (lower case) for binary search.
constexpr MimeEntry kTypes[] = {
    {L"7z", L"application/x-7z-compressed"},
    {L"aac", L"audio/aac"},
    {L"avi", L"video/x-msvideo"},
    {L"azw", L"application/x-mobipocket-ebook"},
    {L"azw3", L"application/x-mobipocket-ebook"},
    {L"bmp", L"image/bmp"},
    {L"chm", L"application/x-chm"},
    {L"css", L"text/css"},
    {L"csv", L"text/csv"},
    {L"dll", L"application/x-msdownload"},
    {L"doc", L"application/msword"},
    {L"docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {L"eps", L"application/postscript"},
    {L"epub", L"application/epub+zip"},
    {L"exe", L"application/x-msdownload"},
    {L"fb2", L"application/x-fictionbook+xml"},
    {L"flac", L"audio/flac"},
    {L"flv", L"video/x-flv"},
    {L"gif", L"image/gif"},
    {L"gz", L"application/x-gzip"},
    {L"htm", L"text/html"},
    {L"html", L"text/html"},
    {L"ico", L"image/x-icon"},
    {L"jpeg", L"image/jpeg"},
    {L"jpg", L"image/jpeg"},
    {L"js", L"text/javascript"},
    {L"json", L"application/json"},
    {L"m4a", L"audio/mp4"},
    {L"m4v", L"video/mp4"},
    {L"mkv", L"video/x-matroska"},
    {L"mobi", L"application/x-mobipocket-ebook"},
    {L"mov", L"video/quicktime"},
    {L"mp3", L"audio/mpeg"},
    {L"mp4", L"video/mp4"},
    {L"mpeg", L"video/mpeg"},
    {L"mpg", L"video/mpeg"},
    {L"odt", L"application/vnd.oasis.opendocument.text"},
    {L"oga", L"audio/ogg"},
    {L"ogg", L"application/ogg"},
    {L"ogv", L"video/ogg"},
    {L"pdf", L"application/pdf"},
    {L"png", L"image/png"},
    {L"ppt", L"application/vnd.ms-powerpoint"},
    {L"pptx", L"application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {L"ps", L"application/postscript"},
    {L"psd", L"image/photoshop"},
    {L"rar", L"application/x-rar-compressed"},
    {L"rss", L"application/rss+xml"},
    {L"rtf", L"application/rtf"},
    {L"srt", L"application/x-subrip"},
    {L"svg", L"image/svg+xml"},
    {L"swf", L"application/x-shockwave-flash"},
    {L"tar", L"application/x-tar"},
    {L"tga", L"image/x-tga"},
    {L"tgz", L"application/x-gzip"},
    {L"tif", L"image/tiff"},
    {L"tiff", L"image/tiff"},
    {L"txt", L"text/plain"},
    {L"wav", L"audio/wav"},
    {L"webm", L"video/webm"},
    {L"webp", L"image/webp"},
    {L"wma", L"audio/x-ms-wma"},
    {L"wmv", L"video/x-ms-wmv"},
    {L"xhtml", L"application/xhtml+xml"},
    {L"xls", L"application/vnd.ms-excel"},
    {L"xlsx", L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {L"xml", L"text/xml"},
    {L"zecrypt", L"application/x-zdcorpus-encrypted"},
    {L"zip", L"application/zip"},
};

// Returns null for an unknown extension, so that each caller can supply its own fallback type.
// Leading dots are stripped first, however many there are.
const wchar_t* Lookup(std::wstring_view ext) {
  while (!ext.empty() && ext.front() == L'.') ext.remove_prefix(1);
  std::wstring key = zStrToLower(ext);
  // lower_bound finds the first entry not less than the key, which need not be the key itself:
  // "jpe" lands on "jpeg". Hence the equality test, made only after the check for the end, which a
  // key such as "zzz" reaches. An entry added out of order can make this search miss it or its
  // neighbours.
  auto it = std::lower_bound(std::begin(kTypes), std::end(kTypes), key,
                             [](const MimeEntry& e, const std::wstring& k) { return std::wstring_view(e.ext) < k; });
  return it != std::end(kTypes) && key == it->ext ? it->type : nullptr;
}

}  // namespace

std::wstring zGetMIMETypeFromExtension(std::wstring_view ext) {
  const wchar_t* t = Lookup(ext);
  return t ? t : L"application/unknown";
}

std::wstring zGetMIMEType(std::wstring_view pathOrURL) {
  size_t cut = pathOrURL.find_first_of(L"?#");
  if (cut != std::wstring_view::npos && pathOrURL.find(L"://") != std::wstring_view::npos)
    pathOrURL = pathOrURL.substr(0, cut);
  // The extension comes back empty for names such as "README" or ".png", so these get the
  // fallback, although zGetMIMETypeFromExtension accepts ".png" as an extension.
  std::wstring ext = zFilenameGetExt(pathOrURL);
  const wchar_t* t = ext.empty() ? nullptr : Lookup(ext);
  return t ? t : L"application/octet-stream";
}
