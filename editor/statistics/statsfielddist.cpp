/*
 * Draws, for each section, where in the entry order its elements, attributes and user stamps
 * occur. zsSectionStrips gathers the counts in one pass over the entries, with one slot per pixel
 * column; the section function then turns each row of counts into a coloured picture strip beside
 * its name. Width, column and counts belong together: zStatsPlotWidth fixes the size of every row
 * of counts, and zStatsPlotColumn keeps the index inside it. Alphabet rulers made from the same
 * pass are repeated between the strips. A cancelled section makes the whole page empty.
 */
#include "editor/statistics/statsfielddist.h"

#include <algorithm>
#include <cstdio>

#include "Shared/htmlview/pagepicture.h"
#include "editor/statistics/statsbar.h"
#include "editor/statistics/statscensus.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{

// Starts with a space because it is pasted directly after "<td".
const char* const kRowCell =
    " valign=top style=\"border-top:1px solid gray;font-size:1.1em;height:20px;padding:0;margin:0\"";
const char* const kRowFont = "";
// Each colour has one channel full and the others zero; zStatsStripColours lightens it by raising
// the other two.
const uint32_t kElementColour = 0xFF0000, kAttributeColour = 0x00FF00, kUserColour = 0x0000FF;
constexpr int kMaxWidth = 1400;
// The markup in zStatsPlotDistribution spells this height out as 16, so both have to change
// together.
constexpr int kStripHeight = 16;

std::string Esc(const wchar_t* text) { return text ? zToUTF8(zEscapeHTMLChars(text)) : std::string(); }
std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }

// Both arguments are inserted as markup, so names must be escaped by the caller.
void Row(std::string& page, const std::string& first, const std::string& second)
{
    page += std::string("<tr><td") + kRowCell + "><font" + kRowFont + ">" + first;
    page += std::string("</font></td><td") + kRowCell + "><font" + kRowFont + ">" + second + "</font></td></tr>";
}

void RulerRow(std::string& page, const zStatsLetterCounts& letters, int width)
{
    std::string ruler;
    zStatsPlotAlphabet(ruler, letters, width);
    Row(page, ruler, "&nbsp;");
}

bool IsUserStamp(const zcElement* e, const zcAttribute* a)
{
    return e->GetID() == ELEMID_ENTRY &&
           (a->GetDefaultType() == ATTRDEF_USERCHANGED || a->GetDefaultType() == ATTRDEF_USERCREATED);
}

// The column counts of every strip of one section, filled in one pass over its entries.
struct zsSectionStrips
{
    zcDTD* pDTD = nullptr;
    zStatsElementTable table;                              ///< element ID -> position in the DTD
    std::vector<std::vector<long long>> elements;          ///< per DTD element
    std::vector<std::vector<std::vector<long long>>> attributes;  ///< per DTD element, per attribute
    // An empty inner list marks an attribute that is not a user stamp; CountStamps relies on this
    // to skip it.
    std::vector<std::vector<std::vector<long long>>> users;       ///< per entry attribute, per user
    // Same order as in the user manager, so a position here also serves as the index for GetUser
    // when the rows are labelled.
    std::vector<uint32_t> userIDs;

    // Sizes every row of counts in advance, so counting needs no growth checks; a column passed in
    // later must be below `width`.
    zsSectionStrips(zcDocument* doc, int width) : pDTD(doc->GetDTD())
    {
        const unsigned n = pDTD->GetNumElements();
        elements.assign(n, std::vector<long long>((size_t)width));
        attributes.resize(n);
        for (unsigned k = 0; k < n; ++k) {
            zcElement* e = pDTD->GetElement(k);
            table.emplace_back(e->GetID(), (int)k);
            attributes[k].assign(e->GetNumAttributes(), std::vector<long long>((size_t)width));
        }
        // Sorting moves only the lookup pairs. Each pair carries its DTD position, so `elements`
        // and `attributes` stay in DTD order.
        std::sort(table.begin(), table.end());
        if (zcUserManager* um = doc->GetUserManager())
            for (unsigned u = 0; u < um->GetNumUsers(); ++u)
                userIDs.push_back(um->GetUser(u)->GetID());
        // Without an entry element `users` stays empty, which is why later code compares attribute
        // indexes with its size.
        if (zcElement* entry = pDTD->GetElementByID(ELEMID_ENTRY)) {
            users.resize(entry->GetNumAttributes());
            for (unsigned a = 0; a < entry->GetNumAttributes(); ++a)
                if (IsUserStamp(entry, entry->GetAttribute(a)))
                    users[a].assign(userIDs.size(), std::vector<long long>((size_t)width));
        }
    }

    // Visits the node and all its descendants, and every occurrence adds one to the same column:
    // an element used three times in an entry adds 3. A node without an element is not counted,
    // but its children are still visited.
    void CountNode(zcNode* node, unsigned x)
    {
        if (zcElement* e = node->GetElement()) {
            const int k = zStatsElementIndex(table, e->GetID());
            // The element must be the DTD's own object and not just share its ID, because the
            // attribute rows were sized from that object.
            if (k >= 0 && pDTD->GetElement((unsigned)k) == e) {
                ++elements[(size_t)k][x];
                std::vector<std::vector<long long>>& attrs = attributes[(size_t)k];
                for (unsigned a = 0; a < attrs.size(); ++a)
                    if (zAttributeHasValue(node, e->GetAttribute(a), false))
                        ++attrs[a][x];
            }
        }
        for (zcNode* child : node->GetChildren())
            CountNode(child, x);
    }

    // Looks at the entry node alone, not at its children, and does nothing unless its element is
    // the entry type.
    void CountStamps(zcEntry* entry, unsigned x)
    {
        zcElement* e = entry->GetElement();
        if (!e || e->GetID() != ELEMID_ENTRY)
            return;
        for (unsigned a = 0; a < users.size() && a < e->GetNumAttributes(); ++a) {
            if (users[a].empty() || !zAttributeHasValue(entry, e->GetAttribute(a), false))
                continue;
            const uint32_t id = (uint32_t)entry->GetAttributeI(e->GetAttribute(a));
            // Compares by user ID, not by position; a stamp whose ID matches no user adds nothing.
            for (size_t u = 0; u < userIDs.size(); ++u)
                if (userIDs[u] == id)
                    ++users[a][u][x];
        }
    }
};

}  // namespace

// Gives 499 for 500 entries, 1400 for 1401 and 2 for a single entry. The lower bound matters
// because zStatsPlotDistribution draws nothing narrower than 2.
int zStatsPlotWidth(long long entries)
{
    if (entries <= 0 || entries > kMaxWidth)
        return kMaxWidth;
    return (int)std::max(2LL, entries - 1);
}

// Maps the first entry to column 0 and the last to width - 1. With 2001 entries and width 1400,
// index 1000 gives 1000 / 2000 * 1399 = 699.5, cut to 699. A single entry has no span and goes to
// column 0, which avoids a division by zero.
unsigned zStatsPlotColumn(long long index, long long entries, int width)
{
    const double span = (double)(entries - 1);
    const double position = span > (double)1e-6f ? (double)index / span : 0.0;
    return (unsigned)(position * (double)(width - 1));
}

// Takes the first letter from A to Z after upper-casing, so "3-day" gives D. A lemma without one
// keeps the letter of the entry before it and so counts where it stands. The result stays within A
// to Z as long as `previous` does.
wchar_t zStatsInitialLetter(const wchar_t* lemma, wchar_t previous)
{
    if (!lemma || !*lemma)
        return previous;
    for (wchar_t c : zStrToUpper(lemma))
        if (c >= L'A' && c <= L'Z')
            return c;
    return previous;
}

void zStatsPlotAlphabet(std::string& page, const zStatsLetterCounts& counts, int width)
{
    long long sum = 0;
    for (long long n : counts)
        sum += n;
    // With no counted entries there is nothing to share out, and the division below would be by
    // zero.
    if (sum == 0)
        return;
    // Each letter starts at the share of entries before it. With 3 entries under A, 1 under B and
    // width 100, A starts at 0, B at 75 and the rest at 100.
    std::array<unsigned, 26> start{};
    long long before = 0;
    for (size_t i = 0; i < 26; ++i) {
        start[i] = (unsigned)((double)before / (double)sum * (double)width);
        before += counts[i];
    }
    char buf[512];
    std::array<unsigned, 26> widths{};
    for (size_t i = 0; i < 26; ++i) {
        // Taking the distance to the next start, and to `width` for Z, makes the widths add up to
        // exactly `width`, so rounding cannot shift the ruler against the strips.
        widths[i] = (i + 1 < 26 ? start[i + 1] : (unsigned)width) - start[i];
        if (g_bShowDebugInfo) {
            std::snprintf(buf, sizeof buf, "[%c,%lld,%u,%u]<br>", char('A' + i), counts[i], start[i], widths[i]);
            page += buf;
        }
    }
    for (size_t i = 0; i < 26; ++i) {
        if (widths[i] == 0)
            continue;
        const unsigned w = widths[i];
        std::snprintf(buf, sizeof buf,
                      "<span style=\"max-width:%upx;overflow:hidden;padding:0;margin:0;display:inline-block;"
                      "min-width:%upx;width:%upx;font-size:0.6em;border:0;%s\">%c</span>",
                      w, w, w, i % 2 == 0 ? "background-color:#C0C0C0;" : "", char('A' + i));
        page += buf;
    }
}

std::vector<uint32_t> zStatsStripColours(const std::vector<long long>& columns, uint32_t base)
{
    // Starts at 1 so that a strip without counts does not divide by zero.
    long long max = 1;
    for (long long c : columns)
        max = std::max(max, c);
    std::vector<uint32_t> colours(columns.size(), 0xFFFFFF);
    for (size_t x = 0; x < columns.size(); ++x) {
        if (columns[x] <= 0)
            continue;
        // Scales to 50..255, so even the smallest count stands out from white. With a maximum of
        // 4, a count of 1 gives 101 and a shade of 154; on the red base that is 0xFF9A9A. The
        // maximum itself gives shade 0, the pure base colour.
        const unsigned e = (unsigned)((float)columns[x] / (float)max * 205.0f + 50.0f);
        const uint32_t shade = 255u - std::min(e, 255u);
        // The multiplication copies the shade into all three channels, and the OR leaves the full
        // channel of the base as it is.
        colours[x] = base | shade * 0x010101u;
    }
    return colours;
}

void zStatsPlotDistribution(std::string& page, const std::vector<long long>& columns, uint32_t base)
{
    const int width = (int)columns.size();
    if (width < 2)
        return;
    const std::vector<uint32_t> colours = zStatsStripColours(columns, base);
    std::vector<uint32_t> pixels;
    pixels.reserve(colours.size() * kStripHeight);
    // The picture is one row of colours repeated for its full height, stored row after row.
    for (int y = 0; y < kStripHeight; ++y)
        pixels.insert(pixels.end(), colours.begin(), colours.end());
    const std::string address = zPNGDataAddress(width, kStripHeight, pixels);
    const std::string w = std::to_string(width);
    // The cell has a fixed size, so the row keeps its place in the page even when no picture could
    // be made.
    page += "<table width=" + w + " cellpadding=0 cellspacing=0 style=\"margin:0;padding:0;width:" + w +
            "px;height:16px\"><tr><td style=\"width:" + w + "px;height:16px;padding:0;margin:0\">";
    if (address.empty())
        moLogError("zStatsPlotDistribution: the strip picture could not be made");
    else
        page += "<img width=" + w + " height=16 alt=\"\" style=\"display:block;margin:0;padding:0;border:0\" src=\"" +
                address + "\">";
    page += "</td></tr></table>";
}

// False means cancelled, and the table is then left open in `page`, so the caller has to discard
// it. Missing input is not a cancel: it closes an empty table and returns true.
bool zStatsFieldDistributionSection(std::string& page, zcDocument* doc, zcLanguage* section, zcProgress* progress)
{
    zcLog::Log(L"CStatisticsView::DoStatsFieldDistribution_Section");
    page += "<table border=0 cellspacing=0 cellpadding=0 style=\"margin:0;padding:0;border:1px solid blue\">";
    if (!doc || !section || !doc->GetDTD()) {
        page += "</table>";
        return true;
    }
    const long long n = section->GetNumEntries();
    const int width = zStatsPlotWidth(n);
    zStatsLetterCounts letters{};
    zsSectionStrips strips(doc, width);
    {
        // The block limits the lock to the counting; the pictures and rows are made after it is
        // released.
        zcDocumentReadLock lock(doc);
        // Entries at the start of a section that have no letter of their own count under A.
        wchar_t letter = L'A';
        for (long long i = 0; i < n; ++i) {
            zcEntry* entry = section->GetEntry((int)i);
            if (!entry)
                continue;
            letter = zStatsInitialLetter(entry->GetLemmaSign(), letter);
            ++letters[(size_t)(letter - L'A')];
            // The column follows the entry's index, and both counters get the same one, so
            // element, attribute and user strips line up vertically.
            const unsigned x = zStatsPlotColumn(i, n, width);
            strips.CountNode(entry, x);
            strips.CountStamps(entry, x);
            // Reports the entry just finished: the 50th of 200 shows 25 percent and "50/200".
            if (progress && progress->ShouldUpdate() &&
                !progress->Update((int)((double)(i + 1) * 100.0 / (double)n),
                                  std::to_wstring(i + 1) + L"/" + std::to_wstring(n)))
                return false;
        }
    }
    RulerRow(page, letters, width);
    zcDTD* dtd = doc->GetDTD();
    zcUserManager* um = doc->GetUserManager();
    // Reads the counts by DTD and attribute position, so the DTD must still be the one the strips
    // were sized from. An empty section stops at the first ruler row.
    for (unsigned k = 0; n > 0 && k < dtd->GetNumElements(); ++k) {
        zcElement* e = dtd->GetElement(k);
        if (zIsSpecialElement(e->GetID()))
            continue;
        // Tests the DTD position, not the number of rows shown, so skipped special types can make
        // the distance between rulers uneven.
        if (k % 2 == 0)
            RulerRow(page, letters, width);
        std::string strip;
        zStatsPlotDistribution(strip, strips.elements[k], kElementColour);
        Row(page, strip, Esc(e->GetName()));
        for (unsigned a = 0; a < e->GetNumAttributes(); ++a) {
            zcAttribute* attr = e->GetAttribute(a);
            strip.clear();
            zStatsPlotDistribution(strip, strips.attributes[k][a], kAttributeColour);
            Row(page, strip, "&nbsp;&nbsp;&nbsp;" + Esc(attr->GetName()));
            if (a % 2 == 1)
                RulerRow(page, letters, width);
            // User rows follow just the entry's stamp attributes; the size test covers a DTD for
            // which no user rows were set up.
            if (!IsUserStamp(e, attr) || a >= strips.users.size())
                continue;
            for (size_t u = 0; u < strips.users[a].size(); ++u) {
                strip.clear();
                zStatsPlotDistribution(strip, strips.users[a][u], kUserColour);
                const zcUser* user = um ? um->GetUser((unsigned)u) : nullptr;
                Row(page, strip, "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + Esc(user ? user->GetName() : L""));
            }
        }
        Row(page, "&nbsp;", "&nbsp;");
    }
    page += "</table>";
    return true;
}

std::string zStatsFieldDistributionPage(zcDocument* doc, zcProgress* progress)
{
    zcLog::Log(L"CStatisticsView::DoStatsFieldDistribution");
    std::string page;
    zStatsAppendPlainHeader(page);
    // A null document skips the loop and gives a page without tables, while a cancel in any
    // section drops the sections already made.
    for (int s = 0; doc && s < doc->GetNumSections(); ++s)
        if (!zStatsFieldDistributionSection(page, doc, doc->GetSection((unsigned)s), progress))
            return {};
    page += "</body></html>";
    return page;
}

// `error` is set only on failure and otherwise keeps what the caller had in it.
bool zStatsSaveFieldDistribution(const std::wstring& path, const std::string& page, std::wstring& error)
{
    moLog(L"Saving file:%ls", path.c_str());
    if (zWriteFileAtomic(path, page)) {
        moLog(L"Saving file:%ls:DONE", path.c_str());
        return true;
    }
    error = L"The field distribution could not be saved as \"" + path + L"\".";
    moLogError(L"Saving file:%ls: failed", path.c_str());
    return false;
}
