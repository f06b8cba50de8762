#pragma once
// The test export of a whole document as native XML (scripts' Test_ExportXML).
#include <string>

class zcDocument;

/// The document into `path` as native XML (zWriteNativeXMLFile: written beside the target and
/// renamed into place). False for a null document or a failed write.
bool Test_ExportXML(zcDocument* doc, const std::wstring& path);
