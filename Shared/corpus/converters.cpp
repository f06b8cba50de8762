/*
 * Turns web pages, PDF files, word-processor files, e-books and subtitles into UTF-8 text files.
 * Web pages and subtitles are converted in process; the others go through an outside program run
 * by zRunProgram under a time limit. Word-processor files and e-books are first copied into a
 * scratch folder and the result is taken from there, while the PDF program reads the source and
 * writes the target directly. The PDF program's path and the e-book converter are shared state
 * under one mutex, filled by zConvertersInit and emptied by zConvertersDone; the office suite is
 * looked up at each run.
 */
#include "Shared/corpus/converters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "Shared/htmlview/htmlparser.h"
#include "Shared/htmlview/htmltotext.h"
#include "platform/childprocess.h"
#include "quendle/base/log.h"
#include "quendle/text/encoding.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// 120 * 1000 gives a PDF run two minutes, 300 * 1000 gives an office or e-book run five. Both are
// atomic because a conversion on any thread reads its limit when it starts its program, so a
// change reaches later runs and not one already going.
std::atomic<int> g_nPDFLimitMs{120 * 1000};
std::atomic<int> g_nOfficeLimitMs{300 * 1000};

std::mutex g_ConverterMutex;  // guards the two program paths and the e-book converter
// Empty while no PDF-to-text program is known. zPDFToText works on a copy, so a change here does
// not touch a run already going.
std::wstring g_sPDFConverter;
// Shared and const: a job that took it keeps the object alive after zConvertersDone has reset this
// pointer, and no holder can change the program under another.
std::shared_ptr<const zcEbookConverter> g_pEbookConverter;

// Office conversions share one private profile, which one run at a time may use.
std::mutex g_OfficeMutex;

std::string Native(const std::wstring& path)
{
    // System calls, outside programs and log lines all take paths as UTF-8 bytes.
    return zToUTF8(path);
}

// An absolute path, so that no path given to a program can be read as an option.
std::string AbsoluteNative(const std::wstring& path)
{
    std::error_code ec;
    // In /home/u a file "-x.pdf" becomes "/home/u/-x.pdf". lexically_normal works on the path's
    // text alone, so "a/../b" turns into "b" without looking at links on the disk.
    const fs::path abs = fs::absolute(zToFsPath(path), ec);
    return ec ? Native(path) : abs.lexically_normal().string();
}

// A name with a slash is taken as a path and only tested for being executable; any other name is
// looked for in the PATH folders in turn, and the first hit wins. The callers take "" to mean that
// the program is not installed.
std::string FindOnPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        // After the last colon find gives npos, which min turns into the string's end. For "/a:/b"
        // the pieces run from 0 to 2 and from 3 to 5; then start becomes 6, past the size of 5,
        // and the loop ends.
        const size_t end = std::min(all.find(':', start), all.size());
        const std::string dir = all.substr(start, end - start);
        // An empty entry, which by Unix custom stands for the current folder, is passed over.
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            struct stat st;
            // access with X_OK also succeeds on a folder that may be entered, so the test for a
            // regular file is needed beside it.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

// A folder of its own for one conversion, removed with what it holds when the object goes.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X characters in tmpl itself to make the name unique and creates
        // the folder for this user alone. When it fails m_sPath stays empty, so Ok has to be asked
        // before Path is used.
        const std::wstring base = zGetPrivateTempFolder();
        std::string tmpl = (base.empty() ? std::string("/tmp") : Native(base)) + "/zdconvXXXXXX";
        if (::mkdtemp(tmpl.data()))
            m_sPath = tmpl;
    }
    ~ScratchFolder()
    {
        if (!m_sPath.empty()) {
            // The error_code form reports a failure in ec instead of throwing, which a destructor
            // must not do.
            std::error_code ec;
            fs::remove_all(m_sPath, ec);
        }
    }
    // A copy would remove the folder a second time, perhaps while the other object still works in
    // it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool Ok() const { return !m_sPath.empty(); }
    const std::string& Path() const { return m_sPath; }

private:
    std::string m_sPath;
};

// The source's extension, lower case and reduced to letters and digits ("" when none is left).
std::string SafeExtension(const std::wstring& source)
{
    std::string ext;
    for (wchar_t c : zFilenameGetExt(source)) {
        const wchar_t l = zToLower(c);
        // Dots, blanks, quotes and letters outside a to z drop out, so the result can go into a
        // file name as it is: "DocX" gives "docx".
        if ((l >= L'a' && l <= L'z') || (l >= L'0' && l <= L'9'))
            ext += static_cast<char>(l);
    }
    return ext;
}

// Copies the source into the scratch folder under a plain name, so the outside program never sees
// the user's file name (quotes, leading "-", any letters) nor changes the original.
bool CopyIntoScratch(const ScratchFolder& scratch, const std::wstring& source, std::string& copy)
{
    const std::string ext = SafeExtension(source);
    // "My report.DOC" is copied as "source.doc": the extension stays because the type of the input
    // is told by it. zWordToText relies on the base name "source" when it looks for its output.
    copy = scratch.Path() + "/source" + (ext.empty() ? std::string() : "." + ext);
    std::error_code ec;
    // Folders, pipes and devices are refused before the copy. A link to a regular file passes,
    // since the test looks at the link's target.
    if (!fs::is_regular_file(zToFsPath(source), ec)) {
        moLogError("CONVERT: source is not a file: %s", Native(source).c_str());
        return false;
    }
    if (!fs::copy_file(zToFsPath(source), copy, fs::copy_options::overwrite_existing, ec)) {
        moLogError("CONVERT: cannot copy %s: %s", Native(source).c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

// Writes wide text as UTF-8 to the target, replacing it as a whole.
bool WriteTarget(const std::wstring& target, const std::wstring& text)
{
    if (!zWriteFileAtomic(target, zToUTF8(text))) {
        moLogError("CONVERT: cannot write %s", Native(target).c_str());
        return false;
    }
    return true;
}

// Copies the bytes unchanged instead of renaming the file, so it also works when the scratch
// folder and the target lie on different file systems. The produced file itself stays behind and
// goes with the scratch folder.
bool MoveToTarget(const std::string& produced, const std::wstring& target)
{
    std::string bytes;
    if (!zReadFileBytes(zFromUTF8(produced), bytes))
        return false;
    if (!zWriteFileAtomic(target, bytes)) {
        moLogError("CONVERT: cannot write %s", Native(target).c_str());
        return false;
    }
    return true;
}

thread_local int t_nQuietWarnings = 0;  // zcConverterWarningsQuiet objects alive on this thread

// The count belongs to the calling thread, so a job that is quiet on one thread does not hide the
// warnings of another.
void Warn(const std::string& text)
{
    if (t_nQuietWarnings > 0)
        moLogError("%s", text.c_str());
    else
        moLogVisibleWarning("%s", text.c_str());
}

// A failed run: every error line to the log, a visible warning naming the file with its first
// error lines.
void ReportFailure(const char* what, const std::wstring& source, const zsProgramRun& run)
{
    std::string first;
    // At most three lines reach the warning: errors a, b, c and d show as "a / b / c", while the
    // loop further down logs all four.
    const size_t shown = std::min<size_t>(run.asErrors.size(), 3);
    for (size_t i = 0; i < shown; ++i)
        first += (i ? " / " : "") + run.asErrors[i];
    // The order matters: a run that did not start or was stopped has no exit code worth telling,
    // so those cases are asked first. The last case is a run that ended with 0 but left no usable
    // output, which the callers report here too.
    std::string why;
    if (!run.bStarted)
        why = run.sStartError;
    else if (run.bTimedOut)
        why = "stopped after its time limit";
    else if (run.nExitCode != 0)
        why = "exit code " + std::to_string(run.nExitCode);
    else
        why = "no text written";
    for (const std::string& line : run.asErrors)
        moLogError("%s: %s", what, line.c_str());
    Warn(std::string(what) + " could not convert " + Native(source) + " (" + why + ")" +
                         (first.empty() ? "" : ": ") + first);
}

// Whether the file starts as its kind of word-processor file must (by its extension); a file of
// another kind would be read by the office suite as something else, plain text for instance.
bool HasOfficeSignature(const std::wstring& source, std::string& kind)
{
    kind = SafeExtension(source);
    const char* signature = kind == "docx" ? "PK\x03\x04"
                            : kind == "doc" ? "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
                            : kind == "rtf" ? "{\\rtf"
                                            : nullptr;
    // An extension without a listed signature passes unchecked and is left to the office suite to
    // judge.
    if (!signature)
        return true;
    // Eight bytes are enough for the longest signature. The resize below cuts head to what was
    // really read, so an empty file or one shorter than its signature does not match.
    std::string head(8, '\0');
    FILE* f = zOpenFile(source, "rb");
    if (!f)
        return false;
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    return head.rfind(signature, 0) == 0;
}

// A missing file or a failed lookup gives false instead of an exception.
bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Reads a UTF-8 file (a byte-order mark skipped) as wide text.
bool ReadUTF8(const std::string& path, std::wstring& text)
{
    std::string bytes;
    if (!zReadFileBytes(zFromUTF8(path), bytes))
        return false;
    // Left in, the mark would become the first character of the text.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    text = zFromUTF8(bytes);
    return true;
}

// ---- Office HTML export reduced to b, i, u, p and br ----

class FormattedTextParser : public zcHTMLParser
{
public:
    // Grows with each callback of the parser; zWordToText takes it after Finish.
    std::wstring m_sOut;

protected:
    void Content(const std::wstring& text) override
    {
        if (m_nSkip != 0 || !m_bInBody)
            return;
        // Line ends in the export's source are blanks; tags make the lines.
        for (wchar_t c : text) {
            // A line end gives one blank, and none at the start, after a blank or right after a p
            // or br tag: "one\r\ntwo" becomes "one two", because the "\n" finds the blank that the
            // "\r" left. Blanks standing in the source are not folded.
            if (c != L'\r' && c != L'\n')
                m_sOut += c == L'\t' ? L' ' : c;
            else if (!m_sOut.empty() && m_sOut.back() != L' ' && !EndsWith(L"<p>") && !EndsWith(L"<br>"))
                m_sOut += L' ';
        }
    }
    void Element(const std::wstring& tag) override { Tag(tag, false); }
    void EndElement(const std::wstring& tag) override { Tag(tag, true); }

private:
    bool EndsWith(const wchar_t* s) const
    {
        const size_t n = std::wcslen(s);
        return m_sOut.size() >= n && m_sOut.compare(m_sOut.size() - n, n, s) == 0;
    }
    // Start and end tags share this path. The body and skip cases stand before the early return,
    // so an end tag can still lower the count while text is being skipped. An end tag at count 0
    // leaves it at 0, and a self-closed tag raises nothing, as no end tag will follow it. Headings
    // and list items become a p tag like paragraphs, without an end tag; a tag not named here is
    // dropped while its text stays.
    void Tag(const std::wstring& tag, bool end)
    {
        // Cuts off attributes and a closing slash: "P class=x" gives "p" and "br/" gives "br".
        std::wstring name = tag.substr(0, tag.find_first_of(L" \t\r\n/"));
        zMakeLower(name);
        if (name == L"body")
            m_bInBody = !end;
        else if (name == L"script" || name == L"style" || name == L"head" || name == L"title")
            m_nSkip += end ? (m_nSkip > 0 ? -1 : 0) : (tag.back() == L'/' ? 0 : 1);
        else if (!m_bInBody || m_nSkip)
            return;
        else if (name == L"b" || name == L"strong")
            m_sOut += end ? L"</b>" : L"<b>";
        else if (name == L"i" || name == L"em")
            m_sOut += end ? L"</i>" : L"<i>";
        else if (name == L"u")
            m_sOut += end ? L"</u>" : L"<u>";
        else if (!end && (name == L"p" || name == L"h1" || name == L"h2" || name == L"h3" || name == L"h4" ||
                          name == L"h5" || name == L"h6" || name == L"li"))
            m_sOut += L"<p>";
        else if (!end && name == L"br")
            m_sOut += L"<br>";
    }

    // How many script, style, head and title elements are open. A style inside a head makes it 2,
    // and text counts again only at 0.
    int m_nSkip = 0;
    bool m_bInBody = false;
};

// An empty string is no number, so a blank line is not taken for a cue number.
bool IsAllDigits(const std::wstring& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring Trimmed(const std::wstring& s)
{
    // The byte-order mark is stripped at the front only, where it stands in a file. Without this
    // the first cue number of a marked file would not pass IsAllDigits.
    const size_t b = s.find_first_not_of(L" \t\r\n\xFEFF");
    if (b == std::wstring::npos)
        return std::wstring();
    // A character outside both sets was found at b, so this search succeeds too, and e is never
    // below b.
    const size_t e = s.find_last_not_of(L" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

// ---- Web pages ----

std::wstring zFindHTMLCharsetDeclaration(const std::wstring& line)
{
    // Lowering the whole line lets the patterns do with small letters and gives the name back in
    // lower case.
    std::wstring lower = line;
    zMakeLower(lower);
    static const wchar_t* const kEquivFirst =
        L"<meta +http-equiv *= *[\"']?content-type[\"']? +content *= *[\"'][^;]+; *charset=([a-z0-9\\-]+)[\"']? */?>";
    static const wchar_t* const kContentFirst =
        L"<meta +content *= *[\"'][^;]+; *charset=([a-z0-9\\-]+)[\"']? +http-equiv *= *[\"']?content-type[\"']? */?>";
    zcMatch match;
    // The plain find spares lines without such a tag the regular expression. Group 1 is the name:
    // a content of "text/html; charset=Windows-1251" gives "windows-1251".
    if (lower.find(L"<meta http-equiv") != std::wstring::npos && zRegSearch(lower, kEquivFirst, match) &&
        !match.GetText(1).empty())
        return match.GetText(1);
    if (lower.find(L"<meta content=") != std::wstring::npos && zRegSearch(lower, kContentFirst, match) &&
        !match.GetText(1).empty())
        return match.GetText(1);
    return std::wstring();
}

int zGetHTMLFileCharset(void* textHandle, int bomKind, int defaultEncoding)
{
    // A page without a declaration, and a null handle too, is looked up under this name.
    std::wstring charset = L"utf-8";
    if (textHandle) {
        zcTextFileLineReader reader(static_cast<zTEXT_HANDLE>(textHandle), bomKind, zENCODING_UTF8);
        std::wstring line;
        // Stops after the first declaration, or at the file's end when there is none. The read
        // position has moved by then, so a caller that wants the text must rewind.
        while (reader.ReadLineIntoStr(line)) {
            const std::wstring found = zFindHTMLCharsetDeclaration(line);
            if (!found.empty()) {
                charset = found;
                moLog(L"HTMLCHARSET=%ls", charset.c_str());
                break;
            }
        }
    }
    moLog(L"HTMLcharset=%ls", charset.c_str());
    return zGetEncodingByNameW(charset, defaultEncoding);
}

bool zHTMLToText(const std::wstring& source, const std::wstring& target)
{
    int bomKind = zBOM_NONE;
    // Opened without a default, so bomKind tells a byte-order mark or content that shows its form.
    zTEXT_HANDLE in = zOpenTextFile(source, bomKind, zENCODING_NONE);
    if (!in) {
        moLogError(L"zHTMLToText zOpenTextFile (%ls)", source.c_str());
        return false;
    }
    // What the file's own bytes show wins over what its declaration says.
    const int encoding = bomKind != zBOM_NONE ? zENCODING_UTF8 : zGetHTMLFileCharset(in, bomKind, zENCODING_UTF8);
    // The search for the declaration has read part of the file or all of it; without going back,
    // that part would be missing from the text.
    if (!zResetTextFilePointer(in, bomKind)) {
        zCloseTextFile(in);
        moLogError(L"zHTMLToText rewind (%ls)", source.c_str());
        return false;
    }
    zcHTMLToTextParser parser;
    parser.SetBlockBreaks(true);
    parser.Reset();
    std::wstring text, piece;
    std::vector<wchar_t> buffer(4096);
    for (;;) {
        // One parser takes the whole page in pieces of up to 4096 characters. What GetText gives
        // after each piece is appended, so it must hold only what is new since the last call.
        const size_t n = zReadChars(bomKind, in, encoding, buffer.data(), buffer.size());
        if (n == 0)
            break;
        parser.Parse(buffer.data(), n);
        parser.GetText(piece);
        text += piece;
    }
    parser.Finish();
    parser.GetText(piece);
    text += piece;
    // A count of 0 does not tell the file's end from a failed read, so ferror is asked, and that
    // before the handle is closed. After a read error no target is written, rather than a text cut
    // short.
    const bool readError = std::ferror(in) != 0;
    zCloseTextFile(in);
    if (readError) {
        moLogError(L"zHTMLToText read error (%ls)", source.c_str());
        return false;
    }
    return WriteTarget(target, text);
}

// ---- PDF ----

void zInitPDFConverter(const std::wstring& programPath)
{
    if (programPath.empty() || !zFileExists(programPath))
        return;
    std::lock_guard<std::mutex> lock(g_ConverterMutex);
    // A program set here before zConvertersInit is kept, as that fills in only an empty path.
    g_sPDFConverter = programPath;
}

bool zIsPDFConverterPresent()
{
    std::lock_guard<std::mutex> lock(g_ConverterMutex);
    return !g_sPDFConverter.empty();
}

bool zPDFToText(const std::wstring& source, const std::wstring& target)
{
    moLog(L"zPDFToText(%ls,%ls)", source.c_str(), target.c_str());
    std::wstring program;
    {
        // The braces give the mutex back before the program runs, which may take as long as the
        // time limit; other threads would wait that long for it.
        std::lock_guard<std::mutex> lock(g_ConverterMutex);
        program = g_sPDFConverter;
    }
    if (program.empty())
        return false;
    // The file was there when the path was recorded, but it may have been removed since.
    if (!zFileExists(program)) {
        moLogError("PDFToText convertor not present");
        return false;
    }
    const std::string out = AbsoluteNative(target);
    // A target left from an earlier run must not pass for this run's result.
    ::unlink(out.c_str());
    const zsProgramRun run =
        zRunProgram({Native(program), "-enc", "UTF-8", AbsoluteNative(source), out}, g_nPDFLimitMs.load());
    // An exit code of 0 is not enough by itself: the target was unlinked before the run, so its
    // presence now shows that this run wrote it.
    const bool ok = run.Succeeded() && IsRegularFile(out);
    // The program writes straight to the target, so a stopped run may leave part of a text there;
    // it is unlinked so that it cannot pass for the whole.
    if (!ok) {
        ReportFailure("PDFToText", source, run);
        ::unlink(out.c_str());
    }
    return ok;
}

// ---- Word processor ----

bool zWordToText(const std::wstring& source, const std::wstring& target, bool formatted)
{
    moLog(L"zWordToText(%ls,%ls,%d)", source.c_str(), target.c_str(), formatted ? 1 : 0);
    const std::string office = FindOnPath("soffice");
    if (office.empty()) {
        moLogError("zWordToText: the office suite (soffice) is not present");
        return false;
    }
    std::string kind;
    if (!HasOfficeSignature(source, kind)) {
        Warn("zWordToText could not convert " + Native(source) + " (not a ." + kind + " file)");
        return false;
    }
    ScratchFolder scratch;
    std::string copy;
    if (!scratch.Ok() || !CopyIntoScratch(scratch, source, copy))
        return false;
    // Output goes to a folder of its own, apart from the copied source.
    const std::string outDir = scratch.Path() + "/out";
    ::mkdir(outDir.c_str(), 0700);
    zsProgramRun run;
    {
        // Held for the whole run, as the profile folder is the same for each. A second caller
        // waits here, and its time limit starts only with its own program.
        std::lock_guard<std::mutex> lock(g_OfficeMutex);
        // A profile of this process's own, so a running office session of the user is never met.
        const std::wstring base = zGetPrivateTempFolder();
        const std::string profile = (base.empty() ? std::string("/tmp") : Native(base)) + "/office-profile";
        const char* filter = formatted ? "html:HTML (StarWriter):UTF8" : "txt:Text (encoded):UTF8";
        run = zRunProgram({office, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                           "--nologo", "--nodefault", "--convert-to", filter, "--outdir", outDir, copy},
                          g_nOfficeLimitMs.load());
    }
    // The suite names its output after its input with the new extension, so these names depend on
    // the one CopyIntoScratch gives.
    const std::string produced = outDir + (formatted ? "/source.html" : "/source.txt");
    std::wstring text;
    if (!run.Succeeded() || !IsRegularFile(produced) || !ReadUTF8(produced, text)) {
        ReportFailure("zWordToText", source, run);
        return false;
    }
    if (formatted) {
        FormattedTextParser parser;
        parser.Reset();
        parser.Parse(text.data(), text.size());
        parser.Finish();
        text = parser.m_sOut;
    }
    else {
        std::wstring clean;
        clean.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c == 7)
                continue;
            // Line ends come out as "\n" alone: "a\r\nb\rc" becomes "a\nb\nc".
            if (c == L'\r') {
                clean += L'\n';
                if (i + 1 < text.size() && text[i + 1] == L'\n')
                    ++i;  // a "\r\n" pair is one line end
                continue;
            }
            clean += c;
        }
        text.swap(clean);
    }
    return WriteTarget(target, text);
}

// ---- Subtitles ----

std::wstring zSRTStringToText(const std::wstring& srt)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // The test is <= so that a text closing with a line end yields an empty last line: "a\n"
    // splits into "a" and "". The loop below drops that last one again.
    while (start <= srt.size()) {
        size_t end = srt.find(L'\n', start);
        if (end == std::wstring::npos)
            end = srt.size();
        std::wstring line = srt.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    std::wstring out;
    // For the lines "1", a time line, "Hello", "" and a final "", the first two are dropped, the
    // blank line is kept and the result is "Hello\n\n".
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring t = Trimmed(lines[i]);
        if (t.find(L"-->") != std::wstring::npos)
            continue;  // a time line
        // Digits alone do not make a cue number, since a subtitle may well say "42"; the line goes
        // only when a time line follows it.
        if (IsAllDigits(t) && i + 1 < lines.size() && Trimmed(lines[i + 1]).find(L"-->") != std::wstring::npos)
            continue;  // the cue number before its time line
        if (i + 1 == lines.size() && t.empty())
            break;
        out += t;
        out += L'\n';
    }
    return out;
}

bool zSRTToText(const std::wstring& source, const std::wstring& target)
{
    std::wstring text;
    if (!zLoadFileIntoString(source, text)) {
        moLogError(L"zSRTToText: cannot read %ls", source.c_str());
        return false;
    }
    return WriteTarget(target, zSRTStringToText(text));
}

// ---- E-books ----

bool zcEbookConverter::Init(const std::wstring& programPath)
{
    const std::string found = FindOnPath(programPath.empty() ? std::string("ebook-convert") : Native(programPath));
    // A failed search also clears a program found earlier, and Convert then returns false until an
    // Init succeeds.
    m_sProgram = zFromUTF8(found);
    return !m_sProgram.empty();
}

bool zcEbookConverter::Convert(const std::wstring& source, const std::wstring& target) const
{
    moLog(L"zcEbookConverter::Convert(%ls,%ls)", source.c_str(), target.c_str());
    if (m_sProgram.empty())
        return false;
    ScratchFolder scratch;
    std::string copy;
    if (!scratch.Ok() || !CopyIntoScratch(scratch, source, copy))
        return false;
    // The output type is chosen by the output file's extension.
    const std::string produced = scratch.Path() + "/text.txt";
    // No mutex is needed as for the office suite: each run has a scratch folder of its own, so
    // several may go at once.
    const zsProgramRun run = zRunProgram({Native(m_sProgram), copy, produced}, g_nOfficeLimitMs.load());
    if (!run.Succeeded() || !IsRegularFile(produced)) {
        ReportFailure("E-book converter", source, run);
        return false;
    }
    // The scratch folder is removed only after this call, when the function returns, so the
    // produced file is still there to be read.
    return MoveToTarget(produced, target);
}

std::shared_ptr<const zcEbookConverter> zGetEbookConverter()
{
    // Copying a shared pointer while another thread resets it would be a data race, hence the
    // mutex even for this one line.
    std::lock_guard<std::mutex> lock(g_ConverterMutex);
    return g_pEbookConverter;
}

void zConvertersInit()
{
    moLog("zConvertersInit");
    auto converter = std::make_shared<zcEbookConverter>();
    // PATH is searched for this converter before the mutex is taken. Null is stored below when
    // nothing is found, so a converter that is handed out has its program.
    const bool found = converter->Init();
    std::lock_guard<std::mutex> lock(g_ConverterMutex);
    g_pEbookConverter = found ? std::shared_ptr<const zcEbookConverter>(std::move(converter)) : nullptr;
    if (g_sPDFConverter.empty())
        g_sPDFConverter = zFromUTF8(FindOnPath("pdftotext"));
}

void zConvertersDone()
{
    moLog("zConvertersDone");
    std::lock_guard<std::mutex> lock(g_ConverterMutex);
    g_pEbookConverter.reset();
    g_sPDFConverter.clear();
}

// A count instead of a flag lets these objects nest: with two alive, the end of the inner one
// leaves 1 and the thread stays quiet. m_bQuiet makes the destructor undo just what was done here.
// The object must end on the thread that made it, as the count is per thread.
zcConverterWarningsQuiet::zcConverterWarningsQuiet(bool quiet) : m_bQuiet(quiet)
{
    if (m_bQuiet)
        ++t_nQuietWarnings;
}

zcConverterWarningsQuiet::~zcConverterWarningsQuiet()
{
    if (m_bQuiet)
        --t_nQuietWarnings;
}

// ---- Limits ----

void zSetConverterTimeLimits(int pdfMs, int officeMs)
{
    // Each limit can be set alone: 5000 and 0 change only the PDF limit. A negative value is
    // ignored like 0.
    if (pdfMs > 0)
        g_nPDFLimitMs.store(pdfMs);
    if (officeMs > 0)
        g_nOfficeLimitMs.store(officeMs);
}

int zGetPDFTimeLimitMs()
{
    return g_nPDFLimitMs.load();
}

int zGetOfficeTimeLimitMs()
{
    return g_nOfficeLimitMs.load();
}
