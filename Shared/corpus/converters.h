#pragma once
// Converters that turn corpus documents into UTF-8 plain-text files: saved web pages (read in the
// character set their meta declaration names), PDF files, word-processor files, e-books and
// subtitles. Each takes a source and a target path and returns true only when the target was
// written. Outside programs are run from argument vectors with a time limit (a killed run is a
// failure); their error lines go to the log and a visible warning names the file with its first
// error lines (see zcConverterWarningsQuiet). Safe on any thread; office conversions of one process
// run one at a time.
#include <memory>
#include <string>

// ---- Web pages ----

/// The character set a line's meta content-type declaration names (lower case), with either order
/// of http-equiv and content; "" when the line holds none.
std::wstring zFindHTMLCharsetDeclaration(const std::wstring& line);
/// The encoding (zeEncoding) the open page declares in its first declaration, read line by line
/// from where the handle stands; defaultEncoding when there is none or its name is unknown.
int zGetHTMLFileCharset(void* textHandle, int bomKind, int defaultEncoding);
/// The page's text (see zcHTMLToTextParser), read in its declared character set, UTF-8 without one.
bool zHTMLToText(const std::wstring& source, const std::wstring& target);

// ---- PDF ----

/// Sets the PDF-to-text program when the file exists; otherwise leaves it unchanged.
void zInitPDFConverter(const std::wstring& programPath);
/// True once a PDF-to-text program is known (zInitPDFConverter or zConvertersInit).
bool zIsPDFConverterPresent();
/// Runs the PDF-to-text program with UTF-8 output; true when it ended with 0 and wrote the target.
bool zPDFToText(const std::wstring& source, const std::wstring& target);

// ---- Word processor (.doc, .docx, .rtf) through a headless office suite ----

/// Unformatted: the document's text, paragraph ends as "\n", cell marks (character 7) dropped.
/// Formatted: its text with only b, i, u, p and br tags kept.
bool zWordToText(const std::wstring& source, const std::wstring& target, bool formatted = false);

// ---- Subtitles ----

/// The text lines of a SubRip file: cue numbers, time lines and a byte-order mark dropped, the
/// blank lines between cues kept.
bool zSRTToText(const std::wstring& source, const std::wstring& target);
/// The same on text in memory.
std::wstring zSRTStringToText(const std::wstring& srt);

// ---- E-books (MOBI, CHM, EPUB, FB2, ODT) through an outside converter ----

/// Front end to the outside e-book converter program.
class zcEbookConverter
{
public:
    /// Finds the program (on PATH unless a path is given); false when it is not there.
    bool Init(const std::wstring& programPath = L"");
    const std::wstring& GetProgram() const { return m_sProgram; }
    /// Any type the program reads, chosen by the source's extension; true when the target was
    /// written.
    bool Convert(const std::wstring& source, const std::wstring& target) const;

private:
    std::wstring m_sProgram;
};

/// The program's e-book converter; null before zConvertersInit, after zConvertersDone or when the
/// program was not found. A job holding it may finish after zConvertersDone.
std::shared_ptr<const zcEbookConverter> zGetEbookConverter();
/// Start-up: finds the e-book converter and, unless zInitPDFConverter set one, the PDF-to-text
/// program on PATH.
void zConvertersInit();
/// Exit: forgets the e-book converter and the PDF-to-text program.
void zConvertersDone();

/// While one with true lives on a thread, the converters there log their failures without showing
/// them (a conversion job's later tries: the user is told about a file once).
class zcConverterWarningsQuiet
{
public:
    explicit zcConverterWarningsQuiet(bool quiet);
    ~zcConverterWarningsQuiet();
    zcConverterWarningsQuiet(const zcConverterWarningsQuiet&) = delete;
    zcConverterWarningsQuiet& operator=(const zcConverterWarningsQuiet&) = delete;

private:
    bool m_bQuiet;
};

// ---- Limits ----

/// Time limits of the outside programs in milliseconds (PDF; office and e-books). Tests shorten
/// them; 0 keeps a value.
void zSetConverterTimeLimits(int pdfMs, int officeMs);
int zGetPDFTimeLimitMs();
int zGetOfficeTimeLimitMs();
