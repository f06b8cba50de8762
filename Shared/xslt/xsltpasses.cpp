/*
 * Finds the stylesheets of a script folder, applies them in order with libxslt and writes one
 * output file per pass. zOptionallyDoXSLTTransforms takes the folder from the options and calls
 * zRunXSLTPasses, which lists the passes and sends the bytes through zApplyXSLT sheet by sheet.
 * During a sheet's run a zcXSLTScope redirects the libraries' global handlers into a local log,
 * reached through t_pLog, and Reason turns that log into the error text. The handlers are
 * process-wide, so runs must not overlap.
 */
#include "Shared/xslt/xsltpasses.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

// NONET stops the parser from fetching over the network; NOCDATA merges CDATA sections into
// ordinary text nodes.
const int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

/// What libxslt reported and what the stylesheet was refused during one run.
struct zsXSLTLog
{
    std::string sMessages;
    std::string sRefused;
};
// The libraries' callbacks reach the current run's log through this pointer; it is null outside a
// zcXSLTScope, and they then record nothing.
thread_local zsXSLTLog* t_pLog = nullptr;

void Collect(void*, const char* format, ...)
{
    if (!t_pLog)
        return;
    // A single message is cut to 1023 characters. The size is checked before appending, so the
    // collected text can pass 4096 by at most one message.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (t_pLog->sMessages.size() < 4096)
        t_pLog->sMessages += buffer;
}

int Refuse(const char* what, const char* value)
{
    // Keeps the first refusal, since later ones may only follow from it. Returning 0 tells libxslt
    // that the operation is denied.
    if (t_pLog && t_pLog->sRefused.empty())
        t_pLog->sRefused = std::string(what) + " " + (value ? value : "");
    return 0;
}
int RefuseWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    return Refuse("writing", value);
}
int RefuseFolder(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    return Refuse("creating the folder", value);
}
int RefuseNetRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    return Refuse("fetching", value);
}
int RefuseNetWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    return Refuse("sending to", value);
}

// Builds the preferences on first use and keeps them for the life of the process. The same
// initialiser registers the EXSLT functions, so it has to run before a stylesheet is compiled; the
// zcXSLTScope constructor sees to that.
xsltSecurityPrefsPtr Prefs()
{
    static xsltSecurityPrefsPtr prefs = [] {
        xmlInitParser();
        exsltRegisterAll();
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, RefuseWrite);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, RefuseFolder);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, RefuseNetRead);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, RefuseNetWrite);
        // Also for what the stylesheet's compilation loads (xsl:import, xsl:include).
        xsltSetDefaultSecurityPrefs(p);
        return p;
    }();
    return prefs;
}

/// Routes libxml2's and libxslt's messages into a log and keeps external entities off the
/// network for its lifetime.
class zcXSLTScope
{
public:
    explicit zcXSLTScope(zsXSLTLog& log) : m_pPrevLoader(xmlGetExternalEntityLoader())
    {
        Prefs();
        t_pLog = &log;
        xmlSetGenericErrorFunc(nullptr, Collect);
        xsltSetGenericErrorFunc(nullptr, Collect);
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    }
    // Puts back the saved entity loader, but resets the error functions to the libraries' defaults
    // rather than to earlier ones. Scopes must not be nested: the inner one would leave t_pLog
    // null for the outer.
    ~zcXSLTScope()
    {
        xmlSetExternalEntityLoader(m_pPrevLoader);
        xsltSetGenericErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
        t_pLog = nullptr;
    }

private:
    xmlExternalEntityLoader m_pPrevLoader;
};

std::wstring Reason(const zsXSLTLog& log, const std::wstring& fallback)
{
    // A refusal takes precedence over the collected messages, because it names the operation that
    // was denied.
    if (!log.sRefused.empty())
        return L"the stylesheet was refused " + zFromUTF8(log.sRefused);
    std::string text = log.sMessages;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? fallback : zFromUTF8(text);
}

std::vector<std::wstring> FilesOf(const std::wstring& folder, std::initializer_list<const wchar_t*> patterns)
{
    std::vector<std::wstring> files;
    for (const wchar_t* pattern : patterns) {
        std::vector<std::wstring> some = zFindAllFiles(folder, pattern, false);
        files.insert(files.end(), some.begin(), some.end());
    }
    // Sorts across all patterns, so the name decides and not the extension: "a.xslt" runs before
    // "b.xsl" although "*.xsl" was searched first.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::wstring> Stylesheets(const std::wstring& folder)
{
    return FilesOf(folder, {L"*.xsl", L"*.xslt"});
}

// Shared by both pass listings, which differ only in the `list` function that picks a folder's
// files.
std::vector<zsXSLTPass> PassesOf(const std::wstring& scriptFolder,
                                 std::vector<std::wstring> (*list)(const std::wstring& folder))
{
    std::vector<zsXSLTPass> passes;
    if (scriptFolder.empty() || !zFolderExists(scriptFolder))
        return passes;
    auto add = [&passes, list](const std::wstring& folder) {
        std::vector<std::wstring> sheets = list(folder);
        // A folder without matching files adds no pass, yet the numbering goes on: with an empty
        // Pass001 and a filled Pass002 the result has one entry, Pass002.
        if (!sheets.empty())
            passes.push_back({folder, std::move(sheets)});
    };
    // Once Pass001 exists, files lying directly in the script folder are not used.
    if (!zFolderExists(zPathCombine(scriptFolder, L"Pass001"))) {
        add(scriptFolder);
        return passes;
    }
    for (int n = 1;; ++n) {
        const std::wstring folder = zPathCombine(scriptFolder, zStrFormat(L"Pass%03d", n));
        if (!zFolderExists(folder))
            break;
        add(folder);
    }
    return passes;
}

}  // namespace

std::vector<zsXSLTPass> zXSLTPasses(const std::wstring& scriptFolder)
{
    return PassesOf(scriptFolder, Stylesheets);
}

std::vector<zsXSLTPass> zConversionPasses(const std::wstring& scriptFolder)
{
    return PassesOf(scriptFolder, [](const std::wstring& folder) {
        return FilesOf(folder, {L"*.xsl", L"*.xslt", L"*.regex", L"*.lua"});
    });
}

std::wstring zXSLTScriptFolder(const zcProperties& options)
{
    return options.GetString(L"/Custom/XSLT", L"ScriptFolder", L"");
}

bool zApplyXSLT(const std::wstring& stylesheet, const std::string& input, std::string& output, std::wstring& error)
{
    output.clear();
    error.clear();
    zsXSLTLog log;
    zcXSLTScope scope(log);
    xmlDocPtr sheetDoc = xmlReadFile(zToUTF8(stylesheet).c_str(), nullptr, kParseOptions);
    if (!sheetDoc) {
        error = L"cannot read the stylesheet " + stylesheet + L": " + Reason(log, L"not well-formed");
        return false;
    }
    xsltStylesheetPtr style = xsltParseStylesheetDoc(sheetDoc);  // owns sheetDoc from here
    // Ownership decides the cleanup: a style that exists but has errors frees sheetDoc along with
    // itself, while after a null return sheetDoc still belongs to this function.
    if (!style || style->errors > 0) {
        if (style)
            xsltFreeStylesheet(style);
        else
            xmlFreeDoc(sheetDoc);
        error = L"not a usable stylesheet " + stylesheet + L": " + Reason(log, L"compilation failed");
        return false;
    }
    xmlDocPtr doc = xmlReadMemory(input.data(), (int)input.size(), nullptr, nullptr, kParseOptions);
    if (!doc) {
        xsltFreeStylesheet(style);
        error = L"the XML does not parse: " + Reason(log, L"not well-formed");
        return false;
    }
    xsltTransformContextPtr ctxt = xsltNewTransformContext(style, doc);
    bool ok = ctxt != nullptr;
    xmlDocPtr result = nullptr;
    if (ok) {
        // The context must have its preferences and error function before the transformation
        // starts, or a refusal would not be recorded in the log.
        xsltSetCtxtSecurityPrefs(Prefs(), ctxt);
        xsltSetTransformErrorFunc(ctxt, nullptr, Collect);
        result = xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt);
        // A result document alone does not prove success: a stylesheet can stop itself or be
        // denied an operation and still leave a partial result.
        ok = result && ctxt->state == XSLT_STATE_OK && log.sRefused.empty();
    }
    if (ok) {
        xmlChar* bytes = nullptr;
        int size = 0;
        // Serialising needs the style for its xsl:output settings, so the style is freed last. An
        // empty result can come without a buffer; output then stays empty and the call still
        // succeeds.
        ok = xsltSaveResultToString(&bytes, &size, result, style) == 0;
        if (ok && bytes)
            output.assign(reinterpret_cast<const char*>(bytes), (size_t)size);
        xmlFree(bytes);
    }
    if (!ok)
        error = stylesheet + L": " + Reason(log, L"the transformation failed");
    if (result)
        xmlFreeDoc(result);
    if (ctxt)
        xsltFreeTransformContext(ctxt);
    xmlFreeDoc(doc);
    xsltFreeStylesheet(style);
    return ok;
}

zsXSLTRun zRunXSLTPasses(const std::wstring& scriptFolder, const std::wstring& path)
{
    zsXSLTRun run;
    const std::vector<zsXSLTPass> passes = zXSLTPasses(scriptFolder);
    run.nPasses = (int)passes.size();
    std::string current;
    // Without passes the input is not even read.
    if (!passes.empty() && !zReadFileBytes(path, current)) {
        run.sError = L"cannot read " + path;
        return run;
    }
    std::wstring name = path;
    for (size_t k = 0; k < passes.size() && run.sError.empty(); ++k) {
        // Sheets of one pass hand their result on in memory; only what the last one leaves is
        // written.
        for (const std::wstring& sheet : passes[k].asStylesheets) {
            std::string next;
            std::wstring error;
            if (!zApplyXSLT(sheet, current, next, error)) {
                run.sError = zStrFormat(L"XSLT pass %d: ", (int)k + 1) + error;
                break;
            }
            current = std::move(next);
        }
        // The break above leaves only the inner loop. Without this test the unfinished result of a
        // failed pass would be written.
        if (!run.sError.empty())
            break;
        // The suffix accumulates: "a.xml" gives "a.xml_transformed.xml", and the second pass adds
        // the suffix once more.
        name += L"_transformed.xml";
        if (!zWriteFileAtomic(name, current)) {
            run.sError = zStrFormat(L"XSLT pass %d: cannot write ", (int)k + 1) + name;
            break;
        }
        run.asFiles.push_back(name);
        ++run.nDone;
    }
    // Outputs of an earlier, longer chain on the same file are not this run's: removed, so that
    // a reader of the chain never takes them for it.
    for (std::wstring stale = name + L"_transformed.xml"; zFileExists(stale); stale += L"_transformed.xml")
        zRmFile(stale);
    return run;
}

int zOptionallyDoXSLTTransforms(zcDocument* doc, const std::wstring& path, std::wstring& report)
{
    report.clear();
    zcOptions* options = zGetOptions();
    if (!options || path.empty())
        return 0;
    const zsXSLTRun run = zRunXSLTPasses(zXSLTScriptFolder(*options), path);
    if (!run.sError.empty()) {
        report = run.sError;
        moLog(L"XSLT: %ls", run.sError.c_str());
    }
    // Counts the passes written before a failure too, so a caller has to look at `report` to learn
    // whether the chain completed.
    return run.nDone;
}
