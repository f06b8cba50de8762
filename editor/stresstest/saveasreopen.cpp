/*
 * Round-trips a document through a file: one function writes it as native XML, another reads a
 * written file into a private second document and compares the two in memory. The caller writes
 * the file first, then passes the same format and path to the comparison, because the format picks
 * both the reading driver and the comparison options. The driver is attached to the fresh document
 * before loading and is closed and detached before the function ends. Problems gather in one list
 * of lines, and an empty list means the documents agree.
 */
#include "editor/stresstest/saveasreopen.h"

#include <filesystem>
#include <memory>
#include <sstream>

#include "editor/formats/xmlimporter.h"
#include "editor/shell/docstorage.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/doccompare.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

const wchar_t* zReopenFormatExtension(zeReopenFormat format)
{
    return format == zeReopenFormat::NativeFile ? L".zddict" : L".xml";
}

bool zExportNativeXMLCopy(zcDocument* doc, const std::wstring& path, std::string& error)
{
    SExportOptions options;
    options.bIncludeIncomplete = true;
    std::vector<std::wstring> errors;
    zsExportRequest request;
    request.sPath = path;
    request.pErrors = &errors;
    const int rc = Export_XML(doc, options, &request);
    for (const std::wstring& e : errors)
        error += zToUTF8(e) + "\n";
    // Messages win over the code: only when none was collected does the number stand in, for
    // example "the XML export returned -1".
    if (rc < 0 && error.empty())
        error = "the XML export returned " + std::to_string(rc);
    // Success depends on the code alone, so `error` can hold messages although the result is true.
    return rc >= 0;
}

std::vector<std::string> zReopenAndCompare(zcDocument* doc, zeReopenFormat format, const std::wstring& path)
{
    std::vector<std::string> out;
    const std::string name = zToUTF8(path);
    // The driver that wrote a native file keeps it locked: a copy of it is read.
    std::wstring source = path;
    std::error_code ec;
    if (format == zeReopenFormat::NativeFile) {
        // "x.zddict" is read as "x.zddict.reopen" beside it; a copy left there earlier is
        // overwritten.
        source = path + L".reopen";
        std::filesystem::copy_file(std::filesystem::path(name), std::filesystem::path(zToUTF8(source)),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        // No driver is attached yet, so returning here skips no Close or DetachDoc.
        if (ec)
            return {"the file written by Save As could not be copied to be read again: " + name + ": " + ec.message()};
    }
    // Declared before the driver, so it is destroyed after it: locals go in reverse order.
    zcDocument reopened;
    reopened.CreateDoc(L"");
    std::unique_ptr<zcIO> io;
    if (format == zeReopenFormat::NativeFile)
        io = std::make_unique<zcZedraFile>();
    else
        io = std::make_unique<CXMLImporter>();
    io->AttachDoc(&reopened);
    int result = 0;
    {
        zcDocumentWriteLock lock(&reopened);
        result = zOpenAndLoad(io.get(), source, {});
    }
    // Zero counts as a failure like a negative result. The function carries on, so the load errors
    // are still collected and the driver is still closed.
    if (result <= 0)
        out.push_back("the file written by Save As could not be read again: " + name);
    // Load errors are reported even after a successful load, so such a file never passes as
    // identical.
    for (int i = 0; i < io->GetNumLoadErrors(); ++i)
        out.push_back("reading " + name + ": " + zToUTF8(io->GetLoadError(i)));
    if (result > 0) {
        zAddFixedDocumentAdditions(&reopened);
        zcDocumentReadLock lock(doc);
        // Native XML writes text that did not parse as the text typed; it reads back as text.
        zsDocumentCompareOptions options;
        options.bErrorNodesAsText = format == zeReopenFormat::NativeXML;
        const std::string text =
            zFormatDocumentDifferences(zCompareDocuments(doc, &reopened, options), "memory", "reopened");
        // An empty text yields no line at all, so it leaves `out` as it was.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            out.push_back("after Save As and reopen of " + name + ": " + line);
    }
    // Closing comes before the removal below, as the native driver keeps its file locked.
    if (auto* file = dynamic_cast<zcZedraFile*>(io.get()))
        file->Close();
    io->DetachDoc();
    // Only the copy is deleted; for XML `source` equals `path` and the written file stays. With
    // `ec` passed, a failed removal neither throws nor counts as a problem.
    if (source != path)
        std::filesystem::remove(std::filesystem::path(zToUTF8(source)), ec);
    return out;
}
