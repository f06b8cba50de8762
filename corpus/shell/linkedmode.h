#pragma once
// The corpus program's side of linked mode with the editor: the one connection to the checked
// address of the editor's linked-mode server, its calls (POST bodies carrying the launch's token),
// the poll that fetches the editor's queued commands, and sending concordance sentences to the
// editor as usage examples.
//
// Contract:
// - Only the address given with "--linked" and checked at start-up is ever called; without the
//   process-wide connection nothing is sent.
// - Every call is a POST of a JSON object holding "token" and the call's text values (UTF-8,
//   every character kept); the address carries no parameters.
// - A poll gives up after kPollLimitMs; a poll without an answer loses the link for good, with
//   one warning. Nothing sets the link up again.
// - Sentences go in calls of at most zMAX_CORPUS_SENTENCES_PER_CALL sentences and
//   kMaxLinkedModeXML characters of interchange text; each reply is read and the first refusal
//   (or missing answer) ends the sending, reported once.
// GUI thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Shared/corpus/interchange.h"
#include "corpus/shell/commandline.h"

/// The longest interchange text one call carries (the editor's limit).
constexpr size_t kMaxLinkedModeXML = 1024 * 1024;

/// Text values of a call, in order.
using zLinkedParams = std::vector<std::pair<std::string, std::wstring>>;

/// "http://<host>:<port>/jsonrpc/<method>/%7B%7D" (an IPv6 host in brackets).
std::string zLinkedModeURL(const zsLinkedAddress& address, const std::string& method);
/// The JSON body: {"token": token, then each value}, every value a JSON string.
std::string zLinkedModeBody(const std::wstring& token, const zLinkedParams& params);

/// What a poll's reply asks for.
enum class zeLinkedPoll
{
    NoAnswer,    ///< nothing came back: the editor is gone
    Nothing,     ///< an answer that asks nothing (an empty queue, unreadable, a refusal)
    Command,     ///< `command` (not empty) with its `parameter`
};
zeLinkedPoll zReadLinkedPollReply(const std::string& reply, std::wstring& command, std::wstring& parameter);

/// Reads the reply of a call that only has to be taken: true for an answer without an error;
/// otherwise `reason` says why ("Zedra did not answer" for none).
bool zReadLinkedCallReply(const std::string& reply, std::wstring& reason);

/// Splits sentences into calls of at most `maxSentences` sentences whose interchange text stays
/// within `maxChars`; a sentence too long on its own goes alone (the editor refuses it). No
/// sentences give one empty call.
std::vector<std::vector<zsCorpusSentence>> zSplitSentencesForEditor(const std::vector<zsCorpusSentence>& sentences,
                                                                    size_t maxSentences = zMAX_CORPUS_SENTENCES_PER_CALL,
                                                                    size_t maxChars = kMaxLinkedModeXML);

class zcLinkedModeClient
{
public:
    static constexpr long kConnectTimeoutSeconds = 1;
    static constexpr int kPollLimitMs = 1000;
    static constexpr int kSendLimitMs = 30000;

    zcLinkedModeClient(zsLinkedAddress address, std::wstring token);

    const zsLinkedAddress& GetAddress() const { return m_Address; }
    bool IsConnected() const { return m_bConnected; }
    void SetConnected(bool connected) { m_bConnected = connected; }

    /// One call; the reply body, "" when no answer came within `limitMs` (no server, a transfer
    /// error, the HTTP client not ready).
    std::string SendCommand(const std::string& method, const zLinkedParams& params, int limitMs) const;

    /// One poll while connected: a "search" with a parameter starts a corpus search for it
    /// (zRequestSearch); other commands are logged. No answer disconnects, with the warning
    /// "Failed to poll linked-mode server, server offline? Disconnecting.". False when the link
    /// was lost by this poll.
    bool Poll();

    /// Sends the sentences as "AddExampleFromXML" calls; "" when the editor took every call,
    /// else the message for the user ("Zedra did not take the examples: <reason>").
    std::wstring SendSentences(const std::vector<zsCorpusSentence>& sentences) const;

    /// Asks the editor to create an entry from `text` ("LinkedModeNewEntry").
    std::wstring SendNewEntry(const std::wstring& text, const std::wstring& noDialog) const;

private:
    zsLinkedAddress m_Address;
    std::wstring m_sToken;
    bool m_bConnected = false;
};

/// The process-wide connection: null unless start-up was asked for linked mode.
zcLinkedModeClient* zGetLinkedModeClient();
void zSetLinkedModeClient(std::unique_ptr<zcLinkedModeClient> client);

/// What command 4 tells the user when linked mode is off.
extern const wchar_t* const kLinkedModeOffText;
