/*
 * Asks the editor's server once whether it accepts the token. The request is built with linked
 * mode's own URL and body functions, so both follow one format, and zReadLinkedStatusReply sorts
 * the answer without any network access. An HTTP client that fails to start and a failed transfer
 * both end as NoAnswer.
 */
#include "corpus/shell/linkedstatus.h"

#include <rapidjson/document.h>

#include "Shared/http/http.h"
#include "corpus/shell/linkedmode.h"
#include "quendle/text/utf.h"

std::string zLinkedStatusURL(const zsLinkedAddress& address)
{
    return zLinkedModeURL(address, "ServerStatus");
}

std::string zLinkedStatusBody(const std::wstring& token)
{
    return zLinkedModeBody(token, {});
}

zeLinkedStatus zReadLinkedStatusReply(const std::string& reply)
{
    if (reply.empty())
        return zeLinkedStatus::NoAnswer;
    rapidjson::Document doc;
    doc.Parse(reply.c_str(), reply.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("result"))
        return zeLinkedStatus::Unreadable;
    const rapidjson::Value& result = doc["result"];
    if (!result.IsObject() || !result.HasMember("ok"))
        return zeLinkedStatus::Refused;
    const rapidjson::Value& ok = result["ok"];
    // Accepts the strings "true" and "1" and the boolean true; a JSON number 1 counts as Refused.
    const bool yes = (ok.IsString() && (std::string(ok.GetString()) == "true" || std::string(ok.GetString()) == "1")) ||
                     (ok.IsBool() && ok.GetBool());
    return yes ? zeLinkedStatus::Connected : zeLinkedStatus::Refused;
}

zeLinkedStatus zCheckLinkedStatus(const zsLinkedAddress& address, const std::wstring& token, std::string& reply)
{
    reply.clear();
    if (!CURLInit())
        return zeLinkedStatus::NoAnswer;
    int code = 0;
    long status = 0;
    reply = zPostURL(zLinkedStatusURL(address), zLinkedStatusBody(token), {"Content-Type: application/json"},
                     64 * 1024, 5, {}, &code, &status);
    // Without this, a reply cut short could end as Unreadable.
    if (code != 0)
        reply.clear();
    return zReadLinkedStatusReply(reply);
}
