#pragma once
// One AI text command: the prompt for a term, the HTTP request to the server that the command
// names (ollama's generate form for its generate address, the chat-completions form otherwise) and the
// reply read from the server's JSON. The API key goes only into an https request to the public
// service; local and plain-http servers never see it.
#include <string>
#include <vector>

#include "Shared/http/http.h"

/// The eight arguments of a "DoQuery." command.
struct zsAIQuery
{
    std::wstring sTerm, sTemplate, sName, sFormat, sServer, sURL, sBaseURL, sModel;
};
/// Reads the arguments; false when there are fewer than eight.
bool zReadAIQuery(const std::vector<std::wstring>& args, zsAIQuery& out);
/// The model asked of an ollama server (one whose address is ollama's generate endpoint, which
/// the server list gives a server of the kind "API=ollama", on any port) when the command names
/// only "ollama": the configured model, when one is set. Other servers' models stay.
void zApplyOllamaModel(zsAIQuery& query, const std::wstring& model);

/// The prompt for one term: the template with each "$term$" replaced by the term (one pass), and
/// when a return format is given, a request to answer in it.
std::wstring zAIPromptText(const zsAIQuery& query, const std::wstring& term);
/// The terms a query runs for: the term itself, or with batching each non-empty line of it.
std::vector<std::wstring> zAIQueryTerms(const std::wstring& term, bool batchLines);

/// True when the address is ollama's generate endpoint (its path "/api/generate"): a request
/// there and its reply take the generate form, anywhere else the chat-completions form, so that
/// the body always agrees with the path it is posted to.
bool zIsAIGenerateAddress(const std::string& url);

/// An HTTP request ready to send.
struct zsAIRequest
{
    std::string sURL;
    std::vector<std::string> asHeaders;
    std::string sBody;
    bool bOllama = false;  ///< the reply is ollama's generate form
};
/// The request of a prompt to the query's server. `key` is added only for an https address;
/// false with a message when the address is not http(s) or the public service has no key.
bool zMakeAIRequest(const zsAIQuery& query, const std::wstring& prompt, const std::string& key, zsAIRequest& out,
                    std::wstring& error);

/// The largest reply body read (bytes).
constexpr size_t kMaxAIReplyBytes = 4 * 1024 * 1024;
/// The reply text of a response body; false with a message for anything else (not JSON, an
/// error object, no text where the form has it).
bool zParseAIReply(const std::string& body, bool ollama, std::wstring& reply, std::wstring& error);
/// Sends the request (on the calling thread: a worker's) and reads the reply; false with a
/// message when the server cannot be reached, times out, is cancelled or answers otherwise.
bool zRunAIRequest(const zsAIRequest& request, const zHTTPCancelCheck& cancelled, std::wstring& reply,
                   std::wstring& error);
