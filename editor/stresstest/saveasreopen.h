#pragma once
// The stress tester's Save As check: the run's document written into another format (a native
// file by the frame's Save As, native XML by the XML export), read back into a document of its
// own by the driver of that format, and compared with the document in memory node by node
// (quendle/model/doccompare.h). Window-free; GUI thread, no other writer of the document.
#include <string>
#include <vector>

class zcDocument;

enum class zeReopenFormat
{
    NativeFile,
    NativeXML,
};

/// The file name extension of the format (".zddict", ".xml").
const wchar_t* zReopenFormatExtension(zeReopenFormat format);

/// Writes the whole document (incomplete entries too) as native XML, as File > Export > XML does;
/// false with `error` set when the file could not be written.
bool zExportNativeXMLCopy(zcDocument* doc, const std::wstring& path, std::string& error);

/// Reads the file written in `format` into a new document and compares it with `doc` (node IDs
/// and type IDs included: both formats keep them). Empty when they are the same; otherwise one
/// line per problem: the file could not be read, its load errors, or each difference with its
/// node path and both values. Native XML holds text that did not parse as text, so there an error
/// node compares as the text it holds.
std::vector<std::string> zReopenAndCompare(zcDocument* doc, zeReopenFormat format, const std::wstring& path);
