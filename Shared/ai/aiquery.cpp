/*
 * Turns a text command's arguments into an HTTP request and the JSON answer into reply text.
 * zReadAIQuery fills the query, zApplyOllamaModel may change its model, zAIQueryTerms and
 * zAIPromptText give the prompts, and zMakeAIRequest builds address, headers and body.
 * zRunAIRequest posts these and passes the answer to zParseAIReply. Request and reply must use the
 * same JSON form, so bOllama is set from the address when the request is built and travels with
 * it. No state is kept between calls.
 */
#include "Shared/ai/aiquery.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"

namespace
{

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

/// The public service's model for a model name of the catalogue.
std::string PublicModel(const std::string& model)
{
    if (model == "GPT" || model == "ChatGPT")
        return "gpt-3.5-turbo";
    if (model == "GPT4")
        return "gpt-4";
    if (model == "GPT4-32k")
        return "gpt-4-32k";
    if (model == "GPT4-128k")
        return "gpt-4-turbo";
    return model;
}

} // namespace

bool zReadAIQuery(const std::vector<std::wstring>& args, zsAIQuery& out)
{
    if (args.size() < 8)
        return false;
    // Order matters: the arguments fill the members in the order zsAIQuery declares them. Further
    // arguments are ignored.
    out = {args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]};
    return true;
}

// Has to run before zMakeAIRequest, which writes query.sModel into the body.
void zApplyOllamaModel(zsAIQuery& query, const std::wstring& model)
{
    // An ollama server is known by its kind (the server list gives "API=ollama" its generate
    // address), not by its port: it may listen on any.
    if (query.sModel == L"ollama" && zIsAIGenerateAddress(zToUTF8(query.sURL)) && !model.empty())
        query.sModel = model;
}

std::wstring zAIPromptText(const zsAIQuery& query, const std::wstring& term)
{
    const std::wstring slot = L"$term$";
    std::wstring out;
    size_t from = 0;
    // The search goes on in the template, never in the output, so a term that itself contains
    // "$term$" is not expanded again. With the term "cat", "Define $term$" becomes "Define cat"; a
    // template without the slot goes out without the term.
    for (size_t at = query.sTemplate.find(slot); at != std::wstring::npos; at = query.sTemplate.find(slot, from)) {
        out += query.sTemplate.substr(from, at - from) + term;
        from = at + slot.size();
    }
    out += query.sTemplate.substr(from);
    if (!query.sFormat.empty())
        out += L"\n\nReturn the answer as " + query.sFormat + L".";
    return out;
}

std::vector<std::wstring> zAIQueryTerms(const std::wstring& term, bool batchLines)
{
    // A term without line breaks comes back even when empty, while one made only of line breaks
    // gives, with batching, an empty list and so no query.
    if (!batchLines || term.find_first_of(L"\r\n") == std::wstring::npos)
        return {term};
    std::vector<std::wstring> out;
    size_t from = 0;
    while (from <= term.size()) {
        const size_t end = term.find_first_of(L"\r\n", from);
        const std::wstring line = term.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
        if (!line.empty())
            out.push_back(line);
        if (end == std::wstring::npos)
            break;
        // "a\r\nb" yields "a", then an empty piece between the two break characters, which is
        // skipped, then "b".
        from = end + 1;
    }
    return out;
}

bool zIsAIGenerateAddress(const std::string& url)
{
    std::string path = url;
    const size_t scheme = path.find("://");
    const size_t slash = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path == "/api/generate";
}

bool zMakeAIRequest(const zsAIQuery& query, const std::wstring& prompt, const std::string& key, zsAIRequest& out,
                    std::wstring& error)
{
    out = zsAIRequest();
    const bool publicService = query.sServer == L"OpenAI";
    // sBaseURL has to end in "/", as the path is appended directly.
    std::string url = zToUTF8(publicService ? query.sBaseURL + L"v1/chat/completions" : query.sURL);
    if (!zIsWebAddress(zFromUTF8(url))) {
        error = L"The AI server's address is not an http or https address: " + zFromUTF8(url);
        return false;
    }
    const bool https = StartsWith(url, "https://") || StartsWith(url, "HTTPS://");
    if (publicService && key.empty()) {
        error = L"No API key is set for the public AI service: set it in \"OpenAI Integration Settings\".";
        return false;
    }
    out.bOllama = zIsAIGenerateAddress(url);
    const std::string model = zToUTF8(query.sModel);
    const std::string text = zToUTF8(prompt);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.StartObject();
    json.Key("model");
    // Catalogue names such as "GPT4" are translated for the public service only; other servers get
    // the name as it stands.
    const std::string sentModel = publicService ? PublicModel(model) : model;
    json.String(sentModel.c_str(), static_cast<rapidjson::SizeType>(sentModel.size()));
    if (out.bOllama) {
        json.Key("prompt");
        json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
        json.Key("stream");
        // ollama streams by default, as a series of JSON objects, but zParseAIReply reads a single
        // document.
        json.Bool(false);
    } else {
        json.Key("messages");
        json.StartArray();
        json.StartObject();
        json.Key("role");
        json.String("user");
        json.Key("content");
        json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
        json.EndObject();
        json.EndArray();
    }
    json.EndObject();
    out.sURL = url;
    // The writer escapes control characters, so the body holds no null character that would cut it
    // short here.
    out.sBody = buffer.GetString();
    out.asHeaders.push_back("Content-Type: application/json");
    // The key only ever travels encrypted.
    if (https && !key.empty())
        out.asHeaders.push_back("Authorization: Bearer " + key);
    return true;
}

bool zParseAIReply(const std::string& body, bool ollama, std::wstring& reply, std::wstring& error)
{
    if (body.size() > kMaxAIReplyBytes) {
        error = L"The AI server's answer is too long.";
        return false;
    }
    rapidjson::Document doc;
    doc.Parse(body.c_str(), body.size());
    // RapidJSON allows HasMember only on an object, so arrays and bare values are turned away
    // here.
    if (doc.HasParseError() || !doc.IsObject()) {
        error = L"The AI server did not answer with a reply it could read (not JSON).";
        return false;
    }
    if (doc.HasMember("error")) {
        const rapidjson::Value& e = doc["error"];
        std::string message = e.IsString() ? e.GetString() : "";
        if (e.IsObject() && e.HasMember("message") && e["message"].IsString())
            message = e["message"].GetString();
        error = L"The AI server reported an error: " + zFromUTF8(message);
        return false;
    }
    const rapidjson::Value* text = nullptr;
    if (ollama) {
        if (doc.HasMember("response"))
            text = &doc["response"];
    } else if (doc.HasMember("choices") && doc["choices"].IsArray() && !doc["choices"].Empty()) {
        // Only the first choice is read: its message.content, or else the text member of the plain
        // completions form.
        const rapidjson::Value& first = doc["choices"][0];
        if (first.IsObject() && first.HasMember("message") && first["message"].IsObject() &&
            first["message"].HasMember("content"))
            text = &first["message"]["content"];
        else if (first.IsObject() && first.HasMember("text"))
            text = &first["text"];
    }
    if (!text || !text->IsString()) {
        error = L"The AI server's answer holds no reply text.";
        return false;
    }
    // Copies the text out of doc, which ends with this function; the explicit length keeps
    // embedded null characters.
    reply = zFromUTF8(std::string(text->GetString(), text->GetStringLength()));
    return true;
}

bool zRunAIRequest(const zsAIRequest& request, const zHTTPCancelCheck& cancelled, std::wstring& reply,
                   std::wstring& error)
{
    int code = 0;
    long status = 0;
    const std::string body =
        zPostURL(request.sURL, request.sBody, request.asHeaders, kMaxAIReplyBytes, 30, cancelled, &code, &status);
    if (code != 0) {
        error = L"The AI server could not be reached or did not answer in time (" + zCURLGetErrorFriendlyString(code) +
                L").";
        return false;
    }
    // An error status with a body is still parsed, so the server's own words reach the user: 401
    // with {"error":{"message":"bad key"}} gives "The AI server reported an error: bad key".
    if (status >= 400 && body.empty()) {
        error = zStrFormat(L"The AI server answered with HTTP status %ld.", status);
        return false;
    }
    return zParseAIReply(body, request.bOllama, reply, error);
}
