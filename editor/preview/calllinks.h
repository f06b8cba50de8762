#pragma once
// Command links of generated pages. A page the program writes may hold links that run a named
// method of a named interface of its window ("preview_area", "section"). Each link carries the
// page's token, a random text issued anew for every page build, and the method must be on the
// page's allow-list, which holds exactly the calls the page wrote. A link from anywhere else
// (entry text, a page loaded from outside, an earlier page) lacks the token or names a method
// the page never wrote, and is refused. Link form: "zedra://COMMANDS_HEX/" followed by the hex
// of the UTF-8 text "<token>;<call>[;<call>...]", each call ",<interface>,<method>[,<argument>...]"
// (the call-list form of the program's hex command lists, kind field empty) and run in order.
// Arguments may hold neither "," nor ";".
#include <set>
#include <string>
#include <utility>
#include <vector>

/// A checked call taken from a link.
struct zsPageCallLink
{
    std::string sInterface;
    std::string sMethod;
    std::vector<std::string> aArgs;
};

enum zeCallLinkCheck
{
    zCALLLINK_OK = 0,
    zCALLLINK_NOT_A_CALL = 1,     ///< not a command link at all
    zCALLLINK_MALFORMED = 2,      ///< a command link whose text cannot be read
    zCALLLINK_BAD_TOKEN = 3,      ///< missing token or not the current page's
    zCALLLINK_NOT_ALLOWED = 4,    ///< the page never wrote this call
};

class zcPageCallLinks
{
public:
    zcPageCallLinks() { NewPage(); }
    /// A new page: a fresh token, an empty allow-list.
    void NewPage();
    const std::string& GetToken() const { return m_sToken; }
    /// The link of one call, which is put on the page's allow-list (UTF-8 text, safe in an href).
    std::string MakeLink(const std::string& iface, const std::string& method,
                         const std::vector<std::string>& args = {});
    /// The link of several calls run in order; each is put on the allow-list.
    std::string MakeLink(const std::vector<zsPageCallLink>& calls);
    /// Checks a followed link against the current page; `calls` is filled when the result is OK.
    /// Every command-link form other than the one above ("zedra://COMMAND/...", decimal addresses)
    /// counts as a bad token; one call off the allow-list refuses the whole link.
    zeCallLinkCheck Check(const std::wstring& url, std::vector<zsPageCallLink>& calls) const;
    bool IsAllowed(const std::string& iface, const std::string& method) const
    {
        return m_setAllowed.count({iface, method}) > 0;
    }

private:
    std::string m_sToken;
    std::set<std::pair<std::string, std::string>> m_setAllowed;
};

/// A text for logs naming a check result.
const char* zCallLinkCheckName(zeCallLinkCheck result);
