/*
 * Holds the document's read lock while it is written out as native XML.
 */
#include "quendle/xml/testexport.h"

#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

bool Test_ExportXML(zcDocument* doc, const std::wstring& path)
{
    if (!doc)
        return false;
    zcDocumentReadLock lock(doc);
    return zWriteNativeXMLFile(doc, path);
}
