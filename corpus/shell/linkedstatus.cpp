#include "corpus/shell/linkedstatus.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Shared/http/http.h"
#include "quendle/text/utf.h"

std::string zLinkedStatusURL(const zsLinkedAddress& address)
{
    const std::string host = zToUTF8(address.sHost);
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "http://" + shown + ":" + std::to_string(address.nPort) + "/jsonrpc/ServerStatus/%7B%7D";
}

std::string zLinkedStatusBody(const std::wstring& token)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    const std::string utf8 = zToUTF8(token);
    writer.StartObject();
    writer.Key("token");
    writer.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
    writer.EndObject();
    return buffer.GetString();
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
    if (code != 0)
        reply.clear();
    return zReadLinkedStatusReply(reply);
}
