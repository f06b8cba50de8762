#pragma once
// The status check that starts linked mode with the editor: one call of the editor's
// linked-mode server at the checked loopback address, carrying the launch's token.
#include <string>

#include "corpus/shell/commandline.h"

/// How the status check ended.
enum class zeLinkedStatus
{
    Connected,   ///< the server answered with "result" holding "ok" true
    NoAnswer,    ///< nothing came back (no server, a time-out)
    Refused,     ///< an answer without "ok" true (a wrong token, an error reply)
    Unreadable,  ///< an answer that is no JSON object with "result"
};

/// The status call's address: "http://<host>:<port>/jsonrpc/ServerStatus/%7B%7D" (an IPv6 host
/// in brackets). The token travels in the request body, never in the address.
std::string zLinkedStatusURL(const zsLinkedAddress& address);

/// The request body: {"token":"<token>"} with the token escaped for JSON.
std::string zLinkedStatusBody(const std::wstring& token);

/// Reads the server's reply.
zeLinkedStatus zReadLinkedStatusReply(const std::string& reply);

/// Runs the check (synchronous, a few seconds at most); `reply` receives what came back.
zeLinkedStatus zCheckLinkedStatus(const zsLinkedAddress& address, const std::wstring& token, std::string& reply);
