/*
 * Talks to the editor over HTTP: zcLinkedModeClient turns a method name and text values into a
 * JSON POST, while free functions build the request and read the reply without needing a
 * connection. SendCommand reduces a failed transfer to an empty string, which both reply readers
 * treat as no answer. Poll acts only after SetConnected(true), since a client starts unconnected;
 * the sending methods do not look at that flag. The process-wide client is null until
 * zSetLinkedModeClient supplies one.
 */
#include "corpus/shell/linkedmode.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>

#include "Shared/http/http.h"
#include "corpus/base/corpussignals.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

const wchar_t* const kLinkedModeOffText = L"Linked mode is not on: start zdCorpus from Zedra";

namespace {

// Owns the connection; pointers from zGetLinkedModeClient are borrowed and dangle once
// zSetLinkedModeClient replaces it.
std::unique_ptr<zcLinkedModeClient> g_pLinkedModeClient;

// Gives "" for a value that is no object, a missing member or a non-string, so callers can pass
// "result" or "error" of whatever type the server sent. The explicit length keeps text after an
// embedded NUL.
std::wstring StringMember(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return {};
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return {};
    return zFromUTF8(std::string(it->value.GetString(), it->value.GetStringLength()));
}

}  // namespace

std::string zLinkedModeURL(const zsLinkedAddress& address, const std::string& method)
{
    const std::string host = zToUTF8(address.sHost);
    // A colon in the host means an IPv6 literal; without brackets its colons would run into the
    // one before the port.
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "http://" + shown + ":" + std::to_string(address.nPort) + "/jsonrpc/" + method + "/%7B%7D";
}

std::string zLinkedModeBody(const std::wstring& token, const zLinkedParams& params)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    auto put = [&writer](const std::string& key, const std::wstring& value) {
        // The lengths are passed along so that a NUL inside a value does not end it early.
        const std::string utf8 = zToUTF8(value);
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()));
    };
    writer.StartObject();
    put("token", token);
    for (const auto& [key, value] : params)
        put(key, value);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

zeLinkedPoll zReadLinkedPollReply(const std::string& reply, std::wstring& command, std::wstring& parameter)
{
    command.clear();
    parameter.clear();
    if (reply.empty())
        return zeLinkedPoll::NoAnswer;
    rapidjson::Document doc;
    doc.Parse(reply.c_str(), reply.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("result"))
        return zeLinkedPoll::Nothing;
    // A "result" that is no object yields two empty strings here and so ends as Nothing: the link
    // survives an unreadable reply, but not an empty one.
    command = StringMember(doc["result"], "Command");
    parameter = StringMember(doc["result"], "Parameter");
    if (command.empty()) {
        parameter.clear();
        return zeLinkedPoll::Nothing;
    }
    return zeLinkedPoll::Command;
}

bool zReadLinkedCallReply(const std::string& reply, std::wstring& reason)
{
    reason.clear();
    if (reply.empty()) {
        reason = L"Zedra did not answer";
        return false;
    }
    rapidjson::Document doc;
    doc.Parse(reply.c_str(), reply.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("result")) {
        reason = L"its answer could not be read";
        return false;
    }
    const auto error = doc.FindMember("error");
    if (error == doc.MemberEnd())
        return true;
    reason = StringMember(error->value, "ErrorInfo");
    if (reason.empty())
        reason = L"it reported an error";
    return false;
}

std::vector<std::vector<zsCorpusSentence>> zSplitSentencesForEditor(const std::vector<zsCorpusSentence>& sentences,
                                                                    size_t maxSentences, size_t maxChars)
{
    std::vector<std::vector<zsCorpusSentence>> calls(1);
    // Starts from the size of an interchange text without sentences, so that the wrapper counts
    // against maxChars in each call.
    size_t chars = zWriteCorpusInterchange({}).size();
    for (const zsCorpusSentence& s : sentences) {
        // The sentence's share of the text: its element and the separator before it.
        const size_t share = zWriteCorpusInterchange({s}).size() - zWriteCorpusInterchange({}).size() + 2;
        std::vector<zsCorpusSentence>& current = calls.back();
        // The test for an empty call lets an over-long sentence in without leaving an empty call
        // before it. With maxSentences 2, five short sentences give calls of 2, 2 and 1.
        if (!current.empty() && (current.size() >= maxSentences || chars + share > maxChars)) {
            calls.emplace_back();
            chars = zWriteCorpusInterchange({}).size();
        }
        calls.back().push_back(s);
        chars += share;
    }
    return calls;
}

zcLinkedModeClient::zcLinkedModeClient(zsLinkedAddress address, std::wstring token)
    : m_Address(std::move(address)), m_sToken(std::move(token))
{
}

std::string zcLinkedModeClient::SendCommand(const std::string& method, const zLinkedParams& params, int limitMs) const
{
    if (!CURLInit())
        return {};
    // The limit runs from here on the steady clock, so that a change of the system time cannot
    // stretch or shorten it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int code = 0;
    long status = 0;
    std::string reply = zPostURL(zLinkedModeURL(m_Address, method), zLinkedModeBody(m_sToken, params),
                                 {"Content-Type: application/json"}, 1024 * 1024, kConnectTimeoutSeconds,
                                 [deadline] { return std::chrono::steady_clock::now() >= deadline; }, &code, &status);
    // Part of a reply may have arrived before the failure; dropping it makes the reader report no
    // answer rather than unreadable JSON, and Poll disconnects on the former only.
    if (code != 0)
        reply.clear();
    return reply;
}

bool zcLinkedModeClient::Poll()
{
    if (!m_bConnected)
        return true;
    std::wstring command, parameter;
    const zeLinkedPoll poll = zReadLinkedPollReply(SendCommand("FetchClientCommand", {}, kPollLimitMs), command, parameter);
    if (poll == zeLinkedPoll::NoAnswer) {
        m_bConnected = false;
        moLogVisibleWarning("Failed to poll linked-mode server, server offline? Disconnecting.");
        return false;
    }
    if (poll != zeLinkedPoll::Command)
        return true;
    zcLog::LogStr("RemoteCommand");
    moLog(L"%ls(%ls)", command.c_str(), parameter.c_str());
    if (command == L"search" && !parameter.empty())
        zRequestSearch(parameter);
    return true;
}

std::wstring zcLinkedModeClient::SendSentences(const std::vector<zsCorpusSentence>& sentences) const
{
    // Stops at the first failure; the calls before it were already accepted, so sending the same
    // list again repeats them. An empty list still makes one call.
    for (const std::vector<zsCorpusSentence>& call : zSplitSentencesForEditor(sentences)) {
        const std::string reply =
            SendCommand("AddExampleFromXML", {{"CorpusLineXML", zWriteCorpusInterchange(call)}}, kSendLimitMs);
        std::wstring reason;
        if (!zReadLinkedCallReply(reply, reason))
            return L"Zedra did not take the examples: " + reason;
    }
    return {};
}

std::wstring zcLinkedModeClient::SendNewEntry(const std::wstring& text, const std::wstring& noDialog) const
{
    std::wstring reason;
    if (!zReadLinkedCallReply(SendCommand("LinkedModeNewEntry", {{"Value", text}, {"NoDialog", noDialog}}, kSendLimitMs),
                              reason))
        return L"Zedra did not take the new entry: " + reason;
    return {};
}

zcLinkedModeClient* zGetLinkedModeClient()
{
    return g_pLinkedModeClient.get();
}

void zSetLinkedModeClient(std::unique_ptr<zcLinkedModeClient> client)
{
    g_pLinkedModeClient = std::move(client);
}
