/*
 * Turns .xlsx and .xls workbooks into CSV text, and exchanges cell text with a running spreadsheet
 * through an office bridge. ConvertToCSV picks the reader by the file's first bytes: .xlsx parts
 * are unzipped in memory and run through SAX handlers, while .xls files go through FreeXL in a
 * child process. Both readers collect Cell records per sheet, and WriteRange appends each sheet's
 * used range to one CSV string. Size and cell limits are checked along the way, and a failed
 * conversion leaves the CSV empty with a reason in error. For the running spreadsheet, Init must
 * succeed before cells can be read or written.
 */
#include "platform/spreadsheet.h"

#include <fcntl.h>
#include <freexl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

using namespace xercesc;

std::string zFormatSpreadsheetNumber(double value)
{
    if (std::isnan(value))
        return "NaN";
    // Also catches negative zero, which to_chars would write as "-0".
    if (value == 0)
        return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, r.ptr);
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths follow one formula. For z = 0 this gives 719468, which lies in era 4 with 135080
    // days left over.
    z += 719468;
    // An era is 400 years, or 146097 days. The adjustment for negative values makes the division
    // round down instead of toward zero, so doe stays within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = (unsigned)(z - era * 146097);
    // Takes out the leap days to get the year of the era: for doe 135080 it is (135080 - 92 + 3 -
    // 0) / 365 = 369, so yy is 1969.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. Day 306 of the 1969 March year gives mp 10 and d 1, thus
    // January 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year: 1969 with month 1 becomes 1970.
    y = (int)(yy + (m <= 2));
}

}  // namespace

std::string zFormatSpreadsheetDate(double serial, bool date1904)
{
    // An empty result tells CellText to write the plain number instead. The finite check comes
    // first because llround has no defined result for NaN or infinity.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return std::string();
    // Rounding to whole seconds before splitting lets a time just short of midnight carry into the
    // next day: 0.999999 becomes 86400 seconds, so day 1 at 00:00:00. Serial 45292.75 splits into
    // day 45292 and 64800 seconds, which reads "2024-01-01 18:00:00".
    long long secs = std::llround(serial * 86400.0);
    long long days = secs / 86400;
    const long long rest = secs % 86400;
    char out[40];
    // Serial 60 of the 1900 system has no real calendar day, so CivilFromDays could not produce it
    // and the text is fixed.
    if (!date1904 && days == 60) {
        std::snprintf(out, sizeof(out), "1900-02-29");
    } else {
        // Day 0 of the 1904 system is 1904-01-01; the 1900 system counts a 1900-02-29 that never was.
        long long unixDays;
        // The offsets are checked by their neighbours: in the 1900 system 59 gives 1900-02-28 and
        // 61 gives 1900-03-01, one real day apart although the serials differ by two.
        if (date1904)
            unixDays = days - 24107;
        else
            unixDays = days < 60 ? days - 25568 : days - 25569;
        int y;
        unsigned m, d;
        CivilFromDays(unixDays, y, m, d);
        std::snprintf(out, sizeof(out), "%04d-%02u-%02u", y, m, d);
    }
    std::string text = out;
    std::snprintf(out, sizeof(out), " %02lld:%02lld:%02lld", rest / 3600, rest / 60 % 60, rest % 60);
    return text + out;
}

namespace {

// Guards g_bXercesOk too: it is written inside call_once and read after it, so threads need no
// further lock.
std::once_flag g_XercesOnce;
bool g_bXercesOk = false;

bool EnsureXerces()
{
    // The exception is caught inside the lambda because call_once would run it again on the next
    // call if one escaped. A failed start is thus remembered and not retried.
    std::call_once(g_XercesOnce, [] {
        try {
            XMLPlatformUtils::Initialize();
            g_bXercesOk = true;
        } catch (...) {
            g_bXercesOk = false;
        }
    });
    return g_bXercesOk;
}

// Converts a null-terminated Xerces string, which holds UTF-16 units, and turns a null pointer
// into an empty string.
std::string Utf8(const XMLCh* s)
{
    if (!s)
        return std::string();
    std::u16string_view v(reinterpret_cast<const char16_t*>(s), XMLString::stringLen(s));
    return zToUTF8(moUTF16ToWString(v));
}

// Compares local names, so "id" finds a prefixed attribute such as r:id. A missing attribute and
// an empty one both come back as an empty string.
std::string Attr(const Attributes& attrs, const char* localName)
{
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
        const std::string name = Utf8(attrs.getLocalName(i));
        if (name == localName)
            return Utf8(attrs.getValue(i));
    }
    return std::string();
}

/// A SAX handler that keeps the first error and collects text only where asked.
class Handler : public DefaultHandler
{
public:
    std::string m_sError;
    void fatalError(const SAXParseException& e) override
    {
        // The first error is kept because it is closest to the cause; the throw then ends the
        // parse, and ParseXML catches it.
        if (m_sError.empty())
            m_sError = "malformed XML at line " + std::to_string(e.getLineNumber()) + ": " + Utf8(e.getMessage());
        throw e;
    }
    void error(const SAXParseException& e) override { fatalError(e); }
    // Records a reason without stopping the parser. The events go on to the end, and ParseXML then
    // refuses the part because m_sError is set.
    void Fail(const std::string& why)
    {
        if (m_sError.empty())
            m_sError = why;
    }
};

/// Parses XML bytes with no DTD, no external entity and an entity-expansion limit.
bool ParseXML(const std::string& bytes, Handler& handler, const std::string& part, std::wstring& error)
{
    if (!EnsureXerces()) {
        error = L"the XML reader could not start";
        return false;
    }
    try {
        std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
        // The reader holds a pointer to this object, so it has to live through the parse.
        SecurityManager security;
        security.setEntityExpansionLimit(100);
        reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(XMLUni::fgXercesSchema, false);
        reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        reader->setProperty(XMLUni::fgXercesSecurityManager, &security);
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        // The last argument leaves the buffer with the caller: the source reads bytes in place, so
        // they must stay unchanged until parse returns.
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "part", false);
        reader->parse(source);
    } catch (const SAXParseException&) {
        // fatalError has usually stored a message with the line number by now, and Fail keeps that
        // one.
        handler.Fail("malformed XML");
    } catch (const XMLException& e) {
        handler.Fail("malformed XML: " + Utf8(e.getMessage()));
    } catch (const OutOfMemoryException&) {
        handler.Fail("out of memory");
    } catch (const std::exception& e) {
        handler.Fail(e.what());
    } catch (...) {
        handler.Fail("the XML reader failed");
    }
    // The stored message decides, not the exception, so a handler that called Fail without
    // throwing is refused as well.
    if (!handler.m_sError.empty()) {
        error = zFromUTF8(part + ": " + handler.m_sError);
        return false;
    }
    return true;
}

// ---- zip container ---------------------------------------------------------------------------

class Zip
{
public:
    ~Zip()
    {
        // The archive is opened for reading, so there is nothing to write back and it is discarded
        // rather than closed.
        if (m_pZip)
            zip_discard(m_pZip);
    }
    bool OpenBytes(const std::string& bytes, std::wstring& error)
    {
        zip_error_t err;
        zip_error_init(&err);
        // The 0 means libzip neither copies nor frees the buffer, so bytes must outlive this
        // object.
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
        if (src)
            m_pZip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!m_pZip) {
            // A successful open takes over the source; after a failed one it still belongs to this
            // function and has to be freed here.
            if (src)
                zip_source_free(src);
            error = L"not a readable zip container (" + zFromUTF8(zip_error_strerror(&err)) + L")";
            zip_error_fini(&err);
            return false;
        }
        zip_error_fini(&err);
        return true;
    }
    /// The part's bytes; false when missing (`missing` set) or unreadable (error set).
    bool Read(const std::string& name, std::string& out, bool& missing, std::wstring& error)
    {
        out.clear();
        missing = false;
        zip_stat_t st;
        zip_stat_init(&st);
        // A part that cannot be looked up is reported through missing with error left alone,
        // because callers treat some parts as optional and word the message for the others.
        if (zip_stat(m_pZip, name.c_str(), 0, &st) != 0) {
            missing = true;
            return false;
        }
        // Refuses an oversized part before anything is unpacked. The shift by 20 turns bytes into
        // the megabytes shown in the message.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zcControlExcel::kMaxPartBytes) {
            error = zFromUTF8(name) + L": the part is larger than the limit of " +
                    std::to_wstring(zcControlExcel::kMaxPartBytes >> 20) + L" MB";
            return false;
        }
        zip_file_t* f = zip_fopen(m_pZip, name.c_str(), 0);
        if (!f) {
            error = zFromUTF8(name) + L": cannot be opened in the container";
            return false;
        }
        // The directory's size (within the limit) saves the copies of a growing buffer.
        if (st.valid & ZIP_STAT_SIZE)
            out.reserve((size_t)st.size);
        char buf[65536];
        while (true) {
            const zip_int64_t n = zip_fread(f, buf, sizeof(buf));
            if (n < 0) {
                error = zFromUTF8(name) + L": truncated or damaged (" + zFromUTF8(zip_file_strerror(f)) + L")";
                zip_fclose(f);
                return false;
            }
            if (n == 0)
                break;
            // The size in the directory is not trusted: the limit holds for what comes out.
            if (out.size() + (size_t)n > zcControlExcel::kMaxPartBytes) {
                error = zFromUTF8(name) + L": the part is larger than the limit of " +
                        std::to_wstring(zcControlExcel::kMaxPartBytes >> 20) + L" MB";
                zip_fclose(f);
                return false;
            }
            out.append(buf, (size_t)n);
        }
        zip_fclose(f);
        return true;
    }

private:
    zip_t* m_pZip = nullptr;
};

// ---- workbook parts --------------------------------------------------------------------------

struct SheetRef
{
    std::string name;
    // Key into RelsHandler::targets, which leads to the sheet's part; it is not a path itself.
    std::string rid;
};

// Collects the sheets in document order, which is also their order in the CSV, and the flag that
// selects the date system for the serials in each of them.
class WorkbookHandler : public Handler
{
public:
    std::vector<SheetRef> sheets;
    bool date1904 = false;
    void startElement(const XMLCh*, const XMLCh* local, const XMLCh*, const Attributes& attrs) override
    {
        const std::string n = Utf8(local);
        if (n == "sheet")
            sheets.push_back({Attr(attrs, "name"), Attr(attrs, "id")});
        else if (n == "workbookPr") {
            const std::string v = Attr(attrs, "date1904");
            date1904 = v == "1" || v == "true";
        }
    }
};

// Maps relationship ids to their targets as written. PartPath makes a target into a zip name; if
// an id occurs twice, the later one wins.
class RelsHandler : public Handler
{
public:
    std::map<std::string, std::string> targets;
    void startElement(const XMLCh*, const XMLCh* local, const XMLCh*, const Attributes& attrs) override
    {
        if (Utf8(local) == "Relationship")
            targets[Attr(attrs, "Id")] = Attr(attrs, "Target");
    }
};

// Builds the table that cells of type "s" index into. Text inside an "si" is joined over its "t"
// runs, so the runs "Ab" and "c" give "Abc", while phonetic hints inside "rPh" are left out.
class SharedStringsHandler : public Handler
{
public:
    std::vector<std::string> strings;
    void startElement(const XMLCh*, const XMLCh* local, const XMLCh*, const Attributes&) override
    {
        const std::string n = Utf8(local);
        if (n == "si") {
            m_sCurrent.clear();
            m_bInSI = true;
        } else if (n == "rPh")
            ++m_nPhonetic;
        else if (n == "t")
            m_bInT = true;
    }
    void endElement(const XMLCh*, const XMLCh* local, const XMLCh*) override
    {
        const std::string n = Utf8(local);
        if (n == "si") {
            if (strings.size() >= zcControlExcel::kMaxCells)
                Fail("too many shared strings");
            // An empty item is stored too, since skipping one would shift the index of every later
            // string.
            strings.push_back(m_sCurrent);
            m_bInSI = false;
        } else if (n == "rPh")
            --m_nPhonetic;
        else if (n == "t")
            m_bInT = false;
    }
    // The parser may deliver one text in several pieces, so they are appended.
    void characters(const XMLCh* chars, const XMLSize_t length) override
    {
        if (m_bInSI && m_bInT && m_nPhonetic == 0)
            m_sCurrent += Utf8(std::u16string(reinterpret_cast<const char16_t*>(chars), length));
    }

private:
    static std::string Utf8(const std::u16string& s) { return zToUTF8(moUTF16ToWString(s)); }
    // The member overload above hides the free function of the same name inside this class, so
    // this one forwards to it for element names.
    static std::string Utf8(const XMLCh* s) { return ::Utf8(s); }
    std::string m_sCurrent;
    bool m_bInSI = false;
    bool m_bInT = false;
    int m_nPhonetic = 0;
};

// Looks for a date or time letter outside quotes, brackets and escapes. The code yyyy-mm-dd is a
// date at its first letter; 0.00" days" and [Red]0 are not, because their letters are quoted or in
// brackets.
bool IsDateFormatCode(const std::string& code)
{
    bool quoted = false;
    int bracket = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\\' || c == '_' || c == '*')
            ++i;
        else if (c == '[')
            ++bracket;
        else if (c == ']')
            --bracket;
        else if (bracket == 0 && std::strchr("dDmMyYhHsS", c))
            return true;
    }
    return false;
}

// Works out for each cell format whether it shows a date. The position in xfIsDate is the number a
// cell gives in its "s" attribute, so entries must be added in document order.
class StylesHandler : public Handler
{
public:
    std::vector<bool> xfIsDate;
    void startElement(const XMLCh*, const XMLCh* local, const XMLCh*, const Attributes& attrs) override
    {
        const std::string n = Utf8(local);
        if (n == "numFmt")
            m_Formats[std::atoi(Attr(attrs, "numFmtId").c_str())] = Attr(attrs, "formatCode");
        else if (n == "cellXfs")
            m_bInCellXfs = true;
        else if (n == "xf" && m_bInCellXfs) {
            const int id = std::atoi(Attr(attrs, "numFmtId").c_str());
            // These are the built-in date and time formats, which need no numFmt entry. A code
            // given in the workbook for the same id overrides them, and the lookup relies on
            // numFmt elements coming before cellXfs.
            bool date = (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
            if (auto it = m_Formats.find(id); it != m_Formats.end())
                date = IsDateFormatCode(it->second);
            xfIsDate.push_back(date);
        }
    }
    void endElement(const XMLCh*, const XMLCh* local, const XMLCh*) override
    {
        if (Utf8(local) == "cellXfs")
            m_bInCellXfs = false;
    }

private:
    std::map<int, std::string> m_Formats;
    bool m_bInCellXfs = false;
};

// One cell with its text already formatted for output; row and col are 0-based in both readers.
struct Cell
{
    uint32_t row;
    uint32_t col;
    std::string text;
};

/// "BC12" → column 54 (0-based 54), row 11 (0-based); false when malformed.
bool ParseRef(const std::string& ref, uint32_t& row, uint32_t& col)
{
    size_t i = 0;
    uint64_t c = 0;
    while (i < ref.size() && std::isalpha((unsigned char)ref[i])) {
        // Letters count as digits 1 to 26: for "BC", B gives 2 and C gives 2 * 26 + 3 = 55, which
        // becomes column 54 at the end. Checking the limit inside the loop stops long input before
        // the number can overflow.
        c = c * 26 + (uint64_t)(std::toupper((unsigned char)ref[i]) - 'A' + 1);
        if (c > 16384)
            return false;
        ++i;
    }
    // Letters alone or digits alone do not name a cell. On failure row and col keep the values the
    // caller put there.
    if (i == 0 || i == ref.size())
        return false;
    uint64_t r = 0;
    for (; i < ref.size(); ++i) {
        if (!std::isdigit((unsigned char)ref[i]))
            return false;
        r = r * 10 + (uint64_t)(ref[i] - '0');
        if (r > 1048576)
            return false;
    }
    if (r == 0)
        return false;
    row = (uint32_t)(r - 1);
    col = (uint32_t)(c - 1);
    return true;
}

// Turns a worksheet's events into Cell records. Flags note which element is open, characters fills
// the value or inline buffer, and the end of "c" formats the result. The string and style tables
// are held by reference, so both must outlive the handler.
class SheetHandler : public Handler
{
public:
    SheetHandler(const std::vector<std::string>& strings, const std::vector<bool>& xfIsDate, bool date1904)
        : m_Strings(strings), m_XfIsDate(xfIsDate), m_bDate1904(date1904)
    {
    }
    std::vector<Cell> cells;

    void startElement(const XMLCh*, const XMLCh* local, const XMLCh*, const Attributes& attrs) override
    {
        const std::string n = Utf8(local);
        if (n == "row") {
            const std::string r = Attr(attrs, "r");
            // Rows are numbered from 1 in the file. Without a number the row follows the previous
            // one; m_nRow starts at the largest uint32_t, so adding 1 wraps to 0 for the first
            // row.
            m_nRow = r.empty() ? m_nRow + 1 : (uint32_t)std::strtoul(r.c_str(), nullptr, 10) - 1;
            m_nCol = (uint32_t)-1;
        } else if (n == "c") {
            const std::string ref = Attr(attrs, "r");
            // The default is the place right of the previous cell; m_nCol was set to wrap as well,
            // so the first cell of a row gets column 0. A reference overrides both, and later
            // cells count on from it.
            uint32_t row = m_nRow, col = m_nCol + 1;
            if (!ref.empty() && !ParseRef(ref, row, col))
                Fail("bad cell reference \"" + ref + "\"");
            m_nRow = row;
            m_nCol = col;
            m_sType = Attr(attrs, "t");
            const std::string s = Attr(attrs, "s");
            // -1 stands for no style, and CellText then does not treat the number as a date.
            m_nStyle = s.empty() ? -1 : std::atoi(s.c_str());
            m_sValue.clear();
            m_sInline.clear();
            m_bInCell = true;
        } else if (n == "v" && m_bInCell) {
            m_bInV = true;
        } else if (n == "is" && m_bInCell) {
            m_bInIS = true;
        } else if (n == "t" && m_bInIS) {
            m_bInT = true;
        } else if (n == "rPh") {
            ++m_nPhonetic;
        }
    }
    void endElement(const XMLCh*, const XMLCh* local, const XMLCh*) override
    {
        const std::string n = Utf8(local);
        if (n == "v")
            m_bInV = false;
        else if (n == "t")
            m_bInT = false;
        else if (n == "is")
            m_bInIS = false;
        else if (n == "rPh")
            --m_nPhonetic;
        else if (n == "c" && m_bInCell) {
            // The value is formed here because its text may arrive in pieces and is complete once
            // the cell ends.
            m_bInCell = false;
            // A cell written without a value still belongs to the used range.
            std::string text = CellText();
            if (cells.size() >= zcControlExcel::kMaxCells)
                Fail("more cells than the limit");
            else
                cells.push_back({m_nRow, m_nCol, std::move(text)});
        }
    }
    void characters(const XMLCh* chars, const XMLSize_t length) override
    {
        if (!m_bInCell)
            return;
        // Text outside "v" and inline "t" elements, such as a formula, matches neither branch
        // below and is dropped.
        const std::string s = zToUTF8(moUTF16ToWString(std::u16string_view(reinterpret_cast<const char16_t*>(chars), length)));
        if (m_bInV)
            m_sValue += s;
        else if (m_bInT && m_nPhonetic == 0)
            m_sInline += s;
    }

private:
    // Chooses the text by the cell's type. Anything not handled by an earlier branch is taken as a
    // number: "45292.75" in a date style gives "2024-01-01 18:00:00", and in another style it
    // stays "45292.75".
    std::string CellText()
    {
        if (m_sType == "inlineStr")
            return m_sInline;
        if (m_sType == "s") {
            char* end = nullptr;
            const unsigned long i = std::strtoul(m_sValue.c_str(), &end, 10);
            // The whole value must be an index inside the table. Empty text, trailing characters
            // such as "7x" or an index past the end refuse the workbook, since a blank cell would
            // hide the damage.
            if (m_sValue.empty() || *end || i >= m_Strings.size()) {
                Fail("shared string " + m_sValue + " does not exist");
                return std::string();
            }
            return m_Strings[i];
        }
        if (m_sType == "b")
            return m_sValue == "1" ? "TRUE" : m_sValue == "0" ? "FALSE" : m_sValue;
        if (m_sType == "str" || m_sType == "e" || m_sType == "d")
            return m_sValue;
        if (m_sValue.empty())
            return std::string();
        double v = 0;
        const auto r = std::from_chars(m_sValue.data(), m_sValue.data() + m_sValue.size(), v);
        // Text that is not a number to its last character is passed on as it stands instead of
        // being cut.
        if (r.ec != std::errc() || r.ptr != m_sValue.data() + m_sValue.size())
            return m_sValue;
        if (m_nStyle >= 0 && (size_t)m_nStyle < m_XfIsDate.size() && m_XfIsDate[m_nStyle]) {
            // A number outside the date range, such as -1, gives an empty date and falls through
            // to the plain number.
            std::string d = zFormatSpreadsheetDate(v, m_bDate1904);
            if (!d.empty())
                return d;
        }
        return zFormatSpreadsheetNumber(v);
    }

    const std::vector<std::string>& m_Strings;
    const std::vector<bool>& m_XfIsDate;
    bool m_bDate1904;
    uint32_t m_nRow = (uint32_t)-1;
    uint32_t m_nCol = (uint32_t)-1;
    std::string m_sType;
    int m_nStyle = -1;
    std::string m_sValue;
    std::string m_sInline;
    bool m_bInCell = false;
    bool m_bInV = false;
    bool m_bInIS = false;
    bool m_bInT = false;
    int m_nPhonetic = 0;
};

/// Appends the used range of a sheet's cells as CSV records.
bool WriteRange(std::vector<Cell>& cells, std::string& csv, std::wstring& error, const std::string& sheet)
{
    // An empty sheet adds nothing, not even a blank record. Sheets follow each other in the CSV
    // without a separator.
    if (cells.empty())
        return true;
    // Sorting lets the loop below walk the cells once. It must be stable so that, of two cells at
    // the same place, the one read first stays first and wins.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    uint32_t minRow = cells.front().row, maxRow = cells.back().row, minCol = UINT32_MAX, maxCol = 0;
    for (const Cell& c : cells) {
        minCol = std::min(minCol, c.col);
        maxCol = std::max(maxCol, c.col);
    }
    // Computed in 64 bits, and the limit applies to the range, not the cells: two cells in
    // opposite corners of a sheet would span 16384 * 1048576 fields.
    const uint64_t width = (uint64_t)maxCol - minCol + 1;
    if (width * ((uint64_t)maxRow - minRow + 1) > zcControlExcel::kMaxCells) {
        error = zFromUTF8(sheet) + L": the used range holds more cells than the limit";
        return false;
    }
    size_t i = 0;
    // Writes each row of the range, blank ones included, with width - 1 separators. Cells B2 = "x"
    // and D3 = "y" span B to D, so the output is "x,," and then ",,y".
    for (uint32_t r = minRow; r <= maxRow; ++r) {
        uint32_t next = minCol;
        while (i < cells.size() && cells[i].row == r) {
            const Cell& c = cells[i++];
            if (c.col < next)
                continue;  // a second cell at the same place: the first stays
            // Adds the separators for skipped columns. The first column of the range has none
            // before it, and the separator directly before the cell comes from the next statement.
            for (; next < c.col; ++next)
                csv += next > minCol ? "," : "";
            if (c.col > minCol)
                csv += ",";
            csv += zToUTF8(zEscapeCSVString(zFromUTF8(c.text), L','));
            next = c.col + 1;
        }
        // Fills the row up to the last column, so the records of one sheet have the same number of
        // fields.
        for (; next <= maxCol; ++next)
            csv += next > minCol ? "," : "";
        csv += "\n";
    }
    return true;
}

// Turns a relationship target into a zip entry name. Targets are relative to xl/:
// "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "../a/b.xml" becomes "a/b.xml". A
// leading slash means the container's root and is just removed.
std::string PartPath(const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    std::string path = "xl/" + target;
    // Resolve "../" and "./" steps.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string p = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (p == "..") {
            // A step above the root is ignored, so the result stays a name inside the container.
            if (!parts.empty())
                parts.pop_back();
        } else if (!p.empty() && p != ".")
            parts.push_back(p);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// Reads the workbook and its relationships first, then strings and styles, and the sheets last
// because their cells refer to both tables. On failure csv may already hold earlier sheets; the
// caller clears it.
bool ConvertXLSX(Zip& zip, std::string& csv, std::wstring& error)
{
    std::string bytes;
    bool missing = false;
    if (!zip.Read("xl/workbook.xml", bytes, missing, error)) {
        if (missing)
            error = L"the container holds no workbook (xl/workbook.xml)";
        return false;
    }
    WorkbookHandler wb;
    if (!ParseXML(bytes, wb, "xl/workbook.xml", error))
        return false;
    RelsHandler rels;
    if (!zip.Read("xl/_rels/workbook.xml.rels", bytes, missing, error)) {
        if (missing)
            error = L"the workbook's relationships (xl/_rels/workbook.xml.rels) are missing";
        return false;
    }
    if (!ParseXML(bytes, rels, "xl/_rels/workbook.xml.rels", error))
        return false;
    SharedStringsHandler strings;
    std::string stringsPart = "xl/sharedStrings.xml";
    StylesHandler styles;
    // Shared strings and styles are optional: a missing part leaves the table empty, while one
    // that exists but cannot be read ends the conversion.
    if (zip.Read(stringsPart, bytes, missing, error)) {
        if (!ParseXML(bytes, strings, stringsPart, error))
            return false;
    } else if (!missing)
        return false;
    if (zip.Read("xl/styles.xml", bytes, missing, error)) {
        if (!ParseXML(bytes, styles, "xl/styles.xml", error))
            return false;
    } else if (!missing)
        return false;
    for (const SheetRef& sheet : wb.sheets) {
        auto it = rels.targets.find(sheet.rid);
        if (it == rels.targets.end()) {
            error = zFromUTF8(sheet.name) + L": the sheet's part is not named in the workbook's relationships";
            return false;
        }
        const std::string part = PartPath(it->second);
        if (!zip.Read(part, bytes, missing, error)) {
            if (missing)
                error = zFromUTF8(sheet.name) + L": the sheet's part " + zFromUTF8(part) + L" is missing";
            return false;
        }
        SheetHandler sh(strings.strings, styles.xfIsDate, wb.date1904);
        if (!ParseXML(bytes, sh, part, error))
            return false;
        // clear alone would keep the memory, so the XML is released before the CSV grows.
        bytes.clear();
        bytes.shrink_to_fit();
        if (!WriteRange(sh.cells, csv, error, sheet.name))
            return false;
    }
    return true;
}

// Does the FreeXL work and is called in the child process of ConvertXLS, so a crash here does not
// reach the program.
bool ConvertXLSHere(const std::wstring& path, std::string& csv, std::wstring& error)
{
    const void* handle = nullptr;
    if (freexl_open(zToUTF8(path).c_str(), &handle) != FREEXL_OK || !handle) {
        // A handle may have been set although the open failed, and it still needs closing.
        if (handle)
            freexl_close(handle);
        error = L"not a readable .xls workbook";
        return false;
    }
    // From here on each return closes the workbook through this holder.
    std::unique_ptr<const void, int (*)(const void*)> hold(handle, freexl_close);
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        error = L"the workbook's sheets cannot be read";
        return false;
    }
    for (unsigned short s = 0; s < sheets; ++s) {
        const char* name = nullptr;
        freexl_get_worksheet_name(handle, s, &name);
        const std::string sheetName = name ? name : "sheet " + std::to_string(s + 1);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(handle, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
            error = zFromUTF8(sheetName) + L": the sheet cannot be read";
            return false;
        }
        // Checked before the loops, as they visit each position in the sheet's stated dimensions,
        // filled or not.
        if ((uint64_t)rows * cols > zcControlExcel::kMaxCells) {
            error = zFromUTF8(sheetName) + L": the sheet holds more cells than the limit";
            return false;
        }
        std::vector<Cell> cells;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                    error = zFromUTF8(sheetName) + L": a cell cannot be read";
                    return false;
                }
                std::string text;
                switch (v.type) {
                case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = zFormatSpreadsheetNumber(v.value.double_value); break;
                // Dates and times arrive from FreeXL as text too, so they are copied without going
                // through zFormatSpreadsheetDate.
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: text = v.value.text_value ? v.value.text_value : ""; break;
                default: break;
                }
                // Cells without text are dropped and do not widen the used range, unlike valueless
                // cells of an .xlsx sheet.
                if (!text.empty())
                    cells.push_back({r, c, std::move(text)});
            }
        if (!WriteRange(cells, csv, error, sheetName))
            return false;
    }
    return true;
}

/// FreeXL reads damaged .xls files out of bounds (found by fuzzing FreeXL 1.0.6), so it runs in a
/// child process: a fault there ends the child, and the workbook is refused.
bool ConvertXLS(const std::wstring& path, std::string& csv, std::wstring& error)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = L"the .xls reader could not start";
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        error = L"the .xls reader could not start";
        return false;
    }
    // The child builds the whole result, sends it through the pipe and leaves by _exit, so exit
    // handlers and stdio buffers copied from the parent do not run or flush a second time.
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        std::wstring why;
        const bool ok = ConvertXLSHere(path, out, why);
        // The first character tells the parent what follows: "1" and the CSV, or "0" and the
        // reason for the failure.
        std::string message = ok ? "1" + out : "0" + zToUTF8(why);
        const char* p = message.data();
        size_t left = message.size();
        while (left) {
            // A pipe may take just a part of the data, so the rest is sent in further rounds.
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= (size_t)n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's own write end has to be closed before this loop, since read reports the end of
    // data once no write end remains open.
    std::string message;
    char buf[65536];
    bool tooLarge = false;
    while (true) {
        const ssize_t n = ::read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Bounds the memory the child can make the parent use; the check comes before the append.
        if (message.size() + (size_t)n > zcControlExcel::kMaxPartBytes * 4) {
            tooLarge = true;
            break;
        }
        message.append(buf, (size_t)n);
    }
    ::close(fds[0]);
    // The child may still be working on the file, and the wait below would last until it finished.
    if (tooLarge)
        ::kill(pid, SIGKILL);
    // The child is reaped after the pipe has been read. Waiting first would hang on a result
    // larger than the pipe holds, with the child blocked in write.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (tooLarge) {
        error = L"the workbook's text is larger than the limit";
        return false;
    }
    // A fault ends the child by a signal, which WIFEXITED reports as false. An empty message means
    // it did not even send its status character.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) {
        error = L"the .xls reader failed on this file (damaged workbook)";
        return false;
    }
    if (message[0] != '1') {
        error = zFromUTF8(message.substr(1));
        return false;
    }
    csv = message.substr(1);
    return true;
}

}  // namespace

// Works without a file. The zip object reads from bytes directly, which is fine because the
// caller's string outlives it, and csv is emptied if a later sheet fails after earlier ones were
// written.
bool zcControlExcel::ConvertXLSXBytesToCSV(const std::string& bytes, std::string& csv, std::wstring& error)
{
    csv.clear();
    error.clear();
    Zip zip;
    bool ok = zip.OpenBytes(bytes, error) && ConvertXLSX(zip, csv, error);
    if (!ok)
        csv.clear();
    return ok;
}

bool zcControlExcel::ConvertToCSV(const std::wstring& workbook, std::string& csv, std::wstring& error)
{
    csv.clear();
    error.clear();
    const int64_t size = zGetFileSize(workbook);
    if (size < 0) {
        error = L"the file cannot be read";
        return false;
    }
    // Checked before the file is loaded, so an oversized one is refused without using memory for
    // it.
    if ((uint64_t)size > kMaxPartBytes) {
        error = L"the file is larger than the limit of " + std::to_wstring(kMaxPartBytes >> 20) + L" MB";
        return false;
    }
    std::string bytes;
    if (!zReadFileBytes(workbook, bytes)) {
        error = L"the file cannot be read";
        return false;
    }
    bool ok;
    // The content decides, not the file name, so an .xlsx workbook saved under another extension
    // still converts. The .xls branch passes the path on because FreeXL opens the file itself.
    if (bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04", 4) == 0)
        ok = ConvertXLSXBytesToCSV(bytes, csv, error);
    else if (bytes.size() >= 8 && bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0)
        ok = ConvertXLS(workbook, csv, error);
    else {
        error = L"not a workbook (neither an .xlsx zip container nor an .xls file)";
        ok = false;
    }
    if (!ok)
        csv.clear();
    return ok;
}

// ---- The running spreadsheet ---------------------------------------------------------------------

zcControlExcel::zcControlExcel(std::wstring pipe, zcOfficeBridge* bridge) : m_sPipe(std::move(pipe)), m_pBridge(bridge)
{
}

bool zcControlExcel::Init(int limitMs)
{
    // Cleared first, so a failed repeat of Init also blocks the cell calls that an earlier success
    // had allowed.
    m_bReady = false;
    // The user's setting first: a name that is not a pipe's is the reason, whatever else fails.
    if (!zIsValidOfficePipeName(m_sPipe)) {
        m_eLast = zOFFICE_BADPIPE;
        return false;
    }
    std::wstring error;
    if (!Bridge().Init(error)) {
        moLog(L"zcControlExcel::Init: %ls", error.c_str());
        m_eLast = zOFFICE_NOBRIDGE;
        return false;
    }
    // A trial read shows whether the spreadsheet answers within limitMs; its text is not used.
    const zsOfficeAnswer answer = Bridge().ReadCell(m_sPipe, limitMs);
    m_eLast = answer.eOutcome;
    // A selection that is not one cell still proves the connection works, so it counts as ready.
    // m_eLast keeps that outcome for the caller.
    m_bReady = answer.Done() || answer.eOutcome == zOFFICE_NOTONECELL;
    return m_bReady;
}

bool zcControlExcel::GetActiveCellValue(std::wstring& value)
{
    // Without a successful Init nothing is sent, and m_eLast keeps its earlier outcome.
    if (!m_bReady)
        return false;
    const zsOfficeAnswer answer = Bridge().ReadCell(m_sPipe);
    m_eLast = answer.eOutcome;
    if (!answer.Done())
        return false;
    // Assigned on success alone, so after a failure the caller's value is unchanged and m_eLast
    // holds the outcome.
    value = answer.sText;
    return true;
}

bool zcControlExcel::InsertText(const std::wstring& text)
{
    if (!m_bReady)
        return false;
    // Readiness dates from Init, so the spreadsheet may have gone since; the outcome of this call
    // is what counts.
    const zsOfficeAnswer answer = Bridge().InsertCell(m_sPipe, text);
    m_eLast = answer.eOutcome;
    return answer.Done();
}
