#pragma once
// The "zedra://" links of a section window's pages: which command a link names, its arguments,
// and whether it may run. Recognition is table-driven: the words are tried in one fixed order
// (a longer word that begins with a shorter one comes first), each as the whole link, its start
// or its first character. Window-free; the section window's dispatcher acts on the result.
//
// Safety rules kept here:
// - privileged commands (Lua, menu, document and layout/preview commands) run only from a page the
//   program wrote in this run: such a page ends each of these links with "?zt=" and the page's
//   token; the dispatcher passes the tokens of the pages it currently shows; links the program's
//   own code writes (the controllers) come through a separate entry point that no page reaches;
// - Lua from a link runs only for a trusted document;
// - a link that names no command is never handed to a shell: http, https and mailto addresses are
//   validated and opened by the desktop's handler; anything else is refused;
// - a media link opens only when its extension ends the path and the resolved path stays inside
//   the dictionary's sound folder.
#include <memory>
#include <string>
#include <vector>

class zcDocument;
class zcFilterElementChild;

enum zeSectionLink
{
    SLINK_FILTERED,
    SLINK_FILTER_UNAPPLY,
    SLINK_LUA_CMD,
    SLINK_UI_CMD,
    SLINK_DOC_CMD,
    SLINK_ELEMENT_COLLAPSED,
    SLINK_ELEMENT,
    SLINK_ATTR,
    SLINK_SELECTTEXT,
    SLINK_PCATTR,
    SLINK_SEARCH_SHOW_FIELDS,
    SLINK_SEARCH_AS_FILTER_HIDE,
    SLINK_SEARCH_TAG_ENTRY,
    SLINK_SEARCH_RESULTS_PAGE,
    SLINK_SEARCH_TAG_ALL,
    SLINK_SEARCH_UNTAG_ALL,
    SLINK_SEARCH_AS_FILTER,
    SLINK_FILTER_CHILD,
    SLINK_FILTER_PARSEERRORTYPE,
    SLINK_FILTER_CHILD_NUM,
    SLINK_FILTER_ELEMENT,
    SLINK_FILTER_NUM_LIST_ITEMS_COUNT,
    SLINK_FILTER_LIST_ITEM,
    SLINK_FILTER_NUMREFSCOUNT,
    SLINK_FILTER_REFTYPE,
    SLINK_FILTER_LIST,
    SLINK_FILTER_SIBLING_PATTERN_ADJACENT,
    SLINK_FILTER_SIBLING_PATTERN,
    SLINK_FILTER_CHILD_PATTERN_MULTI,
    SLINK_FILTER_CHILD_PATTERN,
    SLINK_FILTER_ATTRIBUTE_PATTERN,
    SLINK_FILTER_ATTRIBUTE,
    SLINK_FIX_REDUNDANTWHITESPACE,
    SLINK_FILTER_CLASS,
    SLINK_FIX_MISSINGCHILDRELATIONINDTD,
    SLINK_FIX_ELEMENTORDERINDTD,
    SLINK_L,
    SLINK_A,
    SLINK_STATS_FILTER_SUBTREE_EXCEPT,
    SLINK_STATS_FILTER_SUBTREE,
    SLINK_STATS_SAVE,
    SLINK_STATS_EXTENDED,
    SLINK_STATS,
    SLINK_STATS_PAGE,  ///< the other statistics pages ("STATS_...", "SHOW_...", "FILTERED_SHOW_...")
    SLINK_COMMANDS_HEX,
    SLINK_COMMAND_LAYOUT,
    SLINK_COMMAND_PREVIEW_AREA,
    // No command word matched:
    SLINK_MEDIA,     ///< an audio or video file name
    SLINK_FILE,      ///< "file:" in any letter case: refused
    SLINK_OPENLINK,  ///< "zedra://openlink:<address>": a web address for the desktop's browser
    SLINK_SWALLOW,   ///< the program's scheme with no known command: handled, nothing done
    SLINK_ANCHOR,    ///< a relative reference with "#" and no scheme: the view follows it
    SLINK_EXTERNAL,  ///< anything else: a candidate for the desktop's handler
};

enum zeLinkMatch
{
    LINKMATCH_WHOLE,  ///< the word is the whole link
    LINKMATCH_START,  ///< the link begins with the word
    LINKMATCH_FIRST,  ///< the word is the link's first character
};

/// One row of the recognition table.
struct zsSectionLinkWord
{
    const wchar_t* sWord;
    zeSectionLink eCommand;
    zeLinkMatch eMatch;
    bool bPrivileged;  ///< runs only with the token of a page the program wrote
};

/// The command words in recognition order.
const std::vector<zsSectionLinkWord>& zSectionLinkTable();

/// The command word of a command ("" for the fallback kinds).
const wchar_t* zSectionLinkWord(zeSectionLink command);

/// A link read: the command and the working text the arguments are read from.
struct zsSectionLink
{
    zeSectionLink eCommand = SLINK_EXTERNAL;
    std::wstring sReceived;  ///< the link as received, token part removed
    std::wstring sCopy;      ///< without scheme and one trailing "/"
    bool bScheme = false;    ///< the link began with "zedra://"
    std::wstring sToken;     ///< the page token the link carried ("" when none)
    bool bPrivileged = false;
};

/// Reads a link. Never fails: a link that names no command ends in one of the fallback kinds.
zsSectionLink zParseSectionLink(const std::wstring& url);

/// The text a page appends to a privileged link to carry its token.
std::wstring zLinkTokenSuffix(const std::string& token);

// ---- argument readers -------------------------------------------------------------------------
/// The text after the first `c`; "" when `c` does not occur.
std::wstring zLinkAfterFirst(const std::wstring& text, wchar_t c);
/// The text before the first `c`; the whole text when `c` does not occur.
std::wstring zLinkBeforeFirst(const std::wstring& text, wchar_t c);
/// The pieces between ","; empty pieces are dropped.
std::vector<std::wstring> zLinkTokens(const std::wstring& text);
/// An identifier from the leading digits ("12-34" gives 12); 0 when there are none.
unsigned zLinkID(const std::wstring& text);
/// A signed number at the start (after white space); 0 when there is none.
int zLinkInt(const std::wstring& text);
/// Optional sign and leading digits, 0 when there are none; saturates.
int zLinkDec(const std::wstring& text);

/// The three numbers of "ATTR/e.n,a", "SELECTTEXT/e.n,k" and "PCATTR:e.n,..." (the text after
/// the command's separator).
struct zsEntryNodeArg
{
    unsigned nEntry = 0;
    unsigned nNode = 0;
    unsigned nThird = 0;
};
zsEntryNodeArg zLinkEntryNodeArg(const std::wstring& args);

/// The filter of "FILTER_CHILD_NUM:p,c,n,k" (the text after ":"): instances of element p (0: of
/// any element type) with n children of element c (0: children of every kind, as the statistics
/// count them), compared by k (-2 less, -1 at most, 0 exactly, 1 at least, 2 more). Null when
/// the text has not exactly four numbers or names an element the structure does not have.
std::unique_ptr<zcFilterElementChild> zChildCountFilterFromLink(zcDocument* doc, const std::wstring& args);

/// "FIX_ELEMENTORDERINDTD:p-a,m[,e.n]": parent, the element to follow, the element to move and,
/// where the link names one, the entry and the node the order error was found at.
struct zsElementOrderArg
{
    unsigned nParent = 0;
    unsigned nAfter = 0;
    unsigned nMove = 0;
    unsigned nEntry = 0;
    unsigned nNode = 0;
};
zsElementOrderArg zLinkElementOrderArg(const std::wstring& args);

// ---- policy -----------------------------------------------------------------------------------
enum zeLinkVerdict
{
    LINKVERDICT_RUN,            ///< run the command
    LINKVERDICT_FORGED,         ///< privileged without a valid page token: refused
    LINKVERDICT_UNTRUSTED,      ///< Lua from a document that is not trusted: refused
    LINKVERDICT_OPEN_EXTERNAL,  ///< a validated web or mail address: open with the desktop handler
    LINKVERDICT_REFUSED,        ///< a target the program does not open (scheme, path, bad address)
    LINKVERDICT_FOLLOW,         ///< the view follows the link itself (an anchor of the page)
};

/// Decides what may happen with a read link. `pageTokens` are the tokens of the pages currently
/// shown (empty tokens never match). `programMade`: the program's own code wrote the link (never
/// a page), so a privileged command needs no page token; Lua still needs a trusted document.
zeLinkVerdict zCheckSectionLink(const zsSectionLink& link, const std::vector<std::string>& pageTokens,
                                bool documentTrusted, bool programMade = false);

/// A text naming a verdict, for logs and messages.
const char* zLinkVerdictName(zeLinkVerdict verdict);

/// True for an "http://", "https://" (with a host) or "mailto:" (with an "@") address that holds
/// no white space, control characters, quotes or angle brackets.
bool zIsOpenableWebAddress(const std::wstring& url);

/// Whether the link text names a media file: its extension, compared in any case, is one of the
/// audio or video extensions, and ends the path (a query or fragment after it does not count).
bool zIsMediaLinkText(const std::wstring& copy);

/// The file a media link names inside `soundFolder`: the folder joined with the link text,
/// resolved ("." and ".." and symbolic links), and kept only when it lies inside the resolved
/// folder. "" when the text is not a media name, is absolute, or leaves the folder.
std::wstring zResolveMediaLink(const std::wstring& copy, const std::wstring& soundFolder);
