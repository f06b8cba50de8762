/*
 * Handles the links of a section page in two steps: parsing splits off the page token and the
 * scheme and finds the command in an ordered word table, then a separate check turns the parsed
 * link into a verdict. Parsing decides nothing about permission, so the verdict has to be obtained
 * before a link is acted on. The argument readers take numbers from the text behind the command
 * word. Further helpers validate web addresses, confine media paths to a folder and build a child
 * count filter.
 */
#include "editor/section/sectionlinks.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "Shared/messages/applink.h"
#include "quendle/base/assert.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
const std::wstring kScheme = L"zedra://";
// Written by zLinkTokenSuffix and searched for by zParseSectionLink, so a change here affects both
// sides at once.
const std::wstring kTokenMark = L"?zt=";

bool StartsWith(const std::wstring& text, const std::wstring& part)
{
    // A text shorter than the part compares unequal, so no length check is needed first.
    return text.compare(0, part.size(), part) == 0;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix)
{
    // std::equal below walks the whole suffix and takes the text's length on trust, so a shorter
    // text has to be turned away here.
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

const wchar_t* const kMediaExtensions[] = {L".wav", L".mp3", L".wma", L".ogg", L".mov", L".avi",
                                           L".mp4", L".flv", L".wmv", L".mpg", L".mpeg"};

// Accepts 1 to 64 ASCII letters and digits. The c < 128 test comes first because std::iswalnum may
// accept other letters, depending on the locale.
bool IsTokenText(const std::wstring& text)
{
    return !text.empty() && text.size() <= 64 &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 128 && std::iswalnum(c); });
}
} // namespace

// The first matching row wins, so a new word must stand before any row that would swallow it.
// SEARCH_AS_FILTER_HIDE precedes SEARCH_AS_FILTER, and ATTR and LUA_CMD precede the rows A and L,
// which take any link starting with that letter. Words ending in a separator are less greedy:
// "FILTER_CHILD:" does not match "FILTER_CHILD_NUM:". Matching is case-sensitive.
const std::vector<zsSectionLinkWord>& zSectionLinkTable()
{
    // The order decides: a word that begins with another word stands before it. The words are
    // written as raw literals: they are link words, not catalogue keys.
    static const std::vector<zsSectionLinkWord> table = {
        {LR"(FILTERED_SHOW_)", SLINK_STATS_PAGE, LINKMATCH_START, false},
        {LR"(FILTERED)", SLINK_FILTERED, LINKMATCH_WHOLE, false},
        {LR"(FILTER_UNAPPLY)", SLINK_FILTER_UNAPPLY, LINKMATCH_WHOLE, false},
        {LR"(LUA_CMD)", SLINK_LUA_CMD, LINKMATCH_START, true},
        {LR"(UI_CMD)", SLINK_UI_CMD, LINKMATCH_START, true},
        {LR"(DOC_CMD)", SLINK_DOC_CMD, LINKMATCH_START, true},
        {LR"(ELEMENT_COLLAPSED)", SLINK_ELEMENT_COLLAPSED, LINKMATCH_START, false},
        {LR"(ELEMENT)", SLINK_ELEMENT, LINKMATCH_START, false},
        {LR"(ATTR)", SLINK_ATTR, LINKMATCH_START, false},
        {LR"(SELECTTEXT)", SLINK_SELECTTEXT, LINKMATCH_START, false},
        {LR"(PCATTR)", SLINK_PCATTR, LINKMATCH_START, false},
        {LR"(SEARCH_SHOW_FIELDS)", SLINK_SEARCH_SHOW_FIELDS, LINKMATCH_START, false},
        {LR"(SEARCH_AS_FILTER_HIDE)", SLINK_SEARCH_AS_FILTER_HIDE, LINKMATCH_START, false},
        {LR"(SEARCH_TAG_ENTRY)", SLINK_SEARCH_TAG_ENTRY, LINKMATCH_START, false},
        {LR"(SEARCH_RESULTS_PAGE)", SLINK_SEARCH_RESULTS_PAGE, LINKMATCH_START, false},
        {LR"(SEARCH_TAG_ALL)", SLINK_SEARCH_TAG_ALL, LINKMATCH_START, false},
        {LR"(SEARCH_UNTAG_ALL)", SLINK_SEARCH_UNTAG_ALL, LINKMATCH_START, false},
        {LR"(SEARCH_AS_FILTER)", SLINK_SEARCH_AS_FILTER, LINKMATCH_START, false},
        {LR"(FILTER_CHILD:)", SLINK_FILTER_CHILD, LINKMATCH_START, false},
        {LR"(FILTER_PARSEERRORTYPE:)", SLINK_FILTER_PARSEERRORTYPE, LINKMATCH_START, false},
        {LR"(FILTER_CHILD_NUM:)", SLINK_FILTER_CHILD_NUM, LINKMATCH_START, false},
        {LR"(FILTER_ELEMENT)", SLINK_FILTER_ELEMENT, LINKMATCH_START, false},
        {LR"(FILTER_NUM_LIST_ITEMS_COUNT:)", SLINK_FILTER_NUM_LIST_ITEMS_COUNT, LINKMATCH_START, false},
        {LR"(FILTER_LIST_ITEM:)", SLINK_FILTER_LIST_ITEM, LINKMATCH_START, false},
        {LR"(FILTER_NUMREFSCOUNT)", SLINK_FILTER_NUMREFSCOUNT, LINKMATCH_START, false},
        {LR"(FILTER_REFTYPE)", SLINK_FILTER_REFTYPE, LINKMATCH_START, false},
        {LR"(FILTER_LIST:)", SLINK_FILTER_LIST, LINKMATCH_START, false},
        {LR"(FILTER_SIBLING_PATTERN_ADJACENT)", SLINK_FILTER_SIBLING_PATTERN_ADJACENT, LINKMATCH_START, false},
        {LR"(FILTER_SIBLING_PATTERN)", SLINK_FILTER_SIBLING_PATTERN, LINKMATCH_START, false},
        {LR"(FILTER_CHILD_PATTERN_MULTI)", SLINK_FILTER_CHILD_PATTERN_MULTI, LINKMATCH_START, false},
        {LR"(FILTER_CHILD_PATTERN)", SLINK_FILTER_CHILD_PATTERN, LINKMATCH_START, false},
        {LR"(FILTER_ATTRIBUTE_PATTERN)", SLINK_FILTER_ATTRIBUTE_PATTERN, LINKMATCH_START, false},
        {LR"(FILTER_ATTRIBUTE)", SLINK_FILTER_ATTRIBUTE, LINKMATCH_START, false},
        {LR"(FIX_REDUNDANTWHITESPACE:)", SLINK_FIX_REDUNDANTWHITESPACE, LINKMATCH_START, false},
        {LR"(FILTER/)", SLINK_FILTER_CLASS, LINKMATCH_START, false},
        {LR"(FIX_MISSINGCHILDRELATIONINDTD)", SLINK_FIX_MISSINGCHILDRELATIONINDTD, LINKMATCH_START, false},
        {LR"(FIX_ELEMENTORDERINDTD)", SLINK_FIX_ELEMENTORDERINDTD, LINKMATCH_START, false},
        {LR"(L)", SLINK_L, LINKMATCH_FIRST, false},
        {LR"(A)", SLINK_A, LINKMATCH_FIRST, false},
        {LR"(STATS_FILTER_SUBTREE_EXCEPT/)", SLINK_STATS_FILTER_SUBTREE_EXCEPT, LINKMATCH_START, false},
        {LR"(STATS_FILTER_SUBTREE/)", SLINK_STATS_FILTER_SUBTREE, LINKMATCH_START, false},
        {LR"(STATS_SAVE)", SLINK_STATS_SAVE, LINKMATCH_START, false},
        {LR"(STATS_EXTENDED)", SLINK_STATS_EXTENDED, LINKMATCH_START, false},
        // The statistics pages of the command bar and the element table other than the element
        // and full pages, and those of the tree's node menu (details, sibling patterns, child values).
        {LR"(STATS_)", SLINK_STATS_PAGE, LINKMATCH_START, false},
        {LR"(STATS)", SLINK_STATS, LINKMATCH_START, false},
        {LR"(SHOW_)", SLINK_STATS_PAGE, LINKMATCH_START, false},
        {LR"(COMMANDS_HEX/)", SLINK_COMMANDS_HEX, LINKMATCH_START, true},
        {LR"(COMMAND/layout/)", SLINK_COMMAND_LAYOUT, LINKMATCH_START, true},
        {LR"(COMMAND/preview_area/)", SLINK_COMMAND_PREVIEW_AREA, LINKMATCH_START, true},
    };
    return table;
}

// Returns the first row's word where several rows share a command: SLINK_STATS_PAGE has three rows
// and gives "FILTERED_SHOW_".
const wchar_t* zSectionLinkWord(zeSectionLink command)
{
    for (const zsSectionLinkWord& word : zSectionLinkTable())
        if (word.eCommand == command)
            return word.sWord;
    return L"";
}

std::wstring zLinkTokenSuffix(const std::string& token)
{
    return kTokenMark + zFromUTF8(token);
}

namespace
{
/// A relative reference with a fragment ("#sense2", "page.html#e12"): no scheme (no ":" before
/// the "#"), no absolute path, no blanks or controls, which browsers would strip from a scheme.
bool IsPageAnchor(const std::wstring& link)
{
    const size_t hash = link.find(L'#');
    if (hash == std::wstring::npos)
        return false;
    if (!link.empty() && (link[0] == L'/' || link[0] == L'\\'))
        return false;
    // Only the part before "#" is examined; a colon or a blank inside the fragment does not
    // matter. For "#sense2" the loop does not run at all and the link counts as an anchor.
    for (size_t i = 0; i < hash; ++i)
        if (link[i] == L':' || link[i] <= 32 || link[i] == 127)
            return false;
    return true;
}
} // namespace

zsSectionLink zParseSectionLink(const std::wstring& url)
{
    zsSectionLink link;
    link.sReceived = url;
    // The last mark is used, so an earlier "?zt=" inside the arguments stays part of them. If what
    // follows the last mark is not token text, nothing is cut off and the link carries no token.
    const size_t mark = url.rfind(kTokenMark);
    if (mark != std::wstring::npos && IsTokenText(url.substr(mark + kTokenMark.size()))) {
        link.sToken = url.substr(mark + kTokenMark.size());
        link.sReceived = url.substr(0, mark);
    }
    std::wstring copy = link.sReceived;
    if (StartsWith(copy, kScheme)) {
        link.bScheme = true;
        copy.erase(0, kScheme.size());
    }
    if (!copy.empty() && copy.back() == L'/')
        copy.pop_back();
    link.sCopy = copy;

    for (const zsSectionLinkWord& word : zSectionLinkTable()) {
        bool match = false;
        switch (word.eMatch) {
        case LINKMATCH_WHOLE: match = copy == word.sWord; break;
        case LINKMATCH_START: match = StartsWith(copy, word.sWord); break;
        case LINKMATCH_FIRST: match = !copy.empty() && copy[0] == word.sWord[0]; break;
        }
        if (match) {
            link.eCommand = word.eCommand;
            link.bPrivileged = word.bPrivileged;
            return link;
        }
    }
    // The scheme decides before a "#" does: "file://...#x" and "javascript:...#" are no anchors.
    std::wstring lower = copy.substr(0, 9);
    // Nine characters are enough for the "file:" test below, which ignores letter case; the
    // "openlink:" test reads the unchanged copy and is case-sensitive.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    // The first test that holds decides, so a text with a media ending is SLINK_MEDIA with or
    // without the scheme. SLINK_SWALLOW must come after the openlink test, since it takes
    // everything else that had the scheme.
    if (zIsMediaLinkText(copy))
        link.eCommand = SLINK_MEDIA;
    else if (!link.bScheme && StartsWith(lower, L"file:"))
        link.eCommand = SLINK_FILE;
    else if (link.bScheme && StartsWith(copy, L"openlink:"))
        link.eCommand = SLINK_OPENLINK;
    else if (link.bScheme)
        link.eCommand = SLINK_SWALLOW;
    else if (IsPageAnchor(copy))
        link.eCommand = SLINK_ANCHOR;
    else
        link.eCommand = SLINK_EXTERNAL;
    return link;
}

std::wstring zLinkAfterFirst(const std::wstring& text, wchar_t c)
{
    return zStrAfterFirst(text, std::wstring(1, c));
}

std::wstring zLinkBeforeFirst(const std::wstring& text, wchar_t c)
{
    return zStrBeforeFirst(text, std::wstring(1, c));
}

std::vector<std::wstring> zLinkTokens(const std::wstring& text)
{
    std::vector<std::wstring> out;
    zStrTok(text, out, L",");
    return out;
}

unsigned zLinkID(const std::wstring& text)
{
    return zStringToID(text);
}

int zLinkInt(const std::wstring& text)
{
    return zStringToInt(text);
}

// Reads "-12ab" as -12 and stops at the first character that is not a digit.
int zLinkDec(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Capping in every round keeps value * 10 far inside long long, however many digits
        // follow. The cap is one above INT_MAX so that a negated value can still reach INT_MIN;
        // the final clamp brings the positive case back to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// "12.34,5" gives entry 12, node 34 and third 5. The third number is looked up in the whole text
// and not in rest, so it is found even without a "."; "12,5" gives 12, 0 and 5.
zsEntryNodeArg zLinkEntryNodeArg(const std::wstring& args)
{
    zsEntryNodeArg out;
    out.nEntry = zLinkID(zLinkBeforeFirst(args, L'.'));
    const std::wstring rest = zLinkAfterFirst(args, L'.');
    out.nNode = zLinkID(zLinkBeforeFirst(rest, L','));
    out.nThird = zLinkID(zLinkAfterFirst(args, L','));
    return out;
}

// "7-3,9,12.34" is cut step by step: "7-3" gives parent 7 from its leading digits, the text
// between "-" and "," gives 3 to follow, and rest is "9,12.34", whose leading number 9 is the
// element to move.
zsElementOrderArg zLinkElementOrderArg(const std::wstring& args)
{
    zsElementOrderArg out;
    out.nParent = zLinkID(zLinkBeforeFirst(args, L','));
    out.nAfter = zLinkID(zLinkBeforeFirst(zLinkAfterFirst(args, L'-'), L','));
    const std::wstring rest = zLinkAfterFirst(args, L',');
    out.nMove = zLinkID(rest);
    // A second comma marks the optional position. Without it nEntry and nNode keep 0, which tells
    // the caller that the link named no place.
    if (rest.find(L',') != std::wstring::npos) {
        const zsEntryNodeArg at = zLinkEntryNodeArg(zLinkAfterFirst(rest, L','));
        out.nEntry = at.nEntry;
        out.nNode = at.nNode;
    }
    return out;
}

zeLinkVerdict zCheckSectionLink(const zsSectionLink& link, const std::vector<std::string>& pageTokens,
                                bool documentTrusted, bool programMade)
{
    // Kinds that lead out of the program or are left to the view get their verdict here and do not
    // reach the token check. The web address test uses sReceived, so the address is checked with
    // its trailing slash but without a page token.
    switch (link.eCommand) {
    case SLINK_EXTERNAL:
        return zIsOpenableWebAddress(link.sReceived) ? LINKVERDICT_OPEN_EXTERNAL : LINKVERDICT_REFUSED;
    case SLINK_FILE:
        return LINKVERDICT_REFUSED;
    case SLINK_OPENLINK:
        return zIsOpenableWebAddress(zAppLinkWebAddress(link.sReceived)) ? LINKVERDICT_OPEN_EXTERNAL
                                                                         : LINKVERDICT_REFUSED;
    case SLINK_ANCHOR:
        return LINKVERDICT_FOLLOW;
    default:
        // Media links and swallowed links also come this way and end in LINKVERDICT_RUN. For media
        // that says nothing about the path; zResolveMediaLink decides whether it names a file in
        // the folder.
        break;
    }
    if (link.bPrivileged && link.eCommand != SLINK_COMMANDS_HEX) {
        // A hex command list carries its token inside (the page's call links check it).
        const std::string token = zToUTF8(link.sToken);
        // An empty token is excluded explicitly, otherwise an empty entry in pageTokens would
        // match a link that carries none.
        const bool known = !token.empty() && std::find(pageTokens.begin(), pageTokens.end(), token) != pageTokens.end();
        if (!known && !programMade)
            return LINKVERDICT_FORGED;
        // Stands after the token test and outside its condition, so neither a valid token nor
        // programMade lets Lua run for an untrusted document. With both a bad token and an
        // untrusted document the verdict is LINKVERDICT_FORGED.
        if (link.eCommand == SLINK_LUA_CMD && !documentTrusted)
            return LINKVERDICT_UNTRUSTED;
    }
    return LINKVERDICT_RUN;
}

const char* zLinkVerdictName(zeLinkVerdict verdict)
{
    switch (verdict) {
    case LINKVERDICT_RUN: return "run";
    case LINKVERDICT_FORGED: return "no valid page token";
    case LINKVERDICT_UNTRUSTED: return "document not trusted";
    case LINKVERDICT_OPEN_EXTERNAL: return "open with the desktop";
    case LINKVERDICT_REFUSED: return "refused";
    case LINKVERDICT_FOLLOW: return "followed by the view";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new verdict.
    return "?";
}

bool zIsOpenableWebAddress(const std::wstring& url)
{
    if (url.empty() || url.size() > 4096)
        return false;
    // The limit c <= 32 covers the blank and the control characters below it; blanks beyond ASCII
    // are not in this list.
    for (wchar_t c : url)
        if (c <= 32 || c == 127 || c == L'"' || c == L'\'' || c == L'<' || c == L'>' || c == L'\\' || c == L'`')
            return false;
    std::wstring lower = url;
    // The lower-case copy serves only to recognise the scheme. Characters are replaced one for
    // one, so positions found in it also hold in url, from which the address parts are cut with
    // their case kept.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    if (StartsWith(lower, L"mailto:")) {
        const std::wstring rest = url.substr(7);
        const size_t at = rest.find(L'@');
        // Text is needed on both sides of the first "@": "a@b" passes, while "@b" fails on at > 0
        // and "a@" fails because at + 1 equals the size.
        return at != std::wstring::npos && at > 0 && at + 1 < rest.size();
    }
    size_t hostStart = 0;
    if (StartsWith(lower, L"http://"))
        hostStart = 7;
    else if (StartsWith(lower, L"https://"))
        hostStart = 8;
    else
        return false;
    const std::wstring host = zLinkBeforeFirst(zLinkBeforeFirst(zLinkBeforeFirst(url.substr(hostStart), L'/'), L'?'), L'#');
    if (host.empty() || host[0] == L'-' || host[0] == L'.' || host[0] == L':' || host[0] == L'@')
        return false;
    return true;
}

bool zIsMediaLinkText(const std::wstring& copy)
{
    for (const wchar_t* ext : kMediaExtensions)
        if (EndsWithNoCase(copy, ext) && copy.size() > std::wstring(ext).size())
            return true;
    return false;
}

std::wstring zResolveMediaLink(const std::wstring& copy, const std::wstring& soundFolder)
{
    namespace fs = std::filesystem;
    // An absolute text has to be refused before the join, because joining a path with an absolute
    // one discards the folder. Empty text already fails the media test, so reading copy[0] is
    // valid.
    if (!zIsMediaLinkText(copy) || soundFolder.empty() || copy.empty() || copy[0] == L'/' || copy[0] == L'\\' ||
        copy.find(L'\0') != std::wstring::npos)
        return std::wstring();
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist, so a returned name is no
    // proof that the file is there. The overload with an error code reports failures through ec
    // instead of throwing.
    fs::path folder = fs::weakly_canonical(fs::path(zToUTF8(soundFolder)), ec);
    // A folder written with a trailing slash ends in an empty component, which would match no
    // component of the file and make every link fail the comparison below.
    if (!ec && !folder.empty() && folder.filename().empty())
        folder = folder.parent_path();
    if (ec || folder.empty())
        return std::wstring();
    const fs::path file = fs::weakly_canonical(folder / fs::path(zToUTF8(copy)), ec);
    if (ec)
        return std::wstring();
    // Inside means: the folder's components are a strict prefix of the file's.
    auto f = folder.begin();
    auto p = file.begin();
    // Comparing components instead of characters keeps "/d/snd2/a.mp3" out of the folder "/d/snd".
    // A link "../x.mp3" resolves to "/d/x.mp3" and fails at the component "snd".
    for (; f != folder.end(); ++f, ++p) {
        if (p == file.end() || *f != *p)
            return std::wstring();
    }
    if (p == file.end())
        return std::wstring();
    // The resolved name must still be a media file (a link may resolve elsewhere).
    const std::wstring resolved = zFromUTF8(file.string());
    if (!zIsMediaLinkText(resolved))
        return std::wstring();
    return resolved;
}

std::unique_ptr<zcFilterElementChild> zChildCountFilterFromLink(zcDocument* doc, const std::wstring& args)
{
    const std::vector<std::wstring> t = zLinkTokens(args);
    // The branch is taken when the count is not four, which must be settled before t[0] to t[3]
    // are read.
    if (ZSOFTASSERT(t.size() == 4, "asToks.Count()==4"))
        return nullptr;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    const int parentID = zLinkDec(t[0]), childID = zLinkDec(t[1]);
    zcElement* parent = parentID > 0 && dtd ? dtd->GetElementByID(static_cast<unsigned>(parentID)) : nullptr;
    zcElement* child = childID > 0 && dtd ? dtd->GetElementByID(static_cast<unsigned>(childID)) : nullptr;
    // A null pointer has two meanings here: ID 0 asks for any element and is kept, while a
    // negative or unknown ID ends the call. Without a document or its structure only links with 0
    // for both elements get past this line.
    if ((parentID != 0 && !parent) || (childID != 0 && !child))
        return nullptr;
    // Out-of-range numbers are pulled in, not rejected: a comparison of 9 becomes 2 and a negative
    // child count becomes 0. "7,3,2,1" thus asks for element 7 with at least 2 children of element
    // 3.
    const int comparison = std::clamp(zLinkDec(t[3]), -2, 2);
    return std::make_unique<zcFilterElementChild>(parent, child, std::max(0, zLinkDec(t[2])), comparison,
                                                  child ? 0 : zFILTER_ANY_CHILD);
}
